// Raster operations against a plain per-pixel reference at odd sizes and depths.
#include "utilities/Bitmap/BitmapUtilities.h"
#include "utilities/Bitmap/GlBitmap.h"
#include "utilities/Bitmap/ReceiverBitmapFactory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Utilities::Bitmap;
using Utilities::BitmapUtilities;
using Utilities::GlBitmap;

// Fills the whole buffer, including the spare room a depth below 32 leaves, so that a stray write
// there also shows up in a comparison. The content depends only on the generator's state.
std::unique_ptr<GlBitmap> randomBitmap(std::mt19937& rng, int w, int h, int bpp)
{
    auto bitmap = std::make_unique<GlBitmap>(w, h, bpp);
    unsigned char* p = bitmap->getBitmapBits()->getBits();
    for (std::size_t i = 0; i < bitmap->getByteSize(); ++i) {
        p[i] = static_cast<unsigned char>(rng());
    }
    return bitmap;
}

// Copies the whole buffer, spare room included, so the result stays fixed while the bitmap is
// changed afterwards.
std::vector<unsigned char> snapshot(GlBitmap& b)
{
    const unsigned char* p = b.getBitmapBits()->getBits();
    return std::vector<unsigned char>(p, p + b.getByteSize());
}

// Every pixel of the area whose source and destination both lie inside their bitmaps is
// combined; nothing else changes.
void referenceBlt(const std::vector<unsigned char>& src, int sw, int sh, std::vector<unsigned char>& dst, int dw,
                  int dh, int bytes, Bitmap::BitmapRasterOp op, int sx, int sy, int dx, int dy, int w, int h)
{
    // A zero or negative width or height runs no iteration, so such an area draws nothing.
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const int x = sx + i, y = sy + j, tx = dx + i, ty = dy + j;
            // Clipping is decided pixel by pixel, so a pixel cut off on one side is skipped on the
            // other and the remaining pairs keep their offset.
            if (x < 0 || y < 0 || x >= sw || y >= sh || tx < 0 || ty < 0 || tx >= dw || ty >= dh) {
                continue;
            }
            // Rows follow each other without padding, so the row index is multiplied by the width
            // alone. The cast makes the offset a std::size_t before the multiplication.
            const unsigned char* s = &src[(static_cast<std::size_t>(y) * sw + x) * bytes];
            unsigned char* d = &dst[(static_cast<std::size_t>(ty) * dw + tx) * bytes];
            for (int c = 0; c < bytes; ++c) {
                switch (op) {
                case Bitmap::Copy:
                    d[c] = s[c];
                    break;
                case Bitmap::And:
                    d[c] &= s[c];
                    break;
                case Bitmap::Xor:
                    d[c] ^= s[c];
                    break;
                case Bitmap::AlphaBlend:
                    // Only the three colour bytes are mixed; the source's fourth byte is the
                    // weight, and the destination's fourth byte stays. The division truncates
                    // toward zero: 60 toward 50 at weight 128 is -1280 / 255 = -5, giving 55.
                    if (c < 3) {
                        d[c] = static_cast<unsigned char>(d[c] + (s[c] - d[c]) * s[3] / 255);
                    }
                    break;
                }
            }
        }
    }
}

// One parameter set of the comparison; the name becomes the suffix of the generated test.
struct BltCase {
    const char* name;
    int bpp;
    Bitmap::BitmapRasterOp op;
};

class BltAgainstReference : public ::testing::TestWithParam<BltCase> {};

