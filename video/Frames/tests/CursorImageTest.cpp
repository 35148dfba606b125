/*
 * Draws cursor images through the painter into small frames and compares each pixel with a value
 * worked out from the mask bits, the colour and the screen content below the cursor. Tables run
 * through the mask combinations, the addressing of single mask bits and the inputs that must be
 * refused, while separate tests move the cursor over the target's edges. Most tests share a scene
 * of a target prefilled with a known value, a screen of random pixels and a tracker that records
 * marked rectangles. Both the pixels and the recorded marks are checked, so a draw that reports
 * the wrong region fails even if its pixels are right.
 */
#include "video/Frames/Painter.h"
#include "video/Frames/RawPainterBackend.h"
#include "video/Frames/testing/ExceptionMessage.h"
#include "video/Frames/testing/FramePixels.h"
#include "video/Frames/testing/RecordingChangeTracker.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using FramesTesting::messageOf;
using FramesTesting::pixelsOf;
using FramesTesting::RecordingChangeTracker;
using FramesTesting::setPixels;
using Rect = Utilities::Geometry::Rectangle;
using Point = Utilities::Geometry::Point;

// Prefilled into targets, so a pixel the painter left alone can be told from one it wrote as 0 or
// black.
constexpr std::uint32_t kGarbage = 0x12345678;
constexpr std::uint32_t kOpaqueBlack = 0xFF000000;

// The byte count is passed in and not derived from a size, which lets the refusal cases build
// planes that are one byte short.
ImagePlane plane(std::uint8_t bitsPerPixel, size_t bytes, std::uint8_t fill)
{
    return ImagePlane{bitsPerPixel, std::vector<std::uint8_t>(bytes, fill)};
}

// Stores each pixel lowest byte first, so 0x00123456 becomes 56 34 12 00 and the alpha byte comes
// last.
ImagePlane colourPlane(int width, int height, std::uint32_t pixel)
{
    ImagePlane colour{32, {}};
    for (int i = 0; i < width * height; ++i)
        for (int k = 0; k < 4; ++k)
            colour.bytes.push_back(static_cast<std::uint8_t>(pixel >> (8 * k)));
    return colour;
}

// A cursor target and a screen: the screen frame is the back buffer, of the cursor's size (read
// in place) or larger (cut at the back-buffer position through a new frame).
struct Scene {
    IVideoFramePtr target;
    IVideoFramePtr screen;
    // A copy of what the screen was filled with, so expected values do not depend on reading the
    // frame back.
    std::vector<std::uint32_t> screenPixels;
    std::shared_ptr<RecordingChangeTracker> tracker = std::make_shared<RecordingChangeTracker>();

    Scene(MediaId kind, int targetWidth, int targetHeight, int screenWidth, int screenHeight)
        : target(FramesTesting::makePackedFrame(kind, targetWidth, targetHeight)),
          screen(FramesTesting::makePackedFrame(kind, screenWidth, screenHeight)),
          screenPixels(FramesTesting::randomPixels(static_cast<size_t>(screenWidth * screenHeight), 3))
    {
        setPixels(*target, std::vector<std::uint32_t>(static_cast<size_t>(targetWidth * targetHeight), kGarbage));
        setPixels(*screen, screenPixels);
        // Tests compare the complete list of marks, so the tracker has to start empty and be the
        // one the draw reports to.
        target->setChangeTracker(tracker);
    }
    // Row by row with the screen's width as stride. There is no range check, so callers must stay
    // inside the screen.
    std::uint32_t screenAt(int x, int y) const { return screenPixels[y * screen->getWidth() + x]; }
};

// The function gets the screen pixel below the cursor and returns what the target must hold.
struct MonochromeCase {
    const char* name;
    bool andBit, xorBit;
    std::function<std::uint32_t(std::uint32_t screen)> expected;
};

// The four possible bit pairs. Transparent means that 0 is written, so the prefilled value must be
// gone there as well. Inversion flips the three colour bytes and forces alpha to opaque: a screen
// pixel of 0x00102030 gives 0xFFEFDFCF.
const MonochromeCase kMonochrome[] = {
    {"BlackWhereNeitherBit", false, false, [](std::uint32_t) { return kOpaqueBlack; }},
    {"WhereXorOnlyWhite", false, true, [](std::uint32_t) { return 0xFFFFFFFFu; }},
    {"TransparentWhereAndOnly", true, false, [](std::uint32_t) { return 0u; }},
    {"ScreenInvertedWhereBoth", true, true, [](std::uint32_t s) { return (~s & 0x00FFFFFFu) | kOpaqueBlack; }},
};

