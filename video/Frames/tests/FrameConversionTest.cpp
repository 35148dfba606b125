/*
 * Checks frame conversions by filling frames with seeded random bytes, converting them and
 * comparing the result with a floating-point BT.601 reference, with the starting bytes or with
 * swscale's output. Tests write a frame's buffer directly, hand raw pointers to the conversion,
 * then read single samples back through sampleAt for planar layouts and pixelAt for packed ones.
 * Those two readers map the frame on each call, so a write mapping is closed before they run. Four
 * suites share a list of sizes with odd and one-pixel dimensions, because chroma dimensions are
 * halved with the remainder dropped. The last test covers calls that must return false and leave
 * frames unchanged.
 */
#include "video/Frames/RawVideoFrame.h"
#include "video/Frames/VideoFrameAccessor.h"
#include "video/Frames/VideoFrameConversionSystem.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using VideoFrameConversion::System::convertFrame;

MediaInfo media(PixelLayout layout, ComponentBits bits = ComponentBits::Bits_8)
{
    return MediaInfo(layout, bits, MediaId::RawMedia);
}

std::shared_ptr<RawVideoFrame> makeFrame(PixelLayout layout, int w, int h)
{
    return std::make_shared<RawVideoFrame>(createFrameInfo(w, h, media(layout)));
}

// Video-range luma and chroma for planar frames, anything for packed ones.
void fillRandom(RawVideoFrame& frame, std::mt19937& random)
{
    const bool planar = frame.getMediaInfo().pixelLayout() == PixelLayout::NV12 ||
                        frame.getMediaInfo().pixelLayout() == PixelLayout::YV12;
    // Chroma shares the luma limits, since the buffer is filled without regard to planes. The
    // extremes still reach clamping: y 235 with cr 235 gives a red of about 426. The distribution
    // runs over int because the standard does not allow it over byte types, hence the cast below.
    std::uniform_int_distribution<int> value(planar ? 16 : 0, planar ? 235 : 255);
    for (auto& byte : frame.getBuffer())
        byte = static_cast<std::uint8_t>(value(random));
}

struct Ycc {
    int y, cb, cr;
};

// Reads a planar frame's samples; chroma of the nearest stored sample, neutral when there is none.
Ycc sampleAt(RawVideoFrame& frame, int x, int y)
{
    VideoFrameAccessor access(&frame, MapMode::Read, true);
    const FrameData& d = access.readable();
    // Integer division drops an odd last column or row: a 33x7 frame has 16x3 chroma samples, and
    // a frame one pixel wide or high has none.
    const int cw = static_cast<int>(d.width()) / 2, ch = static_cast<int>(d.height()) / 2;
    Ycc s{d.yPtr()[y * d.yStride() + x], 128, 128};
    if (cw == 0 || ch == 0)
        return s;
    // The dropped column or row borrows its neighbour's chroma. At width 33, x = 32 gives 16,
    // which is clamped to 15, the sample that columns 30 and 31 use.
    const int cx = std::min(x / 2, cw - 1), cy = std::min(y / 2, ch - 1);
    // NV12 interleaves Cb and Cr in one plane, so x = 5 reads bytes 4 and 5 of its row. Other
    // layouts are read as three separate planes, so a packed frame must not be passed in.
    if (d.pixelLayout() == PixelLayout::NV12) {
        s.cb = d.uvPtr()[cy * d.uvStride() + 2 * cx];
        s.cr = d.uvPtr()[cy * d.uvStride() + 2 * cx + 1];
    } else {
        s.cb = d.uPtr()[cy * d.uStride() + cx];
        s.cr = d.vPtr()[cy * d.vStride() + cx];
    }
    return s;
}

// Limits the value before rounding, so the result stays within 0 to 255; halves round away from
// zero, as 254.5 does to 255.
int clampByte(double v)
{
    return static_cast<int>(std::lround(std::min(255.0, std::max(0.0, v))));
}

// BT.601 video range, in floating point.
void referenceRgb(const Ycc& s, int rgb[3])
{
    // The luma factor stretches 16..235 over 0..255: y = 16 gives 0 and y = 235 gives 255. Chroma
    // is centred on 128, so a neutral pair gives equal red, green and blue.
    const double y = 1.164383 * (s.y - 16), cb = s.cb - 128, cr = s.cr - 128;
    rgb[0] = clampByte(y + 1.596027 * cr);
    rgb[1] = clampByte(y - 0.391762 * cb - 0.812968 * cr);
    rgb[2] = clampByte(y + 2.017232 * cb);
}

