#pragma once

#include "MediaStreamManagerObserver.h"
#include "MediaStreamSourceManager.h"

#include <IVideoSignalingPlane.h>

// The control channel of one receiver's MediaStream video stream: start, stop, pause and resume
// go to its manager observer (a paused stream is a stopped one), quality and rate requests to the
// source manager, which arbitrates them over every receiver. Values are checked first: a quality
// outside 0..100 or a rate outside 1..65535 is held at its limit, a rate that is not a number is
// dropped (logged). Ice dispatch threads; nothing changes after construction. Held by Ice handles.
class VideoSignalingPlane : public MediaStream::IVideoSignalingPlane {
public:
    // Throws Utilities::Exception "VideoSignalingPlane::VideoSignalingPlane - Invalid source
    // observer supplied", then "... - Invalid source manager supplied".
    VideoSignalingPlane(MediaStreamManagerObserverPtr observer, MediaStreamSourceManagerPtr sourceManager);

    void start(const Ice::Current&) override;
    void stop(const Ice::Current&) override;
    void pause(const Ice::Current&) override;
    void resume(const Ice::Current&) override;
    void setQuality(Ice::Int quality, const Ice::Current&) override;
    void setFramerate(Ice::Float frameRate, const Ice::Current&) override;
    void setCaptureRate(Ice::Float captureRate, const Ice::Current&) override;
    void forceIntraFrame(const Ice::Current&) override;
    void setLens(const Ice::Current&) override {}
    std::string getStreamProperties(const Ice::Current&) override { return std::string(); }

private:
    void requestRate(const char* operation, float rate);

    MediaStreamManagerObserverPtr m_observer;
    MediaStreamSourceManagerPtr m_sourceManager;
};