// Runs the real blt and the reference on the same random input and compares the entire destination
// buffers, so a write outside the clipped area fails as surely as a wrong pixel inside it.
TEST_P(BltAgainstReference, RandomAreasAtOddSizes)
{
    const BltCase& c = GetParam();
    // The seed comes from the depth and operation, so each case repeats its own sequence from run
    // to run.
    std::mt19937 rng(static_cast<unsigned>(c.bpp * 10 + c.op));
    std::uniform_int_distribution<int> size(1, 37);
    // Sizes end at 37, so this range yields starts before, inside and beyond a bitmap. Width and
    // height are drawn from it too, which brings in empty and negative areas.
    std::uniform_int_distribution<int> pos(-12, 40);
    const int bytes = c.bpp / 8;
    for (int iteration = 0; iteration < 200; ++iteration) {
        const int sw = size(rng), sh = size(rng), dw = size(rng), dh = size(rng);
        auto src = randomBitmap(rng, sw, sh, c.bpp);
        auto dst = randomBitmap(rng, dw, dh, c.bpp);
        const int sx = pos(rng), sy = pos(rng), dx = pos(rng), dy = pos(rng), w = pos(rng), h = pos(rng);
        // Must be taken before the blt, since the reference combines with the destination's old
        // content.
        std::vector<unsigned char> expected = snapshot(*dst);
        referenceBlt(snapshot(*src), sw, sh, expected, dw, dh, bytes, c.op, sx, sy, dx, dy, w, h);
        BitmapUtilities::bltBitmapToBitmap(src.get(), dst.get(), c.op, sx, sy, dx, dy, w, h);
        ASSERT_EQ(snapshot(*dst), expected)
            << "iteration " << iteration << " src " << sw << "x" << sh << " dst " << dw << "x" << dh << " area " << sx
            << "," << sy << " -> " << dx << "," << dy << " " << w << "x" << h;
    }
}

// The blend appears only at 32 bits because the reference reads its weight from a fourth byte per
// pixel.
INSTANTIATE_TEST_SUITE_P(Bitmap, BltAgainstReference,
                         ::testing::Values(BltCase{"copy32", 32, Bitmap::Copy}, BltCase{"copy16", 16, Bitmap::Copy},
                                           BltCase{"copy8", 8, Bitmap::Copy}, BltCase{"and32", 32, Bitmap::And},
                                           BltCase{"and8", 8, Bitmap::And}, BltCase{"xor32", 32, Bitmap::Xor},
                                           BltCase{"xor16", 16, Bitmap::Xor},
                                           BltCase{"blend32", 32, Bitmap::AlphaBlend}),
                         [](const testing::TestParamInfo<BltCase>& info) { return std::string(info.param.name); });

// Clipping a negative start on one side must move the other side by the same amount. With srcX -5
// and width 10, source columns 0..4 land on 5..9; with dstX -3, source columns 3..9 land on 0..6.
TEST(BitmapBlt, NegativePositionsShiftTheOtherSide)
{
    struct Case {
        const char* name;
        int srcX;
        int dstX;
        int firstDst;
        int lastDst;
        int firstSrc;
    } cases[] = {{"negativeSource", -5, 0, 5, 9, 0}, {"negativeDestination", 0, -3, 0, 6, 3}};
    for (const Case& c : cases) {
        GlBitmap src(20, 1, 32);
        GlBitmap dst(20, 1, 32);
        auto* s = reinterpret_cast<std::uint32_t*>(src.getBitmapBits()->getBits());
        for (int i = 0; i < 20; ++i) {
            // Values from 100 to 119 are distinct and nonzero, so each result names its source
            // column and 0 means the pixel was not written.
            s[i] = 100 + i;
        }
        BitmapUtilities::bltBitmapToBitmap(&src, &dst, Bitmap::Copy, c.srcX, 0, c.dstX, 0, 10, 1);
        auto* d = reinterpret_cast<std::uint32_t*>(dst.getBitmapBits()->getBits());
        for (int x = 0; x < 20; ++x) {
            const bool written = x >= c.firstDst && x <= c.lastDst;
            // For the negative destination, column 2 expects 100 + 3 + 2 - 0 = 105, the value of
            // source column 5.
            EXPECT_EQ(d[x], written ? static_cast<std::uint32_t>(100 + c.firstSrc + x - c.firstDst) : 0u)
                << c.name << " x " << x;
        }
    }
}

// Three pixels cover a middle weight and both limits. At 128, 100 moves toward 200 by 12800 / 255
// = 50 to 150, and 255 moves toward 0 by 128 to 127. Weight 0 keeps the old colour and weight 255
// takes the source colour exactly. The destination's fourth bytes 77, 93 and 9 survive in each
// case.
TEST(BitmapBlt, AlphaBlendExamplesAndLimits)
{
    GlBitmap src(3, 1, 32);
    GlBitmap dst(3, 1, 32);
    unsigned char* s = src.getBitmapBits()->getBits();
    unsigned char* d = dst.getBitmapBits()->getBits();
    const unsigned char srcPixels[12] = {200, 0, 50, 128, 10, 20, 30, 0, 1, 2, 3, 255};
    const unsigned char dstPixels[12] = {100, 255, 60, 77, 90, 91, 92, 93, 250, 251, 252, 9};
    std::memcpy(s, srcPixels, 12);
    std::memcpy(d, dstPixels, 12);
    BitmapUtilities::bltBitmapToBitmap(&src, &dst, Bitmap::AlphaBlend, 0, 0, 0, 0, 3, 1);
    const unsigned char expected[12] = {150, 127, 55, 77, 90, 91, 92, 93, 1, 2, 3, 9};
    EXPECT_EQ(std::memcmp(d, expected, 12), 0);
}

