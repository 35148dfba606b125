#pragma once

#include "IExperienceController.h"

#include "utilities/Statistics/DataTrackerHelper.h"

#include <atomic>
#include <mutex>

namespace Pipeline {

// Applies the configured quality unchanged: the maximum quality goes to every encoder with the
// first encoded frame after each configuration change. Threads as IExperienceController; the
// configuration mutex guards the configuration.
class NullExperienceController : public IExperienceController {
public:
    NullExperienceController();

    // Throws "NullExperienceController::initialize - Invalid initialize parameters: no encoders".
    // With statistics it publishes "Quality" and "DesiredRate" under "NullExperienceController".
    void initialize(ExperienceControllerInitParams params, ExperienceConfiguration configuration) override;
    void update(std::shared_ptr<IVideoFrame> frame) override;
    void update(std::shared_ptr<IVideoFrame> frame, const std::vector<EncodedData>& chunks) override;
    void updateConfiguration(ExperienceConfiguration configuration) override;
    bool getAutomationState() override;
    // The tracker has changes, or some encoder refines progressively.
    bool shouldProduce(std::shared_ptr<IChangeTracker> tracker) override;
    ExperienceConfiguration currentConfiguration() const override;

    bool supportsProgressRefinement() const;

protected:
    ExperienceControllerInitParams m_params;
    ExperienceConfiguration m_configuration;
    std::atomic<bool> m_configurationChanged{false};
    mutable std::mutex m_configurationMutex;
    Utilities::DataTrackerHelper m_trackers;
};

} // namespace Pipeline