// The flag chooses between a back buffer of exactly the cursor's size and a larger one that must
// be cut at the cursor position.
class MonochromeCursor : public ::testing::TestWithParam<std::tuple<MonochromeCase, bool>> {};

TEST_P(MonochromeCursor, EachMaskCombinationGivesItsPixel)
{
    const MonochromeCase& c = std::get<0>(GetParam());
    const bool cut = std::get<1>(GetParam());
    const int w = 12, h = 5;
    // For the buffer of the cursor's size, 300,300 lies far outside it. The test still expects
    // pixels read from 0,0, which shows that the position is not applied in that case.
    const Point position = cut ? Point{7, 4} : Point{300, 300};
    Scene scene(MediaId::CVMedia, w, h, cut ? 30 : w, cut ? 20 : h);
    // Twelve pixels take two bytes a row, with four bits left over at the end of each.
    const ImagePlane andMask = plane(1, 2 * h, c.andBit ? 0xFF : 0x00);
    const ImagePlane xorMask = plane(1, 2 * h, c.xorBit ? 0xFF : 0x00);
    Painter(scene.target.get())
        .drawMonochromeImage(scene.screen.get(), DoubleMaskImage{w, h, &andMask, &xorMask}, position, Point{0, 0});
    const std::vector<std::uint32_t> pixels = pixelsOf(*scene.target);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t under = cut ? scene.screenAt(position.x + x, position.y + y) : scene.screenAt(x, y);
            ASSERT_EQ(pixels[y * w + x], c.expected(under)) << x << "," << y;
        }
    // One mark for the full cursor rectangle, even in the case where each pixel came out
    // transparent.
    EXPECT_EQ(scene.tracker->marks, (std::vector<Rect>{Rect{0, 0, w, h}}));
}

INSTANTIATE_TEST_SUITE_P(Table, MonochromeCursor,
                         ::testing::Combine(::testing::ValuesIn(kMonochrome), ::testing::Bool()), [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_LargerBackBuffer" : "_InPlace");
                         });

// Here the result depends on the cursor's own colour as well as on the screen pixel.
struct MaskedCase {
    const char* name;
    bool andBit;
    std::uint32_t colour;
    std::function<std::uint32_t(std::uint32_t colour, std::uint32_t screen)> expected;
};

// Colour 0 is drawn as opaque black without the AND bit but is transparent with it. In the XOR
// case alpha is forced to opaque afterwards: over a screen pixel of 0x00112233, 0x80AABBCC gives
// 0x80BB99FF and then 0xFFBB99FF.
const MaskedCase kMasked[] = {
    {"ColourDrawnOpaqueWhereNoAnd", false, 0x00123456, [](auto p, auto) { return p | kOpaqueBlack; }},
    {"BlackDrawnOpaqueWhereNoAnd", false, 0, [](auto, auto) { return kOpaqueBlack; }},
    {"ZeroTransparentUnderAnd", true, 0, [](auto, auto) { return 0u; }},
    {"ColourXorsTheScreenUnderAnd", true, 0x80AABBCC, [](auto p, auto s) { return (p ^ s) | kOpaqueBlack; }},
};

class MaskedColourCursor : public ::testing::TestWithParam<std::tuple<MaskedCase, bool>> {};

TEST_P(MaskedColourCursor, EachMaskAndColourGivesItsPixel)
{
    const MaskedCase& c = std::get<0>(GetParam());
    const bool cut = std::get<1>(GetParam());
    // Nine pixels put the last one of each row into a second mask byte.
    const int w = 9, h = 4;
    // Rows 13 to 16 are wanted from a screen that ends at row 15, so the last cursor row has no
    // screen below it.
    const Point position = cut ? Point{3, 13} : Point{0, 0};
    Scene scene(MediaId::RawMedia, w, h, cut ? 16 : w, cut ? 16 : h);
    const ImagePlane andMask = plane(1, 2 * h, c.andBit ? 0xFF : 0x00);
    const ImagePlane colour = colourPlane(w, h, c.colour);
    Painter(scene.target.get())
        .drawMaskedColorImage(scene.screen.get(), DoubleMaskImage{w, h, &andMask, &colour}, position, Point{0, 0});
    const std::vector<std::uint32_t> pixels = pixelsOf(*scene.target);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The back buffer ends 3 rows below the position: the rest of the cut is black.
            const bool onScreen = !cut || position.y + y < 16;
            // The check also keeps the lookup in range: row 16 would start at index 256, just past
            // the 16 x 16 stored pixels.
            const std::uint32_t under = !onScreen ? 0 : scene.screenAt(position.x + x, position.y + y);
            ASSERT_EQ(pixels[y * w + x], c.expected(c.colour, under)) << x << "," << y;
        }
    EXPECT_EQ(scene.tracker->marks, (std::vector<Rect>{Rect{0, 0, w, h}}));
}

