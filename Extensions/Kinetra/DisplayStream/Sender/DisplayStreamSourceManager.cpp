#include "DisplayStreamSourceManager.h"

#include "LegacyCodecKeys.h"

#include "Extensions/Kinetra/Pipeline/CursorUpdater.h"
#include "Extensions/Kinetra/Pipeline/IVideoSource.h"
#include "Extensions/Kinetra/Pipeline/VideoPipelineBuilder.h"
#include "Extensions/Kinetra/Pipeline/VideoSourceManager.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentInfo.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"
#include "Properties/IProperties.h"
#include "receiver/extensions/ISystemInterface.h"
#include "utilities/CxxConvert.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <exception>

using Lock = std::lock_guard<std::recursive_mutex>;
using ConfigurationLock = std::lock_guard<std::mutex>;

namespace {

const char kMaxRateKey[] = "MaxImageUpdateRate";
const char kCompatibilityKey[] = "Video.Protocol.AllowCompatibilityPipelines";
const char kCaptureRateKey[] = "Adaptive.Limits.CaptureRate";

// A setting the host may not have registered reads as absent.
std::string settingOf(const std::shared_ptr<Utilities::IProperties>& properties, const char* key)
{
    if (!properties || !properties->doesPropertyExist(key))
        return std::string();
    return properties->getPropertyValue(key);
}

} // namespace

DisplayStreamSourceManager::DisplayStreamSourceManager(ISystemInterface* system,
                                                       std::shared_ptr<Pipeline::VideoSourceManager> manager)
    : m_manager(std::move(manager))
{
    if (system == nullptr)
        throw Utilities::Exception(
            "DisplayStreamSourceManager::DisplayStreamSourceManager - Invalid system interface supplied");
    if (!m_manager)
        throw Utilities::Exception(
            "DisplayStreamSourceManager::DisplayStreamSourceManager - Invalid source manager supplied");
    const auto info = VideoComponents::createInfo();
    m_codecKeys = LegacyCodecKeys::keys();
    // Two codecs whose pieces carry one id could not be told apart by any receiver.
    LegacyCodecKeys::pieceIds();

    const std::shared_ptr<Utilities::IProperties> properties = system->properties();
    unsigned int upperRate = 0;
    Cxx::Internal::fromString<unsigned int>()(upperRate, settingOf(properties, kMaxRateKey));
    if (upperRate == 0)
        upperRate = kDefaultUpperRate;
    // The limiter holds 16-bit values: a larger setting would wrap to a small rate.
    upperRate = std::min<unsigned int>(upperRate, 65535);
    bool compatibility = false;
    Cxx::Internal::fromString<bool>()(compatibility, settingOf(properties, kCompatibilityKey));
    if (compatibility)
        m_pipelineId = "DisplayStreamPipeline";
    LOG_INFO("Upper image update rate set to : " << upperRate);
    m_rateLimiter = std::make_shared<RateLimiter>(static_cast<unsigned short>(upperRate), 0);

    m_configuration.codecs.push_back(generateCodecInfo());
    m_configuration.experience.automation = false;
    m_configuration.experience.orientation = true;
    m_configuration.experience.desiredBandwidth = 0;
    m_configuration.experience.desiredRate = m_rateLimiter->upperLimit();
    m_configuration.experience.quality = {static_cast<std::uint32_t>(m_quality), static_cast<std::uint32_t>(m_quality)};
    m_configuration.experience.secondLimits = {0, 0};
    m_configuration.experience.thirdLimits = {0, 0};
    m_configuration.experience.fourthLimits = {0, 0};
    m_configuration.experience.evaluationInterval = 30;
    m_configuration.pacingMode = 1;
    m_configuration.processingMode = 1;
    m_configuration.properties = properties;
    m_configuration.statistics = system->stats();
}

DisplayStreamSourceManager::~DisplayStreamSourceManager() = default;

bool DisplayStreamSourceManager::honoured(const Observer& observer)
{
    const auto strong = observer.lock();
    return strong && strong->isAttachedToPrimary();
}

bool DisplayStreamSourceManager::isActive() const
{
    return m_manager->hasPipeline(0, m_pipelineId);
}

CodecInformation DisplayStreamSourceManager::generateCodecInfo()
{
    const auto info = VideoComponents::createInfo();
    CodecInformation codec = LegacyCodecKeys::description(LegacyProtocol::RAW);
    // The encoders stamp each piece with the low byte of this value, which is how the piece's
    // codec is known again on its way to the receiver.
    codec.extra = LegacyCodecKeys::key(LegacyProtocol::RAW);
    return codec;
}

