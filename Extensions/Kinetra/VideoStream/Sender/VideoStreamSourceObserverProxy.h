#pragma once

#include "ObserverCallWindow.h"

#include <VideoStreamSourceIce.h>

#include <memory>
#include <string>

// The receiver's source observer as the sender calls it, over the (one-way) proxy: each call is
// begun and not waited for, so a receiver whose connection has backed up holds up neither the
// source's notices nor its tear-down; while ObserverCallWindow's few wait for that connection,
// only the newest notice per pipeline name and kind (one held "made", one held "gone") and the
// newest interfaces are kept, to be sent once the connection takes data. A "made" never replaces
// the "gone" before it: a pipeline replaced meanwhile reaches the receiver as its end followed by
// the new one, and whichever notice came last is sent last. Later failures are reported to the connection while
// this object exists; what begin_ throws passes through. Any thread.
class VideoStreamSourceObserverProxy {
public:
    // Throws what ReceiverCallReporter's constructor throws (a null connection).
    VideoStreamSourceObserverProxy(VideoStream::VideoStreamSourceObserverPrx proxy, ConnectionHolder holder)
        : m_proxy(std::move(proxy)), m_calls(std::make_shared<ObserverCallWindow>(std::move(holder)))
    {
        m_created = m_calls->callback([](const Ice::AsyncResultPtr& result) {
            VideoStream::VideoStreamSourceObserverPrx::uncheckedCast(result->getProxy())
                ->end_onEncodePipelineCreated(result);
        });
        m_destroyed = m_calls->callback([](const Ice::AsyncResultPtr& result) {
            VideoStream::VideoStreamSourceObserverPrx::uncheckedCast(result->getProxy())
                ->end_onEncodePipelineDestroyed(result);
        });
        m_interfaces = m_calls->callback([](const Ice::AsyncResultPtr& result) {
            VideoStream::VideoStreamSourceObserverPrx::uncheckedCast(result->getProxy())
                ->end_onInterfacesChanged(result);
        });
    }
    virtual ~VideoStreamSourceObserverProxy() { m_calls->close(); }
    VideoStreamSourceObserverProxy(const VideoStreamSourceObserverProxy&) = delete;
    VideoStreamSourceObserverProxy& operator=(const VideoStreamSourceObserverProxy&) = delete;

    virtual void onEncodePipelineCreated(const std::string& name,
                                         const VideoStream::PipelineConfiguration& configuration)
    {
        m_calls->call("pipeline/made/" + name, [proxy = m_proxy, name, configuration, callback = m_created] {
            proxy->begin_onEncodePipelineCreated(name, configuration, callback);
        });
    }
    virtual void onEncodePipelineDestroyed(const std::string& name)
    {
        m_calls->call("pipeline/gone/" + name, [proxy = m_proxy, name, callback = m_destroyed] {
            proxy->begin_onEncodePipelineDestroyed(name, callback);
        });
    }
    virtual void onInterfacesChanged(const VideoStream::InterfaceMap& interfaces)
    {
        m_calls->call("interfaces", [proxy = m_proxy, interfaces, callback = m_interfaces] {
            proxy->begin_onInterfacesChanged(interfaces, callback);
        });
    }

private:
    VideoStream::VideoStreamSourceObserverPrx m_proxy;
    std::shared_ptr<ObserverCallWindow> m_calls;
    Ice::CallbackPtr m_created;
    Ice::CallbackPtr m_destroyed;
    Ice::CallbackPtr m_interfaces;
};
