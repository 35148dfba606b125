#pragma once

#include "ObserverCallWindow.h"

#include <ExperienceAutomationIce.h>

#include <memory>

// The receiver's experience observer as the sender calls it, over the (one-way) proxy: each call
// is begun and not waited for, and while ObserverCallWindow's few wait for the receiver's
// connection only the newest state is kept, to be sent once the connection takes data. Later
// failures are reported to the connection while this object exists; what begin_ throws passes
// through. Any thread.
class ExperienceObserverProxy {
public:
    // Throws what ReceiverCallReporter's constructor throws (a null connection).
    ExperienceObserverProxy(VideoStream::ExperienceObserverPrx proxy, ConnectionHolder holder)
        : m_proxy(std::move(proxy)), m_calls(std::make_shared<ObserverCallWindow>(std::move(holder)))
    {
        m_changed = m_calls->callback([](const Ice::AsyncResultPtr& result) {
            VideoStream::ExperienceObserverPrx::uncheckedCast(result->getProxy())->end_onExperienceChanged(result);
        });
    }
    virtual ~ExperienceObserverProxy() { m_calls->close(); }
    ExperienceObserverProxy(const ExperienceObserverProxy&) = delete;
    ExperienceObserverProxy& operator=(const ExperienceObserverProxy&) = delete;

    virtual void onExperienceChanged(const VideoStream::ExperienceState& state)
    {
        m_calls->call("experience", [proxy = m_proxy, state, callback = m_changed] {
            proxy->begin_onExperienceChanged(state, callback);
        });
    }

private:
    VideoStream::ExperienceObserverPrx m_proxy;
    std::shared_ptr<ObserverCallWindow> m_calls;
    Ice::CallbackPtr m_changed;
};
