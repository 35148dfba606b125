#pragma once

#include "EncodePipelineObserverProxy.h"

#include "Extensions/Kinetra/Pipeline/VideoSourceObserver.h"
#include "Extensions/Kinetra/VideoProtocol/ConnectionHolder.h"

#include <atomic>
#include <memory>
#include <string>

// The stream observer an encode pipeline dispatches to for one receiver: the stream's start and
// stop and every encoded chunk go to the receiver's observer as one-way calls; frames are held
// back until the receiver first asks for one. Runs on the pipeline's and the encoder's threads
// and (markReady) on Ice server threads. Failures are reported, never thrown to the encoder.
class VideoStreamPipelineObserver : public Pipeline::VideoSourceObserver {
public:
    // Throws "VideoStreamPipelineObserver needs a valid connection" and "... needs a valid proxy".
    VideoStreamPipelineObserver(ConnectionHolder holder, const std::string& sourceId, const std::string& pipelineName,
                                std::shared_ptr<EncodePipelineObserverProxy> proxy);

    void onStreamStarted(const StreamInfo& info) override;
    void onStreamStopped(int code, const std::string& text) override;
    std::string getId() override { return m_id; }
    void streamProduced(const Pipeline::EncodedData& chunk) override;
    bool isReadyForNextFrame() override { return m_ready.load(); }
    // The receiver asked for a frame (a whole one when full).
    virtual void markReady(bool full);

private:
    ConnectionHolder m_holder;
    std::shared_ptr<EncodePipelineObserverProxy> m_proxy;
    std::atomic<bool> m_ready{false};
    std::string m_id;
};
