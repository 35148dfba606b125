#pragma once

#include "video/Frames/FrameData.h"
#include "video/Frames/VideoFrameFwd.h"

// Makes frames of a media kind that has no built-in device. The registry keeps a table of them
// for the factory; nothing registers one yet.
class IMediaCreator {
public:
    virtual ~IMediaCreator() = default;
    virtual IVideoFramePtr createMedia(const FrameData& data, IHardwareDevicePtr device) = 0;
};
