#pragma once

#include "DecoderFramePool.h"
#include "DecoderPicturePools.h"
#include "FFMPEGInterface.h"
#include "FFMPEGOwners.h"

#include "Extensions/Kinetra/VideoComponents/IScreenDecoder.h"
#include "utilities/Statistics/ExecutionDataTrackerHelper.h"

#include <cstdint>
#include <memory>
#include <string>

// The H.264 decoder component over FFmpeg: FFmpeg's parser cuts each unit into packets, its decoder
// decodes them and every picture is converted into a BGRA frame of the decoder's own pool (the
// VideoToolbox variant hands hardware pictures over instead). Holds the restart policy that falls
// back from hardware to software decoding and chooses the queue examiner.
//
// Threads: decode, the examiner and restarts on the sink's decode thread only; no lock. Every
// FFmpeg object is held by an owner and freed in one order (software picture, picture, parser,
// codec context, picture pools, scaler). Construction and decode throw Utilities::Exception (texts in the source);
// decoder errors that need a new IDR picture throw RequireFullFrameException.
class FFMPEGDecoder : public IScreenDecoder {
public:
    // Restarts in hardware mode after which the decoder stays in software mode.
    static constexpr std::uint32_t kMaxHardwareRestarts = 3;
    // Restarts in a row without a decoded picture after which a software decoder stops restarting
    // and only asks for a full frame until a picture decodes again.
    static constexpr std::uint32_t kMaxSoftwareRestarts = 8;
    // The largest picture a decoder is made for or decodes (an 8K display's area); the size comes
    // from the sender, and each picture costs its BGRA frames.
    static constexpr std::uint64_t kMaxPicturePixels = std::uint64_t{7680} * 4320;
    // BGRA frames of the picture's size the pool lends out: the one on screen, one being
    // composited and one being decoded into.
    static constexpr std::size_t kPoolFrames = 4;
    static const std::string s_statisticsBaseName;

    FFMPEGDecoder(DecoderConfig config, std::shared_ptr<FFMPEGInterface> api, bool initializeNow = true);
    ~FFMPEGDecoder() override;
    FFMPEGDecoder(const FFMPEGDecoder&) = delete;
    FFMPEGDecoder& operator=(const FFMPEGDecoder&) = delete;

    std::string name() const override { return "FFMPEGDecoder"; }
    VideoPoolCheckout decode(DecoderData unit, DecodeMode mode) override;
    std::shared_ptr<const IHardwareDevice> getHardwareDevice() override;
    MediaInfo outputFormat() override;
    FrameInfo frameInfo() override;
    const DecoderConfig& getConfig() override { return m_config; }
    void setStatisticsRoot(std::shared_ptr<Utilities::Statistics> root) override;
    QueueExaminer getQueueExaminer() const override;

    // Sets the decoder up; run by the constructor (or the variant's) and by restarts. A configured
    // picture that is empty or above kMaxPicturePixels is refused with a warning, before anything is
    // allocated for it.
    void initialize();
    // Frames the decoder's pool has made so far; frames are made as pictures need them.
    std::size_t framesMade() const { return m_pool ? m_pool->framesMade() : 0; }

    bool hardwareMode() const { return m_hardwareMode; }
    bool softwareForced() const { return m_softwareForced; }
    std::uint32_t hardwareRestarts() const { return m_hardwareRestarts; }
    std::uint32_t scalerFlags() const { return m_scalerFlags; }

    // The OR of the libswscale flags named in a ","-separated list; SWS_BILINEAR when none is known.
    static std::uint32_t parseScalerFlags(const std::string& names);
    // libavutil's level for a name ("quiet" .. "trace"); AV_LOG_QUIET for any other text.
    static int parseLogLevel(const std::string& name);
    // FFmpeg's get_format callback: the format the context's opaque pointer names when offered.
    static AVPixelFormat get_hw_format(AVCodecContext* context, const AVPixelFormat* offered);
    // FFmpeg's get_buffer2 callback of a software decoder given a picture account (the context's
    // opaque pointer names the decoder's DecoderPicturePools): buffers from pools of the decoder's
    // own, each held to the config's DecoderConfig::pictures from the pool's allocation until the
    // pool frees it (its bytes, and the per-macroblock tables the decoder keeps beside a picture
    // with its first plane), so that the buffers a pool keeps for later pictures count too.
    // AVERROR(ENOMEM) for a picture the account refuses, which costs that picture: the decoder
    // asks for a full frame.
    static int getPictureBuffer(AVCodecContext* context, AVFrame* frame, int flags);

protected:
    virtual bool isUnusualResolution() { return false; }
    virtual std::shared_ptr<DecoderFramePool> initializeFramePool(MediaInfo info);
    virtual bool enableHardwareSupport(AVCodecContext*) { return false; }
    virtual bool hardwareConvert(AVFrame*, const std::shared_ptr<IVideoFrame>&) { return false; }
    // Called after every release of the codec context.
    virtual void releaseHardwareContext() {}

    // When condition holds: the release sequence, then Utilities::Exception with the text alone.
    void checkAndThrow(bool condition, const std::string& text);
    void cleanup();
    // The configuration's property text, or the fallback when there is no such property.
    std::string property(const std::string& key, const std::string& fallback) const;
    bool booleanProperty(const std::string& key, bool fallback) const;

    FFMPEGInterface& api() { return *m_api; }
    const AVCodec* codec() const { return m_codec; }
    DecoderConfig& config() { return m_config; }
    std::shared_ptr<DecoderFramePool> makePool(MediaInfo info, MediaId anyMedia, IHardwareDevicePtr device);

private:
    // False when the software bound stopped it.
    bool restartDecoder();
    void checkPictureSize() const;
    bool softwareConvert(const std::shared_ptr<IVideoFrame>& frame);
    void initializeSwContext(int width, int height, AVPixelFormat format);
    // Step of decode: sends one packet and takes its pictures; false when the unit ends here.
    bool sendAndReceive(DecodeMode mode, VideoPoolCheckout& result);
    void receivePictures(DecodeMode mode, VideoPoolCheckout& result);
    void convertPicture(VideoPoolCheckout& result);
    [[noreturn]] void requireFullFrame(const std::string& text, bool restart);

    DecoderConfig m_config;
    std::shared_ptr<FFMPEGInterface> m_api;
    std::shared_ptr<DecoderFramePool> m_pool;
    FFMPEGOwners::Parser m_parser;
    // The software decoder's picture buffers when it holds them to an account; freed after the
    // context, which asks for buffers until it goes.
    std::unique_ptr<DecoderPicturePools> m_picturePools;
    FFMPEGOwners::Context m_context;
    const AVCodec* m_codec = nullptr;
    FFMPEGOwners::Frame m_picture;
    FFMPEGOwners::Frame m_softwarePicture;
    FFMPEGOwners::Scaler m_scaler;
    FFMPEGOwners::Packet m_packet;
    // What the scaler was made for; another source picture makes a new one.
    int m_scalerWidth = 0;
    int m_scalerHeight = 0;
    int m_scalerFormat = AV_PIX_FMT_NONE;
    std::uint32_t m_scalerFlags = 0x2;
    bool m_hardwareMode = false;
    std::unique_ptr<Utilities::ExecutionDataTrackerHelper> m_trackers;
    std::uint32_t m_bytesPerLine = 0;
    bool m_softwareForced = false;
    std::uint32_t m_hardwareRestarts = 0;
    std::uint32_t m_softwareRestarts = 0;
};
