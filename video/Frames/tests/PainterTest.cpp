/*
 * Checks which pixels a painter changes, what it writes there and which rectangle it reports to
 * the frame's change tracker. Most tests fill a small frame, paint on it and compare every pixel
 * with a picture, a formula or a plain reference loop, so a write outside the area fails as surely
 * as a wrong value inside it. Where marks are compared, the tracker is attached before the
 * painting and after any starting pixels, which keeps the marks to the painter's own. The table
 * tests for rectangles, frame operations and overlapping copies run once for each kind of row
 * layout.
 */
#include "video/Frames/Painter.h"
#include "video/Frames/RawPainterBackend.h"
#include "video/Frames/RawVideoFrame.h"
#include "video/Frames/VideoFrameConversionSystem.h"
#include "video/Frames/testing/ExceptionMessage.h"
#include "video/Frames/testing/FramePixels.h"
#include "video/Frames/testing/GridReference.h"
#include "video/Frames/testing/RecordingChangeTracker.h"

#include "utilities/EnumParser.h"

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

// Four different bytes, so a swapped channel shows; the top byte, 0x40, is the alpha that blending
// has to keep.
constexpr std::uint32_t kBackground = 0x40302010;

// Raw frames are tightly packed; pixel-buffer frames pad every row, so a painter that assumed
// width x 4 would land on the wrong rows there.
const MediaId kKinds[] = {MediaId::RawMedia, MediaId::CVMedia};

std::string kindName(MediaId kind)
{
    return kind == MediaId::RawMedia ? "Raw" : "PaddedRows";
}

TEST(PainterTest, RefusesFramesItCannotPaint)
{
    auto tenBit = std::make_shared<RawVideoFrame>(
        createFrameInfo(4, 4, MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_10, MediaId::RawMedia)));
    auto nv12 = FramesTesting::makePackedFrame(MediaId::RawMedia, 4, 4, PixelLayout::NV12);
    EXPECT_EQ(messageOf([] { Painter painter(nullptr); }), "Invalid frame supplied");
    EXPECT_EQ(messageOf([&] { Painter painter(tenBit.get()); }), "Only supports 8-bit formats");
    EXPECT_EQ(messageOf([&] { Painter painter(nv12.get()); }), "Only supports BGRA and RGBA formats");
    auto rgba = FramesTesting::makePackedFrame(MediaId::RawMedia, 4, 4, PixelLayout::RGBA);
    Painter painter(rgba.get());
    for (int command = 0; command < 12; ++command)
        EXPECT_FALSE(painter.isGPUOptimized(static_cast<PaintCommand>(command)));
}

enum class Draw { Fill, Clear, Outline, Blend };

// Pictures of a 6 x 4 frame: '.' keeps the background, 'X' is the case's expected pixel.
struct RectCase {
    const char* name;
    Draw draw;
    // Right and bottom are exclusive: {1, 1, 4, 3} covers columns 1 to 3 and rows 1 and 2.
    Rect area;
    // Clear takes only the low byte and repeats it over the pixel, so 0x7F is expected as
    // 0x7F7F7F7F.
    std::uint32_t colour;
    float alpha;
    std::uint32_t expected;
    const char* picture[4];
};

