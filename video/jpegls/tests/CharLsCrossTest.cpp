// Our codec against CharLS where the two must agree: 8-bit samples, default thresholds and no
// colour transform of our own. Lossless streams decode bit-exact, near-lossless ones within NEAR,
// in both directions.
#include "video/jpegls/tests/JpegLsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace JpegLsTest;

struct CrossCase {
    const char* name;
    Pattern pattern;
    int width;
    int height;
    int components;
    int interleave;
    int near;
};

class CharLsCross : public ::testing::TestWithParam<CrossCase> {};

TEST_P(CharLsCross, CharLsEncodesOursDecodes)
{
    const CrossCase& c = GetParam();
    const auto pixels = makeImage(c.pattern, c.width, c.height, c.components, 7);
    const auto stream = encodeCharLs(pixels, c.width, c.height, c.components, c.interleave, c.near);
    const Decoded d = decodeOurs(stream);
    ASSERT_TRUE(d.ok) << d.messages;
    EXPECT_EQ(d.info.width, c.width);
    EXPECT_EQ(d.info.height, c.height);
    EXPECT_EQ(d.info.components, c.components);
    if (c.near == 0) {
        EXPECT_EQ(d.pixels, pixels);
    } else {
        EXPECT_LE(maxDifference(d.pixels, pixels), c.near);
        // Both ends reconstruct the same samples, so CharLS's own decode is ours exactly.
        int interleave = -1;
        EXPECT_EQ(d.pixels, decodeCharLs(stream, interleave));
    }
}

TEST_P(CharLsCross, OursEncodesCharLsDecodes)
{
    const CrossCase& c = GetParam();
    const auto pixels = makeImage(c.pattern, c.width, c.height, c.components, 11);
    const JInfo info = makeInfo(c.width, c.height, c.components, c.interleave, c.near);
    const auto stream = encodeOurs(info, pixels.data());
    ASSERT_FALSE(stream.empty());
    int interleave = -1;
    const auto decoded = decodeCharLs(stream, interleave);
    if (c.components > 1) {
        EXPECT_EQ(interleave, c.interleave);
    }
    if (c.near == 0) {
        EXPECT_EQ(decoded, pixels);
    } else {
        EXPECT_LE(maxDifference(decoded, pixels), c.near);
        EXPECT_EQ(decodeOurs(stream).pixels, decoded);
    }
    // The same image and parameters give CharLS's bytes: both follow the same coding rules.
    EXPECT_EQ(stream, encodeCharLs(pixels, c.width, c.height, c.components, c.interleave, c.near));
}

const CrossCase kCases[] = {
    {"GrayDesktopLossless", Pattern::Desktop, 97, 61, 1, 0, 0},
    {"GrayTextNear2", Pattern::Text, 64, 40, 1, 0, 2},
    {"GrayNoiseLossless", Pattern::Noise, 33, 17, 1, 0, 0},
    {"GrayGradientNear2", Pattern::Gradient, 50, 31, 1, 0, 2},
    {"RgbDesktopNone", Pattern::Desktop, 81, 45, 3, 0, 0},
    {"RgbDesktopLine", Pattern::Desktop, 81, 45, 3, 1, 0},
    {"RgbDesktopSample", Pattern::Desktop, 81, 45, 3, 2, 0},
    {"RgbTextLineNear2", Pattern::Text, 67, 29, 3, 1, 2},
    {"RgbTextSampleNear2", Pattern::Text, 67, 29, 3, 2, 2},
    {"RgbNoneNear2", Pattern::Gradient, 40, 22, 3, 0, 2},
    {"RgbFlatLine", Pattern::Flat, 129, 9, 3, 1, 0},
    {"RgbNoiseSample", Pattern::Noise, 31, 13, 3, 2, 0},
    {"RgbNoiseLineNear2", Pattern::Noise, 31, 13, 3, 1, 2},
    {"RgbGradientSample", Pattern::Gradient, 77, 19, 3, 2, 0},
    {"OnePixel", Pattern::Noise, 1, 1, 3, 1, 0},
    {"OneColumn", Pattern::Text, 1, 37, 3, 2, 0},
    {"OneRow", Pattern::Desktop, 211, 1, 1, 0, 0},
    {"RgbaLine", Pattern::Desktop, 45, 33, 4, 1, 0},
};

INSTANTIATE_TEST_SUITE_P(Images, CharLsCross, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CrossCase>& info) { return std::string(info.param.name); });

} // namespace
