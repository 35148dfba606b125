#pragma once

#include "ReceiverCallReporter.h"

#include "Extensions/Kinetra/VideoComponents/EncodedData.h"
#include "Extensions/Kinetra/VideoProtocol/contract/ConnectionHolder.h"

#include <VideoStreamSourceIce.h>

#include <memory>
#include <string>

// The receiver's encode pipeline observer as the sender calls it, over the (one-way) proxy. The
// stream's start, stop and chunks are begun and not waited for: a receiver whose connection has
// backed up must hold up neither the encoder nor the pipeline's other receivers. Each returns the
// call's result (written once isSent()); failures that arrive later are reported to the
// connection, while this object exists; what begin_ itself throws passes through, as do Ice's
// failures of onInterfacesChanged, which waits. A chunk's bytes are marshalled during the call.
// Any thread.
class EncodePipelineObserverProxy {
public:
    // Throws what ReceiverCallReporter's constructor throws (a null connection).
    EncodePipelineObserverProxy(VideoStream::EncodePipelineObserverPrx proxy, ConnectionHolder holder);
    // Late outcomes of the calls begun here are no longer reported.
    virtual ~EncodePipelineObserverProxy();
    EncodePipelineObserverProxy(const EncodePipelineObserverProxy&) = delete;
    EncodePipelineObserverProxy& operator=(const EncodePipelineObserverProxy&) = delete;

    virtual Ice::AsyncResultPtr onStreamStarted(const VideoStream::StreamInfo& info);
    virtual Ice::AsyncResultPtr onStreamStopped(int code, const std::string& text);
    virtual Ice::AsyncResultPtr onStreamUpdated(const Pipeline::EncodedData& chunk);
    virtual void onInterfacesChanged(const VideoStream::InterfaceMap& interfaces);

private:
    VideoStream::EncodePipelineObserverPrx m_proxy;
    std::shared_ptr<ReceiverCallReporter> m_failures;
    Ice::CallbackPtr m_started;
    Ice::CallbackPtr m_stopped;
    Ice::CallbackPtr m_updated;
};
