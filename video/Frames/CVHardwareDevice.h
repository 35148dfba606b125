#pragma once

#include "IHardwareDevice.h"

#include <cstdint>

// Makes CVFrames: frames in pixel buffers, 8-bit BGRA only. Stateless; any thread.
class CVHardwareDevice : public IHardwareDevice {
public:
    std::string getVideoFrameId() const override { return "CVFrame"; }
    std::string getDeviceId() const override { return "CVHardwareDevice"; }
    MediaId getMediaId() const override { return MediaId::CVMedia; }
    bool isSameDevice(const IHardwareDevicePtr&) const override { return true; }
    // True exactly when getFormat has a pixel format for the description; a given flag is set
    // then and left as it was otherwise.
    bool supportsFormat(const MediaInfo& media, bool* supported = nullptr) const override;
    // The frame's construction refuses what getFormat refuses; each frame gets a device of its own.
    IVideoFramePtr createFrame(const FrameData& data) const override;
    IHardwareDevicePtr clone() const override;

    // The pixel buffer format of a description. Throws "Only supports 8-bit component media" or
    // "Pixel layout does not have a translated OS type" (with the method name).
    virtual std::uint32_t getFormat(const MediaInfo& media) const;
};