TEST(BitmapBlt, UnknownOperationAndMixedDepthsChangeNothing)
{
    std::mt19937 rng(1);
    auto src = randomBitmap(rng, 9, 7, 8);
    auto dst = randomBitmap(rng, 9, 7, 32);
    auto before = snapshot(*dst);
    // The depths are 8 and 32 bits, so none of these operation values may change the 32-bit
    // bitmap, whichever direction is asked for.
    for (int op = 0; op <= 4; ++op) {
        BitmapUtilities::bltBitmapToBitmap(src.get(), dst.get(), static_cast<Bitmap::BitmapRasterOp>(op), 0, 0, 0, 0, 9,
                                           7);
        BitmapUtilities::bltBitmapToBitmap(dst.get(), src.get(), static_cast<Bitmap::BitmapRasterOp>(op), 0, 0, 0, 0, 9,
                                           7);
    }
    EXPECT_EQ(snapshot(*dst), before);
    // Both bitmaps are 32-bit from here on, so an unchanged result must come from the operation
    // value 4 and not from a depth mismatch.
    auto same = randomBitmap(rng, 9, 7, 32);
    auto sameBefore = snapshot(*same);
    BitmapUtilities::bltBitmapToBitmap(dst.get(), same.get(), static_cast<Bitmap::BitmapRasterOp>(4), 0, 0, 0, 0, 9, 7);
    EXPECT_EQ(snapshot(*same), sameBefore);
}

TEST(BitmapBlt, MaskExpandsRowsOfWholeBytes)
{
    // 10 pixels wide: two bytes a row, most significant bit leftmost.
    GlBitmap mask(10, 2, 1);
    // The four bytes are two rows of two. 0x81 sets columns 0 and 7, and 0x40 sets the second bit
    // of the next byte, column 9. In the second row 0xC0 sets columns 8 and 9.
    unsigned char* m = mask.getBitmapBits()->getBits();
    m[0] = 0x81;
    m[1] = 0x40;
    m[2] = 0x00;
    m[3] = 0xC0;
    GlBitmap dst(10, 2, 32);
    BitmapUtilities::fillRect(&dst, 0, 0, 10, 2, 0x11223344u);
    BitmapUtilities::bltMaskToBitmap(&mask, &dst, Bitmap::And, 0, 0, 0, 0, 10, 2);
    auto* d = reinterpret_cast<std::uint32_t*>(dst.getBitmapBits()->getBits());
    // Indices into the 20 destination pixels: the second row starts at 10, so its columns 8 and 9
    // become 18 and 19.
    const std::vector<int> kept = {0, 7, 9, 18, 19};
    for (int i = 0; i < 20; ++i) {
        const bool set = std::find(kept.begin(), kept.end(), i) != kept.end();
        // Under And a set mask bit keeps the pixel and a clear one blackens it to 0.
        EXPECT_EQ(d[i], set ? 0x11223344u : 0u) << i;
    }
    // Under Xor a set bit acts as a pixel of all ones and inverts the colour, while a clear bit
    // leaves the pixel as the And step left it.
    BitmapUtilities::bltMaskToBitmap(&mask, &dst, Bitmap::Xor, 0, 0, 0, 0, 10, 2);
    EXPECT_EQ(d[0], ~0x11223344u);
    EXPECT_EQ(d[1], 0u);
}

