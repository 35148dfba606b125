#include "SenderExperienceController.h"

#include "NotifyObserver.h"

#include "Extensions/Kinetra/Pipeline/IEncodePipeline.h"
#include "Properties/IProperties.h"
#include "utilities/Exception.h"

#include <algorithm>

namespace {

std::uint32_t clampedQuality(int value)
{
    return static_cast<std::uint32_t>(
        std::clamp(value, SenderExperienceController::kMinimumQuality, SenderExperienceController::kMaximumQuality));
}

// Negative numbers from the wire are taken as 0.
std::uint32_t unsignedValue(int value)
{
    return value < 0 ? 0u : static_cast<std::uint32_t>(value);
}

Pipeline::ExperienceConfiguration::LimitPair limits(const VideoStream::Limits& wire)
{
    return {unsignedValue(wire.lower), unsignedValue(wire.upper)};
}

VideoStream::ExperienceState stateOf(const Pipeline::ExperienceConfiguration& configuration)
{
    VideoStream::ExperienceState state;
    state.updateRate = static_cast<int>(configuration.desiredRate);
    state.quality = static_cast<int>(configuration.quality.minimum);
    state.resizeLower = static_cast<int>(configuration.thirdLimits.minimum);
    state.fourthLower = static_cast<int>(configuration.fourthLimits.minimum);
    state.secondLower = static_cast<int>(configuration.secondLimits.minimum);
    return state;
}

} // namespace

SenderExperienceController::SenderExperienceController(ConnectionHolder holder, const std::string& name,
                                                       std::shared_ptr<Pipeline::IEncodePipeline> pipeline,
                                                       std::shared_ptr<ExperienceObserverProxy> observer)
    : m_holder(std::move(holder)), m_id("ExperienceControl/" + name), m_pipeline(std::move(pipeline)),
      m_observer(std::move(observer))
{
    if (m_holder.connection == nullptr) {
        throw Utilities::Exception("SenderExperienceController needs a valid connection");
    }
    if (!m_pipeline) {
        throw Utilities::Exception("SenderExperienceController needs a valid encode pipeline pointer");
    }
    m_configuration = m_pipeline->currentExperience();
    if (auto properties = m_holder.connection->properties()) {
        try {
            if (properties->doesPropertyExist("MaxImageUpdateRate")) {
                unsigned int rate = 0;
                Cxx::Internal::fromString<unsigned int>()(rate, properties->getPropertyValue("MaxImageUpdateRate"));
                if (rate != 0) {
                    m_maxImageUpdateRate = rate;
                }
            }
        } catch (const std::exception&) {
            // An unreadable setting leaves the default.
        }
    }
}

void SenderExperienceController::onObserverAdded(VideoStream::ExperienceObserverPrx observer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_observer = std::make_shared<ExperienceObserverProxy>(std::move(observer), m_holder);
}

void SenderExperienceController::activateAutomation(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_configuration.automation = on;
    publish();
}

void SenderExperienceController::updateExperience(const VideoStream::ExperienceConfiguration& wire)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Pipeline::ExperienceConfiguration next;
    next.automation = m_configuration.automation;
    next.evaluationInterval = m_configuration.evaluationInterval;
    next.orientation = wire.rotate;
    next.desiredBandwidth = unsignedValue(wire.bandwidth);
    next.desiredRate = unsignedValue(wire.updateRate);
    next.quality = {clampedQuality(wire.quality.lower), clampedQuality(wire.quality.upper)};
    next.secondLimits = limits(wire.secondLimits);
    next.thirdLimits = limits(wire.resizeLimits);
    next.fourthLimits = limits(wire.fourthLimits);
    m_configuration = next;
    publish();
}

void SenderExperienceController::updateQuality(int quality)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::uint32_t value = clampedQuality(quality);
    m_configuration.quality = {value, value};
    publish();
}

void SenderExperienceController::updateDesiredRate(int rate)
{
    if (rate < 0 || static_cast<std::uint32_t>(rate) > m_maxImageUpdateRate) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_configuration.desiredRate = static_cast<std::uint32_t>(rate);
    publish();
}

Pipeline::ExperienceConfiguration SenderExperienceController::configuration() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_configuration;
}

// Under m_mutex.
void SenderExperienceController::publish()
{
    m_pipeline->updateExperience(m_configuration);
    const VideoStream::ExperienceState state = stateOf(m_configuration);
    notifyObserver<std::shared_ptr<ExperienceObserverProxy>>(
        m_observer, m_holder,
        [&state](std::shared_ptr<ExperienceObserverProxy> observer) { observer->onExperienceChanged(state); });
}
