#pragma once

#include "VideoSource.h"

#include "Extensions/Kinetra/VideoComponents/ComponentConfigs.h"
#include "utilities/Statistics/ExecutionDataTrackerHelper.h"

#include <memory>
#include <mutex>
#include <vector>

class IScreenCapturer;

namespace Utilities {
class IProperties;
class IRateController;
class Statistics;
} // namespace Utilities

namespace Pipeline {

// The video source of one screen: captures through a primary capturer (the best the component
// builder finds for the configuration) and, when the system has a different one, the reliable
// capturer as backup; each image comes from the first that yields one. One rate controller paces
// the capturers at "MaxImageUpdateRate" (240 when 0 or unreadable).
//
// Threads: capture and clean-up on the capture thread; the capturers are made once, on whichever
// thread first needs them, under a lock of their own (attach already holds the source's lock).
class DesktopSource : public VideoSource {
public:
    static constexpr unsigned int kDefaultRate = 240;

    // The capturers are made on first need. The configuration carries the properties.
    explicit DesktopSource(CapturerConfig config);
    // Over capturers made elsewhere. Throws "No valid capturers supplied", "Invalid properties
    // supplied" or "Invalid statistics supplied".
    DesktopSource(IEncodePipeline::Sources capturers, std::shared_ptr<Utilities::IProperties> properties,
                  std::shared_ptr<Utilities::Statistics> statistics);
    ~DesktopSource() override;

    std::string getId() const override;
    int getType() const override { return 0; }
    SourceInfo getSourceInfo() override;
    std::shared_ptr<ICursorInfo> getCursorInfo() const override;
    IEncodePipeline::Sources getSources() override;
    void setUpdateRate(unsigned int rate) override;

    const CapturerConfig& configuration() const { return m_config; }

protected:
    int refreshState(std::shared_ptr<ProductionSync> sync) override;
    CapturedImage capture(std::function<void()> repeat) override;
    void cleanUpSources() override;
    void onPipelineAdded() override;

    virtual void initializeCapturers();
    virtual VideoPoolCheckout captureFrom(const std::shared_ptr<IScreenCapturer>& capturer,
                                          std::function<void()> repeat);

private:
    void initialize();
    void ensureCapturers();
    std::string statisticsName() const;

    mutable std::mutex m_capturerMutex;
    IEncodePipeline::Sources m_capturers;
    CapturerConfig m_config;
    std::shared_ptr<Utilities::IProperties> m_properties;
    std::shared_ptr<Utilities::Statistics> m_statistics;
    Utilities::ExecutionDataTrackerHelper m_captureTrackers;
    std::shared_ptr<Utilities::IRateController> m_rateController;
};

} // namespace Pipeline
