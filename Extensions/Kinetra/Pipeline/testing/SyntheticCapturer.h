#pragma once

#include "Extensions/Kinetra/VideoComponents/IScreenCapturer.h"
#include "Extensions/Kinetra/VideoComponents/VideoFramePool.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace KinetraCaptureTesting {

// A screen capturer over one SyntheticScreen (by the configuration's id): BGRA frames in memory
// from a pool of three, each with the repainted areas as its change tracker and the capture time
// as its "capture" time stamp. Capture thread only, apart from the descriptive calls.
class SyntheticCapturer : public IScreenCapturer {
public:
    static constexpr const char* kName = "SyntheticCapturer";

    explicit SyntheticCapturer(CapturerConfig config);

    std::string getName() override { return kName; }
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
    IHardwareDevicePtr m_device;
    FrameInfo m_frameInfo;
    std::shared_ptr<VideoFramePool> m_pool;
    std::shared_ptr<Utilities::IRateController> m_rateController;
    std::vector<std::uint32_t> m_picture;
    bool m_painted = false;
};

} // namespace KinetraCaptureTesting