// Clipping comes before outlining: {-1, -1, 3, 3} becomes {0, 0, 3, 3}, and its border is drawn
// along the frame's edge instead of being lost outside it. An inverted area, left 4 and right 2,
// paints nothing. The blend strength comes from the float alone, 0.5 x 255 cut to 127; the
// colour's own alpha byte is ignored, as BlendWhiteFull shows with a colour whose alpha is 0.
const RectCase kRectCases[] = {
    {"FillInside", Draw::Fill, {1, 1, 4, 3}, 0xAABBCCDD, 0, 0xAABBCCDD, {"......", ".XXX..", ".XXX..", "......"}},
    {"FillClippedAboveLeft", Draw::Fill, {-10, -10, 2, 2}, 1, 0, 1, {"XX....", "XX....", "......", "......"}},
    {"FillClippedBelowRight", Draw::Fill, {4, 2, 60, 60}, 7, 0, 7, {"......", "......", "....XX", "....XX"}},
    {"FillOutside", Draw::Fill, {6, 0, 9, 4}, 7, 0, 7, {"......", "......", "......", "......"}},
    {"FillInverted", Draw::Fill, {4, 1, 2, 3}, 7, 0, 7, {"......", "......", "......", "......"}},
    {"ClearBytes", Draw::Clear, {0, 2, 6, 10}, 0x7F, 0, 0x7F7F7F7F, {"......", "......", "XXXXXX", "XXXXXX"}},
    {"OutlineRowsAndEnds", Draw::Outline, {0, 0, 4, 3}, 9, 0, 9, {"XXXX..", "X..X..", "XXXX..", "......"}},
    {"OutlineOneRow", Draw::Outline, {1, 1, 5, 2}, 9, 0, 9, {"......", ".XXXX.", "......", "......"}},
    {"OutlineOneColumn", Draw::Outline, {2, 0, 3, 4}, 9, 0, 9, {"..X...", "..X...", "..X...", "..X..."}},
    {"OutlineOfTheClippedRect", Draw::Outline, {-1, -1, 3, 3}, 9, 0, 9, {"XXX...", "X.X...", "XXX...", "......"}},
    // 0x10 + (127 x (0xFF - 0x10)) / 255 = 135, and so on; alpha is kept.
    {"BlendWhiteHalf",
     Draw::Blend,
     {1, 0, 3, 1},
     0xFFFFFFFF,
     0.5f,
     0x40978F87,
     {".XX...", "......", "......", "......"}},
    {"BlendWhiteFull",
     Draw::Blend,
     {0, 3, 6, 4},
     0x00FFFFFF,
     1.0f,
     0x40FFFFFF,
     {"......", "......", "......", "XXXXXX"}},
    // Towards black the quotient is negative and truncates towards zero: 16 - 7, not 16 - 8.
    {"BlendBlackTruncatesTowardsZero",
     Draw::Blend,
     {5, 1, 6, 2},
     0,
     0.5f,
     0x40191109,
     {"......", ".....X", "......", "......"}},
    {"BlendNothing",
     Draw::Blend,
     {0, 0, 6, 4},
     0xFFFFFFFF,
     0.0f,
     kBackground,
     {"......", "......", "......", "......"}},
};

// Pairs each of the 14 rectangle cases with both frame kinds, 28 tests in all, since a row-address
// mistake may show on padded rows only.
class RectOperations : public ::testing::TestWithParam<std::tuple<RectCase, MediaId>> {};

TEST_P(RectOperations, PaintExactlyTheClippedPixels)
{
    const RectCase& c = std::get<0>(GetParam());
    IVideoFramePtr frame = FramesTesting::makePackedFrame(std::get<1>(GetParam()), 6, 4);
    setPixels(*frame, std::vector<std::uint32_t>(24, kBackground));
    auto tracker = std::make_shared<RecordingChangeTracker>();
    frame->setChangeTracker(tracker);
    Painter painter(frame.get());
    switch (c.draw) {
    case Draw::Fill:
        painter.fillRect(c.area, c.colour);
        break;
    case Draw::Clear:
        painter.clearRect(c.area, static_cast<unsigned char>(c.colour));
        break;
    case Draw::Outline:
        painter.drawRect(c.area, c.colour);
        break;
    case Draw::Blend:
        painter.blendRect(c.area, c.colour, c.alpha);
        break;
    }
    const std::vector<std::uint32_t> pixels = pixelsOf(*frame);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(pixels[y * 6 + x], c.picture[y][x] == 'X' ? c.expected : kBackground) << x << "," << y;
    // The mark is made even where no pixel changes: FillInverted reports {4, 1, 2, 3} as it came.
    // A tracker therefore has to cope with rectangles that are inverted or reach outside the
    // frame.
    EXPECT_EQ(tracker->marks, std::vector<Rect>{c.area}) << "marked as given, unclipped";
}

INSTANTIATE_TEST_SUITE_P(Table, RectOperations,
                         ::testing::Combine(::testing::ValuesIn(kRectCases), ::testing::ValuesIn(kKinds)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + kindName(std::get<1>(info.param));
                         });

TEST(PainterTest, FillMarksTheWholeFrame)
{
    IVideoFramePtr frame = FramesTesting::makePackedFrame(MediaId::RawMedia, 5, 3);
    auto tracker = std::make_shared<RecordingChangeTracker>();
    frame->setChangeTracker(tracker);
    Painter(frame.get()).fill(0x01020304);
    EXPECT_EQ(pixelsOf(*frame), std::vector<std::uint32_t>(15, 0x01020304));
    EXPECT_EQ(tracker->marks, (std::vector<Rect>{Rect{0, 0, 5, 3}}));
}

