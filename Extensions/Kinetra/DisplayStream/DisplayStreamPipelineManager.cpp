#include "DisplayStreamPipelineManager.h"

#include "DisplayStreamFeedbackController.h"
#include "ReceiverVideoRouter.h"

#include "Extensions/Kinetra/DecodePipeline/SingleVideoCodecSink.h"
#include "Extensions/Kinetra/VideoProtocol/VideoStream/Protocol/CursorShapeData.h"
#include "Properties/IProperties.h"
#include "core/LegacyProtocol/Receiver/Services/IReceiverSystem.h"
#include "receiver/connection/contract/IConnection.h"
#include "receiver/display/ILocalCursor.h"
#include "utilities/CxxConvert.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace DisplayStream {

namespace {

const char kActiveCodec[] = "Legacy.Video.DisplayStream.ActiveCodec";
const char kPreferredCodecOrder[] = "Legacy.Video.DisplayStream.PreferredCodecOrder";

std::string codecName(LegacyProtocol::ImageCodec codec)
{
    return Cxx::getParser<LegacyProtocol::ImageCodec>().toString(codec);
}

std::vector<LegacyProtocol::ImageCodec> parseCodecOrder(const std::string& text)
{
    std::vector<LegacyProtocol::ImageCodec> order;
    for (const std::string& word : Cxx::split(text, " ")) {
        if (word.empty())
            continue;
        try {
            order.push_back(Cxx::getParser<LegacyProtocol::ImageCodec>().fromString(word));
        } catch (const std::exception&) {
            LOG_WARN(kPreferredCodecOrder << ": '" << word << "' names no codec; skipped");
        }
    }
    return order;
}

} // namespace

DisplayStreamPipelineManager::DisplayStreamPipelineManager(IConnection* connection,
                                                           std::shared_ptr<ICompositor> compositor,
                                                           std::shared_ptr<IReceiverSystem> receiverSystem)
    : m_connection(connection), m_compositor(std::move(compositor)), m_receiverSystem(std::move(receiverSystem))
{
    const std::string method = "DisplayStreamPipelineManager::DisplayStreamPipelineManager - ";
    if (m_connection == nullptr)
        throw Utilities::Exception(method + "Invalid connection supplied");
    if (!m_compositor)
        throw Utilities::Exception(method + "Invalid compositor supplied");
    if (!m_receiverSystem)
        throw Utilities::Exception(method + "Invalid legacy system supplied");
    m_displayProxy = m_receiverSystem->displayProxy();
    m_codecProxy = m_receiverSystem->codecProxy();
    if (!m_displayProxy)
        throw Utilities::Exception(method + "No Display Proxy supplied");
    if (!m_codecProxy)
        throw Utilities::Exception(method + "No Codec Proxy supplied");

    m_codec = initCodec();
    initializeDecoderConfig(m_codec);
    resizeBuffer(getInitialSize());

    m_router = std::make_shared<ReceiverVideoRouter>(*this, m_codec);
    m_previousRouter = m_receiverSystem->receiver().installRouter(std::weak_ptr<IReceiverVideoRouter>(m_router));
    try {
        std::shared_ptr<DisplayStreamFeedbackController> feedback;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            feedback = m_feedback;
        }
        feedback->startImageUpdates();
    } catch (...) {
        // The destructor does not run for a half-made object: the earlier router goes back here.
        m_receiverSystem->receiver().installRouter(m_previousRouter);
        throw;
    }
}

DisplayStreamPipelineManager::~DisplayStreamPipelineManager()
{
    try {
        if (m_receiverSystem && m_router)
            m_receiverSystem->receiver().installRouter(m_previousRouter);
    } catch (const std::exception& e) {
        LOG_WARN("the earlier video router could not be put back: " << e.what());
    } catch (...) {
        LOG_WARN("the earlier video router could not be put back");
    }
    // The frame thread holds the router for the length of a call it began before the swap; the
    // router refers to this manager, so the call ends before the manager does.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m_router && m_router.use_count() > 1 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_router.reset();
}

LegacyProtocol::ImageCodec
DisplayStreamPipelineManager::chooseCodec(const std::vector<LegacyProtocol::ImageCodec>& supported,
                                          const std::string& preferredOrder)
{
    for (const LegacyProtocol::ImageCodec codec : parseCodecOrder(preferredOrder)) {
        if (std::find(supported.begin(), supported.end(), codec) != supported.end())
            return codec;
    }
    return supported.front();
}

LegacyProtocol::ImageCodec DisplayStreamPipelineManager::initCodec() const
{
    LegacyProtocol::ImageCodec chosen = LegacyProtocol::Tavix2;
    try {
        const std::vector<LegacyProtocol::ImageCodec> supported = m_codecProxy->getSupportedCodecs();
        LOG_INFO("Sender reports support for the following codecs: " << Cxx::toString(supported));
        if (supported.empty())
            throw Utilities::Exception("the sender offers no codec");
        const std::shared_ptr<Utilities::IProperties> properties = m_connection->properties();
        chosen =
            properties ? chooseCodec(supported, properties->getPropertyValue(kPreferredCodecOrder)) : supported.front();
        publishActiveCodec(chosen);
        m_codecProxy->setCodec(chosen);
        return chosen;
    } catch (const std::exception&) {
        // The question may have failed under a stop of the connect; the fallback would then open
        // a connection to the stopped sender anew and wait its time-out.
        if (m_connection->isConnectStopped()) {
            throw Utilities::Exception(
                "DisplayStreamPipelineManager::initCodec - the connect was stopped; no codec is set");
        }
        LOG_INFO("Failed to retrieve the supported codecs from the sender. Defaulting to Tavix2");
    }
    // The fallback leaves the connection's active codec as it found it.
    m_codecProxy->setCodec(LegacyProtocol::Tavix2);
    return LegacyProtocol::Tavix2;
}

