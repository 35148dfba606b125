#pragma once

#include "Extensions/Kinetra/VideoComponents/EncoderMetaData.h"
#include "Extensions/Kinetra/VideoComponents/IScreenEncoder.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace MediaStreamSenderTesting {

// An H.264 encoder component for tests of the sending side, over libavcodec's libx264: BGRA
// frames in, one Annex B access unit (with access unit delimiters) out per frame, dispatched
// at once. A full update is encoded as an IDR picture. Frames whose size changes reopen the
// encoder. The screen thread calls encodeFrame; installDispatcher between frames.
class X264TestEncoder : public IScreenEncoder {
public:
    // Throws Utilities::Exception when libavcodec has no libx264.
    explicit X264TestEncoder(EncoderConfig config);
    ~X264TestEncoder() override;

    std::string name() const override { return "X264TestEncoder"; }
    void installDispatcher(std::shared_ptr<Pipeline::IFrameDispatcher> dispatcher) override;
    std::vector<Pipeline::EncodedData> encodeFrame(const IVideoFramePtr& frame, UpdateMode mode) override;
    std::vector<MediaInfo> inputFormats() const override;
    const EncoderConfig& getConfig() const override { return m_config; }

    // Frames encoded, and those of them encoded as IDR pictures, since construction.
    std::uint64_t frames() const { return m_frames; }
    std::uint64_t idrFrames() const { return m_idrFrames; }

private:
    void open(int width, int height);
    void close();

    EncoderConfig m_config;
    std::mutex m_dispatchMutex;
    std::shared_ptr<Pipeline::IFrameDispatcher> m_dispatcher;
    AVCodecContext* m_context = nullptr;
    AVFrame* m_picture = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_scaler = nullptr;
    // The last access unit: the chunks handed out point into it until the next frame.
    std::vector<std::uint8_t> m_unit;
    std::int64_t m_pts = 0;
    std::atomic<std::uint64_t> m_frames{0};
    std::atomic<std::uint64_t> m_idrFrames{0};
};

// The description under which the tests register it: any name (the stream control probes
// "MFXEncoder" for CPU and "NvEncoder" for GPU encoding), codec H264 8-bit 4:2:0, BGRA input,
// every processing mode. Speed 5, ahead of the built-in encoders.
class X264TestEncoderMetaData : public EncoderMetaData {
public:
    explicit X264TestEncoderMetaData(std::string name) : m_name(std::move(name)) {}
    std::string name() const override { return m_name; }
    Speed speed() const override { return 5; }
    std::vector<PropertyInfo> properties() const override { return {}; }
    bool isSupported(ISystemInterface*) const override { return true; }
    std::vector<MediaOptions> supportedInputs() const override;
    std::vector<EncoderOptions> supportedEncodeFormats() const override;
    IScreenEncoderPtr createEncoder(EncoderConfig config) const override;

private:
    std::string m_name;
};

// Registers the encoder in the process-wide component registry under the name; the id it got.
unsigned int registerX264TestEncoder(const std::string& name = "MFXEncoder");

} // namespace MediaStreamSenderTesting
