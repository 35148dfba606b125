/*
 * Collects the units of a frame and, once the unit marked last arrives, decodes them into one
 * pooled frame. decode parses each unit, empties refused ones, applies the pending limits and the
 * shared byte budget, then checks out a frame for decodeUnits. There image units go to the worker
 * pool, or to an inline decoder for RAW, while move units run on the calling thread after the jobs
 * before them have finished. The pending list and its byte count belong together and are reset
 * together when a frame ends or is dropped.
 */
#include "TavixDecoders.h"

#include "TavixDecoderMetaData.h"

#include "Extensions/Kinetra/VideoComponents/CodecInformation.h"
#include "Extensions/Kinetra/VideoComponents/DecoderMetaData.h"
#include "Extensions/Kinetra/VideoComponents/UnitBytesBudget.h"
#include "Properties/IProperties.h"
#include "utilities/CxxConvert.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Math/SampleWindowMovingAverage.h"
#include "utilities/Statistics/StatisticsAccessor.h"
#include "video/Frames/BlockmapChangeTracker.h"
#include "video/Frames/IVideoFrame.h"
#include "video/Frames/MediaFactory.h"
#include "video/Frames/MutableFrameData.h"
#include "video/Frames/Painter.h"
#include "video/Frames/VideoFrameAccessor.h"
#include "video/Frames/VideoPoolResourceRing.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

