/*
 * Encodes a rectangle as one lossless JPEG-LS image behind an 8-byte header. The library pushes
 * its output through a write callback into a bounded area that starts after the header. How far
 * that area's position has moved gives the stream length, so the header is filled in last. Until
 * then length stays 0, which is how each failure is reported.
 */
#include "JpegLsEncoder.h"

#include "utilities/Log/LogStream.h"
#include "video/jpegls/jpegls.h"

#include <cstring>

namespace Encoders {

namespace {

// Where the next byte goes and where the area ends.
struct WriteArea {
    std::uint8_t* position;
    std::uint8_t* end;
};

// Lowest byte first whatever the host's order: 42 becomes 2A 00 00 00.
void putInt32(std::uint8_t* at, std::uint32_t value)
{
    for (int b = 0; b < 4; ++b)
        at[b] = static_cast<std::uint8_t>(value >> (8 * b));
}

} // namespace

void JpegLsEncoderMessageCallback(void*, const char* message)
{
    LOG_DEBUG("JpegLsEncoderMessageCallback - JPEG-LS encoder message: " << (message ? message : ""));
}

int JpegLsEncoderMemWriteCallback(void* position, const unsigned char* bytes, unsigned count)
{
    auto* area = static_cast<WriteArea*>(position);
    if (count == 0 || area == nullptr)
        return 0;
    // Comparing with the room left avoids forming a pointer past the end. With 10 bytes left, 10
    // are accepted and 11 refused, with nothing copied in part.
    if (std::size_t(area->end - area->position) < count)
        return 0;
    std::memcpy(area->position, bytes, count);
    area->position += count;
    return 1;
}

JpegLsEncoder::JpegLsEncoder() : m_codec(JPEGLS_Create())
{
    // A failed creation does not throw; the object stays without a codec and encode checks for
    // that.
    if (m_codec == nullptr) {
        LOG_ERROR("JpegLsEncoder::JpegLsEncoder - failed to create encoder.");
        return;
    }
    JPEGLS_SetMessageCallback(m_codec, &JpegLsEncoderMessageCallback, nullptr);
}

JpegLsEncoder::~JpegLsEncoder()
{
    JPEGLS_Destroy(m_codec);
}

void JpegLsEncoder::encode(const std::uint8_t* source, std::int32_t x, std::int32_t y, std::int32_t width,
                           std::int32_t height, std::int32_t stride, std::uint8_t* output, std::uint32_t capacity,
                           std::uint32_t& length)
{
    length = 0;
    if (m_codec == nullptr) {
        LOG_ERROR("JpegLsEncoder::encode - no JPEG-LS encoder object: it could not be created");
        return;
    }
    if (!validRectangle("JpegLsEncoder::encode", x, y, width, height, stride))
        return;
    // The capacity check guarantees at least one byte after the header, so the area's end never
    // lies before its start.
    if (width > 65535 || height > 65535 || capacity <= kHeaderSize) {
        LOG_ERROR("JpegLsEncoder::encode - " << width << " x " << height << " into " << capacity
                                             << " bytes: sides are limited to 65535, the output to more than "
                                             << kHeaderSize << " bytes");
        return;
    }
    // Lives on this stack frame and is handed to the library by address, so it is meaningful only
    // during this call.
    WriteArea area{output + kHeaderSize, output + capacity};
    JInfo info;
    JPEGLS_GetDefaultInfo(&info);
    info.width = width;
    info.height = height;
    info.components = 4;
    info.scanCount = 1;
    info.scans[0].components = 4;
    info.scans[0].interleave = 1;
    info.scans[0].near = 0;
    info.scans[0].colorXForm = 1;
    if (!JPEGLS_StartEncode(m_codec, &JpegLsEncoderMemWriteCallback, &area, &info)) {
        LOG_ERROR("JpegLsEncoder::encode - fatal error: JPEG-LS StartEncode failed!");
        return;
    }
    const std::uint8_t* first = source + (std::size_t(y) * std::size_t(stride) + std::size_t(x)) * 4;
    if (!JPEGLS_Encode(m_codec, first, std::ptrdiff_t(stride) * 4)) {
        LOG_ERROR("JpegLsEncoder::encode - fatal error: JPEG-LS Encode Callback failed!");
        return;
    }
    const auto streamLength = static_cast<std::uint32_t>(area.position - (output + kHeaderSize));
    putInt32(output, kMagic);
    putInt32(output + 4, streamLength);
    length = streamLength + kHeaderSize;
}

} // namespace Encoders
