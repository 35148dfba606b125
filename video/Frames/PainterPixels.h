#pragma once

#include "FrameData.h"
#include "IVideoFrame.h"

#include "utilities/Exception.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

// The painter backend's view of mapped 32-bit pictures; internal to the backend's sources.
namespace PainterPixels {

// A mapped picture of 4-byte pixels, rows stride bytes apart.
struct Pixels {
    unsigned char* bits = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;

    unsigned char* at(int x, int y) const { return bits + y * stride + 4 * static_cast<std::ptrdiff_t>(x); }
};

inline bool isPacked32(const MediaInfo& media)
{
    return media.pixelLayout() == PixelLayout::BGRA || media.pixelLayout() == PixelLayout::RGBA;
}

inline int toInt(unsigned int value)
{
    return static_cast<int>(std::min<unsigned int>(value, INT_MAX));
}

inline int frameWidth(const IVideoFrame& frame)
{
    return toInt(frame.getWidth());
}

inline int frameHeight(const IVideoFrame& frame)
{
    return toInt(frame.getHeight());
}

// end - begin without wrapping; a negative span is kept negative (nothing to draw).
inline int clampedSpan(int begin, int end)
{
    const long long span = static_cast<long long>(end) - begin;
    return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, span)));
}

// A mapped frame's first plane as 32-bit pixels. A mapping whose rows cannot hold the visible
// width is refused before any pixel is touched.
inline Pixels pixelsOf(const FrameData& data, const char* method)
{
    const unsigned long stride = data.bytesPerLine();
    if (data.bits() == nullptr || stride / 4 < data.width())
        throw Utilities::Exception(std::string(method) + " - mapped rows of " + std::to_string(stride) +
                                   " bytes cannot hold " + std::to_string(data.width()) + " pixels");
    return Pixels{const_cast<unsigned char*>(data.bits()), static_cast<std::ptrdiff_t>(stride), toInt(data.width()),
                  toInt(data.height())};
}

inline void checkNv12(const FrameData& data, const char* method)
{
    const unsigned long width = data.width();
    if (data.yPtr() == nullptr || data.uvPtr() == nullptr || data.yStride() < width || data.uvStride() < width / 2 * 2)
        throw Utilities::Exception(std::string(method) + " - mapped NV12 planes cannot hold " + std::to_string(width) +
                                   " pixels a row");
}

// Colours are stored lowest byte first whatever the host's byte order.
inline std::uint32_t loadPixel(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline void storePixel(unsigned char* p, std::uint32_t value)
{
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
    p[2] = static_cast<unsigned char>(value >> 16);
    p[3] = static_cast<unsigned char>(value >> 24);
}

} // namespace PainterPixels
