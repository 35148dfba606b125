/*
 * Connects the video library to its host and hands each connection its objects. initialize works
 * in dependency order: logging and statistics first, then the settings, then the sending side's
 * source manager, and last the protocol objects that are given that manager. createComponents
 * later passes m_protocolObjects and m_sourceManager on to the sending services, so initialize has
 * to come first. The logger and the statistics accessor are shared beyond this object, which is
 * why shutdown resets them explicitly.
 */
#include "VideoStreamExtension.h"

#include "Kinetra.h"
#include "ProtocolFactory.h"
#include "VideoRemoteClient.h"

#include "Extensions/Kinetra/VideoProtocol/Generations.h"

#include "Extensions/Kinetra/Pipeline/VideoPipelineBuilder.h"
#include "Extensions/Kinetra/Pipeline/VideoSourceManager.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"
#include "Properties/IProperties.h"
#include "receiver/extensions/ExtensionMode.h"
#include "receiver/extensions/IProtocolObject.h"
#include "receiver/extensions/ISystemInterface.h"
#include "receiver/extensions/ISystemLogger.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"
#include "utilities/SafePtr.h"
#include "utilities/Statistics/StatisticsAccessor.h"

namespace {

constexpr unsigned kReceivingSide = static_cast<unsigned>(ExtensionMode::Client);
constexpr unsigned kSendingSide = static_cast<unsigned>(ExtensionMode::Service);

// A service that cannot be built is left out; the others are still offered.
void appendService(std::vector<std::shared_ptr<ExtensionObject>>& objects,
                   const std::function<std::shared_ptr<ExtensionObject>()>& create)
{
    // The creators throw when their generation is switched off or lacks something it needs, so one
    // service's exception must not keep the rest from being offered.
    try {
        if (auto object = create()) {
            objects.push_back(std::move(object));
        }
    } catch (...) {
    }
}

} // namespace

const std::string VideoStreamExtension::s_extensionStatsName = "Video";

VideoStreamExtension::VideoStreamExtension() = default;
VideoStreamExtension::~VideoStreamExtension() = default;

std::string VideoStreamExtension::getId() const
{
    return "Video Stream Extension";
}

Version VideoStreamExtension::getVersion() const
{
    return Version(1, 1, 0, 0);
}

Version VideoStreamExtension::getExtensionAPIVersion() const
{
    return Version(20, 4, 2, 9063);
}

void VideoStreamExtension::initialize(ISystemInterface* system, unsigned modeBits)
{
    if (system == nullptr) {
        throw Utilities::Exception("VideoStreamExtension::initialize - Invalid system interface supplied");
    }
    // The host's logger stamps each line with its own date and time.
    g_logger.m_dateFormat = 3;
    g_logger.m_timeFormat = 2;
    const std::shared_ptr<ISystemLogger> logger = system->logger();
    // The logger is optional, unlike the statistics below: without one the level stays as it was
    // and no callback is bound.
    if (logger) {
        g_logger.setLevel(logger->level());
    }
    const std::shared_ptr<Utilities::Statistics> statistics = system->stats();
    if (!statistics) {
        throw Utilities::Exception("VideoStreamExtension::initialize - Invalid statistics system supplied");
    }
    // Kept so that shutdown can remove the child node from the same tree.
    m_hostStatistics = statistics;
    const std::shared_ptr<Utilities::Statistics> own = statistics->addChild(s_extensionStatsName);
    Utilities::StatisticsAccessor::Initialize(own);
    if (logger) {
        bindLogger(logger);
    }

    // Comes before the linked settings are updated, because that step looks both keys up and only
    // logs a warning when one is missing.
    Kinetra::createProperties(system, modeBits);
    const std::shared_ptr<Utilities::IProperties> properties = system->properties();
    if ((modeBits & kSendingSide) != 0) {
        updatePropertyIfLinkChanged(properties, "Encoder.ThreadPoolSize", "Video.Encoders.Tavix.Threads");
        // One video source manager per process serves every sending connection. What keeps it
        // from being built (no layout monitor from the host) reaches the host.
        LOG_INFO("Initializing Video Source Manager");
        m_sourceManager = std::make_shared<Pipeline::VideoSourceManager>(
            system->properties(), own, system->layoutMonitor(), std::make_shared<VideoPipelineBuilder>());
    } else {
        updatePropertyIfLinkChanged(properties, "Decoder.ThreadPoolSize", "Video.Decoders.Tavix.Threads");
    }
    // Follows the branch above because the objects receive m_sourceManager, which is still empty
    // when the sending bit is not set.
    addProtocolObjects(MediaStream::createProtocolObjects(modeBits, system, m_sourceManager));
    addProtocolObjects(DisplayStream::createProtocolObjects(modeBits, system, m_sourceManager));
}

