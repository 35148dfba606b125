#include "DesktopSource.h"

#include "PlainLog.h"

#include "Extensions/Kinetra/VideoComponents/CapturerAccessDeniedException.h"
#include "Extensions/Kinetra/VideoComponents/IScreenCapturer.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentBuilder.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"
#include "Properties/IProperties.h"
#include "utilities/Exception.h"
#include "utilities/Math/SampleWindowMovingAverage.h"
#include "utilities/RateControllers/HighPerformanceRateController.h"
#include "utilities/Statistics/ExecutionDataTracker.h"
#include "utilities/Statistics/Statistics.h"

#include <chrono>
#include <cstdlib>

namespace Pipeline {

namespace {
constexpr double kCaptureWindow = 500;

// One process-wide limiter per capture-failure line: every occurrence is counted, a line is
// written at most once per interval with the count since the last line.
class FailureLineLimiter {
public:
    explicit FailureLineLimiter(std::chrono::milliseconds interval) : m_interval(interval) {}

    // The count to write now, or 0 when this occurrence is only counted.
    unsigned long occurrence()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
        const auto now = std::chrono::steady_clock::now();
        if (now < m_next)
            return 0;
        const unsigned long count = m_count;
        m_count = 0;
        m_next = now + m_interval;
        return count;
    }

private:
    std::mutex m_mutex;
    std::chrono::milliseconds m_interval;
    unsigned long m_count = 0;
    std::chrono::steady_clock::time_point m_next{};
};

FailureLineLimiter& deniedLines()
{
    static FailureLineLimiter limiter(std::chrono::milliseconds(250));
    return limiter;
}

FailureLineLimiter& failureLines()
{
    static FailureLineLimiter limiter(std::chrono::seconds(5));
    return limiter;
}

unsigned int configuredRate(const std::shared_ptr<Utilities::IProperties>& properties)
{
    if (!properties)
        return DesktopSource::kDefaultRate;
    try {
        const std::string text = properties->getPropertyValue("MaxImageUpdateRate");
        char* end = nullptr;
        const unsigned long rate = std::strtoul(text.c_str(), &end, 10);
        if (end == text.c_str() || rate == 0 || rate > 100000)
            return DesktopSource::kDefaultRate;
        return static_cast<unsigned int>(rate);
    } catch (const std::exception& error) {
        LOG_INFO("MaxImageUpdateRate unreadable, using " << DesktopSource::kDefaultRate << ": " << error.what());
        return DesktopSource::kDefaultRate;
    }
}
} // namespace

DesktopSource::DesktopSource(CapturerConfig config)
    : m_config(std::move(config)), m_properties(m_config.properties), m_statistics(m_config.statistics),
      m_rateController(std::make_shared<Utilities::HighPerformanceRateController>(configuredRate(m_properties)))
{
}

DesktopSource::DesktopSource(IEncodePipeline::Sources capturers, std::shared_ptr<Utilities::IProperties> properties,
                             std::shared_ptr<Utilities::Statistics> statistics)
{
    if (capturers.empty() || !capturers.front())
        throw Utilities::Exception("No valid capturers supplied");
    if (!properties)
        throw Utilities::Exception("Invalid properties supplied");
    if (!statistics)
        throw Utilities::Exception("Invalid statistics supplied");
    m_capturers = std::move(capturers);
    m_config = m_capturers.front()->getConfig();
    m_properties = std::move(properties);
    m_statistics = std::move(statistics);
    LOG_INFO("Created with primary capturer: " << m_capturers.front()->getName());
    for (std::size_t i = 1; i < m_capturers.size(); ++i)
        LOG_INFO("Backup capturer: " << m_capturers[i]->getName());
    m_captureTrackers.setStatsRoot(m_statistics);
    m_captureTrackers.setStatisticsName(statisticsName());
    m_rateController = std::make_shared<Utilities::HighPerformanceRateController>(configuredRate(m_properties));
    initialize();
}

DesktopSource::~DesktopSource()
{
    // The capture thread calls this object's hooks: it ends before any member goes.
    stopThread();
}

std::string DesktopSource::statisticsName() const
{
    return "DesktopSource-" + std::to_string(m_config.id);
}

std::string DesktopSource::getId() const
{
    return std::to_string(m_config.id);
}

void DesktopSource::ensureCapturers()
{
    std::lock_guard<std::mutex> lock(m_capturerMutex);
    if (m_capturers.empty())
        initializeCapturers();
}

SourceInfo DesktopSource::getSourceInfo()
{
    ensureCapturers();
    std::lock_guard<std::mutex> lock(m_capturerMutex);
    return m_capturers.front()->getSourceInfo();
}

std::shared_ptr<ICursorInfo> DesktopSource::getCursorInfo() const
{
    std::lock_guard<std::mutex> lock(m_capturerMutex);
    if (m_capturers.empty())
        return {};
    return m_capturers.front()->getCursorInfo();
}

