/*
 * Packs the ZaDore core's three streams into one unit. The core writes the coefficient stream
 * directly behind the header, while the mode and skip streams wait in side buffers, because their
 * place depends on the coefficient stream's final length. Once the lengths are known, encode
 * checks the total, rewrites the header and copies the two streams in. A new quality is only noted
 * by its setter and reaches the core at the next encode.
 */
#include "Tavix3Encoder.h"

#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreEncoder.h"
#include "utilities/Log/LogStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Encoders {

namespace {

void putInt32(std::uint8_t* at, std::uint32_t value)
{
    for (int b = 0; b < 4; ++b)
        at[b] = static_cast<std::uint8_t>(value >> (8 * b));
}

} // namespace

Tavix3Encoder::Tavix3Encoder() : m_core(std::make_unique<ZaDoreEncoder>())
{
    // Matches the initial 65 of both quality members, so encode leaves the core's quality alone
    // until another value is requested.
    m_core->set_quality(65);
}

Tavix3Encoder::~Tavix3Encoder() = default;

void Tavix3Encoder::setQualityFactor(unsigned int factor)
{
    m_requestedQuality = std::min(factor, 100u);
}

void Tavix3Encoder::setQualityBoost(bool boost)
{
    // A bool arrives as 0 or 1, so boost selects block mode 1 or 0; mode 2 is reachable only
    // through setOption.
    setOption(EncodeBlockMode, boost);
    setOption(EncodeQualityBoost, boost);
}

void Tavix3Encoder::setOption(EncodeOption option, unsigned int value)
{
    if (option == EncodeQualityBoost)
        m_core->setOption(NcQualityBoost, value != 0);
    else if (option == EncodeBlockMode)
        m_core->setOption(NcBlockMode, value == 0 ? 0 : value == 2 ? 2 : 1);
}

// Contents are discarded, not kept. The skip buffer gets one byte per 64 of the mode buffer, so a
// need below 64 leaves it empty and encode refuses the rectangle: stride 2 and height 1 need 2 *
// 24 = 48 bytes.
void Tavix3Encoder::resizeBuffers(std::uint64_t needed)
{
    m_buffer1.assign(needed, 0);
    m_buffer2.assign(needed / 64, 0);
    if (needed / 64 == 0)
        m_buffer2 = {};
    if (needed == 0)
        m_buffer1 = {};
}

void Tavix3Encoder::encode(const std::uint8_t* source, std::int32_t x, std::int32_t y, std::int32_t width,
                           std::int32_t height, std::int32_t stride, std::uint8_t* output, std::uint32_t capacity,
                           std::uint32_t& length)
{
    length = 0;
    if (!validRectangle("Tavix3Encoder::encode", x, y, width, height, stride))
        return;
    // Sized by the stride, not the width: stride 1920 and height 1080 give 1920 * 3261 = 6261120
    // bytes, and 97830 for the skip buffer.
    const std::uint64_t needed = std::uint64_t(stride) * (3 * std::uint64_t(height) + 21);
    if (m_buffer1.size() < needed)
        resizeBuffers(needed);
    if (m_buffer1.empty() || m_buffer2.empty()) {
        LOG_ERROR("Tavix3Encoder::encode - NC Encoder buffer allocation failed (" << needed << " bytes)");
        return;
    }
    // Must come before the coefficient room is computed: capacity - kHeaderSize - 4 is unsigned
    // and would wrap for a smaller output.
    if (capacity < kHeaderSize + 12) {
        LOG_ERROR("Tavix3Encoder::encode - output of " << capacity << " bytes cannot hold a unit");
        return;
    }
    if (m_requestedQuality != m_appliedQuality) {
        m_core->set_quality(int(m_requestedQuality));
        m_appliedQuality = m_requestedQuality;
    }
    constexpr std::uint64_t kIntMax = std::numeric_limits<int>::max();
    // The coefficient stream goes straight into the unit: its room is what the output has left
    // after the header and the padding, not the side buffer's size.
    int modeLength = int(std::min<std::uint64_t>(m_buffer1.size(), kIntMax));
    // The three lengths carry the room available into the core and the stream sizes out of it. A
    // capacity of 1000 leaves at most 980 for coefficients.
    int coefficientLength = int(std::min<std::uint64_t>({m_buffer1.size(), capacity - kHeaderSize - 4, kIntMax}));
    int skipLength = int(std::min<std::uint64_t>(m_buffer2.size(), kIntMax));
    putInt32(output, std::uint32_t(modeLength));
    putInt32(output + 4, std::uint32_t(coefficientLength));
    putInt32(output + 8, std::uint32_t(skipLength));

    auto* first = const_cast<std::uint32_t*>(
        reinterpret_cast<const std::uint32_t*>(source + (std::size_t(y) * std::size_t(stride) + std::size_t(x)) * 4));
    // One buffer as reference and source: every block is coded and nothing is written back.
    const int result =
        m_core->encode(first, stride, first, stride, std::uint32_t(width), std::uint32_t(height), m_buffer1.data(),
                       modeLength, output + kHeaderSize, coefficientLength, m_buffer2.data(), skipLength);
    if (result != 0) {
        LOG_ERROR("Tavix3Encoder::encode - Could not perform NC encoding (" << width << " x " << height << ")");
        return;
    }
    // Coefficient, mode and skip lengths of 100, 5 and 0 pad to 104, 12 and 4, which makes a unit
    // of 136 bytes. Even an empty stream takes 4.
    const std::uint64_t size = kHeaderSize + pad(std::uint64_t(coefficientLength)) + pad(std::uint64_t(modeLength)) +
                               pad(std::uint64_t(skipLength));
    // Has to precede the copies below, since the core was bounded only for the coefficient stream.
    if (size > capacity) {
        LOG_ERROR("Tavix3Encoder::encode - unit of " << size << " bytes exceeds the output's " << capacity);
        return;
    }
    putInt32(output, std::uint32_t(modeLength));
    putInt32(output + 4, std::uint32_t(coefficientLength));
    putInt32(output + 8, std::uint32_t(skipLength));
    // With the lengths 100, 5 and 0, the mode stream starts at 16 + 104 = 120 and the skip stream
    // at 132.
    std::uint8_t* mode = output + kHeaderSize + pad(std::uint64_t(coefficientLength));
    std::memcpy(mode, m_buffer1.data(), std::size_t(modeLength));
    std::memcpy(mode + pad(std::uint64_t(modeLength)), m_buffer2.data(), std::size_t(skipLength));
    length = static_cast<std::uint32_t>(size);
}

} // namespace Encoders