std::int32_t int32At(const std::uint8_t* bytes)
{
    // Copied rather than cast, because the bytes may sit at any alignment; the value is read in
    // the host's byte order.
    std::int32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

std::int16_t int16At(const std::uint8_t* bytes)
{
    std::int16_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

unsigned threadSetting(const Utilities::IProperties* properties, const std::string& key, unsigned fallback)
{
    if (properties == nullptr)
        return fallback;
    unsigned value = fallback;
    Cxx::Internal::fromString<unsigned>()(value, properties->getPropertyValue(key));
    return value;
}

// Whether [start, start + extent) lies in [0, limit), without overflow.
bool inside(std::int64_t start, std::int64_t extent, std::int64_t limit)
{
    // The end is exclusive: start 1900 with extent 20 fits a limit of 1920, start 1901 does not.
    return start >= 0 && extent >= 0 && start + extent <= limit;
}

} // namespace

std::uint8_t TavixDecoders::moveCodecId()
{
    CodecInformation move;
    move.name = "Move";
    // Units carry their codec in one byte, so only the key's low byte is kept for comparison with
    // it.
    return static_cast<std::uint8_t>(codecKey(move) & 0xFF);
}

TavixDecoderData TavixDecoders::readUnit(DecoderData& unit)
{
    // Zero-filled, so a short or absent record reads as zeros: with no side data the unit has an
    // empty rectangle at the origin and is not the last. Bytes beyond 32 are ignored.
    std::uint8_t record[32] = {};
    if (!unit.sideData.empty())
        std::memcpy(record, unit.sideData.data(), std::min<std::size_t>(unit.sideData.size(), sizeof record));
    TavixDecoderData out;
    out.codec = unit.codec;
    out.data = std::move(unit.data);
    out.left = int32At(record + 4);
    out.top = int32At(record + 8);
    // Edges in 64 bits first: a width near the 32-bit limit must not wrap into a small rectangle.
    const std::int64_t right = std::int64_t(out.left) + int32At(record + 12);
    const std::int64_t bottom = std::int64_t(out.top) + int32At(record + 16);
    // Saturates instead of wrapping: left 2147483000 plus width 1000 becomes 2147483647, not a
    // negative edge. A negative width stays visible as right below left, which checkRectangle
    // refuses.
    out.right = static_cast<std::int32_t>(std::clamp<std::int64_t>(right, INT32_MIN, INT32_MAX));
    out.bottom = static_cast<std::int32_t>(std::clamp<std::int64_t>(bottom, INT32_MIN, INT32_MAX));
    out.lastUnit = record[0] != 0;
    if (out.lastUnit)
        std::memcpy(&out.frameTime, record + 24, sizeof out.frameTime);
    return out;
}

const std::string TavixDecoders::s_dataTrackerName = "Decode";
const std::string TavixDecoders::s_statisticsBaseName =
    Utilities::StatisticsAccessor::makePath({"Decoders", "TavixDecoder"});

// config is copied rather than moved here, because the second argument reads its size and the
// order in which the arguments are evaluated is not fixed.
TavixDecoders::TavixDecoders(DecoderConfig config)
    : TavixDecoders(config, pendingLimits(config.size.width, config.size.height))
{
}

TavixDecoders::TavixDecoders(DecoderConfig config, PendingLimits limits)
    : m_config(std::move(config)), m_limits(limits), m_moveCodecId(moveCodecId()),
      m_trackers(std::make_unique<Utilities::ExecutionDataTrackerHelper>())
{
    initialize();
}

TavixDecoders::~TavixDecoders()
{
    // The workers hold frames of the pool; they stop first.
    m_workers.reset();
    clearPending();
}

// Runs inside the constructor, so a throw here leaves no decoder behind. The format is settled
// first because the pool's frames are created from it.
void TavixDecoders::initialize()
{
    TavixDecoderMetaData().validateConfig(m_config);
    const std::vector<MediaInfo> matched = TavixDecoderMetaData().matchFormats(m_config.outputFormats);
    if (matched.empty())
        throw Utilities::Exception("No matching formats to create decoder");
    MediaInfo media = matched.front();
    // A wildcard can survive the matching, but frames need concrete values, so each one still open
    // gets a default.
    if (media.mediaId() == MediaId::Any)
        media.setMediaId(MediaId::RawMedia);
    if (media.componentBits() == ComponentBits::Any)
        media.setComponentBits(ComponentBits::Bits_8);
    if (media.pixelLayout() == PixelLayout::Any)
        media.setPixelLayout(PixelLayout::BGRA);

    MutableFrameData description = createFrameInfo(m_config.size.width, m_config.size.height, media);
    description.setOrientation(m_config.source.orientation);
    m_frameInfo = description;
    if (!m_config.hardwareDevice)
        m_config.hardwareDevice = MediaFactory::createHWDevice(media.mediaId());

    m_pool = std::make_shared<VideoPoolResourceRing>();
    // The pool is filled only here; when no frame is free, decode waits and then gives up on the
    // picture. Each frame has its own change tracker, so dirty rectangles of one do not mix with
    // those of another.
    for (int i = 0; i < kPoolFrames; ++i) {
        IVideoFramePtr frame = MediaFactory::createMedia(media.mediaId(), description, m_config.hardwareDevice);
        frame->setChangeTracker(std::make_shared<BlockmapChangeTracker>(
            int(description.width()), int(description.height()), description.orientation(), Resolution128));
        m_pool->checkin(std::move(frame));
    }

    ThreadUsage usage;
    const Utilities::IProperties* properties = m_config.properties.get();
    usage.threads = threadSetting(properties, TavixDecoderMetaData::kThreadsKey, usage.threads);
    usage.maxAutoThreads = threadSetting(properties, TavixDecoderMetaData::kMaxAutoThreadsKey, usage.maxAutoThreads);
    usage.maxThreads = threadSetting(properties, TavixDecoderMetaData::kMaxThreadsKey, usage.maxThreads);
    const ImageCodec codec = Cxx::getParser<ImageCodec>().fromString(m_config.codec.name);
    m_codec = codec;
    m_workers = std::make_unique<ThreadedDecoder>(usage, codec);
    // RAW units are decoded on the calling thread through m_inline. The worker pool is still built
    // for RAW, since decode takes a null m_workers to mean that the decoder was destroyed.
    if (codec == ImageCodec::RAW)
        m_inline = std::make_unique<TavixCodecDecoder>(codec);
}

void TavixDecoders::setStatisticsRoot(std::shared_ptr<Utilities::Statistics> root)
{
    m_trackers = std::make_unique<Utilities::ExecutionDataTrackerHelper>(
        Utilities::StatisticsAccessor::makePath({s_statisticsBaseName, m_config.codec.name}), std::move(root));
    createDataTracker();
}

void TavixDecoders::createDataTracker()
{
    // Has to be the first tracker added to the helper, because decode fetches it by index 0 and
    // not by name.
    m_trackers->addExecutionTracker(s_dataTrackerName,
                                    std::make_shared<Utilities::Math::SampleWindowMovingAverage>(
                                        Utilities::ExecutionDataTrackerHelper::s_defaultSampleSize),
                                    nullptr);
}

void TavixDecoders::destroy()
{
    endOfStream();
    // From here on decode throws when a frame's last unit arrives; units before it are still only
    // queued.
    m_workers.reset();
}

// Hands out a frame only for a last unit in Normal mode with a pool frame free; otherwise the
// checkout is empty. Crossing a limit throws RequireFullFrameException, and nothing is pending
// afterwards.
VideoPoolCheckout TavixDecoders::decode(DecoderData unit, DecodeMode mode)
{
    // Without a root, index 0 is a null tracker that measures nothing.
    const Utilities::IDataTrackerPtr decodeTime = (*m_trackers)[0];
    // The measured time spans the whole picture, from its first unit to the end of decoding,
    // including the waits between units.
    if (m_pending.empty())
        decodeTime->startTimer();
    TavixDecoderData next = readUnit(unit);
    // A unit refused here holds nothing while it waits; the frame's last unit still ends the frame.
    const bool image = !next.data.empty() && next.codec != m_moveCodecId;
    // A move unit skips the rectangle check, as performMove takes its coordinates from the
    // payload. payloadFits runs second, so an image unit with a bad rectangle is not also counted
    // as oversized.
    if ((image && !checkRectangle(next, m_frameInfo)) || !payloadFits(next)) {
        // Emptied, a vector keeps its allocation: only a swap gives a large refused unit's bytes back.
        std::vector<std::uint8_t>().swap(next.data);
        if (!next.lastUnit)
            return {};
    }
    const std::size_t bytes = heldBytes(next);
    // Tested before the unit is queued: with maxUnits at 3, three units are held and a fourth
    // drops them all. dropPending throws, so the lines below run only within the limits.
    if (m_pending.size() >= m_limits.maxUnits || m_pendingBytes + bytes > m_limits.maxBytes)
        dropPending(bytes);
    // The shared budget is asked last, and m_pendingBytes then grows by the same amount, so
    // clearPending can give back exactly what was held.
    if (m_config.unitBytes && !m_config.unitBytes->tryHold(bytes))
        dropPending(bytes);
    m_pendingBytes += bytes;
    m_pending.push_back(std::move(next));
    if (!m_pending.back().lastUnit)
        return {};
    // The frame's units go whatever happens below.
    struct Clear {
        TavixDecoders& decoder;
        ~Clear() { decoder.clearPending(); }
    } clear{*this};

    if (!m_workers)
        throw Utilities::Exception("TavixDecoders::decode: the decoder was destroyed");
    VideoPoolCheckout checkout = m_pool->checkout(std::chrono::milliseconds(kCheckoutTimeoutMs));
    if (!checkout) {
        LOG_WARN("TavixDecoders::decode: Unable to transfer decoded frame because there were no available frames "
                 "to decode into");
        return {};
    }
    if (mode == DecodeMode::Skip)
        return {};

    // A refused or failed unit leaves its rectangle as it was; the rest of the frame goes on.
    decodeUnits(checkout.getFrame());
    decodeTime->markTime();
    // Modes other than Skip and Normal do the full decoding, but the frame stays with the local
    // checkout instead of going to the caller.
    if (mode != DecodeMode::Normal)
        return {};
    return checkout;
}

// Takes the pending units in arrival order and returns how many failed, an exception counting as
// one more. Queued image jobs may finish in any order among themselves; only a move waits for all
// those before it.
std::size_t TavixDecoders::decodeUnits(const IVideoFramePtr& frame)
{
    std::size_t failed = 0;
    try {
        VideoFrameAccessor access(frame.get(), MapMode::Write, true);
        FrameData& pixels = access.writable();
        const FrameInfo info = pixels;
        for (TavixDecoderData& unit : m_pending) {
            // Skips a last unit that was emptied on refusal but kept to end the frame, and units
            // that came without a payload.
            if (unit.data.empty())
                continue;
            if (unit.codec == m_moveCodecId) {
                // The copy reads what the jobs before it write.
                failed += waitForOutstandingJobs();
                if (!performMove(unit, frame))
                    ++failed;
                continue;
            }
            // decode compared the rectangle with m_frameInfo; this compares it with the frame that
            // is really mapped.
            if (!checkRectangle(unit, info)) {
                ++failed;
                continue;
            }
            // Marked before decoding, so the rectangle of a unit that then fails still counts as
            // changed.
            if (const IChangeTrackerPtr& tracker = frame->changeTracker())
                tracker->addDirty(unit.left, unit.top, unit.right - unit.left, unit.bottom - unit.top);
            if (m_inline) {
                // The decoder has logged why a unit failed.
                if (!m_inline->decode(unit, pixels))
                    ++failed;
                continue;
            }
            // The payload leaves with the job while the entry stays in m_pending. The bytes to
            // release therefore come from m_pendingBytes, not from adding up the units again.
            m_outstanding.push_back(m_workers->submitJob({std::move(unit), frame}));
        }
        failed += waitForOutstandingJobs();
    } catch (const std::exception& error) {
        LOG_WARN("Failed to decode the last frame: " << error.what());
        // No job may outlive this call: the frame goes back to the pool or to the compositor.
        failed += waitForOutstandingJobs() + 1;
    }
    return failed;
}

std::size_t TavixDecoders::heldBytes(const TavixDecoderData& unit)
{
    // Counts capacity, not size, because that is what the allocation occupies: 1000 bytes in a
    // buffer of 4096 count as 4096 plus the struct.
    return sizeof(TavixDecoderData) + unit.data.capacity();
}

void TavixDecoders::dropPending(std::size_t incomingBytes)
{
    // This function never returns normally. The totals are logged before clearPending zeroes them,
    // and the incoming unit is lost too, since decode has not queued it yet.
    const std::size_t dropped = m_pending.size();
    LOG_WARN("pending units of the frame full ("
             << dropped << " units, " << m_pendingBytes << " bytes, next " << incomingBytes << " bytes; limits "
             << m_limits.maxUnits << " units, " << m_limits.maxBytes << " bytes): dropped the " << dropped
             << " pending units and the next, asking for a full frame"
             << (m_config.unitBytes ? "; the connection's units hold " + std::to_string(m_config.unitBytes->held()) +
                                          " of " + std::to_string(m_config.unitBytes->limit()) + " bytes"
                                    : std::string()));
    clearPending();
    // The frame's earlier units are gone: only a full frame makes the picture whole again.
    throw RequireFullFrameException("TavixDecoders::decode - pending units dropped");
}

void TavixDecoders::clearPending()
{
    // With nothing pending this releases 0 bytes, so the destructor may call it after a frame that
    // was already cleared.
    if (m_config.unitBytes)
        m_config.unitBytes->release(m_pendingBytes);
    m_pending.clear();
    m_pendingBytes = 0;
}

std::uint64_t TavixDecoders::maxPayloadBytes(const TavixDecoderData& unit, ImageCodec codec, std::uint32_t frameWidth,
                                             std::uint32_t frameHeight)
{
    // The rectangle's sides, none longer than the frame's: a rectangle reaching past the frame is
    // refused by name when the frame is decoded, and cannot make a unit larger than a frame.
    const auto extent = [](std::int32_t from, std::int32_t to, std::uint32_t limit) {
        // Subtracts in 64 bits, so extreme edges cannot overflow, and a reversed pair such as 100
        // to 40 gives 0 instead of a huge unsigned length.
        return static_cast<std::uint64_t>(std::clamp<std::int64_t>(std::int64_t{to} - from, 0, limit));
    };
    // Four bytes a pixel: a 64x32 rectangle within the frame gives 8192 bytes, the limit for RAW.
    // Any other codec gets 16384 plus kCompressedHeaderBytes.
    const std::uint64_t pixelBytes =
        extent(unit.left, unit.right, frameWidth) * extent(unit.top, unit.bottom, frameHeight) * 4;
    if (codec == ImageCodec::RAW)
        return pixelBytes;
    return 2 * pixelBytes + kCompressedHeaderBytes;
}

bool TavixDecoders::payloadFits(const TavixDecoderData& unit)
{
    // A move unit's limit ignores its rectangle. Since performMove refuses shorter payloads, only
    // one of exactly kMoveRecordSize bytes is carried out.
    const std::uint64_t limit = unit.codec == m_moveCodecId
                                    ? kMoveRecordSize
                                    : maxPayloadBytes(unit, m_codec, m_frameInfo.width(), m_frameInfo.height());
    if (unit.data.size() <= limit)
        return true;
    ++m_oversizedUnits;
    // A sender that floods them fills one line a second, not one a unit.
    const auto now = std::chrono::steady_clock::now();
    // The flag lets the first refusal log at once. Silent refusals still count: after a logged
    // line, 500 within the second stay quiet and the next one after it reports 501.
    if (m_oversizedEverLogged && now - m_oversizedLogged < std::chrono::seconds(1))
        return false;
    const std::string kind = unit.codec == m_moveCodecId ? std::string("Move") : m_config.codec.name;
    LOG_WARN("unit (" << unit.left << ", " << unit.top << ", " << unit.right << ", " << unit.bottom << ") of "
                      << unit.data.size() << " bytes refused: a " << kind << " unit carries at most " << limit
                      << " bytes for that rectangle in the frame of " << m_frameInfo.width() << "x"
                      << m_frameInfo.height() << "; dropped (" << m_oversizedUnits
                      << " dropped for their size since the last such line)");
    m_oversizedUnits = 0;
    m_oversizedLogged = now;
    m_oversizedEverLogged = true;
    return false;
}

TavixDecoders::PendingLimits TavixDecoders::pendingLimits(std::uint32_t width, std::uint32_t height)
{
    PendingLimits limits;
    // Blocks of 16x16, rounded up: 1920x1080 gives 120 x 68 = 8160. A frame sent as one unit a
    // block thus fits, with kPendingUnitsBeyondBlocks to spare.
    const std::size_t blocks = ((std::size_t(width) + 15) / 16) * ((std::size_t(height) + 15) / 16);
    limits.maxUnits = blocks + kPendingUnitsBeyondBlocks;
    return limits;
}

// Right and bottom are exclusive, so an edge equal to the frame's size passes, and so does an
// empty rectangle. Widening the frame's sizes to 64 bits keeps the comparisons signed.
bool TavixDecoders::checkRectangle(const TavixDecoderData& unit, const FrameInfo& frame)
{
    // Dropped without a line: a sender can send such units as fast as it can send units at all,
    // and the log would carry one line for each.
    return unit.left >= 0 && unit.top >= 0 && unit.right >= unit.left && unit.top <= unit.bottom &&
           unit.right <= std::int64_t(frame.width()) && unit.bottom <= std::int64_t(frame.height());
}

// Counts each bad move, logged or not, the current one included. After a true answer the caller's
// log line must call badMovesSinceLog, which reads the count and zeroes it for the next line.
bool TavixDecoders::badMoveLogDue()
{
    ++m_badMoves;
    // A sender that floods them fills one line a second, not one a unit.
    const auto now = std::chrono::steady_clock::now();
    if (m_badMoveEverLogged && now - m_badMoveLogged < std::chrono::seconds(1))
        return false;
    m_badMoveLogged = now;
    m_badMoveEverLogged = true;
    return true;
}

std::uint64_t TavixDecoders::badMovesSinceLog()
{
    const std::uint64_t count = m_badMoves;
    m_badMoves = 0;
    return count;
}

bool TavixDecoders::performMove(const TavixDecoderData& unit, const IVideoFramePtr& frame)
{
    // The reads below reach byte 11, so the length has to be checked before them.
    if (unit.data.size() < kMoveRecordSize) {
        if (badMoveLogDue())
            LOG_WARN("move unit of " << unit.data.size() << " bytes is shorter than its " << kMoveRecordSize
                                     << "-byte record; dropped (" << badMovesSinceLog()
                                     << " bad move units dropped since the last such line)");
        return false;
    }
    const std::uint8_t* p = unit.data.data();
    // The payload holds destination, size and source in that order, as signed 16-bit values; a
    // negative size is refused by inside.
    const int dx = int16At(p), dy = int16At(p + 2), w = int16At(p + 4), h = int16At(p + 6);
    const int sx = int16At(p + 8), sy = int16At(p + 10);
    const std::int64_t fw = frame->getWidth(), fh = frame->getHeight();
    const char* field = nullptr;
    // The first check that fails names the field for the log; the copy runs only when source and
    // destination both lie wholly in the frame.
    if (!inside(sx, w, fw))
        field = "source x";
    else if (!inside(sy, h, fh))
        field = "source y";
    else if (!inside(dx, w, fw))
        field = "destination x";
    else if (!inside(dy, h, fh))
        field = "destination y";
    if (field != nullptr) {
        if (badMoveLogDue())
            LOG_WARN("move unit " << w << "x" << h << " from (" << sx << ", " << sy << ") to (" << dx << ", " << dy
                                  << ") refused: its " << field << " leaves the frame of " << fw << "x" << fh << " ("
                                  << badMovesSinceLog() << " bad move units dropped since the last such line)");
        return false;
    }
    Painter(frame.get()).copyRect(Painter::Rectangle::fromXYWH(sx, sy, w, h), Painter::Point{dx, dy});
    return true;
}

std::size_t TavixDecoders::waitForOutstandingJobs()
{
    std::size_t failed = 0;
    for (auto& job : m_outstanding) {
        // get rethrows what the job threw. Catching it for each job keeps one failure from ending
        // the wait for the others.
        try {
            job.get();
        } catch (const std::exception&) {
            ++failed;
        }
    }
    // get may be called only once on a future, so the list is emptied; a further call with nothing
    // queued returns 0 at once.
    m_outstanding.clear();
    return failed;
}
