#pragma once

#include "IVideoStreamControllerObserver.h"

#include <VideoStreamIce.h>

#include <memory>

// The receiver's servant of VideoStream::VideoStreamControllerObserver: hands the source notices
// to the domain observer, each source proxy and offered interface bound to the connection the
// notice arrived on and wrapped. Runs on Ice server threads; holds no lock. An exception of the
// observer goes to the Ice runtime.
class VideoStreamControllerObserverService : public VideoStream::VideoStreamControllerObserver {
public:
    explicit VideoStreamControllerObserverService(std::shared_ptr<IVideoStreamControllerObserver> observer);

    void onSourcesChanging(const Ice::Current& current) override;
    void onSourcesChanged(const VideoStream::SourceUpdateMap& sources, const Ice::Current& current) override;
    void onInterfacesChanged(const VideoStream::InterfaceMap& interfaces, const Ice::Current& current) override;

private:
    std::shared_ptr<IVideoStreamControllerObserver> m_observer;
};
