#pragma once

#include "ThreadedEncoder.h"

#include "Extensions/Kinetra/VideoComponents/IScreenEncoder.h"
#include "utilities/EnumParser.h"
#include "utilities/Statistics/ExecutionDataTrackerHelper.h"

#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Utilities {
class PropertyTrackerRegistration;
}
class IPropertyChangeTracker;

namespace Encoders {

CXX_ENUM_CLASS(TavixEncoderStats, int, AllEncode, PercentChanged, Checkout, ChunkOptimization, FrameMapping,
               TaskCreation, TaskFinishing)

// The built-in encoder of the legacy image codecs (RAW, Tavix2, Tavix3, JPEGLS1). Each frame's
// changed areas are cut into full-width bands of at most kMaxChunkPixels pixels, encoded in
// parallel by the worker pool, and every encoded chunk is handed to the dispatcher as soon as it
// is ready, under one process-wide lock, with its chunk header in front: 20 bytes for every chunk
// but the frame's last to arrive, 32 bytes (flag 1 and a steady-clock time stamp) for the last.
//
// A chunk that fails to encode is left out; when it is the last to arrive, an empty chunk with
// the 32-byte header still ends the frame, so a receiver never waits for a frame that will not
// complete. lastFrameFailed tells the caller the frame's picture is incomplete.
//
// encodeFrame and setQuality on the pipeline's screen thread, one frame at a time; each call
// returns once all its jobs have completed. Throws Utilities::Exception "Invalid input format"
// from the constructor for frames other than 8-bit BGRA, and the codec parser's exception for an
// unknown codec name.
class TavixEncoders : public IScreenEncoder {
public:
    static constexpr const char* kThreadsKey = "Video.Encoders.Tavix.Threads";
    static constexpr const char* kMaxAutoThreadsKey = "Video.Encoders.Tavix.MaxAutoThreads";
    static constexpr const char* kMaxThreadsKey = "Video.Encoders.Tavix.MaxThreads";
    static constexpr const char* kForceQualityBoostKey = "Video.Encoders.Tavix.ForceQualityBoost";
    static constexpr const char* kLegacyQualityKey = "Video.Encoders.Tavix.UseLegacyQualityControl";
    static constexpr int kMaxChunkPixels = 262144;
    static constexpr unsigned int kInitialQuality = 65;
    static constexpr std::size_t kChunkHeaderSize = 20;
    static constexpr std::size_t kLastChunkHeaderSize = 32;
    static const std::string s_statisticsBaseName;

    explicit TavixEncoders(EncoderConfig config);
    ~TavixEncoders() override;

    void initialize();
    // Stops and joins the workers; encodeFrame returns nothing afterwards.
    void destroy();

    void reset() override {}
    CodecInformation getCodecInfo() const override { return m_codecInfo; }
    std::string name() const override { return "TavixEncoders"; }
    bool requiresChangeTracking() const override { return true; }
    bool supportsProgressiveRefinement() const override { return false; }
    void setQuality(unsigned int quality) override;
    void installDispatcher(std::shared_ptr<Pipeline::IFrameDispatcher> dispatcher) override;
    using IScreenEncoder::encodeFrame;
    std::vector<Pipeline::EncodedData> encodeFrame(const IVideoFramePtr& frame, UpdateMode mode) override;
    IHardwareDevicePtr getHardwareDevice() const override { return m_config.hardwareDevice; }
    std::vector<MediaInfo> inputFormats() const override;
    const EncoderConfig& getConfig() const override { return m_config; }
    virtual void allowBoostTextQuality(bool allow);
    void adjustBoostQuality();

    // Some chunk of the last frame could not be encoded.
    bool lastFrameFailed() const { return m_failedChunks != 0; }
    std::uint32_t workerCount() const;
    // The pool's boost switch (false without a pool).
    bool qualityBoost() const;
    // The quality the workers encode with now (0 without a pool).
    unsigned int quality() const;
    // The changed areas of the frame as bands of at most kMaxChunkPixels pixels.
    static std::vector<Utilities::Geometry::RectangleT<int>> getChunks(const IVideoFramePtr& frame, UpdateMode mode);
    // The chunk header of a rectangle: 20 bytes, or 32 with the last-chunk flag and the time.
    static std::vector<std::uint8_t> chunkHeader(const EncodeResultElement& element, bool last);

    // The worker pool's consumer: records and dispatches one result.
    void encodedImageElementCallback(const EncodeResultElement& element);

private:
    void createDataTracker();
    void forceBoostChanged(bool force);
    void applyBoost(bool boost);
    Utilities::IDataTrackerPtr tracker(TavixEncoderStats stat) const;

    EncoderConfig m_config;
    CodecInformation m_codecInfo;
    std::shared_ptr<ThreadedEncoder> m_pool;
    EncodeResultConsumer m_consumer;
    bool m_allowTextBoost = true;
    bool m_forceBoost = false;
    std::shared_ptr<Pipeline::IFrameDispatcher> m_dispatcher;
    std::vector<Pipeline::EncodedData> m_frameData;
    std::uint32_t m_chunkCount = 0;
    // Results of the frame so far, encoded or failed, and of these the failed ones.
    std::uint32_t m_resultsSeen = 0;
    std::uint32_t m_failedChunks = 0;
    std::vector<std::future<void>> m_futures;
    // The boost setting's tracker reaches this object through the link, which the destructor cuts:
    // the property owns the tracker and may outlive the encoder.
    struct BoostLink {
        std::mutex mutex;
        TavixEncoders* owner = nullptr;
    };
    std::shared_ptr<BoostLink> m_boostLink;
    std::shared_ptr<IPropertyChangeTracker> m_boostTracker;
    std::shared_ptr<Utilities::PropertyTrackerRegistration> m_boostRegistration;
    std::unique_ptr<Utilities::ExecutionDataTrackerHelper> m_trackers;
};

} // namespace Encoders
