#pragma once

#include "NullExperienceController.h"

#include "utilities/Statistics/IDataTracker.h"
#include "video/Frames/FrameInfo.h"

namespace Pipeline {

// The experience controller of the built-in encoder's "Tavix3" codec: while automatic quality
// control is allowed and the achieved update rate falls below the desired rate, it lowers the
// quality between the configured limits, at every evaluation-interval-th frame; when the link has
// room again it returns to full quality and has the areas sent at reduced quality encoded again.
// Threads as IExperienceController; the configuration mutex guards the frame-and-chunks update
// and configuration changes.
class BasicExperienceController : public NullExperienceController {
public:
    // Throws "BasicExperienceController::initialize - Invalid initialize parameters: No Encoders."
    // or "... No Statistics.".
    void initialize(ExperienceControllerInitParams params, ExperienceConfiguration configuration) override;
    void update(std::shared_ptr<IVideoFrame> frame) override;
    void update(std::shared_ptr<IVideoFrame> frame, const std::vector<EncodedData>& chunks) override;
    void updateConfiguration(ExperienceConfiguration configuration) override;
    bool getAutomationState() override;

    // Enters or leaves automatic control from the measured rate and traffic; true while active.
    virtual bool refreshAutomationState();
    // Remembers the chunks' rectangles as areas sent at reduced quality.
    virtual void mergeDirtyAreas(const FrameInfo& frameInfo, const std::vector<EncodedData>& chunks);

    // The desired bandwidth, or 0.35 of the measured maximum when none is desired.
    double getDesiredBandwidth();
    double findCodecQualityFromChangeOfUpdateRate();
    static double computeC1(double ratio);
    static double computeC3(double ratio);

    double currentQuality() const { return m_quality; }

protected:
    std::shared_ptr<IChangeTracker> m_changeTracker;
    std::shared_ptr<Utilities::IDataTracker> m_bandwidthTracker;
    std::atomic<bool> m_automationActive{false};
    std::uint32_t m_frameCounter = 1;
    double m_quality = 0;
    double m_previousQuality = 0;
    double m_rate = 0;
    double m_previousRate = 0;

private:
    void setQualityOnEncoders(unsigned int quality);
    void allowBoost(bool allow);
};

} // namespace Pipeline