void VideoStreamExtension::bindLogger(const std::shared_ptr<ISystemLogger>& logger)
{
    // The lambda owns a reference to the host's logger, which keeps it alive until shutdown
    // replaces the callback.
    g_logger.setLoggerCallback([logger](const char* line) { logger->print(line); });
    // Held in a member because a local pointer would expire on return and level changes would no
    // longer arrive.
    m_levelChangeHandler = std::make_shared<std::function<void(Utilities::Log::Level)>>(
        [](Utilities::Log::Level level) { g_logger.setLevel(level); });
    logger->registerForLevelChange(m_levelChangeHandler);
}

void VideoStreamExtension::shutdown()
{
    // The protocol objects were created with the source manager, so they are released before this
    // object's reference to it.
    m_protocolObjects.clear();
    m_sourceManager.reset();
    // Empty when initialize failed before it obtained the statistics, or was never called.
    if (m_hostStatistics) {
        m_hostStatistics->removeChild(s_extensionStatsName);
    }
    Utilities::StatisticsAccessor::ClearInstance();
    VideoComponents::resetRegistry();
    // Releases the host logger, which the library must not reach once the host goes on without it.
    g_logger.setLoggerCallback(nullptr);
}

std::vector<std::shared_ptr<ExtensionObject>> VideoStreamExtension::createComponents(IConnection* connection,
                                                                                     unsigned modeBits)
{
    std::vector<std::shared_ptr<ExtensionObject>> objects;
    // The two bits are tested independently: modeBits 3 yields the services that could be built,
    // followed by one VideoRemoteClient.
    if ((modeBits & kSendingSide) != 0) {
        appendService(objects, [&] { return MediaStream::createService(connection, m_protocolObjects); });
        appendService(objects, [&] { return DisplayStream::createService(connection, m_protocolObjects); });
        appendService(objects, [&] { return VideoStream::createService(connection, m_sourceManager); });
    }
    if ((modeBits & kReceivingSide) != 0) {
        objects.push_back(std::make_shared<VideoRemoteClient>(connection, std::make_unique<ProtocolFactory>()));
    }
    return objects;
}

void VideoStreamExtension::addProtocolObjects(std::vector<std::shared_ptr<IProtocolObject>> objects)
{
    for (auto& object : objects) {
        // The id is logged before the move, which leaves object empty.
        LOG_INFO("Initialized : " << object->id());
        m_protocolObjects.push_back(std::move(object));
    }
}

void updatePropertyIfLinkChanged(std::shared_ptr<Utilities::IProperties> properties, std::string source,
                                 std::string target)
{
    // A failed carry-over is only logged, so the target keeps its own value and initialize goes
    // on.
    try {
        SafePtr<std::shared_ptr<Utilities::IProperties>> system(std::move(properties));
        const std::shared_ptr<Utilities::IProperty> from = system->getProperty(source);
        const std::shared_ptr<Utilities::IProperty> to = system->getProperty(target);
        // An explicitly set target wins. For example, with Encoder.ThreadPoolSize configured as 8
        // and Video.Encoders.Tavix.Threads still at its default, the latter becomes 8.
        if (from->getSource() != Utilities::IProperty::DEFAULT && to->getSource() == Utilities::IProperty::DEFAULT) {
            // Copying the source along with the value marks the target as set, so it no longer
            // passes for a default.
            to->setValue(from->getValue(), from->getSource());
        }
    } catch (const std::exception& e) {
        LOG_WARN("Unable to update linked property: " << e.what());
    }
}