// Each case's source pixel S and target pixel T give the expected result of the operation.
struct OperationCase {
    const char* name;
    // Kept as an int so that the table can hold 7 and -1, which are cast to PaintOperation and are
    // expected to act as Copy.
    int operation;
    std::uint32_t source, target, expected;
};

// Copy, And and Xor work on all four bytes, alpha included: And turns the target's 0xAA into 0xA0.
// Blend takes its strength from the alpha of each source pixel and leaves the target's alpha
// alone. Byte 2 of BlendHalf is 0x10 + (239 x 128) / 255 = 16 + 119 = 135, or 0x87; rounding to
// nearest would give 136.
const OperationCase kOperations[] = {
    {"Copy", 0, 0x11223344, 0xAABBCCDD, 0x11223344},
    {"And", 1, 0xF0F00FF0, 0xAABBCCDD, 0xA0B00CD0},
    {"Xor", 2, 0xFFFF0000, 0xAABBCCDD, 0x5544CCDD},
    // Alpha 0 leaves the target, 255 takes bytes 0 to 2 from the source; the target's alpha stays.
    {"BlendTransparent", 3, 0x00FFFFFF, 0xAA102030, 0xAA102030},
    {"BlendOpaque", 3, 0xFF0A0B0C, 0xAA102030, 0xAA0A0B0C},
    // 0x30 + ((0xC0 - 0x30) x 0x80) / 255 = 120; 0x20 + ((0x10 - 0x20) x 0x80) / 255 = 24, where
    // flooring the negative quotient would give 23.
    {"BlendHalf", 3, 0x80FF10C0, 0xAA102030, 0xAA871878},
    {"OutOfRangeCopies", 7, 0x11223344, 0xAABBCCDD, 0x11223344},
    {"NegativeCopies", -1, 0x11223344, 0xAABBCCDD, 0x11223344},
};

class FrameOperations : public ::testing::TestWithParam<std::tuple<OperationCase, MediaId>> {};

TEST_P(FrameOperations, CombineEachPixelOfTheArea)
{
    const OperationCase& c = std::get<0>(GetParam());
    // The source is 4 pixels wide and the target 5, so their rows differ in length even when both
    // are tight, and each frame must be stepped by its own stride.
    IVideoFramePtr source = FramesTesting::makePackedFrame(MediaId::RawMedia, 4, 3);
    IVideoFramePtr target = FramesTesting::makePackedFrame(std::get<1>(GetParam()), 5, 4);
    setPixels(*source, std::vector<std::uint32_t>(12, c.source));
    setPixels(*target, std::vector<std::uint32_t>(20, c.target));
    auto tracker = std::make_shared<RecordingChangeTracker>();
    target->setChangeTracker(tracker);
    // The 2 x 2 area taken from (1, 1) lands at (2, 1), so columns 2 and 3 of rows 1 and 2 change.
    // The mark is the destination rectangle, {2, 1, 4, 3}, not the source area.
    Painter(target.get())
        .drawFrame(source.get(), static_cast<PaintOperation>(c.operation), Rect{1, 1, 3, 3}, Point{2, 1});
    const std::vector<std::uint32_t> pixels = pixelsOf(*target);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const bool inside = x >= 2 && x < 4 && y >= 1 && y < 3;
            EXPECT_EQ(pixels[y * 5 + x], inside ? c.expected : c.target) << x << "," << y;
        }
    EXPECT_EQ(tracker->marks, (std::vector<Rect>{Rect{2, 1, 4, 3}}));
}

INSTANTIATE_TEST_SUITE_P(Table, FrameOperations,
                         ::testing::Combine(::testing::ValuesIn(kOperations), ::testing::ValuesIn(kKinds)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + kindName(std::get<1>(info.param));
                         });

struct ClipCase {
    const char* name;
    int in[6];    // srcX, srcY, dstX, dstY, width, height
    int sizes[4]; // source width, height, destination width, height
    // The value clipCopy returns: true means no pixel is left to copy, and the adjusted numbers
    // are then not compared.
    bool nothing;
    int out[6];
};

