#include "BasicExperienceController.h"

#include "Extensions/Kinetra/Encoders/TavixEncoders/TavixEncoders.h"
#include "Extensions/Kinetra/VideoComponents/RegionChangeTracker.h"
#include "utilities/Exception.h"
#include "utilities/Math/TimedMovingAverage.h"
#include "utilities/Statistics/ExecutionDataTracker.h"
#include "utilities/Statistics/Statistics.h"
#include "video/Frames/IChangeTracker.h"
#include "video/Frames/IVideoFrame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Pipeline {

namespace {
constexpr double kBandwidthWindowMs = 1000;
constexpr double kInitialBandwidth = 125000;
constexpr double kLeaveFraction = 0.2;
constexpr double kDerivedBandwidthFraction = 0.35;

std::int32_t headerInt(const std::vector<std::uint8_t>& header, std::size_t at)
{
    std::int32_t value = 0;
    if (header.size() >= at + 4)
        std::memcpy(&value, header.data() + at, 4);
    return value;
}
} // namespace

void BasicExperienceController::initialize(ExperienceControllerInitParams params, ExperienceConfiguration configuration)
{
    m_configuration = configuration;
    m_params = std::move(params);
    if (m_params.encoders.empty())
        throw Utilities::Exception(
            "BasicExperienceController::initialize - Invalid initialize parameters: No Encoders.");
    if (!m_params.statistics)
        throw Utilities::Exception(
            "BasicExperienceController::initialize - Invalid initialize parameters: No Statistics.");
    m_bandwidthTracker = m_params.statistics->createExecutionDataTracker(
        "BandwidthStats", std::make_shared<Utilities::Math::TimedMovingAverage>(kBandwidthWindowMs, kInitialBandwidth),
        nullptr, 1000, 5000);
    m_quality = m_previousQuality = m_configuration.quality.minimum;
    m_rate = m_previousRate = m_configuration.desiredRate;
}

bool BasicExperienceController::getAutomationState()
{
    return m_automationActive;
}

double BasicExperienceController::getDesiredBandwidth()
{
    if (m_configuration.desiredBandwidth != 0)
        return m_configuration.desiredBandwidth;
    return m_bandwidthTracker->getMaximumAverage() * kDerivedBandwidthFraction;
}

void BasicExperienceController::update(std::shared_ptr<IVideoFrame> frame)
{
    if (getAutomationState() || !m_changeTracker || !m_changeTracker->hasChanges())
        return;
    if (frame && frame->changeTracker())
        frame->changeTracker()->mergeChanges(m_changeTracker);
    m_changeTracker->clear();
}

void BasicExperienceController::update(std::shared_ptr<IVideoFrame> frame, const std::vector<EncodedData>& chunks)
{
    std::lock_guard<std::mutex> lock(m_configurationMutex);
    double bytes = 0;
    for (const EncodedData& chunk : chunks)
        bytes += chunk.dataSize;
    m_bandwidthTracker->addSample(bytes);
    if (getAutomationState() && frame)
        mergeDirtyAreas(frame->getFrameInfo(), chunks);
    if (!refreshAutomationState())
        return;
    const std::uint32_t n = m_frameCounter++;
    // An interval of 0 has no meaning; it is read as every frame.
    const std::uint32_t interval = std::max<std::uint32_t>(1, m_configuration.evaluationInterval);
    if (n % interval != 0)
        return;
    const double next = findCodecQualityFromChangeOfUpdateRate();
    m_previousQuality = m_quality;
    m_quality = next;
    setQualityOnEncoders(static_cast<unsigned int>(std::trunc(std::max(0.0, m_quality))));
    m_previousRate = m_rate;
}

