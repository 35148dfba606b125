#include "StreamControl.h"

#include "CursorSignalingPlane.h"
#include "MediaSource.h"
#include "NotificationSignalingPlane.h"
#include "VideoSignalingPlane.h"

#include "Extensions/Kinetra/VideoComponents/VideoComponentFactory.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentInfo.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"
#include "Properties/IProperties.h"
#include "core/LegacyProtocol/Network/IceNetwork.h"
#include "receiver/connection/contract/IConnection.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"
#include "utilities/SafePtr.h"
#include "utilities/Statistics/ValueTracker.h"

namespace {

constexpr int kTrackerWindow = 30;
const char* const kTrackerNames[] = {"CreateVideoStream", "CreateCursorStream", "CreateNotificationStream",
                                     "QuerySupport"};

CodecInformation h264Codec()
{
    CodecInformation codec;
    codec.name = "H264";
    codec.extra = 0;
    codec.bits = ComponentBits::Bits_8;
    codec.chroma = ChromaSampling::Chroma_420;
    codec.lossless = false;
    return codec;
}

IConnection* checkedConnection(IConnection* connection)
{
    if (connection == nullptr)
        throw Utilities::Exception("Invalid connection supplied");
    return connection;
}

std::shared_ptr<Utilities::Statistics> connectionStatistics(IConnection* connection)
{
    SafePtr<std::shared_ptr<Utilities::Statistics>> statistics(checkedConnection(connection)->stats());
    return statistics;
}

template <typename Call> void ignoringFailure(Call call)
{
    try {
        call();
    } catch (const std::exception& e) {
        LOG_DEBUG("StreamControl - removal failed: " << e.what());
    }
}

} // namespace

StreamControl::StreamControl(ConnectionHolder holder, std::shared_ptr<MediaStreamSourceManager> sourceManager)
    : m_holder(std::move(holder)), m_sourceManager(std::move(sourceManager)),
      m_trackers("StreamControl", connectionStatistics(m_holder.connection))
{
    m_network = std::dynamic_pointer_cast<IceNetwork>(m_holder.connection->network());
    if (!m_network)
        throw Utilities::Exception("Invalid network supplied");
    m_ownIdentityName = m_network->getLocalServiceIdent("StreamControl").name;
    if (!m_sourceManager)
        throw Utilities::Exception("Invalid source manager supplied");
    for (const char* name : kTrackerNames)
        m_trackers.createTracker<Utilities::ValueTracker>(name, kTrackerWindow);
}

StreamControl::~StreamControl()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    try {
        destroyVideoStreamLocked();
    } catch (const std::exception& e) {
        LOG_DEBUG("StreamControl::~StreamControl - " << e.what());
    }
    removeStream(kCursor);
    removeStream(kNotification);
}

std::string StreamControl::getProxyId(const std::string& kind) const
{
    return kind + m_holder.uniqueId;
}

Ice::Identity StreamControl::getIdent(const std::string& kind) const
{
    Ice::Identity identity;
    identity.category = m_ownIdentityName;
    identity.name = getProxyId(kind);
    return identity;
}

void StreamControl::registerStream(const Ice::ObjectPtr& servant, const std::string& kind)
{
    m_network->registerLocalService(servant, getProxyId(kind), getIdent(kind));
}

void StreamControl::removeStream(const std::string& kind)
{
    ignoringFailure([&] { m_network->removeLocalService(getProxyId(kind)); });
}

Pipeline::StreamConfiguration StreamControl::defaultConfiguration(IConnection* connection, ProcessingMode mode)
{
    Pipeline::StreamConfiguration configuration;
    configuration.sourceId = 0;
    auto& experience = configuration.experience;
    experience.automation = false;
    experience.orientation = true;
    experience.desiredBandwidth = 0;
    experience.desiredRate = 60;
    experience.quality = {65, 65};
    experience.secondLimits = {0, 0};
    experience.thirdLimits = {0, 0};
    experience.fourthLimits = {5, 5};
    experience.evaluationInterval = 30;
    configuration.codecs = {h264Codec()};
    configuration.properties = connection->properties();
    configuration.statistics = connection->stats();
    configuration.pacingMode = 2;
    configuration.processingMode = static_cast<std::int32_t>(mode);
    return configuration;
}

