/*
 * Turns the H.264 units of a connection into one decoding sink per slice and a compositor scene
 * that shows them together. onVideoUpdate checks a unit, begins a new generation when the first
 * two sequence values change, and has updatePipeline find or build the slice's sink, charge its
 * picture to the shared budget and pass the data on. Sinks start together, once each slice of the
 * generation has a sink or has been refused. Units are handled under m_mutex, while a decoder's
 * own budget refusal is reported without it.
 */
#include "ClientPipelineManager.h"

#include "MediaStreamFeedbackController.h"

#include "Extensions/Kinetra/DecodePipeline/SingleVideoCodecSink.h"
#include "Extensions/Kinetra/H264/H264BudgetRefusal.h"
#include "Extensions/Kinetra/H264/H264DecoderAccount.h"
#include "Extensions/Kinetra/VideoComponents/IScreenDecoder.h"
#include "Extensions/Kinetra/VideoProtocol/VideoStream/Protocol/CursorShapeData.h"
#include "Properties/IProperties.h"
#include "Properties/TPropertyChangeTracker.h"
#include "receiver/connection/contract/DisplayRefusal.h"
#include "receiver/connection/contract/IConnection.h"
#include "receiver/display/ILocalCursor.h"
#include "utilities/CxxConvert.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Rendering/ICompositor.h"
#include "utilities/Statistics/Statistics.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace KinetraMediaStream {

using MediaStreamTranslations::FrameSlice;

namespace {

// Text that does not convert counts as quality 0, and the second assignment discards whatever a
// failed conversion left behind.
unsigned int qualityFrom(const std::string& text)
{
    unsigned int quality = 0;
    if (!Cxx::Internal::fromString<unsigned int>()(quality, text))
        quality = 0;
    return quality;
}

// The unit's arrival, as the decode path times it: the low 32 bits of the steady clock in
// nanoseconds, sign-extended, as a little-endian 64-bit value.
std::vector<std::uint8_t> arrivalStamp()
{
    const auto nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    // Low bits of 0x80000000 become 0xFFFFFFFF80000000, stored as 00 00 00 80 FF FF FF FF. The
    // value wraps about every 4.3 seconds, so it serves for short differences and not as an
    // absolute time.
    const auto stamp = static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(nanoseconds)));
    std::vector<std::uint8_t> bytes(8);
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(stamp) >> (8 * i));
    return bytes;
}

// The issuer of the manager's reports to the connection.
const char kIssuer[] = "I don't know";

// Used for units that go over a limit. The checks for malformed units throw the same exception
// type directly, without this warning.
[[noreturn]] void refuseUnit(const std::string& reason)
{
    LOG_WARN("Refused a MediaStream video unit: " << reason);
    throw InvalidUnitException("MediaStream video unit: " + reason);
}

[[noreturn]] void refuse(const char* message)
{
    throw Utilities::Exception(std::string("ClientPipelineManager::ClientPipelineManager - ") + message);
}

} // namespace

ClientPipelineManager::ClientPipelineManager(IConnection* connection, std::shared_ptr<ICompositor> compositor,
                                             std::shared_ptr<IMediaStreamVideoControl> videoControl, SinkFactory sinks,
                                             WaitingLimits limits, H264PictureBudget::Limits budget)
    : m_connection(connection), m_compositor(std::move(compositor)), m_videoControl(std::move(videoControl)),
      m_sinks(std::move(sinks)), m_limits(limits), m_budget(std::make_shared<H264PictureBudget>(budget))
{
    // The checks read the members because the shared pointers and the factory have already been
    // moved out of the parameters. The connection is a plain pointer that the manager does not
    // own, so it must outlive the manager and the callbacks that capture it.
    if (!m_connection)
        refuse("Invalid connection supplied");
    if (!m_compositor)
        refuse("Invalid compositor supplied");
    if (!m_videoControl)
        refuse("Invalid sender display proxy supplied");
    if (!m_sinks) {
        m_sinks = [](const DecoderConfig& config, const SinkInterfaces& interfaces) -> std::shared_ptr<IVideoSink> {
            return std::make_shared<SingleVideoCodecSink>(config, interfaces);
        };
    }
    // Read once from the remote version, so all units of this connection are cut by the same
    // trailer length.
    m_trailerBytes = MediaStreamTranslations::trailerLength(m_connection->getRemoteVersion());
    // Only the quality setting depends on the properties. Anything added below this return would
    // be skipped for a connection without them.
    const auto properties = m_connection->properties();
    if (!properties)
        return;
    // The tracker captures the bare pointer and does not keep the control alive, so the
    // registration has to go before m_videoControl does.
    IMediaStreamVideoControl* control = m_videoControl.get();
    m_qualityRegistration = properties->registerForChanges(
        "ImageCodec.Quality", std::make_shared<TPropertyChangeTracker<std::string>>(
                                  [control](const std::string& text) { control->setQuality(qualityFrom(text)); },
                                  "ClientPipelineManager.ImageCodec.Quality"));
    // Read after registering, so that a change made between the two steps is not missed.
    m_videoControl->setQuality(qualityFrom(properties->getPropertyValue("ImageCodec.Quality")));
}