void DisplayStreamSourceManager::setQuality(int quality, Observer observer, bool apply)
{
    if (!honoured(observer))
        return;
    Lock lock(m_mutex);
    m_quality = quality;
    const auto upper = static_cast<std::uint32_t>(quality);
    {
        ConfigurationLock change(m_configurationMutex);
        m_configuration.experience.quality = {adaptive() ? m_minimumQuality : upper, upper};
    }
    updateExperience(apply);
}

void DisplayStreamSourceManager::setExperienceMode(LegacyProtocol::ExperienceMode mode, Observer observer, bool apply)
{
    if (!honoured(observer))
        return;
    Lock lock(m_mutex);
    const auto quality = static_cast<std::uint32_t>(m_quality);
    unsigned int rate = 0;
    {
        ConfigurationLock change(m_configurationMutex);
        if (mode != LegacyProtocol::FixedImageQuality) {
            m_configuration.experience.automation = true;
            m_configuration.experience.quality = {m_minimumQuality, quality};
            rate = m_rateLimiter->currentValue();
        } else {
            m_configuration.experience.automation = false;
            m_configuration.experience.quality = {quality, quality};
            rate = m_rateLimiter->upperLimit();
        }
        m_configuration.experience.desiredRate = rate;
    }
    setDesiredRate(rate, apply);
    updateExperience(apply);
}

void DisplayStreamSourceManager::setMinimumImageQuality(unsigned int value, Observer observer, bool apply)
{
    if (!honoured(observer))
        return;
    Lock lock(m_mutex);
    m_minimumQuality = value;
    if (adaptive()) {
        {
            ConfigurationLock change(m_configurationMutex);
            m_configuration.experience.quality = {value, static_cast<std::uint32_t>(m_quality)};
        }
        updateExperience(apply);
    }
}

void DisplayStreamSourceManager::setMinimumUpdateRate(unsigned int value, Observer observer, bool apply)
{
    if (!honoured(observer))
        return;
    Lock lock(m_mutex);
    // The limiter keeps 16-bit rates: a larger request asks for the most there is, not a wrapped one.
    const auto rate = static_cast<unsigned short>(std::min<unsigned int>(value, 65535));
    const bool changed = m_rateLimiter->requestValueChange(rate, observer);
    if (adaptive()) {
        if (changed)
            setDesiredRate(m_rateLimiter->currentValue(), apply);
    } else {
        setDesiredRate(m_rateLimiter->upperLimit(), apply);
    }
}

void DisplayStreamSourceManager::setDesiredBandwidth(unsigned int value, Observer observer, bool apply)
{
    if (!honoured(observer))
        return;
    Lock lock(m_mutex);
    {
        ConfigurationLock change(m_configurationMutex);
        m_configuration.experience.desiredBandwidth = value;
    }
    updateExperience(apply);
}

unsigned int DisplayStreamSourceManager::getMinimumImageQuality() const
{
    Lock lock(m_mutex);
    return m_configuration.experience.quality.minimum;
}

void DisplayStreamSourceManager::setCodec(LegacyProtocol::ImageCodec codec)
{
    Lock lock(m_mutex);
    if (isActive())
        return;
    const auto found = m_codecKeys.find(codec);
    const std::uint64_t key = found == m_codecKeys.end() ? 0 : found->second;
    ConfigurationLock change(m_configurationMutex);
    CodecInformation& first = m_configuration.codecs.front();
    // "Unknown" when the registry lacks the codec; the pipeline's builder then refuses it.
    first.name = VideoComponents::createInfo()->getCodecName(key);
    first.extra = key;
    first.lossless = codec == LegacyProtocol::RAW || codec == LegacyProtocol::JPEGLS1;
}

LegacyProtocol::ImageCodec DisplayStreamSourceManager::getCodec()
{
    Lock lock(m_mutex);
    return Cxx::getParser<LegacyProtocol::ImageCodec>().fromString(m_configuration.codecs.front().name);
}

void DisplayStreamSourceManager::installObserver(const Observer& observer)
{
    Lock lock(m_mutex);
    if (!isActive())
        createPipeline();
    ++m_observerCount;
    m_manager->attach(observer);
}

void DisplayStreamSourceManager::onDisconnect()
{
    Lock lock(m_mutex);
    m_manager->onDisconnect();
    if (m_observerCount <= 0)
        return;
    if (--m_observerCount == 0) {
        m_manager->removePipelines(m_pipelineId);
        m_manager->removeConfigurationController(m_pipelineId);
    }
}

void DisplayStreamSourceManager::addCursorObserver(std::weak_ptr<Pipeline::ICursorUpdaterObserver> observer)
{
    m_manager->cursorUpdater()->addObserver(std::move(observer), {});
}

