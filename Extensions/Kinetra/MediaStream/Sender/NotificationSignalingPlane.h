#pragma once

#include "MediaStreamManagerObserver.h"

#include <INotificationSignalingPlane.h>

// The control end of a MediaStream notification stream; the sender sends no notifications, so
// its operations change nothing. Ice dispatch threads. Held by Ice handles.
class NotificationSignalingPlane : public MediaStream::INotificationSignalingPlane {
public:
    explicit NotificationSignalingPlane(MediaStreamManagerObserverPtr observer) : m_observer(std::move(observer)) {}
    void start(const Ice::Current&) override {}
    void stop(const Ice::Current&) override {}

private:
    MediaStreamManagerObserverPtr m_observer;
};