INSTANTIATE_TEST_SUITE_P(Table, MaskedColourCursor, ::testing::Combine(::testing::ValuesIn(kMasked), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_CutBackBuffer" : "_InPlace");
                         });

// Which mask byte and bit a pixel reads. Masks are exactly ceil(width / 8) bytes a row and the
// target is larger than the cursor: reading at the target's width, or at width / 8, would pick
// the wrong bit or run past the mask.
struct BitCase {
    const char* name;
    int width, height, x, y;
    size_t byte;
    std::uint8_t bit;
};

// The byte is y * ceil(width / 8) + x / 8 and the bit is 0x80 >> (x % 8), so the leftmost pixel is
// the highest bit. For pixel 9,2 of a 10-wide mask that is 2 * 2 + 1 = 5 and 0x40; for pixel 16,1
// of a 17-wide one it is 1 * 3 + 2 = 5 and 0x80.
const BitCase kBits[] = {
    {"Pixel9IsBit40OfByte1", 32, 32, 9, 0, 1, 0x40}, {"SecondRowStartsAtByte4", 32, 32, 0, 1, 4, 0x80},
    {"LastPixel", 32, 32, 31, 31, 127, 0x01},        {"TenWideRowsAreTwoBytes", 10, 3, 9, 2, 5, 0x40},
    {"TenWideNinthPixel", 10, 3, 8, 0, 1, 0x80},     {"OneWide", 1, 2, 0, 1, 1, 0x80},
    {"SeventeenWide", 17, 2, 16, 1, 5, 0x80},
};

class MaskBits : public ::testing::TestWithParam<std::tuple<BitCase, bool>> {};

TEST_P(MaskBits, OnlyTheAddressedPixelIsDrawn)
{
    const BitCase& c = std::get<0>(GetParam());
    const bool monochrome = std::get<1>(GetParam());
    const int rowBytes = (c.width + 7) / 8;
    Scene scene(MediaId::RawMedia, 40, 36, c.width, c.height);
    ImagePlane andMask = plane(1, static_cast<size_t>(rowBytes * c.height), 0xFF);
    // Clears one bit in a mask that is otherwise all ones. The complement is computed as an int,
    // hence the cast back to a byte: 0x40 leaves 0xBF.
    andMask.bytes[c.byte] = static_cast<std::uint8_t>(~c.bit);
    const ImagePlane xorMask = plane(1, static_cast<size_t>(rowBytes * c.height), 0x00);
    // With a zero XOR mask or a zero colour, both kinds of cursor give transparent where the AND
    // bit is set and opaque black where it is not. One expectation therefore serves both branches.
    const ImagePlane colour = colourPlane(c.width, c.height, 0);
    Painter painter(scene.target.get());
    if (monochrome) {
        painter.drawMonochromeImage(scene.screen.get(), DoubleMaskImage{c.width, c.height, &andMask, &xorMask},
                                    Point{0, 0}, Point{0, 0});
    } else {
        // The masked-colour draw leaves pixels outside the cursor as they were, so they are set to
        // 0 here. The monochrome branch needs no such step, because that draw is expected to zero
        // the rest of the target itself.
        setPixels(*scene.target, std::vector<std::uint32_t>(40 * 36, 0));
        painter.drawMaskedColorImage(scene.screen.get(), DoubleMaskImage{c.width, c.height, &andMask, &colour},
                                     Point{0, 0}, Point{0, 0});
    }
    const std::vector<std::uint32_t> pixels = pixelsOf(*scene.target);
    // Covers the full 40 x 36 target, so a stray pixel beyond the cursor is found too.
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(pixels[y * 40 + x], x == c.x && y == c.y ? kOpaqueBlack : 0u) << x << "," << y;
    EXPECT_EQ(scene.tracker->marks, (std::vector<Rect>{Rect{0, 0, c.width, c.height}}));
}

INSTANTIATE_TEST_SUITE_P(Table, MaskBits, ::testing::Combine(::testing::ValuesIn(kBits), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_Monochrome" : "_MaskedColour");
                         });

