#pragma once

#include "core/LegacyProtocol/ImageCodec.h"
#include "core/LegacyProtocol/Receiver/Services/ReceiverRouters.h"
#include "utilities/Math/ISteadyClock.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Receiver {

class IReceiverSession;
class IDisplayModel;

// The session's end of the legacy image-update protocol for one connection: image pieces,
// copies and the end of each update go to the display model's decoder state; resolution, floor
// and cursor changes to the other display components; the control callbacks to the session. It
// also keeps the codec of the latest update and the copy rate the image-request pump reads, and
// makes the receiver's choice among the codecs a sender offers.
//
// Threads: the legacy layer calls the video router on its frame thread and the control and floor
// routers on Ice server threads; the session's pump and connect threads read getCopyRate and
// getCodec. The codec and the copy-rate window are guarded by one mutex of this object, never
// held while calling out, and the disconnecting flag is atomic, so calls from any of these
// threads may overlap.
//
// Ownership: made by the session for each connection attempt and held by it in a shared_ptr; the
// legacy layer holds it weakly. The session must outlive it. After prepareForDisconnect every
// image callback, copies included, returns at once, so a late update cannot reach a display
// that is being torn down.
class ReceiverImpl : public IReceiverControlRouter, public IReceiverFloorControlRouter, public IReceiverVideoRouter {
public:
    // The window over which the copy rate is averaged.
    static constexpr std::chrono::milliseconds kCopyRateWindow{200};
    // What the receiver's settings table gives "Legacy.Video.DisplayStream.PreferredCodecOrder".
    static constexpr const char* kDefaultCodecOrder = "Tavix3 Tavix2 JPEGLS1 RAW";

    // A null display model makes every display callback a logged no-op; a null clock is the
    // system's steady clock.
    ReceiverImpl(IReceiverSession& session, std::shared_ptr<IDisplayModel> displayModel,
                 Utilities::ISteadyClockPtr clock = nullptr);
    ~ReceiverImpl() override;
    ReceiverImpl(const ReceiverImpl&) = delete;
    ReceiverImpl& operator=(const ReceiverImpl&) = delete;

    // IReceiverControlRouter.
    void getPamResponse(const std::vector<LegacyProtocol::PamMessage>& messages,
                        std::vector<std::string>& responses) override;
    void sync() override;
    void disconnect() override;
    void reconnect(const std::string& cookie) override;
    void setReconnectCookie(const std::string& cookie) override;
    void getHostName(std::string& name) override;
    std::string getVordaReceiverVersion() override;

    // IReceiverFloorControlRouter.
    void setFloorOwner(bool owner) override;

    // IReceiverVideoRouter.
    void beginImageUpdate() override;
    void putImageUpdate(LegacyProtocol::ImageCodec codec, short x, short y, short width, short height,
                        const std::vector<unsigned char>& data) override;
    void putCopy(short sourceX, short sourceY, short width, short height, short destinationX,
                 short destinationY) override;
    void endImageUpdate(int pieceCount) override;
    void changeDisplayResolution(const LegacyProtocol::DisplaySize& size) override;
    void setCursorShape(const LegacyProtocol::ICursorShapeData& shape) override;
    void setCursorPosition(short x, short y) override;
    void lensEnabled() override;
    void lensDisabled() override;
    void lensViewport(const std::vector<LegacyProtocol::LensViewport>& viewports) override;

    // The first codec of the preferred order (the global setting
    // "Legacy.Video.DisplayStream.PreferredCodecOrder") that the sender offers; Tavix3 when the
    // order is empty or none of its codecs is offered. Words of the order that name no codec are
    // skipped with a WARN line. Stores nothing.
    LegacyProtocol::ImageCodec chooseCodec(const std::vector<LegacyProtocol::ImageCodec>& offered);
    // The mean number of copies per image update over the last finished window; 1 at first.
    int getCopyRate() const;
    // From now on the image callbacks do nothing (apart from the sync pulse of putImageUpdate).
    void prepareForDisconnect();
    bool isDisconnecting() const { return m_disconnecting.load(); }
    LegacyProtocol::ImageCodec getCodec() const;

    // The order as a list, skipping (with a WARN line) the words that name no codec.
    static std::vector<LegacyProtocol::ImageCodec> parseCodecOrder(const std::string& text);

private:
    void evaluateCopyRate();
    template <typename Component> Component* component(const char* operation);

    IReceiverSession& m_session;
    std::shared_ptr<IDisplayModel> m_displayModel;
    const Utilities::ISteadyClockPtr m_clock;
    std::atomic<bool> m_disconnecting{false};

    mutable std::mutex m_mutex;
    LegacyProtocol::ImageCodec m_codec = LegacyProtocol::RAW;
    bool m_codecReported = false;
    int m_copyRate = 1;
    int m_copySum = 0;
    int m_copySamples = 0;
    std::chrono::steady_clock::time_point m_lastCopyEvaluation;
};

} // namespace Receiver
