#pragma once

#include "MediaStreamManagerObserver.h"

#include <ICursorSignalingPlane.h>

// The control end of a MediaStream cursor stream. The cursor runs while the video stream runs,
// so its operations change nothing; it keeps the manager observer (empty when no video stream
// exists yet) alive while served. Ice dispatch threads. Held by Ice handles.
class CursorSignalingPlane : public MediaStream::ICursorSignalingPlane {
public:
    explicit CursorSignalingPlane(MediaStreamManagerObserverPtr observer) : m_observer(std::move(observer)) {}
    void start(const Ice::Current&) override {}
    void stop(const Ice::Current&) override {}
    void pause(const Ice::Current&) override {}
    void resume(const Ice::Current&) override {}

private:
    MediaStreamManagerObserverPtr m_observer;
};
