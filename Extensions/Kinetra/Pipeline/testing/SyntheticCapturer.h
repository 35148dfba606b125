#pragma once

#include "Extensions/Kinetra/VideoComponents/IScreenCapturer.h"
#include "Extensions/Kinetra/VideoComponents/VideoFramePool.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace KinetraCaptureTesting {

// A screen capturer over one SyntheticScreen (the configuration's id plus the capturer kind's
// screen offset): BGRA frames in memory from a pool of three, each with the repainted areas as its
// change tracker and the capture time as its "capture" time stamp. Capture thread only, apart
// from the descriptive calls.
class SyntheticCapturer : public IScreenCapturer {
public:
    static constexpr const char* kName = "SyntheticCapturer";
    // The backup kind ("SyntheticBackupCapturer", for "Video.Capturers.Reliable") reads the screen
    // of the source id plus this offset, so that a test scripts it apart from the primary.
    static constexpr const char* kBackupName = "SyntheticBackupCapturer";
    static constexpr std::uint32_t kBackupScreenOffset = 1000;

    explicit SyntheticCapturer(CapturerConfig config, std::string name = kName, std::uint32_t screenOffset = 0);

    std::string getName() override { return m_name; }
    SourceInfo getSourceInfo() override;
    VideoPoolCheckout capture(std::function<void()> repeat) override;
    void setRateController(std::shared_ptr<Utilities::IRateController> controller) override;
    IHardwareDevicePtr getHardwareDevice() override { return m_device; }
    MediaInfo getOutputFormat() override;
    FrameInfo getFrameInfo() override { return m_frameInfo; }
    const CapturerConfig& getConfig() override { return m_config; }
    void regainAccess() override;
    bool refreshState(std::shared_ptr<ProductionSync> sync) override;
    void cleanUp() override;

private:
    CapturerConfig m_config;
    std::string m_name;
    std::uint32_t m_screen;
    IHardwareDevicePtr m_device;
    FrameInfo m_frameInfo;
    std::shared_ptr<VideoFramePool> m_pool;
    std::shared_ptr<Utilities::IRateController> m_rateController;
    std::vector<std::uint32_t> m_picture;
    bool m_painted = false;
};

} // namespace KinetraCaptureTesting
