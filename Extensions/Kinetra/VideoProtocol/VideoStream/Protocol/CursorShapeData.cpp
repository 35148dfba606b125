/*
 * Converts cursor shapes between the legacy protocol's form, the common record and the host's
 * local form. Shapes are taken by value and their pixel planes moved on, so a caller that moves
 * its shape in avoids copying pixels.
 */
#include "CursorShapeData.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

int toSide(std::uint32_t side)
{
    // Clamped before the cast, which could otherwise turn a large side negative: 3000000000
    // becomes 2147483647.
    return static_cast<int>(std::min<std::uint32_t>(side, std::numeric_limits<int>::max()));
}

} // namespace

CursorShapeData cursorShapeFromLegacy(LegacyProtocol::ICursorShapeData shape)
{
    CursorShapeData record;
    record.hotSpot = {shape.hotSpotX, shape.hotSpotY};
    // Going through uint16_t keeps the upper bits zero: a field with all 16 bits set gives 65535.
    record.size = {static_cast<std::uint16_t>(shape.width), static_cast<std::uint16_t>(shape.height)};
    record.imageBitsPerPixel = static_cast<std::uint8_t>(shape.xorMask.bitsPerPixel & 0xFF);
    record.image = std::move(shape.xorMask.data);
    record.maskBitsPerPixel = static_cast<std::uint8_t>(shape.andMask.bitsPerPixel & 0xFF);
    record.mask = std::move(shape.andMask.data);
    record.tag = -1;
    return record;
}

Receiver::CursorShapeData toLocalCursorShape(CursorShapeData shape)
{
    Receiver::CursorShapeData local;
    local.hotSpot = shape.hotSpot;
    local.width = toSide(shape.size.width);
    local.height = toSide(shape.size.height);
    local.xorBitsPerPixel = shape.imageBitsPerPixel;
    local.xorPixels = std::move(shape.image);
    local.andBitsPerPixel = shape.maskBitsPerPixel;
    local.andPixels = std::move(shape.mask);
    local.trailing = shape.tag;
    return local;
}

CursorShapeData fromLocalCursorShape(Receiver::CursorShapeData local)
{
    CursorShapeData shape;
    shape.hotSpot = local.hotSpot;
    // Without the clamp a width of -1 would become 4294967295 in the unsigned field; here it
    // becomes 0.
    shape.size = {static_cast<std::uint32_t>(std::max(0, local.width)),
                  static_cast<std::uint32_t>(std::max(0, local.height))};
    shape.imageBitsPerPixel = local.xorBitsPerPixel;
    shape.image = std::move(local.xorPixels);
    shape.maskBitsPerPixel = local.andBitsPerPixel;
    shape.mask = std::move(local.andPixels);
    shape.tag = local.trailing;
    return shape;
}
