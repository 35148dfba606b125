#pragma once

#include "IGLContext.h"
#include "IHardwareDevice.h"
#include "OpenGLFunctions.h"

#include <memory>

// Makes OpenGLVideoFrames (8-bit BGRA in a texture). The device, its clones and their frames share
// one context and one function table.
//
// Threads: the OpenGL work of all frames over one context runs on one thread at a time; the
// callers see to it, nothing here serialises it. Construction throws what the context and the
// function table throw.
class OpenGLHardwareDevice : public IHardwareDevice {
public:
    // With a context, the device's context is a new one sharing its objects; without, a new
    // off-screen MacOpenGLContext sharing nothing.
    explicit OpenGLHardwareDevice(std::shared_ptr<IGLContext> context);
    OpenGLHardwareDevice(std::shared_ptr<IGLContext> context, std::shared_ptr<OpenGLFunctions> functions);

    std::string getVideoFrameId() const override { return "OpenGLVideoFrame"; }
    std::string getDeviceId() const override { return "OpenGLHardwareDevice"; }
    MediaId getMediaId() const override { return MediaId::OpenGLMedia; }
    // True for an OpenGL device over the same context object.
    bool isSameDevice(const IHardwareDevicePtr& other) const override;
    // 8-bit BGRA of any media id, with Any matching either field.
    bool supportsFormat(const MediaInfo& media, bool* supported = nullptr) const override;
    // Throws "OpenGLHardwareDevice::createFrame - Format is not supported"; the frame gets a clone.
    IVideoFramePtr createFrame(const FrameData& data) const override;
    IHardwareDevicePtr clone() const override;

    const std::shared_ptr<IGLContext>& getContext() const { return m_context; }
    const std::shared_ptr<OpenGLFunctions>& getFunctions() const { return m_functions; }

private:
    std::shared_ptr<IGLContext> m_context;
    std::shared_ptr<OpenGLFunctions> m_functions;
};
