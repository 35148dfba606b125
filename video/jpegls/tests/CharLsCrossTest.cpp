// Our codec against CharLS where the two must agree: 8-bit samples, default thresholds, and of the
// colour transforms the one both know. Lossless streams decode bit-exact, near-lossless ones within
// NEAR, in both directions.
#include "video/jpegls/tests/JpegLsTestSupport.h"

#include <charls/charls.h>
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
    // The 8-bit colour cases of the ISO/IEC 14495-1 conformance set: a 256 x 256 photograph with
    // default thresholds, each interleave mode lossless and at NEAR 3; and more NEAR values.
    {"ConformanceC0E0", Pattern::Photo, 256, 256, 3, 0, 0},
    {"ConformanceC1E0", Pattern::Photo, 256, 256, 3, 1, 0},
    {"ConformanceC2E0", Pattern::Photo, 256, 256, 3, 2, 0},
    {"ConformanceC0E3", Pattern::Photo, 256, 256, 3, 0, 3},
    {"ConformanceC1E3", Pattern::Photo, 256, 256, 3, 1, 3},
    {"ConformanceC2E3", Pattern::Photo, 256, 256, 3, 2, 3},
    {"PhotoGrayLossless", Pattern::Photo, 256, 256, 1, 0, 0},
    {"PhotoGrayNear3", Pattern::Photo, 256, 256, 1, 0, 3},
    {"PhotoSampleNear1", Pattern::Photo, 128, 96, 3, 2, 1},
    {"PhotoNoneNear5", Pattern::Photo, 128, 96, 3, 0, 5},
    {"PhotoLineNear10", Pattern::Photo, 128, 96, 3, 1, 10},
    {"PhotoGrayNear31", Pattern::Photo, 128, 96, 1, 0, 31},
    {"DesktopSampleNear7", Pattern::Desktop, 120, 64, 3, 2, 7},
};

INSTANTIATE_TEST_SUITE_P(Images, CharLsCross, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CrossCase>& info) { return std::string(info.param.name); });

// Our transform 1 is the colour transform CharLS calls HP1 (the difference of each outer component
// to the middle one, plus half the alphabet), carried in the same APP8 segment. CharLS puts that
// segment in front of the frame header, where our reader skips whatever it finds; moved behind the
// frame header, as our encoder writes it, CharLS's stream decodes with ours, and the coded data of
// the two encoders is the same byte for byte.
TEST(CharLsColourTransform, TransformOneCrossesBothWays)
{
    for (int interleave : {1, 2}) {
        SCOPED_TRACE(interleave);
        const int w = 256, h = 256;
        const auto pixels = makeImage(Pattern::Photo, w, h, 3, 5);
        charls::jpegls_encoder encoder;
        encoder.frame_info({static_cast<uint32_t>(w), static_cast<uint32_t>(h), 8, 3})
            .interleave_mode(static_cast<charls::interleave_mode>(interleave))
            .color_transformation(charls::color_transformation::hp1);
        std::vector<uint8_t> theirs(encoder.estimated_destination_size());
        encoder.destination(theirs);
        theirs.resize(encoder.encode(pixels));

        const auto markers = listMarkers(theirs);
        const auto app8 = findMarker(markers, 0xFFE8);
        const auto sof = findMarker(markers, 0xFFF7);
        ASSERT_TRUE(app8 && sof);
        ASSERT_LT(app8->offset, sof->offset);
        const auto segment = [&](const Marker& m) {
            return std::vector<uint8_t>(theirs.begin() + static_cast<ptrdiff_t>(m.offset),
                                        theirs.begin() + static_cast<ptrdiff_t>(m.offset + 2 + m.length));
        };
        const auto app8Bytes = segment(*app8), sofBytes = segment(*sof);
        std::vector<uint8_t> reordered(theirs.begin(), theirs.begin() + static_cast<ptrdiff_t>(app8->offset));
        reordered.insert(reordered.end(), sofBytes.begin(), sofBytes.end());
        reordered.insert(reordered.end(), app8Bytes.begin(), app8Bytes.end());
        reordered.insert(reordered.end(), theirs.begin() + static_cast<ptrdiff_t>(sof->offset + 2 + sof->length),
                         theirs.end());
        const Decoded d = decodeOurs(reordered);
        ASSERT_TRUE(d.ok) << d.messages;
        EXPECT_EQ(d.info.scans[0].colorXForm, 1);
        EXPECT_EQ(d.pixels, pixels);

        JInfo info = makeInfo(w, h, 3, interleave, 0);
        info.scans[0].colorXForm = 1;
        const auto ours = encodeOurs(info, pixels.data());
        int decodedInterleave = -1;
        EXPECT_EQ(decodeCharLs(ours, decodedInterleave), pixels);
        EXPECT_EQ(ours, reordered);
    }
}

} // namespace
