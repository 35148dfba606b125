#pragma once

#include <VideoStreamIce.h>

// The receiver's controller observer as the sender calls it (one-way; Ice's failures pass through).
class VideoStreamControllerObserverProxy {
public:
    explicit VideoStreamControllerObserverProxy(VideoStream::VideoStreamControllerObserverPrx proxy)
        : m_proxy(std::move(proxy))
    {
    }
    virtual ~VideoStreamControllerObserverProxy() = default;
    virtual void onSourcesChanging() { m_proxy->onSourcesChanging(); }
    virtual void onSourcesChanged(VideoStream::SourceUpdateMap sources) { m_proxy->onSourcesChanged(sources); }
    virtual void onInterfacesChanged(const VideoStream::InterfaceMap& interfaces)
    {
        m_proxy->onInterfacesChanged(interfaces);
    }

private:
    VideoStream::VideoStreamControllerObserverPrx m_proxy;
};
