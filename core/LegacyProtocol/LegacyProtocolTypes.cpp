#include "core/LegacyProtocol/LegacyProtocolTypes.h"

#include "core/LegacyProtocol/RangeCheck.h"

#include <sstream>
#include <tuple>

namespace LegacyProtocol {

bool IImage::operator==(const IImage& other) const
{
    return std::tie(codec, x, y, width, height, bitsPerPixel, data) ==
           std::tie(other.codec, other.x, other.y, other.width, other.height, other.bitsPerPixel, other.data);
}

bool ICursorShapeData::operator==(const ICursorShapeData& other) const
{
    return std::tie(hotSpotX, hotSpotY, width, height, andMask, xorMask, senderType, alphaCursor, reservedLong1,
                    reservedLong2, reservedFlag1, reservedFlag2, reservedShort1, reservedShort2, reservedShort3,
                    reservedShort4, reservedShort5, reservedShort6, reservedShort7) ==
           std::tie(other.hotSpotX, other.hotSpotY, other.width, other.height, other.andMask, other.xorMask,
                    other.senderType, other.alphaCursor, other.reservedLong1, other.reservedLong2, other.reservedFlag1,
                    other.reservedFlag2, other.reservedShort1, other.reservedShort2, other.reservedShort3,
                    other.reservedShort4, other.reservedShort5, other.reservedShort6, other.reservedShort7);
}

bool PamMessage::operator==(const PamMessage& other) const
{
    return style == other.style && text == other.text;
}

bool LensViewport::operator==(const LensViewport& other) const
{
    return std::tie(x, y, width, height) == std::tie(other.x, other.y, other.width, other.height);
}

bool DisplaySize::operator==(const DisplaySize& other) const
{
    return width == other.width && height == other.height;
}

bool DisplayProperties::operator==(const DisplayProperties& other) const
{
    return std::tie(x, y, width, height, orientation, multiDisplayMode, bitsPerPixel, refreshRate, active) ==
           std::tie(other.x, other.y, other.width, other.height, other.orientation, other.multiDisplayMode,
                    other.bitsPerPixel, other.refreshRate, other.active);
}

void throwOutOfRange(const char* field, std::int64_t value, std::int64_t minimum, std::int64_t maximum)
{
    std::ostringstream text;
    text << field << ' ' << value << " is outside " << minimum << ".." << maximum;
    throw RangeException(text.str());
}

} // namespace LegacyProtocol
