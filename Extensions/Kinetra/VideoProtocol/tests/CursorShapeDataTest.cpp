#include "Extensions/Kinetra/VideoProtocol/VideoStream/Protocol/CursorShapeData.h"

#include <gtest/gtest.h>

namespace {

TEST(CursorShapeDataTest, ACopyOwnsItsPlanes)
{
    CursorShapeData shape;
    shape.image = {1, 2, 3};
    shape.mask = {4};
    CursorShapeData copy = shape;
    copy.image[0] = 9;
    copy.mask.clear();
    EXPECT_EQ(shape.image, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(shape.mask, (std::vector<std::uint8_t>{4}));
    EXPECT_EQ(CursorShapeData().tag, -1);
}

TEST(CursorShapeDataTest, ALegacyShapeBecomesTheRecordAndTheLocalCursorsShape)
{
    LegacyProtocol::ICursorShapeData legacy;
    legacy.hotSpotX = 3;
    legacy.hotSpotY = -2;
    // A 16-bit size is unsigned on the legacy road.
    legacy.width = static_cast<std::int16_t>(0xFFFF);
    legacy.height = 16;
    legacy.andMask.bitsPerPixel = 0x101;
    legacy.andMask.data = {0xAA};
    legacy.xorMask.bitsPerPixel = 32;
    legacy.xorMask.data = {1, 2, 3, 4};
    legacy.reservedLong1 = 77;

    const CursorShapeData record = cursorShapeFromLegacy(legacy);
    EXPECT_EQ(record.hotSpot.x, 3);
    EXPECT_EQ(record.hotSpot.y, -2);
    EXPECT_EQ(record.size.width, 65535u);
    EXPECT_EQ(record.size.height, 16u);
    EXPECT_EQ(record.imageBitsPerPixel, 32);
    EXPECT_EQ(record.image, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(record.maskBitsPerPixel, 1);
    EXPECT_EQ(record.mask, (std::vector<std::uint8_t>{0xAA}));
    EXPECT_EQ(record.tag, -1);

    CursorShapeData tagged = record;
    tagged.tag = 42;
    tagged.size.width = 0xFFFFFFFFu;
    const Receiver::CursorShapeData local = toLocalCursorShape(tagged);
    EXPECT_EQ(local.hotSpot.x, 3);
    EXPECT_EQ(local.width, std::numeric_limits<int>::max());
    EXPECT_EQ(local.height, 16);
    EXPECT_EQ(local.xorBitsPerPixel, 32);
    EXPECT_EQ(local.xorPixels, record.image);
    EXPECT_EQ(local.andBitsPerPixel, 1);
    EXPECT_EQ(local.andPixels, record.mask);
    EXPECT_EQ(local.trailing, 42);

    // Back from the local cursor, as the host's observers see it: a negative side reads as 0.
    Receiver::CursorShapeData negative = local;
    negative.height = -5;
    const CursorShapeData back = fromLocalCursorShape(negative);
    EXPECT_EQ(back.hotSpot.x, 3);
    EXPECT_EQ(back.size.width, static_cast<std::uint32_t>(std::numeric_limits<int>::max()));
    EXPECT_EQ(back.size.height, 0u);
    EXPECT_EQ(back.image, record.image);
    EXPECT_EQ(back.mask, record.mask);
    EXPECT_EQ(back.imageBitsPerPixel, 32);
    EXPECT_EQ(back.maskBitsPerPixel, 1);
    EXPECT_EQ(back.tag, 42);
}

} // namespace