ClientPipelineManager::~ClientPipelineManager()
{
    // The order matters: the sinks' feedback controllers were built on a reference to the video
    // control, and the quality tracker holds a pointer to it. Both go before the manager lets go
    // of the control.
    m_pipelines.clear();
    m_qualityRegistration.reset();
    m_videoControl.reset();
}

void ClientPipelineManager::onVideoUpdate(const std::vector<long long>& sequence, std::uint8_t sliceId,
                                          std::uint8_t sliceCount, std::vector<std::uint8_t> data)
{
    // These checks come before the lock and the sequence comparison, so a unit that fails them
    // leaves the running generation as it was.
    if (sequence.size() < 2)
        throw InvalidUnitException("MediaStream video unit: sequence of " + std::to_string(sequence.size()) +
                                   " values, 2 needed");
    if (sliceCount == 0)
        throw InvalidUnitException("MediaStream video unit: sliceCount 0, at least 1 needed");
    if (sliceCount > m_budget->limits().maxPipelines)
        refuseUnit("sliceCount " + std::to_string(sliceCount) + " exceeds the limit of " +
                   std::to_string(m_budget->limits().maxPipelines) + " pipelines a connection may make");
    std::lock_guard<std::mutex> lock(m_mutex);
    try {
        // Two values identify a generation: going from {7, 1} to {7, 2} drops the scene and all
        // pipelines. The new values are stored last, so if the reset throws, the next unit tries
        // it again. The switch stands even if the unit itself is then refused.
        if (sequenceHasChanged(sequence)) {
            m_compositor->resetScene();
            resetPipelines();
            m_currentSequence.assign(sequence.begin(), sequence.begin() + 2);
        }
        updatePipeline(sliceId, sliceCount, std::move(data));
    } catch (const RequireFullFrameException& error) {
        // A slice without usable geometry is recoverable: a full screen is requested and the
        // caller sees no exception. An InvalidUnitException is not handled here.
        LOG_INFO(error.what());
        m_videoControl->requestFullScreen();
        m_connection->reportIssue(IssuerRecommendation(0), kIssuer,
                                  "Unable to retrieve the size of the stream to decode");
    }
}

bool ClientPipelineManager::sequenceHasChanged(const std::vector<long long>& sequence)
{
    // m_currentSequence is empty until the first unit, so that unit counts as a change. Values
    // after the second are ignored.
    return sequence.size() < 2 || m_currentSequence.size() != 2 || sequence[0] != m_currentSequence[0] ||
           sequence[1] != m_currentSequence[1];
}

// Forgets everything about the generation except its sequence, so later units of the same sequence
// can build their pipelines anew. Sinks are dropped before the budget is cleared, and refused
// slices get another try. The callers hold m_mutex.
void ClientPipelineManager::resetPipelines()
{
    m_pipelines.clear();
    m_sliceCount = 0;
    m_started = false;
    m_waitingUnits = 0;
    m_waitingBytes = 0;
    m_budget->clear();
    m_refusedSlices.clear();
}

