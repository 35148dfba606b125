#pragma once

#include "IEncoder.h"

#include <memory>
#include <vector>

class RERUZ_Encoder;

namespace Encoders {

// "Tavix2": exactly the stream the RERUZ core writes, no header. The frame is read in place
// through a table of line addresses (at most kMaxLines lines).
class Tavix2Encoder : public IEncoder {
public:
    static constexpr std::int32_t kMaxLines = 20000;

    Tavix2Encoder();
    ~Tavix2Encoder() override;

    void encode(const std::uint8_t* source, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                std::int32_t stride, std::uint8_t* output, std::uint32_t capacity, std::uint32_t& length) override;
    // At most 100.
    void setQualityFactor(unsigned int factor) override;
    void setQualityBoost(bool boost) override;

private:
    void readImageLines(const std::uint8_t* source, std::int32_t x, std::int32_t y, std::int32_t height);
    bool reruzEncode(std::int32_t width, std::int32_t height, std::uint8_t* output, std::uint32_t capacity,
                     std::uint32_t& length);

    std::shared_ptr<RERUZ_Encoder> m_core;
    std::vector<const std::uint32_t*> m_lines;
    std::int32_t m_stride = 0;
};

} // namespace Encoders
