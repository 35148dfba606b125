#pragma once

// The small values that cross the surface interface. Pixels are 32-bit BGRA in memory (as a
// little-endian value 0xAARRGGBB).
namespace Utilities {
namespace Rendering {

// A colour as four ints; each component is taken modulo 256 when packed.
struct Color {
    int red = 0;
    int green = 0;
    int blue = 0;
    int alpha = 0;

    // 0xAARRGGBB, the form the painter draws with.
    unsigned int packed() const
    {
        return (static_cast<unsigned int>(alpha) & 0xffu) << 24 | (static_cast<unsigned int>(red) & 0xffu) << 16 |
               (static_cast<unsigned int>(green) & 0xffu) << 8 | (static_cast<unsigned int>(blue) & 0xffu);
    }
};

// A rectangle (position and size) with the colour it is drawn in.
struct ColorRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    Color color;
};

// Borrowed source pixels of an update: rows follow each other pixelStride pixels apart.
struct RawBitmapData {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
    int pixelStride = 0;
    const unsigned char* bits = nullptr;
};

// How update writes its source: any value other than ALPHA_BLEND copies.
enum BLEND_OP : int {
    COPY = 0,
    ALPHA_BLEND = 1,
};

} // namespace Rendering
} // namespace Utilities
