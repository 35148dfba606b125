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
// refused with a WARN naming the field. A frame of which any unit was refused or failed is
// reported as failed (decode throws); all its jobs have finished before decode returns or throws,
// and the frame goes back to the pool.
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

    explicit TavixDecoders(DecoderConfig config);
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
    bool checkRectangle(const TavixDecoderData& unit, const FrameInfo& frame) const;
    bool performMove(const TavixDecoderData& unit, const IVideoFramePtr& frame);
    // Waits for every outstanding job; the number that failed.
    std::size_t waitForOutstandingJobs();

    DecoderConfig m_config;
    FrameInfo m_frameInfo;
    std::shared_ptr<VideoPoolResourceRing> m_pool;
    std::unique_ptr<ThreadedDecoder> m_workers;
    // Decodes on the calling thread; set for RAW only.
    std::unique_ptr<TavixCodecDecoder> m_inline;
    std::vector<std::future<void>> m_outstanding;
    std::uint8_t m_moveCodecId = 0;
    std::vector<TavixDecoderData> m_pending;
    // Empty until a root is set; index 0 is the decode time.
    std::unique_ptr<Utilities::ExecutionDataTrackerHelper> m_trackers;
};
