#pragma once

#include "ObserverCallWindow.h"

#include <VideoStreamIce.h>

#include <memory>

// The receiver's controller observer as the sender calls it, over the (one-way) proxy: each call
// is begun and not waited for, since the source manager tells every connection's controller on
// one thread, and while ObserverCallWindow's few wait for the receiver's connection only the
// newest notice of each kind is kept (the source list and the interfaces are whole states), to be
// sent once the connection takes data. Later failures are reported to the connection while this
// object exists; what begin_ throws passes through. Any thread.
class VideoStreamControllerObserverProxy {
public:
    // Throws what ReceiverCallReporter's constructor throws (a null connection).
    VideoStreamControllerObserverProxy(VideoStream::VideoStreamControllerObserverPrx proxy, ConnectionHolder holder)
        : m_proxy(std::move(proxy)), m_calls(std::make_shared<ObserverCallWindow>(std::move(holder)))
    {
        m_changing = m_calls->callback([](const Ice::AsyncResultPtr& result) {
            VideoStream::VideoStreamControllerObserverPrx::uncheckedCast(result->getProxy())
                ->end_onSourcesChanging(result);
        });
        m_changed = m_calls->callback([](const Ice::AsyncResultPtr& result) {
            VideoStream::VideoStreamControllerObserverPrx::uncheckedCast(result->getProxy())
                ->end_onSourcesChanged(result);
        });
        m_interfaces = m_calls->callback([](const Ice::AsyncResultPtr& result) {
            VideoStream::VideoStreamControllerObserverPrx::uncheckedCast(result->getProxy())
                ->end_onInterfacesChanged(result);
        });
    }
    virtual ~VideoStreamControllerObserverProxy() { m_calls->close(); }
    VideoStreamControllerObserverProxy(const VideoStreamControllerObserverProxy&) = delete;
    VideoStreamControllerObserverProxy& operator=(const VideoStreamControllerObserverProxy&) = delete;

    virtual void onSourcesChanging()
    {
        m_calls->call("changing",
                      [proxy = m_proxy, callback = m_changing] { proxy->begin_onSourcesChanging(callback); });
    }
    virtual void onSourcesChanged(VideoStream::SourceUpdateMap sources)
    {
        m_calls->call("sources", [proxy = m_proxy, sources = std::move(sources), callback = m_changed] {
            proxy->begin_onSourcesChanged(sources, callback);
        });
    }
    virtual void onInterfacesChanged(const VideoStream::InterfaceMap& interfaces)
    {
        m_calls->call("interfaces", [proxy = m_proxy, interfaces, callback = m_interfaces] {
            proxy->begin_onInterfacesChanged(interfaces, callback);
        });
    }

private:
    VideoStream::VideoStreamControllerObserverPrx m_proxy;
    std::shared_ptr<ObserverCallWindow> m_calls;
    Ice::CallbackPtr m_changing;
    Ice::CallbackPtr m_changed;
    Ice::CallbackPtr m_interfaces;
};