// A corner below zero moves both corners by the same amount and shrinks the size, which keeps
// source and destination pixels paired. BothNegative in x: source -2 moves by 2, giving source 0,
// destination -1, width 8; destination -1 then moves by 1, giving source 1, destination 0, width
// 7. Only then is the size cut to what both frames have left. In FarCornersDoNotWrap the moved
// destination is 2 x 2147483647 = 4294967294, which would wrap to -2 in a 32-bit int.
const ClipCase kClips[] = {
    {"Inside", {1, 2, 3, 4, 5, 6}, {20, 20, 20, 20}, false, {1, 2, 3, 4, 5, 6}},
    {"SourceLeftOfZero", {-3, 0, 5, 0, 10, 4}, {20, 20, 20, 20}, false, {0, 0, 8, 0, 7, 4}},
    {"SourceAboveZero", {0, -2, 0, 5, 4, 10}, {20, 20, 20, 20}, false, {0, 0, 0, 7, 4, 8}},
    {"DestinationLeftOfZero", {2, 0, -4, 0, 10, 4}, {20, 20, 20, 20}, false, {6, 0, 0, 0, 6, 4}},
    {"BothNegative", {-2, -2, -3, -1, 10, 10}, {20, 20, 20, 20}, false, {1, 0, 0, 1, 7, 8}},
    {"CutToSmallerDestination", {0, 0, 6, 6, 10, 10}, {20, 20, 8, 9}, false, {0, 0, 6, 6, 2, 3}},
    {"CutToSmallerSource", {15, 17, 0, 0, 10, 10}, {20, 20, 40, 40}, false, {15, 17, 0, 0, 5, 3}},
    {"SourceOutside", {20, 0, 0, 0, 4, 4}, {20, 20, 20, 20}, true, {}},
    {"DestinationOutside", {0, 0, 0, 20, 4, 4}, {20, 20, 20, 20}, true, {}},
    {"ShiftedAwayEntirely", {-4, 0, 0, 0, 4, 4}, {20, 20, 20, 20}, true, {}},
    {"EmptyArea", {0, 0, 0, 0, 0, 4}, {20, 20, 20, 20}, true, {}},
    {"FarCornersDoNotWrap", {-2147483647, 0, 2147483647, 0, 5, 5}, {20, 20, 20, 20}, true, {}},
};

class ClipCopy : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClipCopy, MovesCornersAndCutsToBothFrames)
{
    const ClipCase& c = GetParam();
    IVideoFramePtr frame = FramesTesting::makePackedFrame(MediaId::RawMedia, 1, 1);
    RawPainterBackend backend(frame.get());
    // clipCopy changes its first six arguments in place, so it works on a copy of the constant
    // case. The 1 x 1 frame only serves to build the backend; the sizes that count are passed in.
    int v[6] = {c.in[0], c.in[1], c.in[2], c.in[3], c.in[4], c.in[5]};
    ASSERT_EQ(backend.clipCopy(v[0], v[1], v[2], v[3], v[4], v[5], c.sizes[0], c.sizes[1], c.sizes[2], c.sizes[3]),
              c.nothing);
    if (!c.nothing) {
        EXPECT_EQ(std::vector<int>(v, v + 6), std::vector<int>(c.out, c.out + 6));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ClipCopy, ::testing::ValuesIn(kClips),
                         [](const auto& info) { return std::string(info.param.name); });

// Every source pixel read before it is overwritten: the whole picture is taken first, then each
// destination pixel that lies inside the frame gets its source pixel combined.
std::vector<std::uint32_t> memmoveReference(const std::vector<std::uint32_t>& picture, int size, const Rect& area,
                                            Point to,
                                            const std::function<std::uint32_t(std::uint32_t, std::uint32_t)>& op)
{
    // Results go to expected while both operands are read from picture, so no order of the loops
    // can let one written pixel feed another.
    std::vector<std::uint32_t> expected = picture;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const int tx = to.x + x - area.left, ty = to.y + y - area.top;
            // Clips pixel by pixel instead of by corner arithmetic, which makes the reference
            // independent of clipCopy. For a destination of {2, -8}, source rows 2 to 9 fall above
            // the frame and row 10 is the first to land, on row 0.
            if (x < 0 || y < 0 || x >= size || y >= size || tx < 0 || ty < 0 || tx >= size || ty >= size)
                continue;
            expected[ty * size + tx] = op(picture[ty * size + tx], picture[y * size + x]);
        }
    return expected;
}

struct OverlapCase {
    const char* name;
    Point to;
};

