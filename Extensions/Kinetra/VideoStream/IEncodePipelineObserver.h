#pragma once

#include "IVideoStreamInterfaceProxy.h"

#include "Extensions/Kinetra/VideoComponents/DecoderData.h"

#include <VideoStreamSourceIce.h>

// What the receiver does with the notices of one of the sender's encode pipelines. Called on Ice
// server threads, possibly concurrently; the implementation locks what it shares.
class IEncodePipelineObserver {
public:
    virtual ~IEncodePipelineObserver() = default;
    virtual void onStreamStarted(const VideoStream::StreamInfo& info) = 0;
    virtual void onStreamStopped(int code, const std::string& reason) = 0;
    // One encoded unit, its bytes owned by the record.
    virtual void onStreamUpdated(DecoderData data) = 0;
    virtual void onInterfacesChanged(VideoInterfaces interfaces) = 0;
    // The wrapper of one offered interface; empty when the name has no creator.
    virtual IVideoStreamInterfaceProxyPtr createDomainInterface(const std::string& name, Ice::ObjectPrx object) = 0;
};
