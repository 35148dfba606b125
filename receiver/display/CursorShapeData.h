#pragma once

#include "utilities/Geometry/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Receiver {

// A cursor shape as the display receives it from a sender; moved from producer to local cursor,
// never shared. Every field comes from outside: checkCursorShape decides whether it may be used.
struct CursorShapeData {
    Utilities::Geometry::PointT<int> hotSpot;
    int width = 0;
    int height = 0;
    // 1: a 1-bit XOR mask, rows of ceil(width / 8) bytes, most significant bit first; any other
    // value: 32-bit BGRA colour pixels, rows of width x 4 bytes.
    std::uint8_t xorBitsPerPixel = 0;
    std::vector<std::uint8_t> xorPixels;
    // 1: a 1-bit AND mask laid out as the XOR mask; 0: no AND image.
    std::uint8_t andBitsPerPixel = 0;
    std::vector<std::uint8_t> andPixels;
    // Stored, never read.
    std::int64_t trailing = -1;
};

// The largest cursor side accepted. Real cursors are at most a few hundred pixels; the bound keeps
// a sender's 16-bit sizes from making the display allocate gigabytes for two frames and a QImage.
constexpr int kMaxCursorSide = 1024;

// Empty when the shape may be used, else the reason naming the field and its limit. A size of 0
// is accepted (it hides the image); pixel vectors may be empty (nothing is drawn), but when
// present they must hold every row the size asks for.
std::string checkCursorShape(const CursorShapeData& shape);

} // namespace Receiver
