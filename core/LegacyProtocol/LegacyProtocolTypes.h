#pragma once

#include "core/LegacyProtocol/ImageCodec.h"
#include "utilities/EnumParser.h"

#include <cstdint>
#include <string>
#include <vector>

// The legacy protocol's domain records. Each mirrors one wire record field for field, in the same
// order and with the same widths, so that the receiver session, the decoders and the video
// extension never see generated Ice types. Plain values: copy freely, no thread affinity.
namespace LegacyProtocol {

// The sender's image-quality policy, numbered as on the wire; the experience-mode settings
// "FixedImageQuality", "AdjustImageQuality" and "AdjustBandwidth" are its text forms.
CXX_ENUM(ExperienceMode, FixedImageQuality, AdjustImageQuality, AdjustBandwidth)

// One rectangle of encoded image data within the sender's desktop.
struct IImage {
    ImageCodec codec = RAW;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Of the decoded pixels: 1 for a monochrome mask, 32 for colour, 0 when the image is absent.
    std::int32_t bitsPerPixel = 0;
    std::vector<std::uint8_t> data;

    bool operator==(const IImage& other) const;
};

// A cursor image with its hot spot. Only the first six fields carry meaning to the receiver; the
// rest travel unchanged for the peer's sake.
struct ICursorShapeData {
    std::int16_t hotSpotX = 0;
    std::int16_t hotSpotY = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    IImage andMask;
    // The XOR mask of a monochrome cursor, or the colour image of a colour cursor.
    IImage xorMask;
    // The wire's sender kind (0 or 1).
    std::int32_t senderType = 0;
    // A 32-bit colour image without a mask.
    bool alphaCursor = false;
    std::int64_t reservedLong1 = 0;
    std::int64_t reservedLong2 = 0;
    bool reservedFlag1 = false;
    bool reservedFlag2 = false;
    std::int16_t reservedShort1 = 0;
    std::int16_t reservedShort2 = 0;
    std::int16_t reservedShort3 = 0;
    std::int16_t reservedShort4 = 0;
    std::int16_t reservedShort5 = 0;
    std::int16_t reservedShort6 = 0;
    std::int16_t reservedShort7 = 0;

    bool operator==(const ICursorShapeData& other) const;
};

// One prompt of the sender's PAM conversation; style is the wire's number (0 to 3), 0 asking for
// the password.
struct PamMessage {
    std::int32_t style = 0;
    std::string text;

    bool operator==(const PamMessage& other) const;
};

// One lens rectangle of the sender's desktop.
struct LensViewport {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const LensViewport& other) const;
};

// The size of the sender's desktop.
struct DisplaySize {
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const DisplaySize& other) const;
};

// One display of a layout. orientation is 0 to 3 (none, 90, 180, 270 degrees), multiDisplayMode
// 0 to 2, both numbered as on the wire.
struct DisplayProperties {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t orientation = 0;
    std::int32_t multiDisplayMode = 0;
    std::int32_t bitsPerPixel = 0;
    std::int32_t refreshRate = 0;
    bool active = false;

    bool operator==(const DisplayProperties& other) const;
};

} // namespace LegacyProtocol