std::string StreamControl::createVideoStream(int encodingPreference)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_trackers[CreateVideoStream]->startTimer();
    if (!m_sourceManager->isActive())
        m_sourceManager->updateConfiguration(defaultConfiguration(
            m_holder.connection, encodingPreference == 0 ? ProcessingMode::CPU : ProcessingMode::GPU));
    auto observer = std::make_shared<MediaStreamManagerObserver>(
        m_holder, PlaneIds{getProxyId(kVideo), getProxyId(kCursor), getProxyId(kNotification)}, m_sourceManager);
    m_sourceManager->attachObserver(observer);
    bool sourceRegistered = false;
    try {
        registerStream(new MediaSource(observer), kMediaSource);
        sourceRegistered = true;
        registerStream(new VideoSignalingPlane(observer, m_sourceManager), kVideo);
    } catch (...) {
        // The objects of a stream that still exists keep their names; only what this call
        // registered is taken back, and the observer is counted out again.
        if (sourceRegistered)
            removeStream(kMediaSource);
        m_sourceManager->notifyDisconnect(observer);
        observer->disconnect();
        throw;
    }
    m_currentObserver = std::move(observer);
    m_trackers[CreateVideoStream]->markTime();
    return getProxyId(kVideo);
}

void StreamControl::destroyVideoStreamLocked()
{
    m_sourceManager->notifyDisconnect(m_currentObserver);
    // Replies still on their way may keep the observer beyond the connection.
    if (m_currentObserver)
        m_currentObserver->disconnect();
    m_currentObserver.reset();
    removeStream(kVideo);
    removeStream(kMediaSource);
}

void StreamControl::destroyVideoStream(const std::string&)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    destroyVideoStreamLocked();
}

std::string StreamControl::createSignalingStream(Tracker tracker, const std::string& kind,
                                                 const Ice::ObjectPtr& servant)
{
    m_trackers[tracker]->startTimer();
    registerStream(servant, kind);
    m_trackers[tracker]->markTime();
    return getProxyId(kind);
}

std::string StreamControl::createCursorStream()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return createSignalingStream(CreateCursorStream, kCursor, new CursorSignalingPlane(m_currentObserver));
}

void StreamControl::destroyCursorStream(const std::string&)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    removeStream(kCursor);
}

std::string StreamControl::createNotificationStream()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return createSignalingStream(CreateNotificationStream, kNotification,
                                 new NotificationSignalingPlane(m_currentObserver));
}

void StreamControl::destroyNotificationStream(const std::string&)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    removeStream(kNotification);
}

std::string StreamControl::translateToCapabilities(const CodecInformation& codec, ProcessingMode mode)
{
    if (codec.name == "H264")
        return mode == ProcessingMode::CPU ? "enctype:H264cpu;" : "captype:grid;enctype:H264gpu;";
    for (const char* legacy : {"Tavix3", "JPEGLS1", "RAW", "RERUZ"}) {
        if (codec.name == legacy)
            return "enctype:NC2;";
    }
    return std::string();
}

std::string StreamControl::getCapabilities()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_sourceManager->isActive()) {
        std::string capabilities = m_sourceManager->allowsCompabilityPipeline() ? "enctype:NC2;" : "";
        const StreamInfo info = m_sourceManager->getStreamInfo();
        if (info.encode.codecs.size() == 1)
            capabilities += translateToCapabilities(info.encode.codecs.front(),
                                                    static_cast<ProcessingMode>(info.encode.processingMode));
        return capabilities;
    }
    getH264Capabilities();
    return "enctype:NC2;" + m_h264Capabilities;
}

void StreamControl::getH264Capabilities()
{
    if (!m_h264Capabilities.empty())
        return;
    m_trackers[QuerySupport]->startTimer();
    bool enabled = false;
    Cxx::Internal::fromString<bool>()(enabled,
                                      m_holder.connection->properties()->getPropertyValue("ImageCodec.IsH264Enabled"));
    if (enabled) {
        if (isEncodeSupported("NvEncoder", ProcessingMode::GPU)) {
            LOG_DEBUG("SenderPlatformInterrogatorBase::getH264Capabilities - GPU-Grid enabled");
            m_h264Capabilities += "enctype:H264gpu;";
        }
        if (isEncodeSupported("MFXEncoder", ProcessingMode::CPU)) {
            LOG_DEBUG("SenderPlatformInterrogatorBase::getH264Capabilities - CPU enabled");
            m_h264Capabilities += "enctype:H264cpu;";
        }
    }
    m_trackers[QuerySupport]->markTime();
}

bool StreamControl::isEncodeSupported(const std::string& encoder, ProcessingMode mode) const
{
    try {
        const auto info = VideoComponents::createInfo();
        const auto factory = VideoComponents::createFactory();
        const unsigned int id = info->getComponentId(VideoComponentInfo::Component::Encoder, encoder);
        EncoderConfig config;
        config.codec = h264Codec();
        config.mode = mode;
        config.properties = m_holder.connection->properties();
        config.inputFormat = MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::Any);
        factory->createEncoder(id, config);
        return true;
    } catch (const std::exception& e) {
        LOG_DEBUG("StreamControl::isEncodeSupported - " << encoder << ": " << e.what());
        return false;
    }
}

MediaStreamManagerObserverPtr StreamControl::currentObserver()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_currentObserver;
}