// Takes one unit from trailer to sink, under the caller's lock. The slice id argument is unused:
// for two or more slices the index comes from the trailer in the data.
void ClientPipelineManager::updatePipeline(std::uint8_t, std::uint8_t sliceCount, std::vector<std::uint8_t> data)
{
    // Every unit of a generation names the same number of slices; a unit that changes it would
    // let one generation's scene be configured from pipelines of two layouts.
    if (m_sliceCount != 0 && sliceCount != m_sliceCount)
        throw InvalidUnitException("MediaStream video unit: sliceCount " + std::to_string(sliceCount) +
                                   " differs from the stream's " + std::to_string(m_sliceCount));
    const bool sliced = sliceCount >= 2;
    FrameSlice slice;
    if (sliced)
        slice = MediaStreamTranslations::readSliceTrailer(data, sliceCount, m_trailerBytes);
    // Stored after the trailer was read, so a unit whose trailer cannot be read does not settle
    // the slice count for the generation.
    m_sliceCount = sliceCount;
    // What the decoder will be given: the unit without its trailer.
    const std::size_t payload = data.size() - (sliced ? m_trailerBytes : 0);
    // An entry holding a null sink is treated like a missing one.
    auto found = m_pipelines.find(slice.sliceIndex);
    if (found == m_pipelines.end() || !found->second) {
        const auto refused = m_refusedSlices.find(slice.sliceIndex);
        if (refused != m_refusedSlices.end()) {
            // Not tried again this generation: the slices admitted keep their charges while they
            // decode, and each later unit would cost a parse (and a slice without its set, an
            // intra request) for the same answer.
            LOG_DEBUG("Refused a MediaStream video unit of slice " << slice.sliceIndex << ": " << refused->second);
            throw InvalidUnitException("MediaStream video unit: " + refused->second);
        }
        try {
            buildPipeline(sliceCount, data, slice, payload);
        } catch (const InvalidUnitException&) {
            // A refusal can be what the others waited for: with 3 slices, 2 built and the third
            // refused, the two start now. The exception still goes on to the caller. Failed
            // geometry takes neither path, because that slice is expected to come again.
            startWhenSettled();
            throw;
        }
        startWhenSettled();
        found = m_pipelines.find(slice.sliceIndex);
    } else {
        // A later SPS makes the decoder remake its pictures at the size it declares, whatever
        // size its pipeline was built for.
        chargePicture(slice.sliceIndex, MediaStreamTranslations::largestDecodedPicture(data, payload));
    }
    // The trailer is cut off only here, since the steps above work on the whole unit and are given
    // the payload length separately.
    if (sliced)
        data.resize(data.size() - m_trailerBytes);
    // Before the start, units still go to their sink; the manager only counts them. If the count
    // passes its limit all pipelines are dropped, so the slice is looked up again and the unit is
    // discarded when its sink is gone. The unit that completes the scene is not counted, as
    // m_started is already set by then.
    if (!m_started) {
        holdWhileWaiting(data.size());
        found = m_pipelines.find(slice.sliceIndex);
        if (found == m_pipelines.end())
            return;
    }
    DecoderData unit;
    unit.codec = 0;
    unit.sideData = arrivalStamp();
    // From here on data is moved from, so its size has to be used before this line.
    unit.data = std::move(data);
    unit.timer.start();
    found->second->onDataReceived(std::move(unit));
}

void ClientPipelineManager::startWhenSettled()
{
    // A slice can have a pipeline and a refusal at once, when a later unit declared a picture the
    // budget would not take. Counting only refusals without a pipeline keeps such a slice from
    // being counted twice, which would make the sum miss m_sliceCount.
    std::size_t refusedOnly = 0;
    for (const auto& refused : m_refusedSlices)
        refusedOnly += m_pipelines.count(refused.first) == 0 ? 1 : 0;
    // A slice past the budget gets no pipeline this generation: the displays admitted are shown
    // without it rather than none at all.
    if (m_started || m_pipelines.empty() || m_pipelines.size() + refusedOnly != m_sliceCount)
        return;
    // The scene is set before any sink starts, so decoding begins with every admitted slice in its
    // place. It runs once per generation because m_started blocks later calls.
    configureScene();
    for (auto& pipeline : m_pipelines)
        pipeline.second->start();
    m_started = true;
    m_waitingUnits = 0;
    m_waitingBytes = 0;
}

