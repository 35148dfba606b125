/*
 * Checks the image calls on tiny pictures whose results can be worked out by hand, comparing whole
 * buffers where padding or kept bytes matter. A parameterised suite covers refused arguments and
 * shows that the output stays untouched. The remaining tests cover channel and plane order, alpha,
 * transposes and mirrors in place and between padded buffers, and the resize sequence from size
 * query to scaling. Small helpers fill buffers with position-dependent values, so a misplaced
 * pixel shows up as a wrong number.
 */
#include "platform/Ipp/IppImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

using namespace Platform::Ipp;

namespace {

// Each byte equals its index, so an expected result reads directly as a list of source positions.
// Values wrap to 0 after 255.
std::vector<Ipp8u> counting(size_t size)
{
    std::vector<Ipp8u> bytes(size);
    std::iota(bytes.begin(), bytes.end(), Ipp8u{0});
    return bytes;
}

// One refused call: the name becomes the test's suffix, call receives a 64-byte output buffer, and
// status is the exact error expected.
struct RefusalCase {
    const char* name;
    std::function<IppStatus(Ipp8u* out)> call;
    IppStatus status;
};

class IppRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(IppRefusals, BadArgumentsWriteNothing)
{
    // 0xEE differs from the source bytes, which are all 100, so even a single converted or copied
    // byte would break the second comparison.
    std::vector<Ipp8u> out(64, 0xEE);
    EXPECT_EQ(GetParam().call(out.data()), GetParam().status);
    EXPECT_EQ(out, std::vector<Ipp8u>(64, 0xEE));
}

std::vector<Ipp8u> g_source(64, 100);

INSTANTIATE_TEST_SUITE_P(
    Cases, IppRefusals,
    ::testing::Values(
        RefusalCase{"OddWidth420",
                    [](Ipp8u* out) {
                        // Pointers and steps are valid, which leaves the width of 3 as the reason
                        // for refusal.
                        return ippiYCbCr420ToBGR_8u_P2C4R(g_source.data(), 4, g_source.data() + 16, 4, out, 12,
                                                          IppiSize{3, 2}, 255);
                    },
                    ippStsSizeErr},
        RefusalCase{"OddHeight420",
                    [](Ipp8u* out) {
                        return ippiBGRToYCbCr420_8u_AC4P2R(g_source.data(), 8, out, 2, out + 8, 2, IppiSize{2, 3});
                    },
                    ippStsSizeErr},
        RefusalCase{"NullChroma",
                    [](Ipp8u* out) {
                        // The size is a valid 4 x 2, so the null chroma pointer alone decides the
                        // status.
                        return ippiYCbCr420ToRGB_8u_P2C4R(g_source.data(), 4, nullptr, 4, out, 16, IppiSize{4, 2}, 255);
                    },
                    ippStsNullPtrErr},
        RefusalCase{"EmptyCopy",
                    [](Ipp8u* out) {
                        return ippiCopy_8u_C4R(g_source.data(), 16, out, 16, IppiSize{0, 4});
                    },
                    ippStsSizeErr},
        RefusalCase{"BadOrder",
                    [](Ipp8u* out) {
                        // The first two entries are valid and the third is one past the highest
                        // channel, so the refusal comes in the middle of building the shuffle
                        // table.
                        static const int order[4] = {0, 1, 4, 3};
                        return ippiSwapChannels_8u_C4R(g_source.data(), 16, out, 16, IppiSize{4, 1}, order);
                    },
                    ippStsSizeErr},
        RefusalCase{"NonSquareTranspose",
                    [](Ipp8u* out) {
                        // The transpose works in place, so the output buffer serves as the image;
                        // 8 x 4 fits its 64 bytes but is not square.
                        return ippiTranspose_8u_C1IR(out, 8, IppiSize{8, 4});
                    },
                    ippStsSizeErr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IppImageTest, ChannelSwapsAndThreeChannelCopies)
{
    const std::vector<Ipp8u> src = counting(16);
    std::vector<Ipp8u> out(16);
    static const int swapRedBlue[4] = {2, 1, 0, 3};
    // This order takes the dedicated red and blue swap, and the next one, rotate, goes through the
    // general shuffle table.
    ASSERT_EQ(ippiSwapChannels_8u_C4R(src.data(), 8, out.data(), 8, IppiSize{2, 2}, swapRedBlue), ippStsNoErr);
    EXPECT_EQ(out, (std::vector<Ipp8u>{2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15}));
    static const int rotate[4] = {3, 0, 1, 2};
    ASSERT_EQ(ippiSwapChannels_8u_C4R(src.data(), 16, out.data(), 16, IppiSize{1, 1}, rotate), ippStsNoErr);
    // Only one pixel was converted, so only the first four bytes are compared; the rest still hold
    // the previous result.
    EXPECT_EQ(std::vector<Ipp8u>(out.begin(), out.begin() + 4), (std::vector<Ipp8u>{3, 0, 1, 2}));

    const std::vector<Ipp8u> rgb{1, 2, 3, 4, 5, 6};
    // The fill value stands in the alpha bytes afterwards, which shows that the three-channel copy
    // leaves them alone.
    std::vector<Ipp8u> rgba(8, 0xAA);
    ASSERT_EQ(ippiCopy_8u_C3AC4R(rgb.data(), 6, rgba.data(), 8, IppiSize{2, 1}), ippStsNoErr);
    EXPECT_EQ(rgba, (std::vector<Ipp8u>{1, 2, 3, 0xAA, 4, 5, 6, 0xAA}));

    const std::vector<Ipp8u> four = counting(24);
    std::vector<Ipp8u> kept(24, 0xBB);
    ASSERT_EQ(ippiCopy_8u_AC4R(four.data(), 12, kept.data(), 12, IppiSize{3, 2}), ippStsNoErr);
    // Every fourth byte must still be the destination's 0xBB, and the others must come from the
    // source.
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i], i % 4 == 3 ? 0xBB : four[i]) << i;
}

TEST(IppImageTest, PlaneOrdersFollowTheNames)
{
    // Two-plane 2 x 2 picture with Cb 60 and Cr 200.
    const std::vector<Ipp8u> y{50, 60, 70, 80};
    const std::vector<Ipp8u> cbcr{60, 200};
    std::vector<Ipp8u> dy(4), first(1), second(1);
    Ipp8u* planes[3] = {dy.data(), first.data(), second.data()};
    int steps[3] = {2, 1, 1};
    // The steps of 2, 1 and 1 bytes are exactly one row of each plane for a 2 x 2 picture.
    ASSERT_EQ(ippiYCbCr420ToYCrCb420_8u_P2P3R(y.data(), 2, cbcr.data(), 2, planes, steps, IppiSize{2, 2}), ippStsNoErr);
    EXPECT_EQ(dy, y);
    EXPECT_EQ(first[0], 200) << "Cr comes first in a YCrCb array";
    EXPECT_EQ(second[0], 60);

    std::vector<Ipp8u> back(2);
    const Ipp8u* in[3] = {dy.data(), first.data(), second.data()};
    // Feeds the Y, Cr, Cb planes back in. Getting 60, 200 again shows that both directions agree
    // on the plane order.
    ASSERT_EQ(ippiYCrCb420ToYCbCr420_8u_P3P2R(in, steps, dy.data(), 2, back.data(), 2, IppiSize{2, 2}), ippStsNoErr);
    EXPECT_EQ(back, cbcr);

    // Pure red in both packed orders gives the same Y, Cb, Cr.
    const std::vector<Ipp8u> redRgba{255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    // The same four red pixels with bytes 0 and 2 exchanged.
    const std::vector<Ipp8u> redBgra{0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    std::vector<Ipp8u> y1(4), c1(2), y2(4), c2(2);
    ippiRGBToYCbCr420_8u_C4P2R(redRgba.data(), 8, y1.data(), 2, c1.data(), 2, IppiSize{2, 2});
    ippiBGRToYCbCr420_8u_AC4P2R(redBgra.data(), 8, y2.data(), 2, c2.data(), 2, IppiSize{2, 2});
    EXPECT_EQ(y1, y2);
    EXPECT_EQ(c1, c2);
    // Red gives Y = 16 + 65.5, about 82, Cb = 128 - 37.8, about 90, and Cr = 128 + 112 = 240. The
    // tolerance of 1 leaves room for libyuv's integer rounding.
    EXPECT_NEAR(y1[0], 82, 1) << "BT.601 video range";
    EXPECT_NEAR(c1[0], 90, 1);
    EXPECT_NEAR(c1[1], 240, 1);
}

TEST(IppImageTest, AlphaIsTheGivenValue)
{
    const std::vector<Ipp8u> y(4, 128), cbcr{128, 128};
    std::vector<Ipp8u> out(16, 0);
    // An alpha of 7 differs from libyuv's opaque 255 and from the buffer's initial 0, so it can
    // only come from the pass that sets alpha afterwards.
    ippiYCbCr420ToRGB_8u_P2C4R(y.data(), 2, cbcr.data(), 2, out.data(), 8, IppiSize{2, 2}, 7);
    for (int pixel = 0; pixel < 4; ++pixel) {
        EXPECT_EQ(out[4 * pixel + 3], 7);
        // Chroma of 128 is neutral, so red depends on Y alone: (128 - 16) * 1.164 is about 130.
        EXPECT_NEAR(out[4 * pixel], 130, 1);
    }
}

TEST(IppImageTest, TransposeAndMirrorInPlace)
{
    // 3 x 3: 0 1 2 / 3 4 5 / 6 7 8
    std::vector<Ipp8u> grid = counting(9);
    ASSERT_EQ(ippiTranspose_8u_C1IR(grid.data(), 3, IppiSize{3, 3}), ippStsNoErr);
    EXPECT_EQ(grid, (std::vector<Ipp8u>{0, 3, 6, 1, 4, 7, 2, 5, 8}));

    // Read upwards from the last row, then rows reversed: a quarter turn clockwise.
    grid = counting(9);
    // Starting at the last row with step -3, the transpose sees 6 7 8 / 3 4 5 / 0 1 2 and leaves 8
    // 5 2 / 7 4 1 / 6 3 0 in memory. Exchanging the outer rows then gives the turned picture.
    ippiTranspose_8u_C1IR(grid.data() + 6, -3, IppiSize{3, 3});
    ippiMirror_8u_C1IR(grid.data(), 3, IppiSize{3, 3}, ippAxsHorizontal);
    EXPECT_EQ(grid, (std::vector<Ipp8u>{6, 3, 0, 7, 4, 1, 8, 5, 2}));

    struct MirrorCase {
        IppiAxis axis;
        std::vector<Ipp8u> result;
    };
    // The source rows are 0 1 2 3 and 4 5 6 7: the horizontal axis exchanges the rows, the
    // vertical one reverses each row, and both reverse the whole sequence.
    for (const MirrorCase& c :
         {MirrorCase{ippAxsHorizontal, {4, 5, 6, 7, 0, 1, 2, 3}}, MirrorCase{ippAxsVertical, {3, 2, 1, 0, 7, 6, 5, 4}},
          MirrorCase{ippAxsBoth, {7, 6, 5, 4, 3, 2, 1, 0}}}) {
        std::vector<Ipp8u> rows = counting(8);
        ASSERT_EQ(ippiMirror_8u_C1IR(rows.data(), 4, IppiSize{4, 2}, c.axis), ippStsNoErr);
        EXPECT_EQ(rows, c.result) << c.axis;
    }
}

// 32-bit pixels w x h at a step of `stride` pixels, pixel (x, y) = y * 1000 + x, padding 0xEEEEEEEE.
std::vector<Ipp32s> pixelGrid(int w, int h, int stride)
{
    // The padding value cannot be mistaken for a pixel, so a call that reads beyond a row's width
    // is caught by the comparisons.
    std::vector<Ipp32s> grid(static_cast<size_t>(stride) * h, static_cast<Ipp32s>(0xEEEEEEEE));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            grid[y * stride + x] = y * 1000 + x;
    return grid;
}

TEST(IppImageTest, TransposeAndMirrorOfPixelsAtPaddedSteps)
{
    // All four numbers differ, so confusing width with height or one step with the other gives
    // wrong pixels. The transposed rows hold 5 pixels and leave 3 of padding at a step of 8.
    const int w = 7, h = 5, srcStride = 9, dstStride = 8;
    const std::vector<Ipp32s> src = pixelGrid(w, h, srcStride);
    std::vector<Ipp32s> dst(static_cast<size_t>(dstStride) * w, 0x11);
    ASSERT_EQ(ippiTranspose_32s_C1R(src.data(), 4 * srcStride, dst.data(), 4 * dstStride, IppiSize{w, h}), ippStsNoErr);
    for (int j = 0; j < w; ++j) {
        for (int i = 0; i < h; ++i)
            ASSERT_EQ(dst[j * dstStride + i], i * 1000 + j) << i << "," << j;
        for (int i = h; i < dstStride; ++i)
            ASSERT_EQ(dst[j * dstStride + i], 0x11); // padding untouched
    }
    // Written upwards from the last row.
    ASSERT_EQ(ippiTranspose_32s_C1R(src.data(), 4 * srcStride, dst.data() + (w - 1) * dstStride, -4 * dstStride,
                                    IppiSize{w, h}),
              ippStsNoErr);
    // With the destination pointer on the last row and a negative step, logical row j lies in
    // memory row w - 1 - j.
    for (int j = 0; j < w; ++j)
        for (int i = 0; i < h; ++i)
            ASSERT_EQ(dst[(w - 1 - j) * dstStride + i], i * 1000 + j);

    for (IppiAxis axis : {ippAxsHorizontal, ippAxsVertical, ippAxsBoth}) {
        std::vector<Ipp32s> out(static_cast<size_t>(dstStride) * h, 0x11);
        ASSERT_EQ(ippiMirror_32s_C1R(src.data(), 4 * srcStride, out.data(), 4 * dstStride, IppiSize{w, h}, axis),
                  ippStsNoErr);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Works out which source pixel belongs at (x, y). For the vertical axis, output
                // (0, 0) comes from column 6 of row 0 and must be 6; for both axes it comes from
                // (6, 4) and must be 4006.
                const int sx = axis == ippAxsHorizontal ? x : w - 1 - x;
                const int sy = axis == ippAxsVertical ? y : h - 1 - y;
                ASSERT_EQ(out[y * dstStride + x], sy * 1000 + sx) << axis;
            }
    }
}

TEST(IppImageTest, ResizeCallsRefuseWhatTheyCannotDo)
{
    // Starting at -1 makes the 0 written by the successful query visible.
    int specSize = 0, initSize = -1;
    EXPECT_EQ(ippiResizeGetSize_8u(IppiSize{8, 8}, IppiSize{4, 4}, static_cast<IppiInterpolationType>(1), 0, &specSize,
                                   &initSize),
              ippStsBadArgErr);
    ASSERT_EQ(ippiResizeGetSize_8u(IppiSize{8, 8}, IppiSize{4, 4}, ippLinear, 0, &specSize, &initSize), ippStsNoErr);
    EXPECT_EQ(initSize, 0);
    Ipp8u* stateBytes = ippsMalloc_8u(specSize);
    auto* state = reinterpret_cast<IppiResizeSpec_32f*>(stateBytes);
    // Clearing the memory makes sure the spec carries no valid tag, so the next call must answer
    // with the context error.
    std::memset(stateBytes, 0, static_cast<size_t>(specSize));
    int bufferSize = 0;
    EXPECT_EQ(ippiResizeGetBufferSize_8u(state, IppiSize{4, 4}, 4, &bufferSize), ippStsContextMatchErr);
    ASSERT_EQ(ippiResizeLinearInit_8u(IppiSize{8, 8}, IppiSize{4, 4}, state), ippStsNoErr);
    EXPECT_EQ(ippiResizeGetBufferSize_8u(state, IppiSize{4, 4}, 3, &bufferSize), ippStsBadArgErr);
    ASSERT_EQ(ippiResizeGetBufferSize_8u(state, IppiSize{4, 4}, 4, &bufferSize), ippStsNoErr);
    // The caller has to pass a non-null work buffer to the resize, even though the size asked for
    // is a single byte.
    Ipp8u* buffer = ippsMalloc_8u(bufferSize);

    std::vector<Ipp8u> src(8 * 8 * 4, 200), dst(4 * 4 * 4, 0);
    // Keeps the destination step at 16 bytes, one row of 4 pixels, and varies only the arguments
    // under test.
    const auto resize = [&](int srcStep, IppiPoint offset, IppiSize size) {
        return ippiResizeLinear_8u_C4R(src.data(), srcStep, dst.data(), 16, offset, size, ippBorderRepl, nullptr, state,
                                       buffer);
    };
    EXPECT_EQ(resize(32, IppiPoint{1, 0}, IppiSize{4, 4}), ippStsSizeErr);
    EXPECT_EQ(resize(32, IppiPoint{0, 0}, IppiSize{4, 3}), ippStsSizeErr);
    // A source row of 8 pixels takes 32 bytes, so a step of 28 is too short.
    EXPECT_EQ(resize(28, IppiPoint{0, 0}, IppiSize{4, 4}), ippStsStepErr);
    // Confirms that the three refused calls left the destination at zero before the valid one
    // runs.
    EXPECT_EQ(dst, std::vector<Ipp8u>(64, 0));
    ASSERT_EQ(resize(32, IppiPoint{0, 0}, IppiSize{4, 4}), ippStsNoErr);
    // A uniform source must stay uniform under bilinear filtering, so the exact value can be
    // compared without knowing the weights.
    EXPECT_EQ(dst, std::vector<Ipp8u>(64, 200));
    ippsFree(buffer);
    ippsFree(stateBytes);

    std::vector<Ipp32s> pixels(16);
    // Four pixels need 16 bytes per row and the source step is 8. The step check comes before the
    // overlap check.
    EXPECT_EQ(ippiTranspose_32s_C1R(pixels.data(), 8, pixels.data() + 8, 16, IppiSize{4, 2}), ippStsStepErr);
    // The source spans bytes 0 to 24 and the destination bytes 16 to 32, so the two meet.
    EXPECT_EQ(ippiTranspose_32s_C1R(pixels.data(), 16, pixels.data() + 4, 8, IppiSize{2, 2}), ippStsBadArgErr);
    EXPECT_EQ(ippiMirror_32s_C1R(pixels.data(), 16, pixels.data(), 16, IppiSize{4, 1}, ippAxsBoth), ippStsBadArgErr);
}

} // namespace
