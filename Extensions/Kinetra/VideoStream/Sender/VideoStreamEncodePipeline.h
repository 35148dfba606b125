#pragma once

#include "IDomainIceInterface.h"
#include "IVideoStreamPipeline.h"
#include "IceProxyHelper.h"
#include "SenderExperienceController.h"
#include "SenderServants.h"
#include "VideoStreamPipelineObserver.h"

#include "Extensions/Kinetra/VideoProtocol/contract/ConnectionHolder.h"

#include <memory>
#include <mutex>
#include <string>

namespace Pipeline {
class IEncodePipeline;
}

// One encode pipeline of a source as one connection's receiver sees it: publishes the pipeline's
// experience control and connects the receiver's pipeline observer to the pipeline's output.
// Threads: Ice server threads; a mutex guards the stream observer (never held while the pipeline
// is called, since a running pipeline calls the new observer back at once).
class VideoStreamEncodePipeline : public IVideoStreamPipeline, public IDomainIceInterface {
public:
    // Throws "VideoStreamEncodePipeline needs a valid connection", "... needs a valid pipeline" and
    // what the network lookup and the experience control's registration throw.
    VideoStreamEncodePipeline(ConnectionHolder holder, std::string sourceId, std::string pipelineName,
                              std::shared_ptr<Pipeline::IEncodePipeline> pipeline,
                              std::shared_ptr<VideoStreamPipelineObserver> observer = {});
    ~VideoStreamEncodePipeline() override;

    void onObserverAdded(VideoStream::EncodePipelineObserverPrx observer) override;
    void requestNextFrame(bool fullUpdate, std::int16_t count) override;
    VideoStream::InterfaceMap getInterfaces() override;
    void pause() override;
    void resume() override;
    std::string getId() override { return m_id; }
    std::shared_ptr<Pipeline::IEncodePipeline> pipeline() const { return m_pipeline; }

private:
    std::shared_ptr<VideoStreamPipelineObserver> streamObserver() const;

    ConnectionHolder m_holder;
    std::string m_sourceId;
    std::string m_pipelineName;
    std::shared_ptr<Pipeline::IEncodePipeline> m_pipeline;
    mutable std::mutex m_mutex;
    std::shared_ptr<VideoStreamPipelineObserver> m_streamObserver;
    std::shared_ptr<IceProxyHelper<ExperienceControlService, SenderExperienceController>> m_experience;
    VideoStream::InterfaceMap m_interfaces;
    std::string m_id;
};
