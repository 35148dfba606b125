#include "MediaStreamSourceManager.h"

#include "CxxWithPtr.h"
#include "MediaStreamManagerObserver.h"

#include "Extensions/Kinetra/Pipeline/CursorUpdater.h"
#include "Extensions/Kinetra/Pipeline/VideoPipelineBuilder.h"
#include "Extensions/Kinetra/Pipeline/VideoSourceManager.h"
#include "Properties/IProperties.h"
#include "receiver/extensions/ISystemInterface.h"
#include "utilities/CxxConvert.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

namespace {

Pipeline::StreamConfiguration initialConfiguration()
{
    Pipeline::StreamConfiguration configuration;
    configuration.experience.orientation = true;
    configuration.experience.fourthLimits = {5, 5};
    configuration.experience.evaluationInterval = 30;
    return configuration;
}

// Read as a signed number: "-1" must not pass as 4294967295. A rate travels in 16 bits, so a wider
// one is refused like one that does not parse.
unsigned int upperRateFrom(const std::string& text)
{
    int rate = 0;
    if (!Cxx::Internal::fromString<int>()(rate, text) || rate == 0)
        return MediaStreamSourceManager::kDefaultUpperRate;
    if (rate < 0 || rate > 65535) {
        LOG_WARN("MediaStreamSourceManager - MaxImageUpdateRate " << text << " outside 1..65535, using "
                                                                  << MediaStreamSourceManager::kDefaultUpperRate);
        return MediaStreamSourceManager::kDefaultUpperRate;
    }
    return static_cast<unsigned int>(rate);
}

} // namespace

MediaStreamSourceManager::MediaStreamSourceManager(ISystemInterface* system,
                                                   std::shared_ptr<Pipeline::VideoSourceManager> sources)
    : m_sources(std::move(sources)), m_configuration(initialConfiguration())
{
    if (!m_sources)
        throw Utilities::Exception(
            "MediaStreamSourceManager::MediaStreamSourceManager - Invalid video source manager supplied");
    unsigned int upper = kDefaultUpperRate;
    const std::shared_ptr<Utilities::IProperties> properties = system ? system->properties() : nullptr;
    if (properties) {
        upper = upperRateFrom(properties->getPropertyValue("MaxImageUpdateRate"));
        bool compatibility = false;
        Cxx::Internal::fromString<bool>()(compatibility,
                                          properties->getPropertyValue("Video.Protocol.AllowCompatibilityPipelines"));
        if (compatibility)
            m_pipelineId = "MediaStreamPipeline";
        bool refinement = false;
        Cxx::Internal::fromString<bool>()(refinement, properties->getPropertyValue("Video.H264.ContinuousRefinement"));
        m_productionSync = !refinement;
    }
    LOG_INFO("Upper image update rate set to : " << upper);
    m_rateLimiter = std::make_shared<RateLimiter>(upper, 0u);
}

MediaStreamSourceManager::~MediaStreamSourceManager()
{
    // The controller refers to this manager; the video source manager may outlive it.
    if (m_attachCount > 0) {
        try {
            m_sources->removeConfigurationController(m_pipelineId);
        } catch (const std::exception& e) {
            LOG_DEBUG("MediaStreamSourceManager::~MediaStreamSourceManager - " << e.what());
        }
    }
}

std::string MediaStreamSourceManager::id()
{
    return "Media Stream Source Manager";
}

std::shared_ptr<Pipeline::IEncodePipeline> MediaStreamSourceManager::buildPipeline(unsigned short index) const
{
    const Pipeline::Source source = m_sources->getSource(index);
    const Pipeline::StreamConfiguration recipe = configuration();
    auto pipeline = m_sources->getPipelineBuilder()->createEncodePipeline(recipe, source.source->getSources());
    m_sources->updateSourceRate(m_rateLimiter->currentValue());
    return pipeline;
}

