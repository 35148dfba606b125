#include "receiver/session/ReceiverImpl.h"

#include "Properties/IProperties.h"
#include "Properties/IPropertyAdapter.h"
#include "receiver/display/IDecoderState.h"
#include "receiver/display/IDisplayModel.h"
#include "receiver/display/IFloorControlState.h"
#include "receiver/display/IRenderState.h"
#include "receiver/display/IResolutionState.h"
#include "receiver/display/LocalCursor.h"
#include "receiver/session/CursorShapeConversion.h"
#include "receiver/session/IReceiverSession.h"
#include "utilities/Cxx.h"
#include "utilities/CxxConvert.h"
#include "utilities/Log/LogStream.h"
#include "utilities/SystemInfo/MacSystemSoftwareInfo.h"

#include <algorithm>

namespace Receiver {

namespace {

const char kActiveCodec[] = "Legacy.Video.DisplayStream.ActiveCodec";
const char kPreferredCodecOrder[] = "Legacy.Video.DisplayStream.PreferredCodecOrder";

std::string codecName(LegacyProtocol::ImageCodec codec)
{
    return Cxx::getParser<LegacyProtocol::ImageCodec>().toString(codec);
}

} // namespace

ReceiverImpl::ReceiverImpl(IReceiverSession& session, std::shared_ptr<IDisplayModel> displayModel,
                           Utilities::ISteadyClockPtr clock)
    : m_session(session), m_displayModel(std::move(displayModel)), m_clock(std::move(clock)),
      m_lastCopyEvaluation(Utilities::steadyNow(m_clock))
{
}

ReceiverImpl::~ReceiverImpl() = default;

// The component of the display model, or null (logged) when the session has no display model.
// A model without the component throws, and that passes to the caller.
template <typename Component> Component* ReceiverImpl::component(const char* operation)
{
    if (!m_displayModel) {
        LOG_DEBUG(operation << ": the session has no display model; dropped");
        return nullptr;
    }
    return &m_displayModel->getComponent<Component>();
}

// --- control router -----------------------------------------------------------------------

void ReceiverImpl::getPamResponse(const std::vector<LegacyProtocol::PamMessage>& messages,
                                  std::vector<std::string>& responses)
{
    for (const auto& message : messages) {
        std::string answer;
        m_session.getPamResponse(message, answer);
        responses.push_back(std::move(answer));
    }
}

void ReceiverImpl::sync()
{
    m_session.sync();
}

void ReceiverImpl::disconnect()
{
    LOG_DEBUG("");
    emit m_session.signalDisconnectBySender(m_session);
}

void ReceiverImpl::reconnect(const std::string& cookie)
{
    LOG_DEBUG("");
    emit m_session.signalReconnect(m_session, cookie);
    m_session.reconnectingSignal();
}

void ReceiverImpl::setReconnectCookie(const std::string& cookie)
{
    // The cookie admits a reconnect: it is never logged.
    LOG_DEBUG("");
    m_session.setReconnectCookie(cookie);
}

void ReceiverImpl::getHostName(std::string& name)
{
    Utilities::MacSystemSoftwareInfo().getHostName(name);
}

std::string ReceiverImpl::getVordaReceiverVersion()
{
    return "20.4.2.9063";
}

// --- floor router -------------------------------------------------------------------------

void ReceiverImpl::setFloorOwner(bool owner)
{
    if (auto* floor = component<IFloorControlState>("setFloorOwner")) {
        floor->updateFloorOwner(owner);
    }
}

// --- video router -------------------------------------------------------------------------

void ReceiverImpl::beginImageUpdate() {}

void ReceiverImpl::putImageUpdate(LegacyProtocol::ImageCodec codec, short x, short y, short width, short height,
                                  const std::vector<unsigned char>& data)
{
    m_session.sync();
    if (m_disconnecting.load()) {
        return;
    }
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The first update is reported too: a stream that is RAW from the start would otherwise
        // leave the connection's codec unset.
        changed = !m_codecReported || codec != m_codec;
        m_codecReported = true;
        m_codec = codec;
    }
    if (changed) {
        // The report is secondary: a setting that cannot be written must not cost the piece, or
        // the batch end would wait for it until the decoder state gives up.
        try {
            if (const auto properties = m_session.getConnectionProperties()) {
                properties->setPropertyValue(kActiveCodec, codecName(codec), Utilities::IProperty::CODE);
            }
        } catch (const std::exception& error) {
            LOG_WARN("ReceiverImpl::putImageUpdate: " << kActiveCodec << " not written (" << codecName(codec) << "): "
                                                      << error.what() << "; the update is decoded all the same");
        }
    }
    if (auto* decoder = component<IDecoderState>("putImageUpdate")) {
        decoder->decodeUpdate(codec, x, y, width, height, data.data(), static_cast<int>(data.size()));
    }
}

