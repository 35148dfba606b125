#pragma once

#include "Extensions/Kinetra/VideoStream/IObserverInterface.h"

#include <VideoStreamSourceIce.h>

#include <cstdint>

// One encode pipeline as its servant sees it; called on Ice server threads.
class IVideoStreamPipeline : public IObserverInterface<VideoStream::EncodePipelineObserverPrx> {
public:
    virtual void requestNextFrame(bool fullUpdate, std::int16_t count) = 0;
    virtual VideoStream::InterfaceMap getInterfaces() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
};
