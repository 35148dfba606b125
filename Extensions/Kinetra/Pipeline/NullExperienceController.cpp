#include "NullExperienceController.h"

#include "Extensions/Kinetra/VideoComponents/IScreenEncoder.h"
#include "utilities/Exception.h"
#include "utilities/Statistics/ValueTracker.h"
#include "video/Frames/IChangeTracker.h"

namespace Pipeline {

namespace {
constexpr int kNullTrackerWindow = 300;
enum NullTracker : unsigned long { kQuality = 0, kDesiredRate = 1 };
} // namespace

NullExperienceController::NullExperienceController()
{
    m_configuration.automation = false;
    m_configuration.orientation = true;
    m_configuration.fourthLimits = {5, 5};
    m_configuration.evaluationInterval = 30;
}

void NullExperienceController::initialize(ExperienceControllerInitParams params, ExperienceConfiguration configuration)
{
    m_configuration = configuration;
    m_params = std::move(params);
    if (m_params.encoders.empty())
        throw Utilities::Exception("NullExperienceController::initialize - Invalid initialize parameters: no encoders");
    if (m_params.statistics) {
        m_trackers.setStatsRoot(m_params.statistics);
        m_trackers.setStatisticsName("NullExperienceController");
        m_trackers.createTracker<Utilities::ValueTracker>("Quality", kNullTrackerWindow);
        m_trackers.createTracker<Utilities::ValueTracker>("DesiredRate", kNullTrackerWindow);
    }
}

void NullExperienceController::update(std::shared_ptr<IVideoFrame>) {}

void NullExperienceController::update(std::shared_ptr<IVideoFrame>, const std::vector<EncodedData>&)
{
    if (!m_configurationChanged.exchange(false))
        return;
    std::lock_guard<std::mutex> lock(m_configurationMutex);
    m_trackers[kDesiredRate]->addSample(m_configuration.desiredRate);
    m_trackers[kQuality]->addSample(m_configuration.quality.maximum);
    for (const auto& encoder : m_params.encoders)
        encoder->setQuality(m_configuration.quality.maximum);
}

void NullExperienceController::updateConfiguration(ExperienceConfiguration configuration)
{
    std::lock_guard<std::mutex> lock(m_configurationMutex);
    m_configurationChanged = true;
    m_configuration = configuration;
}

bool NullExperienceController::getAutomationState()
{
    return false;
}

bool NullExperienceController::shouldProduce(std::shared_ptr<IChangeTracker> tracker)
{
    if (tracker && tracker->hasChanges())
        return true;
    return supportsProgressRefinement();
}

ExperienceConfiguration NullExperienceController::currentConfiguration() const
{
    std::lock_guard<std::mutex> lock(m_configurationMutex);
    return m_configuration;
}

bool NullExperienceController::supportsProgressRefinement() const
{
    for (const auto& encoder : m_params.encoders)
        if (encoder->supportsProgressiveRefinement())
            return true;
    return false;
}

} // namespace Pipeline