// Against the 24 x 26 area at (2, 2), each direction calls for its own copy order. Down puts row 2
// on row 12, which is itself still to be read, so the lower rows must go first; Up needs the
// reverse. RightOnSameRows moves by 3 pixels within each row, where the order of rows does not
// help and the order inside the row decides. PastTheEdge leaves only the 2 x 2 corner at (30, 30),
// with no overlap.
const OverlapCase kOverlaps[] = {
    {"Down", {2, 12}},           {"Up", {2, -8}},
    {"Right", {12, 2}},          {"Left", {-8, 2}},
    {"RightOnSameRows", {5, 2}}, {"LeftOnSameRows", {0, 2}},
    {"DownRight", {9, 5}},       {"UpLeft", {-1, -3}},
    {"DownLeft", {-4, 7}},       {"UpRight", {7, -4}},
    {"InPlace", {2, 2}},         {"PastTheEdge", {30, 30}},
};

class OverlappingCopies : public ::testing::TestWithParam<std::tuple<OverlapCase, MediaId>> {};

TEST_P(OverlappingCopies, CopyRectBehavesLikeMemmove)
{
    const OverlapCase& c = std::get<0>(GetParam());
    IVideoFramePtr frame = FramesTesting::makePackedFrame(std::get<1>(GetParam()), 32, 32);
    const std::vector<std::uint32_t> picture = FramesTesting::randomPixels(32 * 32, 5);
    setPixels(*frame, picture);
    const Rect area{2, 2, 26, 28};
    Painter(frame.get()).copyRect(area, c.to);
    EXPECT_EQ(pixelsOf(*frame), memmoveReference(picture, 32, area, c.to, [](auto, auto s) { return s; }));
}

TEST_P(OverlappingCopies, DrawingAFrameOntoItselfBehavesLikeMemmove)
{
    const OverlapCase& c = std::get<0>(GetParam());
    IVideoFramePtr frame = FramesTesting::makePackedFrame(std::get<1>(GetParam()), 32, 32);
    const std::vector<std::uint32_t> picture = FramesTesting::randomPixels(32 * 32, 6);
    const Rect area{2, 2, 26, 28};
    setPixels(*frame, picture);
    Painter(frame.get()).drawFrame(frame.get(), PaintOperation::Copy, area, c.to);
    EXPECT_EQ(pixelsOf(*frame), memmoveReference(picture, 32, area, c.to, [](auto, auto s) { return s; }));
    // The picture is restored because the Copy has already changed the frame. Xor is harder than
    // Copy: it needs the target's old value as well, and an overlapped pixel is both a target and
    // a source. InPlace combines each pixel with itself, so its area becomes 0.
    setPixels(*frame, picture);
    Painter(frame.get()).drawFrame(frame.get(), PaintOperation::Xor, area, c.to);
    EXPECT_EQ(pixelsOf(*frame), memmoveReference(picture, 32, area, c.to, [](auto t, auto s) { return t ^ s; }));
}

INSTANTIATE_TEST_SUITE_P(Table, OverlappingCopies,
                         ::testing::Combine(::testing::ValuesIn(kOverlaps), ::testing::ValuesIn(kKinds)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + kindName(std::get<1>(info.param));
                         });

TEST(PainterTest, DrawFrameBetweenFramesOfOtherSizesTouchesOnlyTheClippedArea)
{
    IVideoFramePtr source = FramesTesting::makePackedFrame(MediaId::CVMedia, 7, 5);
    IVideoFramePtr target = FramesTesting::makePackedFrame(MediaId::RawMedia, 4, 6);
    const std::vector<std::uint32_t> from = FramesTesting::randomPixels(35, 8);
    setPixels(*source, from);
    setPixels(*target, std::vector<std::uint32_t>(24, kBackground));
    Painter(target.get()).drawFrame(source.get(), PaintOperation::Copy, Rect{-2, 3, 9, 9}, Point{1, -1});
    // Source columns from 0 land from target column 3; source rows 4 and up from target row 0.
    const std::vector<std::uint32_t> pixels = pixelsOf(*target);
    // The target's width of 4 leaves one column and the source's height of 5 leaves one row, so a
    // single pixel is copied: source (0, 4), index 28, to target (3, 0).
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(pixels[y * 4 + x], x == 3 && y == 0 ? from[4 * 7 + 0] : kBackground) << x << "," << y;
}