// The inverse for luma: black gives 16 and white about 235. The result stays unrounded, and
// callers compare it with a tolerance.
double referenceY(double r, double g, double b)
{
    return 16 + 0.256788 * r + 0.504129 * g + 0.097906 * b;
}

struct Rgba {
    int r, g, b, a;
};

// Returns the channels by name whatever their byte order, so frames of different packed layouts
// can be compared directly. A layout other than RGBA is read as BGRA, so planar frames must not
// come here.
Rgba pixelAt(RawVideoFrame& frame, int x, int y)
{
    VideoFrameAccessor access(&frame, MapMode::Read, true);
    const FrameData& d = access.readable();
    const unsigned char* p = d.bits() + y * d.bytesPerLine() + 4 * x;
    return d.pixelLayout() == PixelLayout::RGBA ? Rgba{p[0], p[1], p[2], p[3]} : Rgba{p[2], p[1], p[0], p[3]};
}

struct SizeCase {
    int w, h;
};

// 2x2 has a single chroma sample, 5x1 and 1x5 have none, and 3x3 and 33x7 leave an odd column and
// row. Sizes must differ from one another because they become part of test names, which GoogleTest
// requires to be unique.
const std::vector<SizeCase> kSizes{{2, 2}, {3, 3}, {5, 1}, {1, 5}, {33, 7}, {16, 1050}, {64, 36}};

std::string sizeName(const SizeCase& s)
{
    return std::to_string(s.w) + "x" + std::to_string(s.h);
}

struct PairCase {
    PixelLayout from;
    PixelLayout to;
};

// The text ends up in a test name, where GoogleTest accepts letters, digits and underscores, so
// the parser's names must keep to those.
std::string pairName(const PairCase& p)
{
    return Cxx::getParser<PixelLayout>().toString(p.from) + "To" + Cxx::getParser<PixelLayout>().toString(p.to);
}

// The tuple's order, pair then size, must match the generators given to Combine and the std::get
// indices in the name function.
class PlanarToPacked : public ::testing::TestWithParam<std::tuple<PairCase, SizeCase>> {};

TEST_P(PlanarToPacked, EveryPixelWithinTwoOfTheReference)
{
    const auto [pair, size] = GetParam();
    // Seeding from the size makes a failure repeatable: 33x7 gives 4330 on each run, whichever
    // pair is tested.
    std::mt19937 random(static_cast<unsigned>(size.w * 131 + size.h));
    auto source = makeFrame(pair.from, size.w, size.h);
    auto target = makeFrame(pair.to, size.w, size.h);
    fillRandom(*source, random);
    // The marker shows up pixels the conversion skips, and gives the destination a known alpha for
    // the case that keeps it.
    std::fill(target->getBuffer().begin(), target->getBuffer().end(), std::uint8_t{0x5a});
    ASSERT_TRUE(convertFrame(source.get(), target.get()));
    // Only YV12 to RGBA keeps the destination's alpha.
    const int alpha = pair.from == PixelLayout::YV12 && pair.to == PixelLayout::RGBA ? 0x5a : 255;
    int worst = 0;
    for (int y = 0; y < size.h; ++y)
        for (int x = 0; x < size.w; ++x) {
            int rgb[3];
            referenceRgb(sampleAt(*source, x, y), rgb);
            const Rgba got = pixelAt(*target, x, y);
            // The running maximum still points at the right pixel: the assertion below ends the
            // test at the first value over 2, so that value comes from the pixel being reported.
            worst = std::max({worst, std::abs(got.r - rgb[0]), std::abs(got.g - rgb[1]), std::abs(got.b - rgb[2])});
            ASSERT_EQ(got.a, alpha) << x << "," << y;
            ASSERT_LE(worst, 2) << "pixel " << x << "," << y;
        }
}

// Four pairs over seven sizes make 28 tests.
INSTANTIATE_TEST_SUITE_P(Pairs, PlanarToPacked,
                         ::testing::Combine(::testing::Values(PairCase{PixelLayout::NV12, PixelLayout::BGRA},
                                                              PairCase{PixelLayout::NV12, PixelLayout::RGBA},
                                                              PairCase{PixelLayout::YV12, PixelLayout::BGRA},
                                                              PairCase{PixelLayout::YV12, PixelLayout::RGBA}),
                                            ::testing::ValuesIn(kSizes)),
                         [](const auto& info) {
                             return pairName(std::get<0>(info.param)) + "_" + sizeName(std::get<1>(info.param));
                         });

