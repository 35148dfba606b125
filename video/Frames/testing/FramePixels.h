#pragma once

#include "video/Frames/IVideoFrame.h"
#include "video/Frames/MediaFactory.h"
#include "video/Frames/MutableFrameData.h"
#include "video/Frames/VideoFrameAccessor.h"

#include <cstdint>
#include <random>
#include <vector>

// Reading and writing the 32-bit pixels of any frame kind through its mapping, at the frame's own
// stride, for the painter and pixel-buffer tests.
namespace FramesTesting {

inline IVideoFramePtr makePackedFrame(MediaId kind, int width, int height, PixelLayout layout = PixelLayout::BGRA)
{
    return MediaFactory::createMedia(createFrameInfo(static_cast<unsigned long>(width),
                                                     static_cast<unsigned long>(height),
                                                     MediaInfo(layout, ComponentBits::Bits_8, kind)));
}

// The visible pixels row by row, lowest byte first.
inline std::vector<std::uint32_t> pixelsOf(IVideoFrame& frame)
{
    VideoFrameAccessor access(&frame, MapMode::Read, true);
    const FrameData& data = access.readable();
    std::vector<std::uint32_t> pixels;
    for (unsigned y = 0; y < frame.getHeight(); ++y)
        for (unsigned x = 0; x < frame.getWidth(); ++x) {
            const unsigned char* p = data.bits() + y * data.bytesPerLine() + 4 * x;
            pixels.push_back(p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24);
        }
    return pixels;
}

inline void setPixels(IVideoFrame& frame, const std::vector<std::uint32_t>& pixels)
{
    VideoFrameAccessor access(&frame, MapMode::Write, true);
    FrameData& data = access.writable();
    size_t i = 0;
    for (unsigned y = 0; y < frame.getHeight(); ++y)
        for (unsigned x = 0; x < frame.getWidth(); ++x, ++i) {
            unsigned char* p = data.bits() + y * data.bytesPerLine() + 4 * x;
            for (int k = 0; k < 4; ++k)
                p[k] = static_cast<unsigned char>(pixels[i] >> (8 * k));
        }
}

inline std::vector<std::uint32_t> randomPixels(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint32_t> pixels(count);
    for (auto& p : pixels)
        p = static_cast<std::uint32_t>(random());
    return pixels;
}

} // namespace FramesTesting
