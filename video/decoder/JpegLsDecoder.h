#pragma once

#include "video/decoder/IDecoder.h"

#include <cstdint>

struct JLSCodec;

namespace OrvCodec {

// The read context of one JPEG-LS decode: the stream, and how much of it the codec has taken.
struct JpegLsImageRead {
    int32_t position = 0;
    const unsigned char* data = nullptr;
    int32_t length = 0;
};

// The codec's read callback: copies up to `capacity` further stream bytes, 0 at the end.
unsigned JpegLsDecoderReadImage(JpegLsImageRead* context, unsigned char* buffer, unsigned capacity);

// The codec's message callback: a DEBUG line with the codec's text.
void JpegLsDecoderMessageCallback(void* user, const char* text);

// JPEG-LS updates (the legacy codec JPEGLS1): a 32-bit word 42, the 32-bit stream length, then
// the stream. The image is checked against the rectangle before a pixel is written. After any
// failure the codec object is replaced, so a session the failure left open cannot refuse the
// next update.
class JpegLsDecoder : public IDecoder {
public:
    static constexpr uint32_t kMagic = 42;
    static constexpr size_t kHeaderSize = 8;

    JpegLsDecoder();
    ~JpegLsDecoder() override;
    JpegLsDecoder(const JpegLsDecoder&) = delete;
    JpegLsDecoder& operator=(const JpegLsDecoder&) = delete;

    bool decode(std::shared_ptr<Imagery::Image> input, std::shared_ptr<Imagery::Image> output) override;

private:
    bool decodeStream(const Imagery::Image& input, const Imagery::Image& output);
    void createCodec();

    JLSCodec* m_codec = nullptr;
};

} // namespace OrvCodec
