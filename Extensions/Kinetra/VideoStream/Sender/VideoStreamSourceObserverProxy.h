#pragma once

#include "ReceiverCallReporter.h"

#include <VideoStreamSourceIce.h>

#include <memory>
#include <string>

// The receiver's source observer as the sender calls it, over the (one-way) proxy: each call is
// begun and not waited for, so a receiver whose connection has backed up holds up neither the
// source's notices nor its tear-down. Later failures are reported to the connection while this
// object exists; what begin_ throws passes through. Any thread.
class VideoStreamSourceObserverProxy {
public:
    // Throws what ReceiverCallReporter's constructor throws (a null connection).
    VideoStreamSourceObserverProxy(VideoStream::VideoStreamSourceObserverPrx proxy, ConnectionHolder holder)
        : m_proxy(std::move(proxy)), m_failures(std::make_shared<ReceiverCallReporter>(std::move(holder)))
    {
        m_created = m_failures->callback([](const Ice::AsyncResultPtr& result) {
            VideoStream::VideoStreamSourceObserverPrx::uncheckedCast(result->getProxy())
                ->end_onEncodePipelineCreated(result);
        });
        m_destroyed = m_failures->callback([](const Ice::AsyncResultPtr& result) {
            VideoStream::VideoStreamSourceObserverPrx::uncheckedCast(result->getProxy())
                ->end_onEncodePipelineDestroyed(result);
        });
        m_interfaces = m_failures->callback([](const Ice::AsyncResultPtr& result) {
            VideoStream::VideoStreamSourceObserverPrx::uncheckedCast(result->getProxy())
                ->end_onInterfacesChanged(result);
        });
    }
    virtual ~VideoStreamSourceObserverProxy() { m_failures->close(); }
    VideoStreamSourceObserverProxy(const VideoStreamSourceObserverProxy&) = delete;
    VideoStreamSourceObserverProxy& operator=(const VideoStreamSourceObserverProxy&) = delete;

    virtual void onEncodePipelineCreated(const std::string& name,
                                         const VideoStream::PipelineConfiguration& configuration)
    {
        m_proxy->begin_onEncodePipelineCreated(name, configuration, m_created);
    }
    virtual void onEncodePipelineDestroyed(const std::string& name)
    {
        m_proxy->begin_onEncodePipelineDestroyed(name, m_destroyed);
    }
    virtual void onInterfacesChanged(const VideoStream::InterfaceMap& interfaces)
    {
        m_proxy->begin_onInterfacesChanged(interfaces, m_interfaces);
    }

private:
    VideoStream::VideoStreamSourceObserverPrx m_proxy;
    std::shared_ptr<ReceiverCallReporter> m_failures;
    Ice::CallbackPtr m_created;
    Ice::CallbackPtr m_destroyed;
    Ice::CallbackPtr m_interfaces;
};
