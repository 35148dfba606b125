#pragma once

#include "IEncoder.h"

namespace Encoders {

// "RAW": the rectangle's lines one after another, width * 4 bytes each, no header.
class RawEncoder : public IEncoder {
public:
    void encode(const std::uint8_t* source, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                std::int32_t stride, std::uint8_t* output, std::uint32_t capacity, std::uint32_t& length) override;
    void setQualityFactor(unsigned int) override {}
    void setQualityBoost(bool) override {}
};

} // namespace Encoders