// A fill that starts left of the bitmap is moved to column 0 with its width intact: x = -5 and
// width 10 cover 0..9, not 0..4. This differs from a blt, which loses the cut-off columns. On the
// right the extent is cut, so 95 with width 10 ends at 99.
TEST(BitmapAreas, FillKeepsTheExtentCutOffOnTheLeft)
{
    struct Case {
        const char* name;
        int x;
        int first;
        int last;
    } cases[] = {{"leftOfBitmap", -5, 0, 9}, {"rightEdge", 95, 95, 99}};
    for (const Case& c : cases) {
        GlBitmap b(100, 2, 32);
        BitmapUtilities::fillRect(&b, c.x, 0, 10, 1, 0xABCDEF01u);
        auto* p = reinterpret_cast<std::uint32_t*>(b.getBitmapBits()->getBits());
        for (int x = 0; x < 100; ++x) {
            EXPECT_EQ(p[x], (x >= c.first && x <= c.last) ? 0xABCDEF01u : 0u) << c.name << " " << x;
            // The second row lies directly behind the first in memory, so a fill running past
            // column 99 would show here.
            EXPECT_EQ(p[100 + x], 0u);
        }
    }
}

// A fill writes the low bytes of the colour, lowest first: 0x12345678 becomes 78 at 8 bits, 78 56
// at 16 and 78 56 34 12 at 32.
TEST(BitmapAreas, DepthsWriteTheirOwnWidthAndOneBitIsLeftAlone)
{
    for (int bpp : {8, 16, 32}) {
        GlBitmap b(7, 3, bpp);
        BitmapUtilities::fillRect(&b, 1, 1, 3, 1, 0x12345678u);
        const unsigned char* p = b.getBitmapBits()->getBits();
        const int bytes = bpp / 8;
        for (int i = 0; i < 7 * 3 * bytes; ++i) {
            const int pixel = i / bytes;
            // Row 1 of a bitmap 7 wide starts at pixel 7, so columns 1..3 are pixels 8..10.
            const bool inside = pixel >= 8 && pixel <= 10;
            const unsigned char expected = inside ? static_cast<unsigned char>(0x12345678u >> (8 * (i % bytes))) : 0;
            EXPECT_EQ(p[i], expected) << bpp << " byte " << i;
        }
    }
    // At one bit per pixel both calls leave the zero-filled buffer as it was.
    GlBitmap mono(16, 2, 1);
    BitmapUtilities::clearRect(&mono, 0, 0, 16, 2, 0xFF);
    BitmapUtilities::fillRect(&mono, 0, 0, 16, 2, 0xFF);
    EXPECT_EQ(mono.getBitmapBits()->getBits()[0], 0);
}

// The area is clipped before the border is drawn: x = 1 and width 9 on 6 columns leave 1..5, so
// the right edge appears at column 5 instead of vanishing outside the bitmap.
TEST(BitmapAreas, OutlineDrawsTheBorderOfTheClippedArea)
{
    GlBitmap b(6, 5, 32);
    BitmapUtilities::outlineRect(&b, 1, 1, 9, 3, 7u);
    auto* p = reinterpret_cast<std::uint32_t*>(b.getBitmapBits()->getBits());
    const char* picture[] = {"......", ".#####", ".#...#", ".#####", "......"};
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(p[y * 6 + x], picture[y][x] == '#' ? 7u : 0u) << x << "," << y;
        }
    }
}

// The colour arguments are stored in reverse, so 10, 20, 30 at full strength becomes the bytes 30,
// 20, 10. Strength 0 changes nothing, and the fourth bytes 33 and 44 are kept in both cases.
TEST(BitmapAreas, BlendRectTintsTowardTheColourInByteOrderTwoOneZero)
{
    GlBitmap b(2, 1, 32);
    unsigned char* p = b.getBitmapBits()->getBits();
    const unsigned char pixels[8] = {0, 100, 200, 33, 0, 100, 200, 44};
    std::memcpy(p, pixels, 8);
    BitmapUtilities::blendRect(&b, 0, 0, 1, 1, 1.0f, 10, 20, 30);
    BitmapUtilities::blendRect(&b, 1, 0, 1, 1, 0.0f, 10, 20, 30);
    const unsigned char expected[8] = {30, 20, 10, 33, 0, 100, 200, 44};
    EXPECT_EQ(std::memcmp(p, expected, 8), 0);
    // A strength that is not a number must leave the pixels alone; the same expected bytes are
    // therefore compared again.
    BitmapUtilities::blendRect(&b, 0, 0, 2, 1, std::numeric_limits<float>::quiet_NaN(), 1, 2, 3);
    EXPECT_EQ(std::memcmp(p, expected, 8), 0);
}

