#pragma once

#include "IHardwareDevice.h"

// Makes RawVideoFrames: 8-bit BGRA, RGBA, NV12 and YV12. Stateless; any thread.
class RawHardwareDevice : public IHardwareDevice {
public:
    std::string getVideoFrameId() const override { return "RawVideoFrame"; }
    std::string getDeviceId() const override { return "RawHardwareDevice"; }
    MediaId getMediaId() const override { return MediaId::RawMedia; }
    bool isSameDevice(const IHardwareDevicePtr&) const override { return true; }
    bool supportsFormat(const MediaInfo& media, bool* supported = nullptr) const override;
    // Throws "Format is not supported" for any other description; each frame gets a device of
    // its own.
    IVideoFramePtr createFrame(const FrameData& data) const override;
    IHardwareDevicePtr clone() const override;
};
