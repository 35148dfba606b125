#pragma once

#include "IEncoder.h"

struct JLSCodec;

namespace Encoders {

// "JPEGLS1": the 32-bit magic 42 and the stream length, then one lossless JPEG-LS image of the
// four components, line interleaved, with the "R -= G, B -= G" colour transform. The library
// writes straight into the unit, through a writer bounded by the output's capacity. When the
// library object cannot be made, every encode fails (logged).
class JpegLsEncoder : public IEncoder {
public:
    static constexpr std::uint32_t kMagic = 42;
    static constexpr std::uint32_t kHeaderSize = 8;

    JpegLsEncoder();
    ~JpegLsEncoder() override;
    JpegLsEncoder(const JpegLsEncoder&) = delete;
    JpegLsEncoder& operator=(const JpegLsEncoder&) = delete;

    void encode(const std::uint8_t* source, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                std::int32_t stride, std::uint8_t* output, std::uint32_t capacity, std::uint32_t& length) override;
    void setQualityFactor(unsigned int) override {}
    void setQualityBoost(bool) override {}

    bool isUsable() const { return m_codec != nullptr; }

private:
    JLSCodec* m_codec = nullptr;
};

// The library's message callback: logs the text at DEBUG.
void JpegLsEncoderMessageCallback(void* user, const char* message);
// The library's writer over a bounded area: copies the bytes and advances; refuses an empty write
// and one that would pass the area's end.
int JpegLsEncoderMemWriteCallback(void* position, const unsigned char* bytes, unsigned count);

} // namespace Encoders
