/*
 * Copies a rectangle's lines into the output without gaps, dropping the rest of each source line.
 */
#include "RawEncoder.h"

#include "utilities/Log/LogStream.h"

#include <cstring>

namespace Encoders {

void RawEncoder::encode(const std::uint8_t* source, std::int32_t x, std::int32_t y, std::int32_t width,
                        std::int32_t height, std::int32_t stride, std::uint8_t* output, std::uint32_t capacity,
                        std::uint32_t& length)
{
    length = 0;
    if (!validRectangle("RawEncoder::encode", x, y, width, height, stride))
        return;
    const std::size_t line = std::size_t(width) * 4;
    // Computed in 64 bits and checked before the first copy, so a unit that does not fit writes
    // nothing. 1920 x 1080 needs 7680 * 1080 = 8294400 bytes.
    const std::uint64_t size = std::uint64_t(line) * std::uint64_t(height);
    if (size > capacity) {
        LOG_ERROR("RawEncoder::encode - " << width << " x " << height << " pixels need " << size
                                          << " bytes, more than the output's " << capacity);
        return;
    }
    for (std::int32_t i = 0; i < height; ++i)
        std::memcpy(output + std::size_t(i) * line, source + ((std::size_t(y) + i) * std::size_t(stride) + x) * 4,
                    line);
    // The cast loses nothing, since size was found to be no larger than the 32-bit capacity.
    length = static_cast<std::uint32_t>(size);
}

} // namespace Encoders