class PackedToPlanar : public ::testing::TestWithParam<std::tuple<PairCase, SizeCase>> {};

// Luma is checked per pixel, chroma per 2x2 block against the block's mean colour. Both references
// are unrounded, so the tolerance of 2 also absorbs the rounding of the stored byte.
TEST_P(PackedToPlanar, LumaAndEachChromaSampleWithinTwoOfTheReference)
{
    const auto [pair, size] = GetParam();
    std::mt19937 random(static_cast<unsigned>(size.w * 17 + size.h));
    auto source = makeFrame(pair.from, size.w, size.h);
    auto target = makeFrame(pair.to, size.w, size.h);
    fillRandom(*source, random);
    ASSERT_TRUE(convertFrame(source.get(), target.get()));
    for (int y = 0; y < size.h; ++y)
        for (int x = 0; x < size.w; ++x) {
            const Rgba p = pixelAt(*source, x, y);
            ASSERT_NEAR(sampleAt(*target, x, y).y, referenceY(p.r, p.g, p.b), 2.0) << x << "," << y;
        }
    // The halved bounds match the stored chroma samples. A 3x3 frame has one block, so its third
    // column and row must not influence chroma; for 5x1 the loop does not run and luma alone is
    // checked.
    for (int cy = 0; cy < size.h / 2; ++cy)
        for (int cx = 0; cx < size.w / 2; ++cx) {
            double r = 0, g = 0, b = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const Rgba p = pixelAt(*source, 2 * cx + dx, 2 * cy + dy);
                    // Averaging the colours first and converting once equals averaging four
                    // converted samples, because the matrix is linear.
                    r += p.r / 4.0;
                    g += p.g / 4.0;
                    b += p.b / 4.0;
                }
            // sampleAt takes pixel coordinates and halves them, so doubling here lands on chroma
            // sample cx, cy.
            const Ycc s = sampleAt(*target, 2 * cx, 2 * cy);
            // The three factors add up to zero, so greys give 128; pure blue gives about 240.
            ASSERT_NEAR(s.cb, 128 - 0.148223 * r - 0.290993 * g + 0.439216 * b, 2.0) << cx << "," << cy;
            ASSERT_NEAR(s.cr, 128 + 0.439216 * r - 0.367788 * g - 0.071427 * b, 2.0) << cx << "," << cy;
        }
}

INSTANTIATE_TEST_SUITE_P(Pairs, PackedToPlanar,
                         ::testing::Combine(::testing::Values(PairCase{PixelLayout::BGRA, PixelLayout::NV12},
                                                              PairCase{PixelLayout::BGRA, PixelLayout::YV12},
                                                              PairCase{PixelLayout::RGBA, PixelLayout::NV12},
                                                              PairCase{PixelLayout::RGBA, PixelLayout::YV12}),
                                            ::testing::ValuesIn(kSizes)),
                         [](const auto& info) {
                             return pairName(std::get<0>(info.param)) + "_" + sizeName(std::get<1>(info.param));
                         });

class ExactRoundTrips : public ::testing::TestWithParam<std::tuple<PairCase, SizeCase>> {};

