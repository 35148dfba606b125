#pragma once

#include <VideoStreamSourceIce.h>

#include <string>

// The receiver's source observer as the sender calls it (one-way; Ice's failures pass through).
class VideoStreamSourceObserverProxy {
public:
    explicit VideoStreamSourceObserverProxy(VideoStream::VideoStreamSourceObserverPrx proxy) : m_proxy(std::move(proxy))
    {
    }
    virtual ~VideoStreamSourceObserverProxy() = default;
    virtual void onEncodePipelineCreated(const std::string& name, const VideoStream::PipelineConfiguration& configuration)
    {
        m_proxy->onEncodePipelineCreated(name, configuration);
    }
    virtual void onEncodePipelineDestroyed(const std::string& name) { m_proxy->onEncodePipelineDestroyed(name); }
    virtual void onInterfacesChanged(const VideoStream::InterfaceMap& interfaces)
    {
        m_proxy->onInterfacesChanged(interfaces);
    }

private:
    VideoStream::VideoStreamSourceObserverPrx m_proxy;
};
