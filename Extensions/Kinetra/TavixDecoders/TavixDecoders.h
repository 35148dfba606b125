#pragma once

#include "TavixDecoderData.h"
#include "ThreadedDecoder.h"

#include "Extensions/Kinetra/VideoComponents/IScreenDecoder.h"
#include "utilities/Statistics/ExecutionDataTrackerHelper.h"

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
// Every unit is checked before it touches the frame: a negative origin, a rectangle reaching
// beyond the frame, or a move unit shorter than its record or reaching outside the frame is
// refused with a WARN naming the field. A refused or failed unit leaves its rectangle as it was
// and the rest of the frame is decoded and handed on; all its jobs have finished before decode
// returns.
//
// The units of a frame wait in memory until its last unit; a sender that never ends a frame is
// held to PendingLimits: beyond them the pending units (and the one arriving) are dropped with a
// WARN, and decode throws RequireFullFrameException so that the sink asks for a full frame.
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
    bool checkRectangle(const TavixDecoderData& unit, const FrameInfo& frame) const;
    bool performMove(const TavixDecoderData& unit, const IVideoFramePtr& frame);
    // Waits for every outstanding job; the number that failed.
    std::size_t waitForOutstandingJobs();

    DecoderConfig m_config;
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
    // Empty until a root is set; index 0 is the decode time.
    std::unique_ptr<Utilities::ExecutionDataTrackerHelper> m_trackers;
};
