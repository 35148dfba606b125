#pragma once

#include "FrameData.h"
#include "VideoFrameFwd.h"

// Makes devices and frames by media id. No state; any thread.
class MediaFactory {
public:
    // Throws "Invalid media id" (alone) for a media id without a device kind here.
    static IHardwareDevicePtr createHWDevice(MediaId mediaId);
    // On the device when it is of that media id, else on a new device of it.
    static IVideoFramePtr createMedia(MediaId mediaId, const FrameData& data, IHardwareDevicePtr device);
    static IVideoFramePtr createMedia(const FrameData& data, IHardwareDevicePtr device);
    static IVideoFramePtr createMedia(const FrameData& data);
};
