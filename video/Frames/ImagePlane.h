#pragma once

#include <cstdint>
#include <vector>

// One plane of a cursor shape as the sender gave it: its bits per pixel and its bytes, row
// directly after row. A 32-bit row is width x 4 bytes; a 1-bit row is ceil(width / 8) bytes with
// the leftmost pixel in the most significant bit. The bytes come from outside and may be short:
// the painter checks their count against the image's size before it reads any.
struct ImagePlane {
    std::uint8_t bitsPerPixel = 0;
    std::vector<std::uint8_t> bytes;
};
