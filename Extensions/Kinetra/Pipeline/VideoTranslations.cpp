#include "VideoTranslations.h"

#include <cstring>

namespace Pipeline {

namespace {

LegacyProtocol::IImage rawImage(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel,
                                std::vector<std::uint8_t> bytes)
{
    LegacyProtocol::IImage image;
    image.codec = LegacyProtocol::RAW;
    image.width = width;
    image.height = height;
    image.bitsPerPixel = bitsPerPixel;
    image.data = std::move(bytes);
    return image;
}

} // namespace

LegacyProtocol::ICursorShapeData VideoTranslations::translate(CursorShapeData shape, std::uint32_t maxSize)
{
    // Summed in 64 bits: planes near the 32-bit limit must not wrap below the limit and pass.
    const std::uint64_t bytes = std::uint64_t(shape.image.size()) + shape.mask.size() + kFixedRecordBytes;
    if (maxSize != 0 && bytes > maxSize)
        return overflowCursor();

    LegacyProtocol::ICursorShapeData record;
    record.hotSpotX = static_cast<std::int16_t>(shape.hotSpot.x);
    record.hotSpotY = static_cast<std::int16_t>(shape.hotSpot.y);
    record.width = static_cast<std::int16_t>(shape.size.width);
    record.height = static_cast<std::int16_t>(shape.size.height);
    const auto width = static_cast<std::int32_t>(record.width);
    const auto height = static_cast<std::int32_t>(record.height);
    record.alphaCursor = shape.mask.empty() && shape.imageBitsPerPixel == 32;
    record.andMask = rawImage(width, height, shape.maskBitsPerPixel, std::move(shape.mask));
    record.xorMask = rawImage(width, height, shape.imageBitsPerPixel, std::move(shape.image));
    return record;
}

const LegacyProtocol::ICursorShapeData& VideoTranslations::overflowCursor()
{
    static const LegacyProtocol::ICursorShapeData cursor = setupOverflowCursor();
    return cursor;
}

LegacyProtocol::ICursorShapeData VideoTranslations::setupOverflowCursor()
{
    constexpr int kSide = 64, kHot = 31;
    std::vector<std::uint8_t> pixels(kSide * kSide * 4, 0);
    for (int i = 0; i < kSide; ++i) {
        for (int j = 0; j < kSide; ++j) {
            const bool onCross = (j >= kHot - 1 && j <= kHot + 1) || (i >= kHot - 1 && i <= kHot + 1);
            if (!onCross)
                continue;
            const bool white = (j == kHot && i > 0 && i < kSide - 1) || (i == kHot && j > 0 && j < kSide - 1);
            const std::uint32_t value = white ? 0xFFFFFFFFu : 0xFF000000u;
            std::memcpy(pixels.data() + (i * kSide + j) * 4, &value, 4);
        }
    }
    LegacyProtocol::ICursorShapeData cursor;
    cursor.hotSpotX = kHot;
    cursor.hotSpotY = kHot;
    cursor.width = kSide;
    cursor.height = kSide;
    cursor.andMask = LegacyProtocol::IImage();
    cursor.xorMask = rawImage(kSide, kSide, 32, std::move(pixels));
    cursor.alphaCursor = true;
    return cursor;
}

} // namespace Pipeline
