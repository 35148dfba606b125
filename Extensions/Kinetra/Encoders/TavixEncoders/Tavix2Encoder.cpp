/*
 * Hands a rectangle to the RERUZ core without copying pixels: encode checks it, fills a table with
 * the address of each line, and passes the table to the core. The core's state decides the
 * outcome, and only state 0 yields a length. The table and the stride are members reused by each
 * call, so calls on one object must not overlap.
 */
#include "Tavix2Encoder.h"

#include "Extensions/Kinetra/Encoders/RERUZ/RERUZ_Encoder.h"
#include "utilities/Log/LogStream.h"

#include <algorithm>

namespace Encoders {

Tavix2Encoder::Tavix2Encoder() : m_core(std::make_shared<RERUZ_Encoder>()), m_lines(kMaxLines, nullptr)
{
    m_core->setQualityBoost(true);
    m_core->set_compression_quality(70);
    m_core->set_compression_quality(65);
}

Tavix2Encoder::~Tavix2Encoder() = default;

void Tavix2Encoder::setQualityFactor(unsigned int factor)
{
    m_core->set_compression_quality(std::min(factor, 100u));
}

void Tavix2Encoder::setQualityBoost(bool boost)
{
    m_core->setQualityBoost(boost);
}

// Reads m_stride, so encode must set it first. Entries past height keep addresses from earlier
// calls and must not be followed.
void Tavix2Encoder::readImageLines(const std::uint8_t* source, std::int32_t x, std::int32_t y, std::int32_t height)
{
    for (std::int32_t i = 0; i < height; ++i)
        m_lines[std::size_t(i)] = reinterpret_cast<const std::uint32_t*>(
            source + ((std::size_t(y) + i) * std::size_t(m_stride) + std::size_t(x)) * 4);
}

bool Tavix2Encoder::reruzEncode(std::int32_t width, std::int32_t height, std::uint8_t* output, std::uint32_t capacity,
                                std::uint32_t& length)
{
    std::size_t written = 0;
    const std::uint32_t state =
        m_core->encode_image(std::uint32_t(width), std::uint32_t(height), written, output, capacity, m_lines.data());
    if (state != 0) {
        LOG_FATAL("Tavix2Encoder::reruzEncode - Tavix2 encode image failed (state "
                  << state << ", " << width << " x " << height << " into " << capacity << " bytes)");
        return false;
    }
    length = static_cast<std::uint32_t>(written);
    return true;
}

void Tavix2Encoder::encode(const std::uint8_t* source, std::int32_t x, std::int32_t y, std::int32_t width,
                           std::int32_t height, std::int32_t stride, std::uint8_t* output, std::uint32_t capacity,
                           std::uint32_t& length)
{
    length = 0;
    if (!validRectangle("Tavix2Encoder::encode", x, y, width, height, stride))
        return;
    // The table has exactly kMaxLines entries and is never enlarged: 20000 lines fill it, and one
    // more would be written past its end.
    if (height > kMaxLines) {
        LOG_ERROR("Tavix2Encoder::encode - height " << height << " exceeds the line table of " << kMaxLines);
        return;
    }
    m_stride = stride;
    readImageLines(source, x, y, height);
    if (!reruzEncode(width, height, output, capacity, length)) {
        LOG_FATAL("Tavix2Encoder::encode - Could not perform Tavix encoding");
        // Keeps the contract that a failed rectangle reports length 0.
        length = 0;
    }
}

} // namespace Encoders