// Whether the painter's NV12 drawing gives exactly what the system conversion gives for the
// same pixels, whole or for an even-aligned area placed elsewhere.
TEST(PainterTest, Nv12DrawingEqualsTheSystemConversion)
{
    // Both sides are even because NV12 stores one chroma pair for each 2 x 2 block of pixels.
    const int w = 34, h = 22;
    auto nv12 = std::make_shared<RawVideoFrame>(
        createFrameInfo(w, h, MediaInfo(PixelLayout::NV12, ComponentBits::Bits_8, MediaId::RawMedia)));
    std::mt19937 random(4);
    std::uniform_int_distribution<int> sample(16, 235);
    for (auto& byte : nv12->getBuffer())
        byte = static_cast<std::uint8_t>(sample(random));
    IVideoFramePtr system = FramesTesting::makePackedFrame(MediaId::RawMedia, w, h);
    ASSERT_TRUE(VideoFrameConversion::System::convertFrame(nv12.get(), system.get()));
    // The tight system result is the reference for a painted frame with padded rows; pixelsOf
    // returns both in a form that compares directly.
    const std::vector<std::uint32_t> expected = pixelsOf(*system);

    IVideoFramePtr painted = FramesTesting::makePackedFrame(MediaId::CVMedia, w, h);
    auto tracker = std::make_shared<RecordingChangeTracker>();
    painted->setChangeTracker(tracker);
    Painter painter(painted.get());
    painter.drawFrame(nv12.get(), PaintOperation::Copy, Rect{0, 0, w, h}, Point{0, 0});
    EXPECT_EQ(pixelsOf(*painted), expected);
    EXPECT_EQ(tracker->marks, (std::vector<Rect>{Rect{0, 0, w, h}}));

    setPixels(*painted, std::vector<std::uint32_t>(w * h, 0));
    // The 16 x 12 area starts on even source coordinates, so it begins on a whole chroma block,
    // while the destination (1, 3) is odd. Chroma must therefore be chosen by the source position,
    // not by where the pixel lands.
    painter.drawFrame(nv12.get(), PaintOperation::Copy, Rect{4, 6, 20, 18}, Point{1, 3});
    const std::vector<std::uint32_t> area = pixelsOf(*painted);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inside = x >= 1 && x < 17 && y >= 3 && y < 15;
            // Target (x, y) comes from source (x + 3, y + 3), as 4 - 1 and 6 - 3 are both 3.
            // ASSERT stops at the first mismatch instead of reporting up to 748 of them.
            ASSERT_EQ(area[y * w + x], inside ? expected[(y + 3) * w + x + 3] : 0u) << x << "," << y;
        }
}

TEST(PainterTest, ConversionsOtherThanNv12ToBgraAreRefusedAndMarkNothing)
{
    IVideoFramePtr bgra = FramesTesting::makePackedFrame(MediaId::RawMedia, 4, 4);
    IVideoFramePtr rgba = FramesTesting::makePackedFrame(MediaId::RawMedia, 4, 4, PixelLayout::RGBA);
    IVideoFramePtr nv12 = FramesTesting::makePackedFrame(MediaId::RawMedia, 4, 4, PixelLayout::NV12);
    setPixels(*rgba, std::vector<std::uint32_t>(16, kBackground));
    auto tracker = std::make_shared<RecordingChangeTracker>();
    rgba->setChangeTracker(tracker);
    Painter painter(rgba.get());
    EXPECT_EQ(messageOf([&] {
                  // BGRA and RGBA pixels are the same size, yet the draw is refused rather than
                  // copied with red and blue swapped.
                  painter.drawFrame(bgra.get(), PaintOperation::Copy, Rect{0, 0, 4, 4}, Point{});
              }),
              "RawPainterBackend::convertFrame - Not supported");
    EXPECT_EQ(messageOf([&] {
                  painter.drawFrame(nv12.get(), PaintOperation::Copy, Rect{0, 0, 4, 4}, Point{});
              }),
              "RawPainterBackend::convertFrame - Not supported");
    EXPECT_EQ(messageOf([&] {
                  // Here the pair of formats is the one that can be converted, but Xor is not
                  // accepted with it, and a different message says so.
                  Painter(bgra.get()).drawFrame(nv12.get(), PaintOperation::Xor, Rect{0, 0, 4, 4}, {});
              }),
              "RawPainterBackend::convertFrame - This path is not supported");
    EXPECT_EQ(messageOf([&] {
                  painter.drawFrame(nullptr, PaintOperation::Copy, Rect{0, 0, 4, 4}, Point{});
              }),
              "Painter::drawFrame - Invalid source frame supplied");
    // A refused draw must not report a change, so the mark has to come after the checks that
    // throw. The tracker watches rgba only; the Xor attempt above painted on bgra.
    EXPECT_TRUE(tracker->marks.empty());
    EXPECT_EQ(pixelsOf(*rgba), std::vector<std::uint32_t>(16, kBackground));
}

} // namespace
