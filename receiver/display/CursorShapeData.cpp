#include "CursorShapeData.h"

#include <cstddef>

namespace Receiver {

namespace {

std::string checkPlane(const char* name, const std::vector<std::uint8_t>& bytes, std::size_t rowBytes, int height)
{
    const std::size_t needed = rowBytes * static_cast<std::size_t>(height);
    if (bytes.empty() || bytes.size() >= needed)
        return {};
    return std::string("cursor shape: ") + name + " of " + std::to_string(bytes.size()) + " bytes is shorter than " +
           std::to_string(height) + " rows of " + std::to_string(rowBytes) + " bytes";
}

} // namespace

std::string checkCursorShape(const CursorShapeData& shape)
{
    for (const auto& side : {std::make_pair("width", shape.width), std::make_pair("height", shape.height)})
        if (side.second < 0 || side.second > kMaxCursorSide)
            return std::string("cursor shape: ") + side.first + " " + std::to_string(side.second) +
                   " is outside 0 .. " + std::to_string(kMaxCursorSide);
    if (shape.width == 0 || shape.height == 0)
        return {};
    const std::size_t maskRow = (static_cast<std::size_t>(shape.width) + 7) / 8;
    const std::size_t colourRow = 4 * static_cast<std::size_t>(shape.width);
    if (shape.xorBitsPerPixel != 1 && shape.xorBitsPerPixel != 32 && !shape.xorPixels.empty())
        return "cursor shape: XOR bits per pixel " + std::to_string(shape.xorBitsPerPixel) + " is neither 1 nor 32";
    if (shape.andBitsPerPixel > 1)
        return "cursor shape: AND bits per pixel " + std::to_string(shape.andBitsPerPixel) + " is neither 0 nor 1";
    std::string reason =
        checkPlane("XOR image", shape.xorPixels, shape.xorBitsPerPixel == 1 ? maskRow : colourRow, shape.height);
    if (reason.empty() && shape.andBitsPerPixel == 1)
        reason = checkPlane("AND image", shape.andPixels, maskRow, shape.height);
    return reason;
}

} // namespace Receiver
