/*
 * Turns the cursor shapes of two protocols into the same CursorShapeData record, so later code
 * need not know which one a shape came from. The legacy shape's pixel buffers are moved, the
 * stream shape's are copied.
 */
#include "receiver/session/CursorShapeConversion.h"

#include <cstdint>
#include <utility>

namespace Receiver {

namespace {

template <typename Image>
void copyImage(const Image& image, std::uint8_t& bitsPerPixel, std::vector<std::uint8_t>& pixels)
{
    // Only the low byte is kept: a depth of 32 stays 32, while 256 would become 0.
    bitsPerPixel = static_cast<std::uint8_t>(image.bitsPerPixel & 0xFF);
    pixels.assign(image.data.begin(), image.data.end());
}

} // namespace

CursorShapeData legacyCursorShape(LegacyProtocol::ICursorShapeData shape)
{
    CursorShapeData record;
    record.hotSpot = {shape.hotSpotX, shape.hotSpotY};
    record.width = static_cast<std::uint16_t>(shape.width);
    record.height = static_cast<std::uint16_t>(shape.height);
    record.xorBitsPerPixel = static_cast<std::uint8_t>(shape.xorMask.bitsPerPixel & 0xFF);
    // The shape was taken by value, so the move empties this function's own object and spares a
    // second copy of the pixels.
    record.xorPixels = std::move(shape.xorMask.data);
    record.andBitsPerPixel = static_cast<std::uint8_t>(shape.andMask.bitsPerPixel & 0xFF);
    record.andPixels = std::move(shape.andMask.data);
    record.trailing = -1;
    return record;
}

CursorShapeData streamCursorShape(const Cursors::ICursorShapeData& shape)
{
    CursorShapeData record;
    record.hotSpot = {shape.hotSpotX, shape.hotSpotY};
    record.width = shape.width;
    record.height = shape.height;
    // The plane's sink hands the shape on as Ice unmarshalled it; its bytes are copied once.
    copyImage(shape.xorMask, record.xorBitsPerPixel, record.xorPixels);
    copyImage(shape.andMask, record.andBitsPerPixel, record.andPixels);
    record.trailing = -1;
    return record;
}

} // namespace Receiver