std::string DisplayStreamSourceManager::defaultPipelineId() const
{
    return m_pipelineId;
}

void DisplayStreamSourceManager::waitForThreadToExit()
{
    m_manager->waitForThreadToExit();
}

void DisplayStreamSourceManager::setDesiredRate(unsigned int rate, bool apply)
{
    Lock lock(m_mutex);
    bool followCapture = false;
    Cxx::Internal::fromString<bool>()(followCapture, settingOf(m_configuration.properties, kCaptureRateKey));
    if (followCapture)
        m_manager->updateSourceRate(rate);
    {
        ConfigurationLock change(m_configurationMutex);
        m_configuration.experience.desiredRate = rate;
    }
    updateExperience(apply);
}

void DisplayStreamSourceManager::updateExperience(bool apply)
{
    Lock lock(m_mutex);
    if (!apply)
        return;
    const unsigned short count = m_manager->pipelineCount();
    for (unsigned short index = 0; index < count; ++index) {
        if (m_manager->hasPipeline(index, m_pipelineId))
            m_manager->getPipeline(index, m_pipelineId)->updateExperience(m_configuration.experience);
    }
}

std::pair<std::string, std::shared_ptr<Pipeline::IEncodePipeline>>
DisplayStreamSourceManager::makePipeline(unsigned short index) const
{
    // Called by the video source manager under its own lock when it rebuilds its sources: only the
    // configuration's leaf lock is taken here, never the manager-wide one, which is held by callers
    // that go on to take the video source manager's.
    Pipeline::StreamConfiguration configuration;
    {
        ConfigurationLock copy(m_configurationMutex);
        configuration = m_configuration;
    }
    const Pipeline::Source source = m_manager->getSource(index);
    if (!source.source)
        throw Utilities::Exception("DisplayStreamSourceManager::createPipeline - source " + std::to_string(index) +
                                   " has no capture source");
    auto pipeline = m_manager->getPipelineBuilder()->createEncodePipeline(configuration, source.source->getSources());
    m_manager->updateSourceRate(configuration.experience.desiredRate);
    return {m_pipelineId, std::move(pipeline)};
}

void DisplayStreamSourceManager::createPipeline() const
{
    Lock lock(m_mutex);
    // The video source manager keeps the maker beyond this object's calls: it reaches this object
    // only while it exists.
    std::weak_ptr<const DisplayStreamSourceManager> self = weak_from_this();
    m_manager->installConfigurationController(
        m_pipelineId,
        [self](unsigned short index) -> std::pair<std::string, std::shared_ptr<Pipeline::IEncodePipeline>> {
            const auto strong = self.lock();
            if (!strong)
                throw Utilities::Exception("DisplayStreamSourceManager::createPipeline - the source manager is gone");
            return strong->makePipeline(index);
        });
    m_manager->setProductionSync(true);
    // The displays of a fresh query. While a layout change is pending it may count a display the
    // manager's table does not hold yet: that one has no source to build on, and the rebuild that
    // follows makes its pipeline through the controller above.
    // A layout change on the layout thread may also shrink the table while a pipeline is built,
    // so its size is read again for each display, and a display it no longer holds is passed
    // over; one it gains gets its pipeline from the controller.
    const unsigned short count = m_manager->sourceCount();
    for (unsigned short index = 0; index < count && index < m_manager->pipelineCount(); ++index)
        installIfHeld(index);
}

void DisplayStreamSourceManager::installIfHeld(unsigned short index) const
{
    try {
        auto made = makePipeline(index);
        m_manager->installPipeline(index, made.first, std::move(made.second));
    } catch (const std::exception& error) {
        // The table numbers its displays without gaps: it holds the index while it is below its size.
        if (index < m_manager->pipelineCount())
            throw;
        LOG_INFO("display " << index << " went away while its pipeline was built (" << error.what()
                            << "); the connection gets the displays that remain");
    }
}

unsigned short DisplayStreamSourceManager::pipelineCount() const
{
    return m_manager->pipelineCount();
}

Pipeline::DisplaysFactory DisplayStreamSourceManager::displays() const
{
    return Pipeline::displaysFactoryOrDefault(m_manager->displaysFactory());
}

Pipeline::StreamConfiguration DisplayStreamSourceManager::configuration() const
{
    ConfigurationLock copy(m_configurationMutex);
    return m_configuration;
}

int DisplayStreamSourceManager::quality() const
{
    Lock lock(m_mutex);
    return m_quality;
}

unsigned int DisplayStreamSourceManager::minimumQuality() const
{
    Lock lock(m_mutex);
    return m_minimumQuality;
}

int DisplayStreamSourceManager::observerCount() const
{
    Lock lock(m_mutex);
    return m_observerCount;
}
