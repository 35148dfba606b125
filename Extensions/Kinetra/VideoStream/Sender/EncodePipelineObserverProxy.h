#pragma once

#include "Extensions/Kinetra/Pipeline/EncodedData.h"
#include "core/LegacyProtocol/WireByteView.h"

#include <VideoStreamSourceIce.h>

#include <string>

// The receiver's encode pipeline observer as the sender calls it: each call is the Slice call on
// the (one-way) proxy; Ice's failures pass through. A chunk's bytes go to Ice as a view, uncopied.
class EncodePipelineObserverProxy {
public:
    explicit EncodePipelineObserverProxy(VideoStream::EncodePipelineObserverPrx proxy) : m_proxy(std::move(proxy)) {}
    virtual ~EncodePipelineObserverProxy() = default;
    virtual void onStreamStarted(const VideoStream::StreamInfo& info) { m_proxy->onStreamStarted(info); }
    virtual void onStreamStopped(int code, const std::string& text) { m_proxy->onStreamStopped(code, text); }
    virtual void onStreamUpdated(const Pipeline::EncodedData& chunk)
    {
        m_proxy->onStreamUpdated(static_cast<Ice::Byte>(chunk.codecId), LegacyProtocol::WireByteView(chunk.header),
                                 LegacyProtocol::WireByteView(chunk.dataBegin, chunk.dataEnd));
    }
    virtual void onInterfacesChanged(const VideoStream::InterfaceMap& interfaces)
    {
        m_proxy->onInterfacesChanged(interfaces);
    }

private:
    VideoStream::EncodePipelineObserverPrx m_proxy;
};