void MediaStreamSourceManager::updateConfiguration(Pipeline::StreamConfiguration configuration)
{
    std::lock_guard<std::recursive_mutex> attach(m_attachMutex);
    {
        std::lock_guard<std::mutex> lock(m_configurationMutex);
        m_configuration = std::move(configuration);
    }
    for (unsigned short index = 0; index < m_sources->sourceCount(); ++index)
        m_sources->installPipeline(index, m_pipelineId, buildPipeline(index));
}

void MediaStreamSourceManager::updateQuality(unsigned char quality, std::weak_ptr<MediaStreamManagerObserver> requester)
{
    const bool primary =
        Cxx::withPtr<MediaStreamManagerObserver>(requester, [](std::shared_ptr<MediaStreamManagerObserver> observer) {
            return observer->isAttachedToPrimary();
        });
    if (!primary)
        return;
    {
        std::lock_guard<std::mutex> lock(m_configurationMutex);
        m_configuration.experience.quality = {quality, quality};
    }
    updateExperience();
}

void MediaStreamSourceManager::updateRate(unsigned short rate, std::weak_ptr<MediaStreamManagerObserver> requester)
{
    if (m_rateLimiter->requestValueChange(rate, std::move(requester)))
        applyRate();
}

void MediaStreamSourceManager::applyRate()
{
    m_sources->updateSourceRate(m_rateLimiter->currentValue());
}

unsigned int MediaStreamSourceManager::updateRate() const
{
    return m_rateLimiter->currentValue();
}

bool MediaStreamSourceManager::isActive() const
{
    try {
        return m_sources->hasPipeline(0, m_pipelineId);
    } catch (const std::exception&) {
        // No source 0: nothing streams.
        return false;
    }
}

void MediaStreamSourceManager::attachObserver(std::weak_ptr<MediaStreamManagerObserver> observer)
{
    std::lock_guard<std::recursive_mutex> attach(m_attachMutex);
    if (m_attachCount == 0) {
        m_sources->installConfigurationController(
            m_pipelineId, [this](unsigned short index) { return std::make_pair(m_pipelineId, buildPipeline(index)); });
        m_sources->setProductionSync(m_productionSync);
    }
    ++m_attachCount;
    m_sources->attach(std::weak_ptr<Pipeline::VideoSourceManagerObserver>(observer));
}

void MediaStreamSourceManager::notifyDisconnect(const std::weak_ptr<MediaStreamManagerObserver>& observer)
{
    if (m_rateLimiter->clearRequest(observer))
        applyRate();
    std::lock_guard<std::recursive_mutex> attach(m_attachMutex);
    if (observer.expired() || m_attachCount == 0)
        return;
    if (--m_attachCount == 0) {
        m_sources->removeConfigurationController(m_pipelineId);
        m_sources->removePipelines(m_pipelineId);
    }
}

StreamInfo MediaStreamSourceManager::getStreamInfo() const
{
    return m_sources->getPipeline(0, m_pipelineId)->getStreamInfo();
}

void MediaStreamSourceManager::addCursorObserver(std::weak_ptr<Pipeline::ICursorUpdaterObserver> observer)
{
    m_sources->cursorUpdater()->addObserver(std::move(observer), {});
}

std::string MediaStreamSourceManager::defaultPipelineId() const
{
    return m_pipelineId;
}

bool MediaStreamSourceManager::allowsCompabilityPipeline() const
{
    return m_pipelineId != "Default";
}

void MediaStreamSourceManager::updateExperience() const
{
    Pipeline::ExperienceConfiguration experience;
    {
        std::lock_guard<std::mutex> lock(m_configurationMutex);
        experience = m_configuration.experience;
    }
    for (unsigned short index = 0; index < m_sources->pipelineCount(); ++index) {
        if (m_sources->hasPipeline(index, m_pipelineId))
            m_sources->getPipeline(index, m_pipelineId)->updateExperience(experience);
    }
}

int MediaStreamSourceManager::attachCount() const
{
    std::lock_guard<std::recursive_mutex> attach(m_attachMutex);
    return m_attachCount;
}

Pipeline::StreamConfiguration MediaStreamSourceManager::configuration() const
{
    std::lock_guard<std::mutex> lock(m_configurationMutex);
    return m_configuration;
}
