#pragma once

#include "Extensions/Kinetra/VideoComponents/IScreenCapturer.h"
#include "Extensions/Kinetra/VideoComponents/VideoFramePool.h"

#include <memory>
#include <string>

namespace KinetraCaptureTesting {

// A screen capturer of an X display's root window (so whatever X clients draw is the desktop),
// read through the shared-memory extension into BGRA frames of its own pool; every frame is
// marked wholly changed (the differencer finds the real changes). The display is $DISPLAY.
// Throws Utilities::Exception from the constructor when the display, a 32-bit visual or the
// extension is missing. Capture thread only, apart from the descriptive calls.
class XShmCapturer : public IScreenCapturer {
public:
    static constexpr const char* kName = "XShmCapturer";

    explicit XShmCapturer(CapturerConfig config);
    ~XShmCapturer() override;

    std::string getName() override { return kName; }
    SourceInfo getSourceInfo() override;
    VideoPoolCheckout capture(std::function<void()> repeat) override;
    void setRateController(std::shared_ptr<Utilities::IRateController> controller) override;
    IHardwareDevicePtr getHardwareDevice() override { return m_device; }
    MediaInfo getOutputFormat() override;
    FrameInfo getFrameInfo() override { return m_frameInfo; }
    const CapturerConfig& getConfig() override { return m_config; }
    bool refreshState(std::shared_ptr<ProductionSync> sync) override;

private:
    struct Connection;
    CapturerConfig m_config;
    std::unique_ptr<Connection> m_x;
    IHardwareDevicePtr m_device;
    FrameInfo m_frameInfo;
    std::shared_ptr<VideoFramePool> m_pool;
    std::shared_ptr<Utilities::IRateController> m_rateController;
};

} // namespace KinetraCaptureTesting