// Bounds what sinks may pile up while slices are missing. The limits are inclusive and count the
// present unit: with maxUnits 8 the eighth unit is held and the ninth drops every pipeline.
void ClientPipelineManager::holdWhileWaiting(std::size_t bytes)
{
    if (m_waitingUnits + 1 <= m_limits.maxUnits && m_waitingBytes + bytes <= m_limits.maxBytes) {
        ++m_waitingUnits;
        m_waitingBytes += bytes;
        return;
    }
    // Logged before the reset, which sets the counters in the message to zero.
    LOG_WARN("Dropped " << m_pipelines.size() << " of " << unsigned(m_sliceCount)
                        << " slice pipelines that waited for the rest of their scene: " << m_waitingUnits + 1
                        << " units (limit " << m_limits.maxUnits << ") of " << m_waitingBytes + bytes
                        << " bytes (limit " << m_limits.maxBytes << ")");
    resetPipelines();
    // The dropped units are lost to the decoders, so the slices need a fresh full picture to begin
    // again.
    m_videoControl->requestFullScreen();
}

// Builds and stores the sink for a slice's first unit. The slice is taken by value, so the size
// filled in here does not reach the caller's copy.
void ClientPipelineManager::buildPipeline(std::uint8_t sliceCount, std::vector<std::uint8_t>& data, FrameSlice slice,
                                          std::size_t payload)
{
    // Logs the cause and returns the exception for the caller to throw. Parser and sink failures
    // thereby both end as a request for a full screen.
    auto geometryFailed = [&slice](const std::exception& error) {
        LOG_INFO("Slice " << slice.sliceIndex << ": " << error.what());
        return RequireFullFrameException(
            "ClientPipelineManager::buildPipeline - Failed to extract geometry data from slice");
    };
    FrameSlice geometry;
    H264DeclaredPicture picture;
    try {
        geometry = MediaStreamTranslations::extractSliceDataFromStream(data);
        picture = MediaStreamTranslations::largestDecodedPicture(data, payload);
    } catch (const std::exception& error) {
        throw geometryFailed(error);
    }
    // A single-slice stream takes its whole geometry from the stream. Otherwise the position comes
    // from the trailer and only the size from the stream.
    if (sliceCount < 2) {
        slice = geometry;
    } else {
        slice.width = geometry.width;
        slice.height = geometry.height;
    }
    // The sequence parameter set's size is the sender's word alone; the decoder's frames follow it.
    const H264DeclaredPicture bySlice = H264DeclaredPicture::ofSize(slice.width, slice.height);
    // The larger of the two is charged: a slice of 1920 x 1080 whose unit declares 3840 x 2160
    // pays for the latter. The call stands outside both try blocks so that a budget refusal stays
    // an InvalidUnitException and does not turn into a full screen request.
    chargePicture(slice.sliceIndex, bySlice.bytesHeld() > picture.bytesHeld() ? bySlice : picture);
    try {
        const DecoderConfig config = buildDecoderConfig(slice);
        auto feedback = std::make_shared<MediaStreamFeedbackController>(*m_videoControl, statistics(),
                                                                        static_cast<int>(slice.sliceIndex));
        // A refusal where the decoder allocates comes on its decode thread: it reaches the person
        // without the manager's lock, once for the decoder.
        IConnection* const connection = m_connection;
        const std::string display = "slice " + std::to_string(slice.sliceIndex);
        // The callback captures the connection and the display name, not the manager, so it
        // touches no member that m_mutex guards.
        auto pictures = std::make_shared<H264DecoderAccount>(
            m_budget, slice.sliceIndex, "the decoder of " + display,
            [connection, display](const H264BudgetRefusal& refusal) {
                connection->reportIssue(IssuerRecommendation(0), kIssuer,
                                        std::string("Refused a MediaStream picture: ") + refusal.what());
                connection->reportRefusedDisplay(displayRefusalOf(refusal, display));
            });
        SinkInterfaces interfaces{m_compositor, feedback, statistics(), m_budget->unitBytes(), std::move(pictures)};
        // Stored last, when the configuration and all interfaces exist, so a failure in those
        // steps adds no entry.
        m_pipelines[slice.sliceIndex] = m_sinks(config, interfaces);
    } catch (const std::exception& error) {
        // No pipeline, no charge: the slice's next first unit is charged afresh.
        m_budget->release(slice.sliceIndex);
        throw geometryFailed(error);
    }
}

