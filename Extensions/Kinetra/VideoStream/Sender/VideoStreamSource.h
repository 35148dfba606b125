#pragma once

#include "IDomainIceInterface.h"
#include "IVideoStreamSource.h"
#include "IceProxyHelper.h"
#include "SenderServants.h"
#include "VideoManagerData.h"
#include "VideoStreamEncodePipeline.h"
#include "VideoStreamSourceObserverProxy.h"

#include "Extensions/Kinetra/Pipeline/IVideoSourceObserver.h"
#include "Extensions/Kinetra/VideoProtocol/contract/ConnectionHolder.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Utilities {
class IProperties;
class Statistics;
} // namespace Utilities

class SenderPipelineControl;
struct SenderSourceLink;

// One capture source as one connection's receiver sees it: its description, a pipeline servant
// per encode pipeline of the source (mirrored as pipelines come and go) and, on the primary
// connection, the pipeline control. Threads: the source's notifying thread (under the source's
// lock) and Ice server threads; a mutex guards the pipeline servants and the observer, never
// held while the receiver or the manager is called.
class VideoStreamSource : public IVideoStreamSource, public Pipeline::IVideoSourceObserver, public IDomainIceInterface {
public:
    // Throws the network lookup's errors, "VideoStreamSource needs a valid manager" and those of
    // the servants' registration.
    VideoStreamSource(VideoManagerData data, ConnectionHolder holder,
                      std::shared_ptr<VideoStreamSourceObserverProxy> observer = {});
    ~VideoStreamSource() override;

    // Removes the source's pipelines (on the primary connection) or tells the receiver they are
    // gone, once. The owner calls it while the connection is alive: the last reference may be
    // let go later, on a thread that only briefly held the observer.
    void close();

    void onObserverAdded(VideoStream::VideoStreamSourceObserverPrx observer) override;
    VideoStream::PipelineConfigurationMap getConfigurations() override;
    VideoStream::PipelineConfiguration getConfiguration(const std::string& name) override;
    VideoStream::InterfaceMap getInterfaces() override;
    void onPipelineAttached(std::string name, std::shared_ptr<Pipeline::IEncodePipeline> pipeline) override;
    void onPipelineRemoved(std::string name) override;
    virtual bool hasPipeline(const std::string& name) const;
    std::string getId() override { return m_id; }

    VideoStream::SourceInfo info() const;
    std::shared_ptr<Utilities::Statistics> stats() const;
    std::shared_ptr<Utilities::IProperties> props() const;
    VideoStream::EncodePipelinePrx setupPipeline(std::string name, std::shared_ptr<Pipeline::IEncodePipeline> pipeline);

private:
    using PipelineServant = IceProxyHelper<EncodePipelineService, VideoStreamEncodePipeline>;

    bool isPrimary() const;
    std::shared_ptr<VideoStreamSourceObserverProxy> observer() const;

    VideoManagerData m_data;
    ConnectionHolder m_holder;
    std::shared_ptr<IceNetwork> m_network;
    std::string m_id;
    bool m_primary = false;
    std::atomic<bool> m_closed{false};
    std::shared_ptr<SenderSourceLink> m_link;
    mutable std::mutex m_mutex;
    std::shared_ptr<VideoStreamSourceObserverProxy> m_observer;
    std::shared_ptr<IceProxyHelper<PipelineControlService, SenderPipelineControl>> m_control;
    std::map<std::string, std::shared_ptr<PipelineServant>> m_pipelines;
    VideoStream::InterfaceMap m_interfaces;
};
