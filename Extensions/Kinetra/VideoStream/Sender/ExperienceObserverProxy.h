#pragma once

#include <ExperienceAutomationIce.h>

// The receiver's experience observer as the sender calls it (one-way; Ice's failures pass through).
class ExperienceObserverProxy {
public:
    explicit ExperienceObserverProxy(VideoStream::ExperienceObserverPrx proxy) : m_proxy(std::move(proxy)) {}
    virtual ~ExperienceObserverProxy() = default;
    virtual void onExperienceChanged(const VideoStream::ExperienceState& state) { m_proxy->onExperienceChanged(state); }

private:
    VideoStream::ExperienceObserverPrx m_proxy;
};
