/*
 * Decodes RERUZ payloads straight into the output surface by handing the coder a table of row
 * pointers. decode locates the rectangle, has init remake the table when the surface size differs,
 * and points the first entries at the rectangle's rows. writeImageLines takes its row pitch and
 * bounds from the same m_width and m_height, so init has to set them first.
 */
#include "video/decoder/ReruzDecoder.h"

#include "utilities/Log/LogStream.h"
#include "video/RERUZ/RERUZ_Decoder.h"
#include "video/decoder/DecodeTarget.h"

#include <cstring>

namespace OrvCodec {

ReruzDecoder::ReruzDecoder() : m_coder(std::make_unique<RERUZ_Decoder>()) {}

ReruzDecoder::~ReruzDecoder()
{
    deleteCodecBuffer();
}

void ReruzDecoder::init(int width, int height)
{
    // Freed before the allocation, so if new throws, the pointer is already null and the
    // destructor does not free the table twice.
    deleteCodecBuffer();
    m_rows = new uint32_t*[static_cast<size_t>(height > 0 ? height : 0) + 1];
    m_width = width;
    m_height = height;
}

void ReruzDecoder::deleteCodecBuffer()
{
    delete[] m_rows;
    m_rows = nullptr;
    m_width = 0;
    m_height = 0;
}

void ReruzDecoder::resetCoder()
{
    m_coder = std::make_unique<RERUZ_Decoder>();
}

bool ReruzDecoder::decode(std::shared_ptr<Imagery::Image> input, std::shared_ptr<Imagery::Image> output)
{
    const auto target = DecodeTarget::locate(*input, *output, "ReruzDecoder::decode");
    if (!target)
        return false;
    // An empty rectangle counts as decoded, and the coder never sees its payload.
    if (target->empty())
        return true;
    if (static_cast<uint32_t>(m_width) != output->width || static_cast<uint32_t>(m_height) != output->height ||
        m_rows == nullptr)
        init(static_cast<int>(output->width), static_cast<int>(output->height));
    if (!m_coder)
        resetCoder();
    // The rectangle lies inside the surface, so its rows fit the table made for the surface height.
    for (uint32_t i = 0; i < target->height; ++i)
        m_rows[i] = target->first + i * target->stride;
    const uint32_t result =
        m_coder->decode_image(target->width, target->height, input->data, input->dataLength, m_rows);
    if (result != 0) {
        LOG_ERROR("ReruzDecoder::decode: resetting decoder due to internal error");
        resetCoder();
        return false;
    }
    return true;
}

void ReruzDecoder::writeImageLines(unsigned x, unsigned y, unsigned length, unsigned count, unsigned** lines,
                                   char* buffer)
{
    // The sums are 64-bit so they cannot wrap: x = 4294967295 with length 2 gives 4294967297, not
    // 1.
    if (buffer == nullptr || lines == nullptr || uint64_t{x} + length > static_cast<uint64_t>(m_width) ||
        uint64_t{y} + count > static_cast<uint64_t>(m_height))
        return;
    auto* pixels = reinterpret_cast<uint32_t*>(buffer);
    const size_t rowPixels = static_cast<size_t>(m_width);
    const size_t bytes = size_t{length} * 4;
    unsigned i = 0;
    // Two lines per step keeps two independent copies in flight.
    for (; i + 1 < count; i += 2) {
        std::memcpy(pixels + (y + i) * rowPixels + x, lines[i], bytes);
        std::memcpy(pixels + (y + i + 1) * rowPixels + x, lines[i + 1], bytes);
    }
    // An odd count leaves one line: with 5, the loop copies 0 to 3 and stops at i = 4.
    if (i < count)
        std::memcpy(pixels + (y + i) * rowPixels + x, lines[i], bytes);
}

} // namespace OrvCodec
