#pragma once

#include "ReceiverCallReporter.h"

#include <VideoStreamIce.h>

#include <memory>

// The receiver's controller observer as the sender calls it, over the (one-way) proxy: each call
// is begun and not waited for, since the source manager tells every connection's controller on
// one thread. Later failures are reported to the connection while this object exists; what
// begin_ throws passes through. Any thread.
class VideoStreamControllerObserverProxy {
public:
    // Throws what ReceiverCallReporter's constructor throws (a null connection).
    VideoStreamControllerObserverProxy(VideoStream::VideoStreamControllerObserverPrx proxy, ConnectionHolder holder)
        : m_proxy(std::move(proxy)), m_failures(std::make_shared<ReceiverCallReporter>(std::move(holder)))
    {
        m_changing = m_failures->callback([](const Ice::AsyncResultPtr& result) {
            VideoStream::VideoStreamControllerObserverPrx::uncheckedCast(result->getProxy())
                ->end_onSourcesChanging(result);
        });
        m_changed = m_failures->callback([](const Ice::AsyncResultPtr& result) {
            VideoStream::VideoStreamControllerObserverPrx::uncheckedCast(result->getProxy())
                ->end_onSourcesChanged(result);
        });
        m_interfaces = m_failures->callback([](const Ice::AsyncResultPtr& result) {
            VideoStream::VideoStreamControllerObserverPrx::uncheckedCast(result->getProxy())
                ->end_onInterfacesChanged(result);
        });
    }
    virtual ~VideoStreamControllerObserverProxy() { m_failures->close(); }
    VideoStreamControllerObserverProxy(const VideoStreamControllerObserverProxy&) = delete;
    VideoStreamControllerObserverProxy& operator=(const VideoStreamControllerObserverProxy&) = delete;

    virtual void onSourcesChanging() { m_proxy->begin_onSourcesChanging(m_changing); }
    virtual void onSourcesChanged(VideoStream::SourceUpdateMap sources)
    {
        m_proxy->begin_onSourcesChanged(sources, m_changed);
    }
    virtual void onInterfacesChanged(const VideoStream::InterfaceMap& interfaces)
    {
        m_proxy->begin_onInterfacesChanged(interfaces, m_interfaces);
    }

private:
    VideoStream::VideoStreamControllerObserverPrx m_proxy;
    std::shared_ptr<ReceiverCallReporter> m_failures;
    Ice::CallbackPtr m_changing;
    Ice::CallbackPtr m_changed;
    Ice::CallbackPtr m_interfaces;
};
