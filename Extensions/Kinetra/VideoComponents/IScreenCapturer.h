#pragma once

#include "ComponentConfigs.h"

#include "video/Frames/MediaInfo.h"
#include "video/Frames/VideoFrameFwd.h"

// A screen capturer of the sending side, as the component framework sees it: the configuration
// it was made for and the frames it produces. Capturers come from plug-ins; the framework only
// reads these to pair a capturer with an encoder.
//
// The calls are made on the selecting thread; the capturer owns what it returns.
class IScreenCapturer {
public:
    virtual ~IScreenCapturer() = default;
    virtual const CapturerConfig& getConfig() = 0;
    // The device its frames live on.
    virtual IHardwareDevicePtr getHardwareDevice() = 0;
    virtual MediaInfo outputFormat() = 0;
};
