#pragma once

#include "Extensions/Kinetra/VideoComponents/ComponentConfigs.h"
#include "Extensions/Kinetra/VideoComponents/DecoderData.h"
#include "Extensions/Kinetra/VideoComponents/UnitBytesBudget.h"
#include "core/LegacyProtocol/ImageCodec.h"
#include "utilities/Geometry/Geometry.h"
#include "utilities/Rendering/ICompositor.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IConnection;
class ICodecProxy;
class IReceiverSystem;
class IReceiverVideoRouter;
class ISenderDisplayProxy;
class IVideoSink;
struct CursorShapeData;

namespace DisplayStream {

class DisplayStreamFeedbackController;
class ReceiverVideoRouter;

// The DisplayStream video of one connection: agrees the legacy codec with the sender (the first
// of "Legacy.Video.DisplayStream.PreferredCodecOrder" the sender offers, written to the
// connection's "Legacy.Video.DisplayStream.ActiveCodec"; Tavix2, with that setting left as it was,
// when the sender cannot be asked or offers nothing), sizes the compositor's scene to the sender's display, builds the
// decode sink with its feedback controller, puts its router in place of the legacy receiver's video router and starts
// the image updates. Destruction puts the earlier router back.
//
// Threads: construction and destruction on the connect thread; videoUpdate and resizeBuffer on
// the receiver service's frame thread, serialised with each other by one mutex, so
// no unit reaches a sink being replaced; the cursor operations take no lock. The construction
// throws Utilities::Exception (missing proxies, failed size query) and what the sender, the
// compositor or the sink throw; the connection, compositor and receiver system outlive it.
class DisplayStreamPipelineManager {
public:
    // Byte 0 of the record that ends an update.
    static constexpr std::uint8_t kEndOfUpdate = 1;
    using Size = Utilities::Geometry::SizeT<unsigned>;

    // A scene's side may be at most this many pixels (the compositor's limit).
    static constexpr unsigned kMaximumSide = 32768;

    DisplayStreamPipelineManager(IConnection* connection, std::shared_ptr<ICompositor> compositor,
                                 std::shared_ptr<IReceiverSystem> receiverSystem);
    virtual ~DisplayStreamPipelineManager();
    DisplayStreamPipelineManager(const DisplayStreamPipelineManager&) = delete;
    DisplayStreamPipelineManager& operator=(const DisplayStreamPipelineManager&) = delete;

    // Hands the unit to the current sink; without one (a rebuild failed) the unit is dropped and
    // the first of a run is logged.
    virtual void videoUpdate(DecoderData&& data) const;
    // Configures the scene for the size and builds a new sink and feedback controller. The new
    // controller is not primed: the sender still owes an update for each request made so far.
    // Only the updates the old sink took in and never finished are asked for again (at most
    // "MaxImageUpdateRequests"), so the requests at the sender stay as many as configured. A side
    // of 0 or above kMaximumSide is refused (Utilities::Exception) before anything changes.
    virtual void resizeBuffer(Size size);
    virtual void cursorChanged(CursorShapeData&& shape) const;
    virtual void cursorMoved(const Utilities::Geometry::PointT<int>& point) const;

    LegacyProtocol::ImageCodec activeCodec() const;
    std::shared_ptr<DisplayStreamFeedbackController> feedback() const;
    std::shared_ptr<IVideoSink> sink() const;

    // The first codec of the preferred order that the sender offers, else the sender's first; a
    // name that is no codec is skipped with a warning. The sender's list must not be empty.
    static LegacyProtocol::ImageCodec chooseCodec(const std::vector<LegacyProtocol::ImageCodec>& supported,
                                                  const std::string& preferredOrder);

private:
    LegacyProtocol::ImageCodec initCodec() const;
    void publishActiveCodec(LegacyProtocol::ImageCodec codec) const;
    void initializeDecoderConfig(LegacyProtocol::ImageCodec codec);
    Size getInitialSize() const;
    // Replaces the sink and the controller; the number of requests the old sink lost.
    std::uint32_t rebuildLocked(Size size);
    void createPipeline(const SourceInfo& source);
    DecoderConfig createDecoderConfig(const SourceInfo& source);

    mutable std::mutex m_mutex;
    IConnection* m_connection;
    std::shared_ptr<ICompositor> m_compositor;
    std::shared_ptr<IReceiverSystem> m_receiverSystem;
    std::shared_ptr<ISenderDisplayProxy> m_displayProxy;
    std::shared_ptr<ICodecProxy> m_codecProxy;
    std::shared_ptr<IVideoSink> m_sink;
    // What the units of every sink of the connection hold, the one being replaced included.
    std::shared_ptr<UnitBytesBudget> m_unitBytes = std::make_shared<UnitBytesBudget>();
    DecoderConfig m_decoderConfig;
    std::shared_ptr<DisplayStreamFeedbackController> m_feedback;
    std::shared_ptr<ReceiverVideoRouter> m_router;
    std::weak_ptr<IReceiverVideoRouter> m_previousRouter;
    LegacyProtocol::ImageCodec m_codec = LegacyProtocol::Tavix2;
    Size m_size{};
    mutable bool m_droppingUnits = false;
    // Ends of updates handed to the current sink.
    mutable std::uint64_t m_endsHanded = 0;
};

} // namespace DisplayStream
