#pragma once

#include "IMediaStreamVideoControl.h"
#include "MediaStreamTranslations.h"

#include "Extensions/Kinetra/DecodePipeline/IVideoSink.h"
#include "Extensions/Kinetra/H264/H264PictureBudget.h"
#include "Extensions/Kinetra/VideoComponents/ComponentConfigs.h"
#include "core/LegacyProtocol/LegacyProtocolTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IConnection;
class ICompositor;

namespace Utilities {
class PropertyTrackerRegistration;
class Statistics;
} // namespace Utilities

namespace KinetraMediaStream {

// How many units pipelines that wait for the rest of their scene may hold between them. A sender
// that never sends some slice's first unit would otherwise grow their queues without bound; past
// either limit the waiting pipelines are dropped and the sender is asked for an intra frame.
struct WaitingLimits {
    std::size_t maxUnits = 256;
    std::size_t maxBytes = std::size_t(64) << 20;
};

// Per MediaStream connection: turns the sender's video units into one decode pipeline
// (SingleVideoCodecSink) per slice, each with its feedback controller. The first unit and every
// unit of a new generation (its two sequence values) reset the compositor's scene and drop all
// pipelines; the pipeline of each slice is built from its first unit, whose sequence parameter set
// gives its size; the pipeline that completes the slice count configures the scene with all of them
// (in slice order) and starts them. Every sequence parameter set a slice's units carry is charged to
// the connection's H264PictureBudget (one slice a pipeline, its decoder's pictures in bytes), not
// only its first unit's; a unit past it is refused with a warning before anything is made for it or
// decoded from it, and the connection is told (IConnection::reportIssue and, with the figures for
// the person, IConnection::reportRefusedDisplay, once a slice and generation). A slice whose first
// unit is refused so stays without a pipeline until the next generation, and the scene is
// configured with the slices admitted. Each decoder's pictures are held to the budget as it
// allocates them as well (H264DecoderAccount): the first picture refused there is reported the
// same way, from the decode thread. It also passes "ImageCodec.Quality" to the sender and the
// sender's cursor to the compositor's local cursor.
//
// Threads: onVideoUpdate on Ice dispatch threads, possibly several at once: one mutex serialises
// the units (a unit's work is a short check, a scan for parameter sets and a queue push; the
// whole H.264 parse only runs for a slice's first unit). Cursor calls on the cursor plane's threads read only the
// compositor. The connection outlives the object; the servants that call it are removed before it goes.
class ClientPipelineManager {
public:
    using SinkFactory =
        std::function<std::shared_ptr<IVideoSink>(const DecoderConfig& config, const SinkInterfaces& interfaces)>;

    // Throws Utilities::Exception "ClientPipelineManager::ClientPipelineManager - Invalid connection
    // supplied" ("... Invalid compositor supplied", "... Invalid sender display proxy supplied" for
    // the video control). sinks makes each pipeline (a SingleVideoCodecSink when empty).
    ClientPipelineManager(IConnection* connection, std::shared_ptr<ICompositor> compositor,
                          std::shared_ptr<IMediaStreamVideoControl> videoControl, SinkFactory sinks = SinkFactory(),
                          WaitingLimits limits = WaitingLimits(),
                          H264PictureBudget::Limits budget = H264PictureBudget::kLimits);
    virtual ~ClientPipelineManager();

    ClientPipelineManager(const ClientPipelineManager&) = delete;
    ClientPipelineManager& operator=(const ClientPipelineManager&) = delete;

    // One unit. Throws InvalidUnitException for a unit that breaks the layout or the picture
    // budget (checked before it is used), and whatever the compositor or a sink throws; a slice whose pipeline cannot
    // be built asks the sender for an intra frame, reports an issue and drops the unit instead.
    virtual void onVideoUpdate(const std::vector<long long>& sequence, std::uint8_t sliceId, std::uint8_t sliceCount,
                               std::vector<std::uint8_t> data);
    virtual void onCursorUpdate(LegacyProtocol::ICursorShapeData shape);
    virtual void onCursorMoved(std::uint16_t x, std::uint16_t y);
    virtual bool sequenceHasChanged(const std::vector<long long>& sequence);
    virtual void updatePipeline(std::uint8_t sliceId, std::uint8_t sliceCount, std::vector<std::uint8_t> data);

    DecoderConfig buildDecoderConfig(const MediaStreamTranslations::FrameSlice& slice) const;
    std::size_t pipelineCount() const;
    // The pixels and the bytes the current generation's decoders were asked for between them.
    std::uint64_t pixelsInUse() const;
    std::uint64_t bytesInUse() const;

private:
    // payload: the bytes of data the decoder is given (the trailer left out).
    void buildPipeline(std::uint8_t sliceCount, std::vector<std::uint8_t>& data,
                       MediaStreamTranslations::FrameSlice slice, std::size_t payload);
    // Charges the slice the picture its unit asks its decoder for when that costs more than any
    // before; refuses the unit (InvalidUnitException, WARN) when the budget cannot hold it.
    void chargePicture(std::uint32_t sliceIndex, const H264DeclaredPicture& picture);
    void configureScene();
    // Configures the scene and starts the pipelines once every slice has one or was refused one.
    void startWhenSettled();
    void resetPipelines();
    void holdWhileWaiting(std::size_t bytes);
    std::shared_ptr<Utilities::Statistics> statistics();

    IConnection* m_connection;
    std::shared_ptr<ICompositor> m_compositor;
    std::vector<long long> m_currentSequence;
    std::shared_ptr<IMediaStreamVideoControl> m_videoControl;
    std::shared_ptr<Utilities::PropertyTrackerRegistration> m_qualityRegistration;
    std::map<std::uint32_t, std::shared_ptr<IVideoSink>> m_pipelines;
    SinkFactory m_sinks;
    WaitingLimits m_limits;
    // Shared with each decoder's picture account, which its buffers may keep a moment longer.
    const std::shared_ptr<H264PictureBudget> m_budget;
    std::size_t m_trailerBytes;

    mutable std::mutex m_mutex;
    // The slice count of the generation's first unit; 0 before it.
    std::uint8_t m_sliceCount = 0;
    bool m_started = false;
    std::size_t m_waitingUnits = 0;
    std::size_t m_waitingBytes = 0;
    // The generation's slices the budget refused, with the reason; reported to the connection once.
    std::map<std::uint32_t, std::string> m_refusedSlices;
    std::shared_ptr<Utilities::Statistics> m_fallbackStatistics;
};

} // namespace KinetraMediaStream
