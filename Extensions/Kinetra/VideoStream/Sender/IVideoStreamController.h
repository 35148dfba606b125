#pragma once

#include "Extensions/Kinetra/VideoStream/IObserverInterface.h"

#include <VideoStreamIce.h>

#include <string>

// The sender's VideoStream controller as its servant sees it; called on Ice server threads.
class IVideoStreamController : public IObserverInterface<VideoStream::VideoStreamControllerObserverPrx> {
public:
    virtual VideoStream::SourceUpdateMap getVideoSources() = 0;
    virtual VideoStream::SourceUpdate getVideoSource(const std::string& id) = 0;
    virtual VideoStream::CursorSourcePrx getCursorSource() = 0;
    virtual VideoStream::InterfaceMap getInterfaces() = 0;
};