TEST(CursorImageTest, CursorAtAPointIsClippedToTheTarget)
{
    const int w = 4, h = 3;
    // Four pixels fit in one byte a row, so h bytes are enough. AND 0 with XOR 1 makes the cursor
    // solid white.
    const ImagePlane andMask = plane(1, h, 0x00);
    const ImagePlane xorMask = plane(1, h, 0xFF);
    // On the 6 x 4 target the first position leaves 2 x 2 pixels visible and the second 3 x 2. The
    // last two lie entirely past the right and left edges.
    for (const Point at : {Point{-2, -1}, Point{3, 2}, Point{6, 0}, Point{-4, 0}}) {
        Scene scene(MediaId::CVMedia, 6, 4, w, h);
        Painter(scene.target.get())
            .drawMonochromeImage(scene.screen.get(), DoubleMaskImage{w, h, &andMask, &xorMask}, Point{0, 0}, at);
        const std::vector<std::uint32_t> pixels = pixelsOf(*scene.target);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                const bool inside = x >= at.x && x < at.x + w && y >= at.y && y < at.y + h;
                // Outside the cursor the target must read 0 and not the prefilled value, also when
                // no part of the cursor is visible.
                EXPECT_EQ(pixels[y * 6 + x], inside ? 0xFFFFFFFFu : 0u) << at.x << "," << at.y << ": " << x << "," << y;
            }
        // The mark is the unclipped rectangle: at -2,-1 it starts at negative coordinates, and it
        // is made even for a cursor wholly outside the target.
        EXPECT_EQ(scene.tracker->marks, (std::vector<Rect>{Rect::fromXYWH(at.x, at.y, w, h)}));
    }
}

TEST(CursorImageTest, FullColourImageKeepsItsAlphaAndIsClipped)
{
    const int w = 4, h = 3;
    // Random pixels have random alpha too, so forcing alpha to opaque or dropping it would be
    // noticed.
    const std::vector<std::uint32_t> image = FramesTesting::randomPixels(w * h, 9);
    ImagePlane colour{32, {}};
    for (std::uint32_t p : image)
        for (int k = 0; k < 4; ++k)
            colour.bytes.push_back(static_cast<std::uint8_t>(p >> (8 * k)));
    for (const Point at : {Point{0, 0}, Point{-2, -1}, Point{3, 2}, Point{6, 0}, Point{2, 1}}) {
        for (const MediaId kind : {MediaId::RawMedia, MediaId::CVMedia}) {
            // A target exactly as wide as the image copies its rows in one piece.
            const int targetWidth = at.x == 0 ? w : 6;
            IVideoFramePtr target = FramesTesting::makePackedFrame(kind, targetWidth, 4);
            setPixels(*target, std::vector<std::uint32_t>(targetWidth * 4, kGarbage));
            Painter(target.get()).drawFullColorImage(SingleMaskImage{w, h, &colour}, at);
            const std::vector<std::uint32_t> pixels = pixelsOf(*target);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < targetWidth; ++x) {
                    const bool inside = x >= at.x && x < at.x + w && y >= at.y && y < at.y + h;
                    // At -2,-1 the target's first pixel comes from image column 2, row 1, which is
                    // index 1 * 4 + 2 = 6. Pixels outside the image keep their prefilled value,
                    // unlike in the monochrome draw.
                    ASSERT_EQ(pixels[y * targetWidth + x], inside ? image[(y - at.y) * w + x - at.x] : kGarbage)
                        << at.x << "," << at.y << ": " << x << "," << y;
                }
        }
    }
}

// The text is compared in full, so changing the wording or the numbers of a message means changing
// this table.
struct RefusalCase {
    const char* name;
    std::function<void(Painter&, IVideoFrame* screen)> draw;
    const char* text;
};

// Data for a 32 x 3 cursor: 4 bytes a row make 12 for a mask, and 128 bytes a row make 384 for a
// colour image. The short planes lack a single byte, which tests the exact limit. The planes of
// unsupported depth are large enough that their length cannot be the reason for refusal.
const ImagePlane kMask32x3 = plane(1, 12, 0);
const ImagePlane kShortMask32x3 = plane(1, 11, 0);
const ImagePlane kFourBit = plane(4, 64, 0);
const ImagePlane kColour32x3 = plane(32, 32 * 3 * 4, 0);
const ImagePlane kShortColour32x3 = plane(32, 32 * 3 * 4 - 1, 0);
const ImagePlane kColour24 = plane(24, 32 * 3 * 4, 0);

