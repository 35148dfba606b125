#pragma once

#include "Extensions/Kinetra/VideoStream/IObserverInterface.h"

#include <VideoStreamSourceIce.h>

#include <string>

// One sender source as its servant sees it; called on Ice server threads.
class IVideoStreamSource : public IObserverInterface<VideoStream::VideoStreamSourceObserverPrx> {
public:
    virtual VideoStream::PipelineConfigurationMap getConfigurations() = 0;
    virtual VideoStream::PipelineConfiguration getConfiguration(const std::string& name) = 0;
    virtual VideoStream::InterfaceMap getInterfaces() = 0;
};