bool BasicExperienceController::refreshAutomationState()
{
    m_rate = m_bandwidthTracker->getUpdateRate();
    if (!m_configuration.automation) {
        if (m_automationActive.exchange(false))
            allowBoost(true);
        return false;
    }
    const double average = m_bandwidthTracker->getAverage();
    const double desired = getDesiredBandwidth();
    if (m_automationActive && average <= desired * kLeaveFraction && m_rate >= m_configuration.desiredRate) {
        m_automationActive = false;
        setQualityOnEncoders(m_configuration.quality.maximum);
        allowBoost(true);
    } else if (!m_automationActive && m_rate < m_configuration.desiredRate) {
        m_automationActive = true;
        allowBoost(false);
    }
    return m_automationActive;
}

double BasicExperienceController::findCodecQualityFromChangeOfUpdateRate()
{
    const double r = m_rate;
    const double d = m_configuration.desiredRate;
    const double ratio = d != 0 ? r / d : 0;
    const double dRate = r - m_previousRate;
    const double q = m_quality;
    const double dQ = q - m_previousQuality;
    const double qMin = m_configuration.quality.minimum;
    const double qMax = m_configuration.quality.maximum;

    enum class Branch { Step, Down, Up } branch;
    if (std::fabs(dRate) < 0.25)
        branch = r < d ? Branch::Step : Branch::Up;
    else if (std::fabs(dQ) < 0.25)
        branch = r < d ? Branch::Down : Branch::Up;
    else if (r >= d)
        branch = Branch::Up;
    else
        branch = std::fabs(dRate / dQ) < 0.01 ? Branch::Step : Branch::Down;

    switch (branch) {
    case Branch::Step:
        return q + (qMax - q) * 0.025;
    case Branch::Down:
        return std::max(qMin, ratio * q * computeC1(ratio));
    case Branch::Up:
    default:
        return std::min(qMax, ratio * q * computeC3(ratio));
    }
}

double BasicExperienceController::computeC1(double ratio)
{
    if (ratio == 0)
        return 1;
    return (1 / ratio - 1) * 0.6 + 1;
}

double BasicExperienceController::computeC3(double ratio)
{
    if (ratio == 0)
        return 1;
    return (1 - 1 / ratio) * 0.4 + 1 / ratio;
}

void BasicExperienceController::mergeDirtyAreas(const FrameInfo& frameInfo, const std::vector<EncodedData>& chunks)
{
    if (m_quality >= m_configuration.quality.maximum)
        return;
    if (!m_changeTracker)
        m_changeTracker = std::make_shared<RegionChangeTracker>(frameInfo.width(), frameInfo.height(), Resolution16);
    for (const EncodedData& chunk : chunks) {
        const std::int32_t width = headerInt(chunk.header, 12);
        const std::int32_t height = headerInt(chunk.header, 16);
        if (width > 0 && height > 0)
            m_changeTracker->addDirty(headerInt(chunk.header, 4), headerInt(chunk.header, 8), width, height);
    }
}

void BasicExperienceController::updateConfiguration(ExperienceConfiguration configuration)
{
    std::lock_guard<std::mutex> lock(m_configurationMutex);
    m_configuration = configuration;
    if (!m_configuration.automation)
        setQualityOnEncoders(m_configuration.quality.maximum);
    const double qMin = m_configuration.quality.minimum;
    const double qMax = m_configuration.quality.maximum;
    for (double* q : {&m_quality, &m_previousQuality})
        *q = std::min(std::max(*q, qMin), qMax);
    const double desiredRate = m_configuration.desiredRate;
    for (double* r : {&m_rate, &m_previousRate})
        *r = std::max(*r, desiredRate);
}

void BasicExperienceController::setQualityOnEncoders(unsigned int quality)
{
    for (const auto& encoder : m_params.encoders)
        encoder->setQuality(quality);
}

void BasicExperienceController::allowBoost(bool allow)
{
    for (const auto& encoder : m_params.encoders)
        if (auto tavix = std::dynamic_pointer_cast<Encoders::TavixEncoders>(encoder))
            tavix->allowBoostTextQuality(allow);
}

} // namespace Pipeline