// Most cases spoil one argument and leave the others valid, so the expected message can come from
// one check alone.
const RefusalCase kRefusals[] = {
    {"MonochromeWithoutAnd",
     [](Painter& p, IVideoFrame* s) {
         p.drawMonochromeImage(s, {32, 3, nullptr, &kMask32x3}, {}, {});
     },
     "RawPainterBackend::drawMonochromeImage - No valid AND image data supplied"},
    {"MonochromeWithoutXor",
     [](Painter& p, IVideoFrame* s) {
         p.drawMonochromeImage(s, {32, 3, &kMask32x3, nullptr}, {}, {});
     },
     "RawPainterBackend::drawMonochromeImage - No valid XOR image data supplied"},
    {"MonochromeFourBitAnd",
     [](Painter& p, IVideoFrame* s) {
         p.drawMonochromeImage(s, {32, 3, &kFourBit, &kMask32x3}, {}, {});
     },
     "RawPainterBackend::drawMonochromeImage - AND Mask is not 1bpp"},
    {"MonochromeColourXor",
     [](Painter& p, IVideoFrame* s) {
         p.drawMonochromeImage(s, {32, 3, &kMask32x3, &kColour32x3}, {}, {});
     },
     "RawPainterBackend::drawMonochromeImage - XOR Mask is not 1bpp"},
    {"MonochromeShortAnd",
     [](Painter& p, IVideoFrame* s) {
         p.drawMonochromeImage(s, {32, 3, &kShortMask32x3, &kMask32x3}, {}, {});
     },
     "RawPainterBackend::drawMonochromeImage - AND mask of 11 bytes is shorter than 3 rows of 4 bytes"},
    {"MonochromeShortXor",
     [](Painter& p, IVideoFrame* s) {
         p.drawMonochromeImage(s, {32, 3, &kMask32x3, &kShortMask32x3}, {}, {});
     },
     "RawPainterBackend::drawMonochromeImage - XOR mask of 11 bytes is shorter than 3 rows of 4 bytes"},
    {"MonochromeTallerThanItsMasks",
     [](Painter& p, IVideoFrame* s) {
         // Both masks are too short for a fourth row, 12 bytes where 16 are needed, and the AND
         // mask is the one reported.
         p.drawMonochromeImage(s, {32, 4, &kMask32x3, &kMask32x3}, {}, {});
     },
     "RawPainterBackend::drawMonochromeImage - AND mask of 12 bytes is shorter than 4 rows of 4 bytes"},
    {"MonochromeZeroWidth",
     [](Painter& p, IVideoFrame* s) {
         // A row of zero width needs no bytes, so the length checks alone would let this size
         // through.
         p.drawMonochromeImage(s, {0, 3, &kMask32x3, &kMask32x3}, {}, {});
     },
     "RawPainterBackend::drawMonochromeImage - cursor size 0 x 3 is not positive"},
    {"MonochromeNegativeHeight",
     [](Painter& p, IVideoFrame* s) {
         // A negative row count makes the required length negative, which no mask is shorter than;
         // the size needs a check of its own.
         p.drawMonochromeImage(s, {32, -3, &kMask32x3, &kMask32x3}, {}, {});
     },
     "RawPainterBackend::drawMonochromeImage - cursor size 32 x -3 is not positive"},
    {"MonochromeWithoutBackBuffer",
     [](Painter& p, IVideoFrame*) {
         p.drawMonochromeImage(nullptr, {32, 3, &kMask32x3, &kMask32x3}, {}, {});
     },
     "RawPainterBackend::drawMonochromeImage - No back buffer supplied"},
    {"MaskedWithoutAnd",
     [](Painter& p, IVideoFrame* s) {
         p.drawMaskedColorImage(s, {32, 3, nullptr, &kColour32x3}, {}, {});
     },
     "RawPainterBackend::drawMaskedColorImage - No valid AND image data supplied"},
    {"MaskedFourBitAnd",
     [](Painter& p, IVideoFrame* s) {
         p.drawMaskedColorImage(s, {32, 3, &kFourBit, &kColour32x3}, {}, {});
     },
     "RawPainterBackend::drawMaskedColorImage - AND Mask is not 1bpp"},
    {"MaskedWithoutColour",
     [](Painter& p, IVideoFrame* s) {
         p.drawMaskedColorImage(s, {32, 3, &kMask32x3, nullptr}, {}, {});
     },
     "RawPainterBackend::drawMaskedColorImage - No valid color image data supplied"},
    {"MaskedTwentyFourBitColour",
     [](Painter& p, IVideoFrame* s) {
         p.drawMaskedColorImage(s, {32, 3, &kMask32x3, &kColour24}, {}, {});
     },
     "RawPainterBackend::drawMaskedColorImage - Only supports color images that are 32-bit per pixel"},
    {"MaskedShortColour",
     [](Painter& p, IVideoFrame* s) {
         p.drawMaskedColorImage(s, {32, 3, &kMask32x3, &kShortColour32x3}, {}, {});
     },
     "RawPainterBackend::drawMaskedColorImage - color image of 383 bytes is shorter than 3 rows of 128 bytes"},
    {"MaskedShortAnd",
     [](Painter& p, IVideoFrame* s) {
         p.drawMaskedColorImage(s, {32, 3, &kShortMask32x3, &kColour32x3}, {}, {});
     },
     "RawPainterBackend::drawMaskedColorImage - AND mask of 11 bytes is shorter than 3 rows of 4 bytes"},
    {"FullColourWithoutImage",
     [](Painter& p, IVideoFrame*) {
         p.drawFullColorImage({32, 3, nullptr}, {});
     },
     "RawPainterBackend::drawFullColorImage - No valid color image data supplied"},
    {"FullColourTwentyFourBit",
     [](Painter& p, IVideoFrame*) {
         p.drawFullColorImage({32, 3, &kColour24}, {});
     },
     "RawPainterBackend::drawFullColorImage - Only supports full color images that are 32-bit per pixel"},
    {"FullColourShort",
     [](Painter& p, IVideoFrame*) {
         p.drawFullColorImage({32, 3, &kShortColour32x3}, {});
     },
     "RawPainterBackend::drawFullColorImage - color image of 383 bytes is shorter than 3 rows of 128 bytes"},
    {"FullColourWiderThanItsData",
     [](Painter& p, IVideoFrame*) {
         // One pixel more makes a row 132 bytes, so three rows need 396 and the 384 bytes that
         // suffice for a width of 32 do not.
         p.drawFullColorImage({33, 3, &kColour32x3}, {});
     },
     "RawPainterBackend::drawFullColorImage - color image of 384 bytes is shorter than 3 rows of 132 bytes"},
};

class CursorRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CursorRefusals, RefuseBeforeWritingAnything)
{
    const RefusalCase& c = GetParam();
    // The screen has exactly the cursor's size and the target is one row taller, so the frames
    // themselves give no cause for refusal.
    Scene scene(MediaId::RawMedia, 32, 4, 32, 3);
    Painter painter(scene.target.get());
    EXPECT_EQ(messageOf([&] { c.draw(painter, scene.screen.get()); }), c.text);
    // Checks must come before the first write: a refused draw leaves both the pixels and the list
    // of marks untouched.
    EXPECT_EQ(pixelsOf(*scene.target), std::vector<std::uint32_t>(32 * 4, kGarbage));
    EXPECT_TRUE(scene.tracker->marks.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, CursorRefusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CursorImageTest, BackBufferOfTheCursorSizeIsReadInPlace)
{
    // Target and back buffer are of different media kinds, so the kind of the cut frame shows
    // which of the two it was made from.
    IVideoFramePtr target = FramesTesting::makePackedFrame(MediaId::RawMedia, 4, 4);
    IVideoFramePtr exact = FramesTesting::makePackedFrame(MediaId::CVMedia, 8, 6);
    RawPainterBackend backend(target.get());
    // The rectangle is 8 x 6 like the buffer, though it lies elsewhere. A null result means that
    // no cut was made and the buffer itself is to be read.
    EXPECT_EQ(backend.clipBackBuffer(exact.get(), Rect{50, 50, 58, 56}), nullptr);

    setPixels(*exact, FramesTesting::randomPixels(48, 2));
    // Rectangles are given as left, top, right, bottom, so this one is 4 x 4 and needs a new
    // frame. Its first pixel comes from column 2, row 1 of the buffer, index 1 * 8 + 2 = 10.
    const std::shared_ptr<IVideoFrame> cut = backend.clipBackBuffer(exact.get(), Rect{2, 1, 6, 5});
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->getMediaId(), MediaId::CVMedia) << "made by the back buffer's own device";
    EXPECT_EQ(cut->getSize(), (FrameInfo::Size{4, 4}));
    const std::vector<std::uint32_t> from = pixelsOf(*exact), got = pixelsOf(*cut);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(got[y * 4 + x], from[(y + 1) * 8 + x + 2]);
}

} // namespace
