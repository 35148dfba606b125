#pragma once

#include "ReceiverCallReporter.h"

#include <ExperienceAutomationIce.h>

#include <memory>

// The receiver's experience observer as the sender calls it, over the (one-way) proxy: each call
// is begun and not waited for. Later failures are reported to the connection while this object
// exists; what begin_ throws passes through. Any thread.
class ExperienceObserverProxy {
public:
    // Throws what ReceiverCallReporter's constructor throws (a null connection).
    ExperienceObserverProxy(VideoStream::ExperienceObserverPrx proxy, ConnectionHolder holder)
        : m_proxy(std::move(proxy)), m_failures(std::make_shared<ReceiverCallReporter>(std::move(holder)))
    {
        m_changed = m_failures->callback([](const Ice::AsyncResultPtr& result) {
            VideoStream::ExperienceObserverPrx::uncheckedCast(result->getProxy())->end_onExperienceChanged(result);
        });
    }
    virtual ~ExperienceObserverProxy() { m_failures->close(); }
    ExperienceObserverProxy(const ExperienceObserverProxy&) = delete;
    ExperienceObserverProxy& operator=(const ExperienceObserverProxy&) = delete;

    virtual void onExperienceChanged(const VideoStream::ExperienceState& state)
    {
        m_proxy->begin_onExperienceChanged(state, m_changed);
    }

private:
    VideoStream::ExperienceObserverPrx m_proxy;
    std::shared_ptr<ReceiverCallReporter> m_failures;
    Ice::CallbackPtr m_changed;
};