// These pairs reorder bytes without colour arithmetic, so equality is exact and no tolerance is
// allowed.
TEST_P(ExactRoundTrips, ThereAndBackGivesTheStartingBytes)
{
    const auto [pair, size] = GetParam();
    std::mt19937 random(static_cast<unsigned>(size.w + size.h));
    auto start = makeFrame(pair.from, size.w, size.h);
    auto middle = makeFrame(pair.to, size.w, size.h);
    auto back = makeFrame(pair.from, size.w, size.h);
    fillRandom(*start, random);
    ASSERT_TRUE(convertFrame(start.get(), middle.get()));
    ASSERT_TRUE(convertFrame(middle.get(), back.get()));
    if (pair.from == PixelLayout::BGRA || pair.from == PixelLayout::RGBA) {
        // Whole buffers are compared, which includes the random alpha bytes, so a conversion that
        // forced alpha to 255 would fail.
        EXPECT_EQ(back->getBuffer(), start->getBuffer()) << "alpha included";
        // The round trip alone would also pass if both conversions copied the bytes without
        // swapping red and blue. Reading red from the middle frame in its own byte order catches
        // that.
        EXPECT_EQ(pixelAt(*middle, size.w - 1, size.h - 1).r, pixelAt(*start, size.w - 1, size.h - 1).r);
        return;
    }
    // Planar frames are compared sample by sample, so buffer bytes outside the picture do not
    // count. At 5x1 sampleAt returns neutral chroma for all three frames, which leaves luma as the
    // real check.
    for (int y = 0; y < size.h; ++y)
        for (int x = 0; x < size.w; ++x) {
            const Ycc a = sampleAt(*start, x, y), b = sampleAt(*back, x, y), m = sampleAt(*middle, x, y);
            ASSERT_TRUE(a.y == b.y && a.cb == b.cb && a.cr == b.cr) << x << "," << y;
            // Swapping Cb and Cr in both directions would cancel out in the round trip, so the
            // middle frame is checked too.
            ASSERT_TRUE(a.cb == m.cb && a.cr == m.cr) << "Cb stays Cb at " << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Pairs, ExactRoundTrips,
                         ::testing::Combine(::testing::Values(PairCase{PixelLayout::BGRA, PixelLayout::RGBA},
                                                              PairCase{PixelLayout::RGBA, PixelLayout::BGRA},
                                                              PairCase{PixelLayout::NV12, PixelLayout::YV12},
                                                              PairCase{PixelLayout::YV12, PixelLayout::NV12}),
                                            ::testing::ValuesIn(kSizes)),
                         [](const auto& info) {
                             return pairName(std::get<0>(info.param)) + "_" + sizeName(std::get<1>(info.param));
                         });

// An outside implementation of the same matrix: a picture of random luma under one chroma pair,
// so chroma interpolation plays no part.
class AgainstSwscale : public ::testing::TestWithParam<PairCase> {};

TEST_P(AgainstSwscale, OneChromaUnderRandomLumaMatches)
{
    const PairCase pair = GetParam();
    const int w = 64, h = 32;
    std::mt19937 random(1);
    auto source = makeFrame(pair.from, w, h);
    // Random bytes go over the whole buffer first and the fixed chroma is written afterwards; the
    // other order would wipe the chroma out.
    fillRandom(*source, random);
    {
        // The inner scope ends the write mapping before convertFrame has to map the same frame.
        VideoFrameAccessor access(source.get(), MapMode::Write, true);
        FrameData& d = access.writable();
        for (int cy = 0; cy < h / 2; ++cy)
            for (int cx = 0; cx < w / 2; ++cx) {
                if (pair.from == PixelLayout::NV12) {
                    // The two values lie on opposite sides of 128, so exchanged channels would
                    // show: they add about 115 to red and take about 77 from blue.
                    d.uvPtr()[cy * d.uvStride() + 2 * cx] = 90;
                    d.uvPtr()[cy * d.uvStride() + 2 * cx + 1] = 200;
                } else {
                    d.uPtr()[cy * d.uStride() + cx] = 90;
                    d.vPtr()[cy * d.vStride() + cx] = 200;
                }
            }
    }
    auto target = makeFrame(pair.to, w, h);
    ASSERT_TRUE(convertFrame(source.get(), target.get()));

    // The planes are handed over by role, Y, U, then V, so YV12 frames match YUV420P here whatever
    // order their planes have in memory.
    const AVPixelFormat in = pair.from == PixelLayout::NV12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P;
    SwsContext* sws =
        sws_getContext(w, h, in, w, h, AV_PIX_FMT_RGBA,
                       SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP | SWS_BITEXACT, nullptr,
                       nullptr, nullptr);
    ASSERT_NE(sws, nullptr);
    // The 0 marks the source as video range and the 1 the output as full range, like the reference
    // above. Brightness 0 with contrast and saturation at 1 << 16, which is 1.0 in fixed point,
    // leaves the picture unadjusted.
    sws_setColorspaceDetails(sws, sws_getCoefficients(SWS_CS_ITU601), 0, sws_getCoefficients(SWS_CS_ITU601), 1, 0,
                             1 << 16, 1 << 16);
    std::vector<std::uint8_t> expected(static_cast<size_t>(w) * h * 4);
    {
        VideoFrameAccessor access(source.get(), MapMode::Read, true);
        const FrameData& d = access.readable();
        const std::uint8_t* planes[3] = {d.yPtr(), in == AV_PIX_FMT_NV12 ? d.uvPtr() : d.uPtr(), d.vPtr()};
        const int strides[3] = {static_cast<int>(d.yStride()),
                                static_cast<int>(in == AV_PIX_FMT_NV12 ? d.uvStride() : d.uStride()),
                                static_cast<int>(d.vStride())};
        std::uint8_t* out[1] = {expected.data()};
        const int outStride[1] = {4 * w};
        sws_scale(sws, planes, strides, 0, h, out, outStride);
    }
    // The context is released before the comparisons, because a failing ASSERT returns from the
    // test at once.
    sws_freeContext(sws);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba got = pixelAt(*target, x, y);
            // The expected picture has no row padding: pixel 3,2 starts at byte 4 * (2 * 64 + 3) =
            // 524. It is RGBA for both targets, since pixelAt already evens out the byte order;
            // alpha is not compared.
            const std::uint8_t* e = &expected[static_cast<size_t>(4 * (y * w + x))];
            ASSERT_NEAR(got.r, e[0], 2) << x << "," << y;
            ASSERT_NEAR(got.g, e[1], 2) << x << "," << y;
            ASSERT_NEAR(got.b, e[2], 2) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Pairs, AgainstSwscale,
                         ::testing::Values(PairCase{PixelLayout::NV12, PixelLayout::BGRA},
                                           PairCase{PixelLayout::NV12, PixelLayout::RGBA},
                                           PairCase{PixelLayout::YV12, PixelLayout::BGRA},
                                           PairCase{PixelLayout::YV12, PixelLayout::RGBA}),
                         [](const auto& info) { return pairName(info.param); });

class SameLayoutCopies : public ::testing::TestWithParam<std::tuple<PixelLayout, SizeCase>> {};

// Packed frames must match byte for byte, alpha included. Planar ones are compared through their
// samples, which catches a copy that stops after the luma plane.
TEST_P(SameLayoutCopies, CopyEveryPlaneTheLayoutHas)
{
    const auto [layout, size] = GetParam();
    std::mt19937 random(9);
    auto source = makeFrame(layout, size.w, size.h);
    auto target = makeFrame(layout, size.w, size.h);
    fillRandom(*source, random);
    ASSERT_TRUE(convertFrame(source.get(), target.get()));
    if (layout == PixelLayout::BGRA || layout == PixelLayout::RGBA) {
        EXPECT_EQ(target->getBuffer(), source->getBuffer());
        return;
    }
    for (int y = 0; y < size.h; ++y)
        for (int x = 0; x < size.w; ++x) {
            const Ycc a = sampleAt(*source, x, y), b = sampleAt(*target, x, y);
            ASSERT_TRUE(a.y == b.y && a.cb == b.cb && a.cr == b.cr) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Layouts, SameLayoutCopies,
                         ::testing::Combine(::testing::Values(PixelLayout::BGRA, PixelLayout::RGBA, PixelLayout::NV12,
                                                              PixelLayout::YV12),
                                            ::testing::ValuesIn(kSizes)),
                         [](const auto& info) {
                             return Cxx::getParser<PixelLayout>().toString(std::get<0>(info.param)) + "_" +
                                    sizeName(std::get<1>(info.param));
                         });

// sx, sy is the area's corner in the source, w, h its size and tx, ty its corner in the target.
// The name is used unchanged as the test name.
struct AreaCase {
    const char* name;
    int sx, sy, w, h, tx, ty;
};

class Nv12Areas : public ::testing::TestWithParam<AreaCase> {};

TEST_P(Nv12Areas, EveryPixelTakesItsOwnChroma)
{
    const AreaCase& c = GetParam();
    std::mt19937 random(21);
    // The source has 16x10 chroma samples, so column 32 and row 20 have none of their own and
    // borrow the last one.
    auto source = makeFrame(PixelLayout::NV12, 33, 21);
    fillRandom(*source, random);
    auto target = makeFrame(PixelLayout::BGRA, 40, 30);
    std::fill(target->getBuffer().begin(), target->getBuffer().end(), std::uint8_t{0x11});
    {
        VideoFrameAccessor in(source.get(), MapMode::Read, true);
        VideoFrameAccessor out(target.get(), MapMode::ReadWrite, true);
        // The target corner comes before the size here, unlike the order of the fields in
        // AreaCase.
        VideoFrameConversion::System::convertNV12AreaToBGRA(in.readable(), c.sx, c.sy, out.writable(), c.tx, c.ty, c.w,
                                                            c.h);
    }
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const Rgba got = pixelAt(*target, x, y);
            // The far edges are exclusive: OddLeftColumn covers target columns 5 to 14 and rows 5
            // to 12.
            const bool inside = x >= c.tx && x < c.tx + c.w && y >= c.ty && y < c.ty + c.h;
            if (!inside) {
                // Alpha makes this check reliable, since a converted pixel has alpha 255 and could
                // not pass for the 0x11 fill.
                ASSERT_TRUE(got.r == 0x11 && got.a == 0x11) << "outside the area at " << x << "," << y;
                continue;
            }
            int rgb[3];
            // Chroma follows source coordinates, not the area's own. In OddLeftColumn target
            // column 5 reads source column 3 with chroma 1, and column 6 reads source column 4
            // with chroma 2, so the first pair is split.
            referenceRgb(sampleAt(*source, c.sx + x - c.tx, c.sy + y - c.ty), rgb);
            ASSERT_NEAR(got.r, rgb[0], 2) << x << "," << y;
            ASSERT_NEAR(got.g, rgb[1], 2) << x << "," << y;
            ASSERT_NEAR(got.b, rgb[2], 2) << x << "," << y;
            ASSERT_EQ(got.a, 255);
        }
}

// OneColumn and OneRow end in the target's last column and row, where one step too far would leave
// the frame. TwoByTwoOdd takes source columns 31 and 32 and rows 19 and 20, which all fall on the
// last chroma sample.
INSTANTIATE_TEST_SUITE_P(
    Areas, Nv12Areas,
    ::testing::Values(AreaCase{"Whole", 0, 0, 33, 21, 0, 0}, AreaCase{"OddLeftColumn", 3, 2, 10, 8, 5, 5},
                      AreaCase{"OddTopRow", 4, 5, 9, 11, 0, 1}, AreaCase{"OneColumn", 7, 0, 1, 21, 39, 2},
                      AreaCase{"OneRow", 1, 20, 32, 1, 0, 29}, AreaCase{"TwoByTwoOdd", 31, 19, 2, 2, 10, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameConversionTest, RefusalsLeaveBothFramesUntouched)
{
    auto bgra = makeFrame(PixelLayout::BGRA, 8, 4);
    std::fill(bgra->getBuffer().begin(), bgra->getBuffer().end(), std::uint8_t{3});
    const auto before = bgra->getBuffer();

    // The vector starts as zeros, so a single byte written by the refused conversion would show in
    // the comparison below.
    auto tenBit = std::make_shared<RawVideoFrame>(
        std::vector<std::uint8_t>(8 * 4 * 8), createFrameInfo(8, 4, media(PixelLayout::BGRA, ComponentBits::Bits_10)));
    EXPECT_FALSE(convertFrame(tenBit.get(), bgra.get()));
    EXPECT_FALSE(convertFrame(bgra.get(), tenBit.get()));
    EXPECT_EQ(tenBit->getBuffer(), std::vector<std::uint8_t>(8 * 4 * 8, 0));

    MutableFrameData turned = createFrameInfo(8, 4, media(PixelLayout::RGBA));
    // The orientation has to be set before the frame is built from this description. Size, layout
    // and depth would otherwise be acceptable.
    turned.setOrientation(FrameOrientation::Rotated90);
    auto rotated = std::make_shared<RawVideoFrame>(turned);
    EXPECT_FALSE(convertFrame(bgra.get(), rotated.get()));
    EXPECT_EQ(rotated->getBuffer(), std::vector<std::uint8_t>(8 * 4 * 4, 0));

    auto ayuv = std::make_shared<RawVideoFrame>(std::vector<std::uint8_t>(8 * 4 * 4),
                                                createFrameInfo(8, 4, media(PixelLayout::AYUV)));
    EXPECT_FALSE(convertFrame(ayuv.get(), bgra.get()));

    // One row short: 8x4 pixels do not fit into 8x3.
    auto smaller = makeFrame(PixelLayout::RGBA, 8, 3);
    EXPECT_FALSE(convertFrame(bgra.get(), smaller.get())) << "the work would run past the destination";

    EXPECT_FALSE(convertFrame(bgra.get(), bgra.get())) << "mapped for reading, the frame refuses its writable data";
    // A refusal halfway through must also undo the read mapping it had already made.
    EXPECT_FALSE(bgra->isMapped());
    EXPECT_FALSE(convertFrame(nullptr, bgra.get()));
    // One comparison at the end covers the refused calls above, whether this frame was source or
    // destination.
    EXPECT_EQ(bgra->getBuffer(), before);
}

} // namespace