IEncodePipeline::Sources DesktopSource::getSources()
{
    ensureCapturers();
    std::lock_guard<std::mutex> lock(m_capturerMutex);
    return m_capturers;
}

void DesktopSource::setUpdateRate(unsigned int rate)
{
    m_rateController->setUpdateRate(rate);
}

void DesktopSource::onPipelineAdded()
{
    ensureCapturers();
}

void DesktopSource::initializeCapturers()
{
    m_capturers.clear();
    auto builder = VideoComponents::createBuilder();
    m_captureTrackers.setStatsRoot(m_statistics);
    m_captureTrackers.setStatisticsName(statisticsName());
    CapturerConfig config = m_config;
    config.statistics = m_captureTrackers.statsNode();

    std::shared_ptr<IScreenCapturer> primary = builder->getBestCapturer(config);
    if (config.statistics)
        config.statistics = config.statistics->addChild("Backup");
    std::shared_ptr<IScreenCapturer> backup;
    try {
        backup = builder->getReliableCapturer(config);
    } catch (const std::exception&) {
        logPlain(Utilities::Log::INFO, "No backup capturer supported on this system");
    }
    const std::string prefix = "[" + std::to_string(m_config.id) + "] ";
    m_capturers.push_back(primary);
    LOG_INFO(prefix << "Created with capturer: " << primary->getName());
    if (backup && backup->getName() != primary->getName()) {
        m_capturers.push_back(backup);
        LOG_INFO(prefix << "Created with backup capturer: " << backup->getName());
    }
    initialize();
}

void DesktopSource::initialize()
{
    for (const auto& capturer : m_capturers)
        capturer->setRateController(m_rateController);
    if (m_captureTrackers.statsNode()) {
        for (const auto& entry : Cxx::getParser<Stats>().getMap())
            m_captureTrackers += std::make_shared<Utilities::ExecutionDataTracker>(
                entry.second, std::make_shared<Utilities::Math::SampleWindowMovingAverage>(kCaptureWindow), nullptr,
                1000.0, 60000.0);
        initializeStats(m_captureTrackers.statsNode());
    }
}

CapturedImage DesktopSource::capture(std::function<void()> repeat)
{
    auto updates = m_captureTrackers[static_cast<unsigned long>(Stats::Updates)];
    updates->startTimer();
    IEncodePipeline::Sources capturers;
    {
        std::lock_guard<std::mutex> lock(m_capturerMutex);
        capturers = m_capturers;
    }
    for (std::uint32_t index = 0; index < capturers.size(); ++index) {
        VideoPoolCheckout frame = captureFrom(capturers[index], repeat);
        if (frame) {
            updates->markTime();
            return CapturedImage{index, std::move(frame)};
        }
    }
    LOG_ERROR("Failed to capture the screen with any of the capturers");
    updates->markTime();
    return CapturedImage{};
}

VideoPoolCheckout DesktopSource::captureFrom(const std::shared_ptr<IScreenCapturer>& capturer,
                                             std::function<void()> repeat)
{
    try {
        return capturer->capture(std::move(repeat));
    } catch (const CapturerAccessDeniedException&) {
        if (g_logger.isEnabled(Utilities::Log::DEBUG)) {
            if (const unsigned long count = deniedLines().occurrence())
                LOG_DEBUG("Failed to capture from : "
                          << capturer->getName() << ", access was denied, will try and regain access for next frame"
                          << " [" << count << "]");
        }
        capturer->regainAccess();
    } catch (const std::exception& error) {
        if (g_logger.isEnabled(Utilities::Log::DEBUG)) {
            if (const unsigned long count = failureLines().occurrence())
                LOG_DEBUG("Failed to capture from : " << capturer->getName() << ", will try again next frame. Reason: "
                                                      << error.what() << " [" << count << "]");
        }
    }
    return {};
}

int DesktopSource::refreshState(std::shared_ptr<ProductionSync> sync)
{
    IEncodePipeline::Sources capturers;
    {
        std::lock_guard<std::mutex> lock(m_capturerMutex);
        capturers = m_capturers;
    }
    try {
        for (const auto& capturer : capturers)
            if (!capturer->refreshState(sync))
                return 2;
    } catch (const std::exception& error) {
        logPlain(Utilities::Log::INFO, std::string("Unable to refresh desktop source state. Reason: ") + error.what());
        return 2;
    }
    m_config.productionSync = std::move(sync);
    return 0;
}

void DesktopSource::cleanUpSources()
{
    IEncodePipeline::Sources capturers;
    {
        std::lock_guard<std::mutex> lock(m_capturerMutex);
        capturers = m_capturers;
    }
    for (const auto& capturer : capturers)
        capturer->cleanUp();
}

} // namespace Pipeline
