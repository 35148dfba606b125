#pragma once

#include "IVideoStreamSourceObserver.h"

#include <VideoStreamSourceIce.h>

#include <memory>

// The receiver's servant of VideoStream::VideoStreamSourceObserver: hands the pipeline notices to
// the domain observer, each pipeline proxy and offered interface bound to the connection the
// notice arrived on and wrapped. Runs on Ice server threads; holds no lock. An exception of the
// observer goes to the Ice runtime.
class VideoStreamSourceObserverService : public VideoStream::VideoStreamSourceObserver {
public:
    explicit VideoStreamSourceObserverService(std::shared_ptr<IVideoStreamSourceObserver> observer);

    void onEncodePipelineCreated(const std::string& name, const VideoStream::PipelineConfiguration& configuration,
                                 const Ice::Current& current) override;
    void onEncodePipelineDestroyed(const std::string& name, const Ice::Current& current) override;
    void onInterfacesChanged(const VideoStream::InterfaceMap& interfaces, const Ice::Current& current) override;

private:
    std::shared_ptr<IVideoStreamSourceObserver> m_observer;
};
