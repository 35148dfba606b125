#pragma once

#include "IEncoder.h"

#include <memory>
#include <vector>

class ZaDoreEncoder;

namespace Encoders {

// "Tavix3": a 16-byte header (mode, coefficient and skip stream lengths, 4 bytes unwritten), then
// the coefficient, mode and skip streams of the ZaDore core, each padded to its length rounded up
// to 4 plus 4. Every block is coded. The coefficient stream is written by the core straight into
// the unit; the other two go through side buffers that only grow.
class Tavix3Encoder : public IEncoder {
public:
    static constexpr std::uint32_t kHeaderSize = 16;
    // n rounded up to a multiple of 4, plus 4.
    static std::uint64_t pad(std::uint64_t n) { return ((n + 7) / 4) * 4; }

    Tavix3Encoder();
    ~Tavix3Encoder() override;

    void encode(const std::uint8_t* source, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                std::int32_t stride, std::uint8_t* output, std::uint32_t capacity, std::uint32_t& length) override;
    // At most 100; applied at the next encode.
    void setQualityFactor(unsigned int factor) override;
    // Sets both the block mode and the core's quality boost.
    void setQualityBoost(bool boost) override;
    // Block mode: 0 for 0, 2 for 2, 1 otherwise; quality boost: value != 0; others ignored.
    void setOption(EncodeOption option, unsigned int value) override;

    unsigned int requestedQuality() const { return m_requestedQuality; }
    unsigned int appliedQuality() const { return m_appliedQuality; }

private:
    void resizeBuffers(std::uint64_t needed);

    std::unique_ptr<ZaDoreEncoder> m_core;
    unsigned int m_appliedQuality = 65;
    unsigned int m_requestedQuality = 65;
    std::vector<std::uint8_t> m_buffer1;
    std::vector<std::uint8_t> m_buffer2;
};

} // namespace Encoders