// Charges a slice's picture or refuses the unit. It runs for a slice's first unit and again for
// each later one, as the declared size can change in mid-stream.
void ClientPipelineManager::chargePicture(std::uint32_t sliceIndex, const H264DeclaredPicture& picture)
{
    const std::string display = "slice " + std::to_string(sliceIndex);
    try {
        m_budget->charge(sliceIndex, picture, display);
    } catch (const H264BudgetRefusal& error) {
        // The log is not where a person looks for why a display stays dark: the connection hears
        // of it too, and tells the person, once a slice and generation.
        if (m_refusedSlices.emplace(sliceIndex, error.what()).second) {
            m_connection->reportIssue(IssuerRecommendation(0), kIssuer,
                                      std::string("Refused a MediaStream video unit: ") + error.what());
            m_connection->reportRefusedDisplay(displayRefusalOf(error, display));
        }
        refuseUnit(error.what());
    }
}

// Describes the slice's place and format to the sink. The rectangle has exclusive right and bottom
// edges: x = 1920 and width 1920 give right = 3840.
DecoderConfig ClientPipelineManager::buildDecoderConfig(const FrameSlice& slice) const
{
    DecoderConfig config;
    config.source.id = slice.sliceIndex;
    // Both edges were checked against kMaxCoordinate and the sides come from the parser, so the
    // sums stay inside the integer range.
    config.source.rect = {static_cast<int>(slice.x), static_cast<int>(slice.y),
                          static_cast<int>(std::min<std::uint64_t>(std::uint64_t(slice.x) + slice.width, INT32_MAX)),
                          static_cast<int>(std::min<std::uint64_t>(std::uint64_t(slice.y) + slice.height, INT32_MAX))};
    // Taken from the rectangle and not from the slice, so the size agrees with the edges even
    // where they were cut to INT32_MAX.
    config.size = {static_cast<std::uint32_t>(config.source.rect.right - config.source.rect.left),
                   static_cast<std::uint32_t>(config.source.rect.bottom - config.source.rect.top)};
    // The second argument says whether the picture is split into several slices.
    config.outputFormats = m_compositor->getSupportedMediaInfo(config.source, slice.sliceCount > 1);
    config.codec.name = "H264";
    config.codec.bits = ComponentBits::Bits_8;
    config.codec.chroma = ChromaSampling::Chroma_420;
    config.hardwareDevice = m_compositor->getHardwareDevice(config.source);
    config.properties = m_connection->properties();
    config.unitBytes = m_budget->unitBytes();
    return config;
}

void ClientPipelineManager::configureScene()
{
    // Each sink is asked for its image description, so all pipelines must exist before this runs.
    SceneDescription scene;
    for (const auto& pipeline : m_pipelines)
        scene.push_back(pipeline.second->getSourceImageInfo());
    m_compositor->configureScene(scene);
}

void ClientPipelineManager::onCursorUpdate(LegacyProtocol::ICursorShapeData shape)
{
    // Without a cursor in the compositor the shape is dropped, not kept for later.
    const auto cursor = m_compositor->cursor();
    if (!cursor)
        return;
    cursor->updateCursorShape(toLocalCursorShape(cursorShapeFromLegacy(std::move(shape))));
}

void ClientPipelineManager::onCursorMoved(std::uint16_t x, std::uint16_t y)
{
    const auto cursor = m_compositor->cursor();
    // Coordinates widen from unsigned 16 bits, so 65535 stays 65535 and never turns negative.
    if (cursor)
        cursor->updateCursorPosition({static_cast<int>(x), static_cast<int>(y)});
}

std::size_t ClientPipelineManager::pipelineCount() const
{
    // Waits for a unit in progress, since onVideoUpdate holds the same mutex while it changes the
    // map.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pipelines.size();
}

std::uint64_t ClientPipelineManager::pixelsInUse() const
{
    // Asks the budget without taking m_mutex, so it does not wait for a unit being handled.
    return m_budget->pixelsInUse();
}

std::uint64_t ClientPipelineManager::bytesInUse() const
{
    return m_budget->bytesInUse();
}

std::shared_ptr<Utilities::Statistics> ClientPipelineManager::statistics()
{
    // The connection is asked on each call, so statistics that appear later are used by sinks
    // built from then on. The fallback tree is made once and shared by every sink that needs it.
    auto node = m_connection->stats();
    if (node)
        return node;
    // A sink cannot run without a node to publish under; a connection without statistics gets a
    // tree of the manager's own.
    if (!m_fallbackStatistics)
        m_fallbackStatistics = Utilities::Statistics::create("MediaStream");
    return m_fallbackStatistics;
}

} // namespace KinetraMediaStream
