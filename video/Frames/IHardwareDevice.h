#pragma once

#include "FrameData.h"
#include "VideoFrameFwd.h"

#include <string>

// The device that makes frames of one media kind. Devices are held by shared pointer; every frame
// keeps one of its own. Stateless devices may be used from any thread.
class IHardwareDevice {
public:
    virtual ~IHardwareDevice() = default;
    virtual std::string getVideoFrameId() const = 0;
    virtual std::string getDeviceId() const = 0;
    virtual MediaId getMediaId() const = 0;
    virtual bool isSameDevice(const IHardwareDevicePtr& other) const = 0;
    // Whether the device makes frames of the description; the flag, when given, says so too.
    virtual bool supportsFormat(const MediaInfo& media, bool* supported = nullptr) const = 0;
    virtual IVideoFramePtr createFrame(const FrameData& data) const = 0;
    virtual IHardwareDevicePtr clone() const = 0;
    virtual void flush() const {}
    virtual void finish() const {}
};
