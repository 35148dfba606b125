#pragma once

#include <cstdint>

namespace Encoders {

// Per-codec options; what each codec makes of them is its own.
enum EncodeOption : std::uint32_t {
    EncodeBlockMode = 0,
    EncodeQualityBoost = 1,
};

// Turns one rectangle of a frame of 4-byte BGRA pixels into one encoded unit of one legacy image
// codec, the unit the receiver's decoder of that codec reads. Line i of the rectangle starts at
// source + ((y + i) * stride + x) * 4. The unit is written to output, never past capacity bytes;
// length is its byte count, 0 when the rectangle could not be encoded (logged, never thrown). The
// encoder stays usable after a failure. One thread at a time.
class IEncoder {
public:
    virtual ~IEncoder() = default;
    virtual void encode(const std::uint8_t* source, std::int32_t x, std::int32_t y, std::int32_t width,
                        std::int32_t height, std::int32_t stride, std::uint8_t* output, std::uint32_t capacity,
                        std::uint32_t& length) = 0;
    virtual void setQualityFactor(unsigned int factor) = 0;
    virtual void setQualityBoost(bool boost) = 0;
    virtual void setOption(EncodeOption, unsigned int) {}

protected:
    // The rectangle is non-empty, starts inside the frame's line step and its lines fit `stride`.
    static bool validRectangle(const char* where, std::int32_t x, std::int32_t y, std::int32_t width,
                               std::int32_t height, std::int32_t stride);
};

} // namespace Encoders