// Source and destination areas may overlap here. The reference reads from a separate copy, so
// copyRect has to behave as if the source had been saved first, whichever way the areas are
// shifted.
TEST(BitmapAreas, CopyRectWithinOneBitmapMatchesACopyThroughASnapshot)
{
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> pos(-6, 20);
    for (int iteration = 0; iteration < 300; ++iteration) {
        auto b = randomBitmap(rng, 13, 11, 32);
        const int sx = pos(rng), sy = pos(rng), dx = pos(rng), dy = pos(rng), w = pos(rng), h = pos(rng);
        std::vector<unsigned char> expected = snapshot(*b);
        referenceBlt(snapshot(*b), 13, 11, expected, 13, 11, 4, Bitmap::Copy, sx, sy, dx, dy, w, h);
        BitmapUtilities::copyRect(b.get(), sx, sy, dx, dy, w, h);
        ASSERT_EQ(snapshot(*b), expected) << iteration;
    }
}

TEST(BitmapCompare, ComparesOnlyTheBytesOfTheDepth)
{
    std::mt19937 rng(4);
    for (int bpp : {8, 16, 32}) {
        auto a = randomBitmap(rng, 5, 3, bpp);
        GlBitmap b(5, 3, bpp);
        std::memcpy(b.getBitmapBits()->getBits(), a->getBitmapBits()->getBits(), a->getByteSize());
        EXPECT_TRUE(BitmapUtilities::compareBitmaps(a.get(), &b)) << bpp;
        // The spare room a GlBitmap carries beyond a low depth takes no part.
        b.getBitmapBits()->getBits()[b.getByteSize() - 1] ^= 1;
        // The last of the 60 bytes belongs to a pixel only at 32 bits. Depths 8 and 16 use the
        // first 15 and 30 bytes, so they still compare equal.
        EXPECT_EQ(BitmapUtilities::compareBitmaps(a.get(), &b), bpp != 32) << bpp;
        // Byte 0 is part of the first pixel at each of the three depths, so the bitmaps must now
        // differ.
        b.getBitmapBits()->getBits()[0] ^= 1;
        EXPECT_FALSE(BitmapUtilities::compareBitmaps(a.get(), &b)) << bpp;
    }
    // A different width or a different depth alone is enough to make bitmaps unequal.
    GlBitmap small(4, 3, 32);
    GlBitmap deep(5, 3, 16);
    auto a = randomBitmap(rng, 5, 3, 32);
    EXPECT_FALSE(BitmapUtilities::compareBitmaps(a.get(), &small));
    EXPECT_FALSE(BitmapUtilities::compareBitmaps(a.get(), &deep));
}

TEST(BitmapFactory, MakesZeroFilledGlBitmapsAndGlBitmapBltsOnlyFrom32Bits)
{
    Utilities::ReceiverBitmapFactory factory(true);
    std::unique_ptr<Bitmap> b(factory.createReceiverBitmap(3, 2, 16));
    // Stops the test on a wrong type, since the static_cast below relies on it.
    ASSERT_NE(dynamic_cast<GlBitmap*>(b.get()), nullptr);
    // 3 * 2 * 4 bytes, although 16-bit pixels need only 12 of them.
    EXPECT_EQ(static_cast<GlBitmap*>(b.get())->getByteSize(), 24u);
    EXPECT_EQ(b->getPixelStride(), 3);
    EXPECT_EQ(b->getBitmapHandle(), nullptr);
    std::unique_ptr<Bitmap> dst(factory.createReceiverBitmap(3, 2, 16));
    BitmapUtilities::fillRect(b.get(), 0, 0, 3, 2, 0xFFFF);
    // Source and destination have the same depth, yet nothing is copied because GlBitmap's own blt
    // starts only from 32 bits; the first byte of the destination stays 0.
    b->bltToBitmap(dst.get(), 0, 0, 0, 0, 3, 2, Bitmap::Copy);
    EXPECT_EQ(dst->getBitmapBits()->getBits()[0], 0);

    // A negative width is accepted and reported as 0 rather than making the factory fail.
    std::unique_ptr<Bitmap> negative(factory.createReceiverBitmap(-4, 5, 32));
    EXPECT_EQ(negative->getWidth(), 0);
}

} // namespace
