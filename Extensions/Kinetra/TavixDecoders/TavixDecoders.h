#pragma once

#include "TavixDecoderData.h"
#include "ThreadedDecoder.h"

#include "Extensions/Kinetra/VideoComponents/IScreenDecoder.h"
#include "utilities/Statistics/ExecutionDataTrackerHelper.h"

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <vector>

class VideoPoolResourceRing;

// The built-in decoder of the legacy image codecs (RAW, Tavix2, Tavix3, JPEGLS1) and of move
// units. Units are collected until the one flagged last of its frame; then a pooled frame is
// checked out and every unit is decoded into it by the worker pool, move units on the calling
// thread after the jobs before them. RAW units are copied on the calling thread: a copy costs
// less than handing it to a worker and waking that worker.
//
// Every unit is checked before it touches the frame: a negative origin or a rectangle reaching
// beyond the frame (checked as the unit arrives, so that it is not held), or a move unit shorter
// than its record or reaching outside the frame is refused with a WARN naming the field (at most one a
// second, counting those refused since the last). A refused or failed unit
// leaves its rectangle as it was and the rest of the frame is decoded and handed on; all its jobs have finished before
// decode returns.
//
// A unit carries no more than its rectangle (no larger than the frame) can need (maxPayloadBytes): a RAW
// unit its pixels' bytes, a move unit its record, a compressed unit twice its pixels' bytes and
// its headers. A larger one is dropped as it arrives, before it is held, with a WARN at most once
// a second that counts those dropped since the last; its rectangle keeps what it showed.
//
// The units of a frame wait in memory until its last unit; a sender that never ends a frame is
// held to PendingLimits, and the bytes they hold to the connection's UnitBytesBudget
// (DecoderConfig::unitBytes, shared with the connection's other pipelines) until the frame is
// decoded or the decoder goes: beyond either, the pending units (and the one arriving) are
// dropped with a WARN, and decode throws RequireFullFrameException so that the sink asks for a
// full frame.
//
// Once a statistics root is set, the tracker "Decode" in the node "Decoders:TavixDecoder:<codec>"
// below it takes the time from a frame's first unit to the end of its decoding, over the last 500
// frames; a skipped frame or one with no free frame adds no sample.
//
// decode on the sink's decode thread only; setStatisticsRoot before decoding starts.
class TavixDecoders : public IScreenDecoder {
public:
    static const std::string s_dataTrackerName;
    static const std::string s_statisticsBaseName;

    // Frames in the pool: one with the compositor, one being decoded, one spare.
    static constexpr int kPoolFrames = 3;
    static constexpr int kCheckoutTimeoutMs = 250;
    static constexpr std::size_t kMoveRecordSize = 12;

    // What the pending units of one frame may hold: as many bytes as the sink's queue (each unit
    // counted at what it holds in memory, its record plus its payload's allocation), and no more
    // units than the frame has 16 x 16 blocks (the finest grid a sender's change tracker marks)
    // plus room for band splits and moves: 8,760 units for 1920 x 1080, 130,200 for 7680 x 4320.
    struct PendingLimits {
        std::size_t maxUnits = 0;
        std::size_t maxBytes = std::size_t(512) << 20;
    };
    static constexpr std::size_t kPendingUnitsBeyondBlocks = 600;
    static PendingLimits pendingLimits(std::uint32_t width, std::uint32_t height);

    // What a compressed unit may carry beyond its pixels' bytes: as many again (a codec's worst
    // case on noise stays below that, and an encoder sends RAW long before) and 4 KiB of headers.
    static constexpr std::uint64_t kCompressedHeaderBytes = 4096;
    // The most payload bytes an image unit (not a move unit, which carries its record alone) of a
    // decoder of codec may carry for its rectangle, whose sides count as no longer than those of
    // the frame of frameWidth x frameHeight.
    static std::uint64_t maxPayloadBytes(const TavixDecoderData& unit, ImageCodec codec, std::uint32_t frameWidth,
                                         std::uint32_t frameHeight);

    explicit TavixDecoders(DecoderConfig config);
    // With limits of the caller's own in place of pendingLimits of the configured size.
    TavixDecoders(DecoderConfig config, PendingLimits limits);
    ~TavixDecoders() override;

    std::string name() const override { return "TavixDecoders"; }
    VideoPoolCheckout decode(DecoderData unit, DecodeMode mode) override;
    std::shared_ptr<const IHardwareDevice> getHardwareDevice() override { return m_config.hardwareDevice; }
    MediaInfo outputFormat() override { return m_frameInfo; }
    FrameInfo frameInfo() override { return m_frameInfo; }
    const DecoderConfig& getConfig() override { return m_config; }
    void setStatisticsRoot(std::shared_ptr<Utilities::Statistics> root) override;
    // Releases the worker pool; decode refuses frames afterwards.
    void destroy();

    // The codec byte that marks move units: the low 8 bits of the "Move" codec's key.
    static std::uint8_t moveCodecId();
    // The control record read over a zeroed 32-byte area (a shorter record leaves fields 0).
    static TavixDecoderData readUnit(DecoderData& unit);

private:
    void initialize();
    void createDataTracker();
    // Decodes the pending units into the frame; the number refused or failed.
    std::size_t decodeUnits(const IVideoFramePtr& frame);
    // The memory one pending unit holds.
    static std::size_t heldBytes(const TavixDecoderData& unit);
    // Drops the pending units with a WARN and throws RequireFullFrameException.
    [[noreturn]] void dropPending(std::size_t incomingBytes);
    // Empties the pending units and gives their bytes back to the connection.
    void clearPending();
    // Whether the unit fits its rectangle; a unit that does not is counted and logged.
    bool payloadFits(const TavixDecoderData& unit);
    // Whether the unit's rectangle lies inside the frame; one that does not is dropped silently.
    static bool checkRectangle(const TavixDecoderData& unit, const FrameInfo& frame);
    bool performMove(const TavixDecoderData& unit, const IVideoFramePtr& frame);
    // Counts a refused move unit; whether its WARN is due (at most one a second).
    bool badMoveLogDue();
    // The refused move units counted since the last WARN, the one being logged included; restarts the count.
    std::uint64_t badMovesSinceLog();
    // Waits for every outstanding job; the number that failed.
    std::size_t waitForOutstandingJobs();

    DecoderConfig m_config;
    ImageCodec m_codec = ImageCodec::RAW;
    PendingLimits m_limits;
    FrameInfo m_frameInfo;
    std::shared_ptr<VideoPoolResourceRing> m_pool;
    std::unique_ptr<ThreadedDecoder> m_workers;
    // Decodes on the calling thread; set for RAW only.
    std::unique_ptr<TavixCodecDecoder> m_inline;
    std::vector<std::future<void>> m_outstanding;
    std::uint8_t m_moveCodecId = 0;
    std::vector<TavixDecoderData> m_pending;
    std::size_t m_pendingBytes = 0;
    // Units dropped for their size since the last WARN, and when that was written.
    std::uint64_t m_oversizedUnits = 0;
    std::chrono::steady_clock::time_point m_oversizedLogged;
    bool m_oversizedEverLogged = false;
    // Move units refused since the last WARN about one, and when that was written.
    std::uint64_t m_badMoves = 0;
    std::chrono::steady_clock::time_point m_badMoveLogged;
    bool m_badMoveEverLogged = false;
    // Empty until a root is set; index 0 is the decode time.
    std::unique_ptr<Utilities::ExecutionDataTrackerHelper> m_trackers;
};