void DisplayStreamPipelineManager::publishActiveCodec(LegacyProtocol::ImageCodec codec) const
{
    const std::shared_ptr<Utilities::IProperties> properties = m_connection->properties();
    if (properties)
        properties->setPropertyValue(kActiveCodec, codecName(codec), Utilities::IProperty::CODE);
}

void DisplayStreamPipelineManager::initializeDecoderConfig(LegacyProtocol::ImageCodec codec)
{
    m_decoderConfig.codec = CodecInformation();
    m_decoderConfig.codec.name = codecName(codec);
    m_decoderConfig.codec.lossless = codec == LegacyProtocol::RAW || codec == LegacyProtocol::JPEGLS1;
    m_decoderConfig.properties = m_connection->properties();
}

DisplayStreamPipelineManager::Size DisplayStreamPipelineManager::getInitialSize() const
{
    try {
        const LegacyProtocol::DisplaySize size = m_displayProxy->getDisplayProperties();
        return {static_cast<unsigned>(std::max(size.width, 0)), static_cast<unsigned>(std::max(size.height, 0))};
    } catch (...) {
        throw Utilities::Exception(
            "DisplayStreamPipelineManager::getInitialSize - Failed to retrieve the current senders displays size");
    }
}

void DisplayStreamPipelineManager::resizeBuffer(Size size)
{
    const char* field = size.width == 0 || size.width > kMaximumSide     ? "width"
                        : size.height == 0 || size.height > kMaximumSide ? "height"
                                                                         : nullptr;
    if (field != nullptr)
        throw Utilities::Exception("DisplayStreamPipelineManager::resizeBuffer - display " + std::string(field) + " " +
                                   std::to_string(field[0] == 'w' ? size.width : size.height) + " is outside 1 to " +
                                   std::to_string(kMaximumSide));
    std::shared_ptr<DisplayStreamFeedbackController> feedback;
    std::uint32_t lost = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        lost = rebuildLocked(size);
        feedback = m_feedback;
    }
    // The sender still owes an update for every request the old controller made; only those
    // whose updates the old pipeline never finished are gone with it.
    if (lost != 0)
        feedback->requestImageUpdates(lost);
}

std::uint32_t DisplayStreamPipelineManager::rebuildLocked(Size size)
{
    std::uint32_t lost = 0;
    if (m_sink) {
        // Stopped first, so that no frame of it finishes (and asks again) after the count.
        m_sink->stop();
        const std::uint64_t finished = m_feedback ? m_feedback->framesFinished() : 0;
        const std::uint64_t unanswered = m_endsHanded > finished ? m_endsHanded - finished : 0;
        const std::uint32_t outstanding = m_feedback ? m_feedback->maxImageUpdateRequests() : 0;
        lost = static_cast<std::uint32_t>(std::min<std::uint64_t>(unanswered, outstanding));
    }
    // The old pipeline goes when its last holder lets go.
    m_sink.reset();
    m_endsHanded = 0;
    m_size = size;
    SourceInfo source;
    source.id = 0;
    source.rect = {0, 0, static_cast<int>(size.width), static_cast<int>(size.height)};
    source.orientation = FrameOrientation::Default;
    source.primary = true;
    source.dpi = 0;
    m_compositor->configureScene({source});
    createPipeline(source);
    m_droppingUnits = false;
    return lost;
}

void DisplayStreamPipelineManager::createPipeline(const SourceInfo& source)
{
    const DecoderConfig config = createDecoderConfig(source);
    m_feedback = std::make_shared<DisplayStreamFeedbackController>(m_connection, m_displayProxy, m_codecProxy);
    auto sink = std::make_shared<SingleVideoCodecSink>(
        config, SinkInterfaces{m_compositor, m_feedback, m_connection->stats(), m_unitBytes});
    sink->start();
    m_sink = std::move(sink);
}

DecoderConfig DisplayStreamPipelineManager::createDecoderConfig(const SourceInfo& source)
{
    m_decoderConfig.outputFormats = m_compositor->getSupportedMediaInfo(source, false);
    m_decoderConfig.hardwareDevice = m_compositor->getHardwareDevice(source);
    m_decoderConfig.source = source;
    m_decoderConfig.size = {static_cast<std::uint32_t>(source.rect.width()),
                            static_cast<std::uint32_t>(source.rect.height())};
    return m_decoderConfig;
}

void DisplayStreamPipelineManager::videoUpdate(DecoderData&& data) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_sink) {
        if (!m_droppingUnits)
            LOG_WARN("no decode pipeline after a failed rebuild; video units are dropped until the next resize");
        m_droppingUnits = true;
        return;
    }
    if (!data.sideData.empty() && data.sideData[0] == kEndOfUpdate)
        ++m_endsHanded;
    m_sink->onDataReceived(std::move(data));
}

void DisplayStreamPipelineManager::cursorChanged(CursorShapeData&& shape) const
{
    if (const std::shared_ptr<Receiver::ILocalCursor> cursor = m_compositor->cursor())
        cursor->updateCursorShape(toLocalCursorShape(std::move(shape)));
}

void DisplayStreamPipelineManager::cursorMoved(const Utilities::Geometry::PointT<int>& point) const
{
    if (const std::shared_ptr<Receiver::ILocalCursor> cursor = m_compositor->cursor())
        cursor->updateCursorPosition(point);
}

LegacyProtocol::ImageCodec DisplayStreamPipelineManager::activeCodec() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_codec;
}

std::shared_ptr<DisplayStreamFeedbackController> DisplayStreamPipelineManager::feedback() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_feedback;
}

std::shared_ptr<IVideoSink> DisplayStreamPipelineManager::sink() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sink;
}

} // namespace DisplayStream