void ReceiverImpl::putCopy(short sourceX, short sourceY, short width, short height, short destinationX,
                           short destinationY)
{
    // Not held back while a disconnect begins: the decoder state stamps the sync pulse and applies
    // a copy only while it is connected, and the waiter its count goes to ends with the connection.
    // The sender names the source first; the decoder state takes the destination first.
    if (auto* decoder = component<IDecoderState>("putCopy")) {
        decoder->performCopy(destinationX, destinationY, width, height, sourceX, sourceY);
    }
}

void ReceiverImpl::endImageUpdate(int pieceCount)
{
    if (m_disconnecting.load()) {
        return;
    }
    m_session.sync();
    evaluateCopyRate();
    if (m_disconnecting.load()) {
        return;
    }
    if (auto* decoder = component<IDecoderState>("endImageUpdate")) {
        decoder->endImageUpdate(pieceCount);
    }
}

void ReceiverImpl::evaluateCopyRate()
{
    const auto now = Utilities::steadyNow(m_clock);
    bool windowOver = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        windowOver = now - m_lastCopyEvaluation > kCopyRateWindow;
        if (windowOver) {
            // The update that closes a window is not counted in either window.
            m_copyRate = m_copySum / std::max(m_copySamples, 1);
            m_copySum = 0;
            m_copySamples = 0;
            m_lastCopyEvaluation = now;
            return;
        }
    }
    // Read outside the lock: the decoder state is another component with locks of its own.
    auto* decoder = component<IDecoderState>("evaluateCopyRate");
    const int copies = decoder ? decoder->getCopyUpdates() : 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_copySum += std::max(copies, 0);
    m_copySamples += 1;
}

void ReceiverImpl::changeDisplayResolution(const LegacyProtocol::DisplaySize& size)
{
    LOG_DEBUG("WxH = " << static_cast<unsigned>(size.width) << "x" << static_cast<unsigned>(size.height));
    if (auto* resolution = component<IResolutionState>("changeDisplayResolution")) {
        resolution->setResolution(size.width, size.height, true);
    }
    m_session.setScreenResolutionUpdated(true);
}

void ReceiverImpl::setCursorShape(const LegacyProtocol::ICursorShapeData& shape)
{
    if (shape.width == 0 || shape.height == 0) {
        return;
    }
    auto* render = component<IRenderState>("setCursorShape");
    const auto cursor = render ? render->localCursor() : nullptr;
    if (!cursor) {
        return;
    }
    CursorShapeData record = legacyCursorShape(shape);
    const std::string refusal = checkCursorShape(record);
    if (!refusal.empty()) {
        LOG_ERROR(refusal);
        return;
    }
    cursor->updateCursorShape(std::move(record));
}

void ReceiverImpl::setCursorPosition(short x, short y)
{
    auto* render = component<IRenderState>("setCursorPosition");
    if (const auto cursor = render ? render->localCursor() : nullptr) {
        cursor->updateCursorPosition({x, y});
    }
}

void ReceiverImpl::lensEnabled()
{
    m_session.enableLens();
}

void ReceiverImpl::lensDisabled()
{
    m_session.disableLens();
}

void ReceiverImpl::lensViewport(const std::vector<LegacyProtocol::LensViewport>& viewports)
{
    m_session.setLensViewport(viewports);
}

// --- own operations -----------------------------------------------------------------------

std::vector<LegacyProtocol::ImageCodec> ReceiverImpl::parseCodecOrder(const std::string& text)
{
    std::vector<LegacyProtocol::ImageCodec> order;
    for (const auto& word : Cxx::split(text, " ")) {
        if (word.empty()) {
            continue;
        }
        try {
            order.push_back(Cxx::getParser<LegacyProtocol::ImageCodec>().fromString(word));
        } catch (const Utilities::Exception&) {
            LOG_WARN(kPreferredCodecOrder << ": '" << word << "' names no codec; skipped");
        }
    }
    return order;
}

LegacyProtocol::ImageCodec ReceiverImpl::chooseCodec(const std::vector<LegacyProtocol::ImageCodec>& offered)
{
    LOG_INFO("Sender reports support for the following codecs: " << Cxx::toString(offered));
    std::string text;
    try {
        text = Utilities::PropertyAdapterFactory::createPropertyAdapter()->getInternalProperty(kPreferredCodecOrder);
    } catch (const std::exception& e) {
        LOG_WARN(kPreferredCodecOrder << " cannot be read (" << e.what() << "); using \"" << kDefaultCodecOrder
                                      << "\"");
        text = kDefaultCodecOrder;
    }
    for (const auto codec : parseCodecOrder(text)) {
        if (std::find(offered.begin(), offered.end(), codec) != offered.end()) {
            return codec;
        }
    }
    return LegacyProtocol::Tavix3;
}

int ReceiverImpl::getCopyRate() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_copyRate;
}

void ReceiverImpl::prepareForDisconnect()
{
    m_disconnecting.store(true);
}

LegacyProtocol::ImageCodec ReceiverImpl::getCodec() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_codec;
}

} // namespace Receiver
