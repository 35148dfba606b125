// Every vector form of the ZaDore block kernels against the scalar reference on random blocks:
// the format's arithmetic wraps in 16 bits, so the forms agree on every input, extremes included.
#include "video/ZaDore/ZaDoreKernels.h"
#include "video/ZaDore/ZaDorePrediction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

template <typename Fn> std::string variantName(const testing::TestParamInfo<ZaDoreKernels::Variant<Fn>>& info)
{
    return info.param.name;
}

struct Range {
    const char* name;
    int low, high;
};

// Full 16-bit values exercise the wrapping, the small ones the clamps and the usual blocks.
const Range kRanges[] = {
    {"any 16-bit value", -32768, 32767},
    {"usual magnitudes", -4096, 4096},
    {"small values", -64, 64},
};

class ZaDoreInverseTransformKernel
    : public testing::TestWithParam<ZaDoreKernels::Variant<ZaDoreKernels::InverseTransform>> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ZaDoreInverseTransformKernel);

TEST_P(ZaDoreInverseTransformKernel, MatchesTheScalarForm)
{
    std::mt19937 random(46);
    for (const Range& range : kRanges) {
        std::uniform_int_distribution<int> value(range.low, range.high);
        for (int trial = 0; trial < 3000; ++trial) {
            int16_t coefficients[64];
            for (int16_t& c : coefficients)
                c = static_cast<int16_t>(value(random));
            // Most blocks are sparse: keep only the first few of half of them.
            if (trial & 1)
                std::fill(coefficients + 1 + trial % 17, coefficients + 64, int16_t(0));
            int16_t expected[64], actual[64];
            ZaDoreKernels::inverseTransformScalar(coefficients, expected);
            GetParam().fn(coefficients, actual);
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ(actual[i], expected[i]) << range.name << ", trial " << trial << ", sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, ZaDoreInverseTransformKernel,
                         testing::ValuesIn(ZaDoreKernels::inverseTransformVariants()),
                         variantName<ZaDoreKernels::InverseTransform>);

class ZaDoreColorKernel : public testing::TestWithParam<ZaDoreKernels::Variant<ZaDoreKernels::Color>> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ZaDoreColorKernel);

TEST_P(ZaDoreColorKernel, MatchesTheScalarFormAndKeepsToItsBlock)
{
    constexpr ptrdiff_t kPitch = 11;
    constexpr uint32_t kUntouched = 0xDEADBEEF;
    std::mt19937 random(47);
    for (const Range& range : kRanges) {
        std::uniform_int_distribution<int> value(range.low, range.high);
        for (int trial = 0; trial < 3000; ++trial) {
            int16_t planes[3][64];
            for (auto& plane : planes)
                for (int16_t& v : plane)
                    v = static_cast<int16_t>(value(random));
            std::vector<uint32_t> expected(8 * kPitch, kUntouched), actual(8 * kPitch, kUntouched);
            ZaDoreKernels::colorScalar(planes[0], planes[1], planes[2], expected.data(), kPitch);
            GetParam().fn(planes[0], planes[1], planes[2], actual.data(), kPitch);
            ASSERT_EQ(actual, expected) << range.name << ", trial " << trial;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, ZaDoreColorKernel, testing::ValuesIn(ZaDoreKernels::colorVariants()),
                         variantName<ZaDoreKernels::Color>);

// The run-and-copy form of the palette prediction against the pixel-by-pixel one, on upper rows
// drawn from few colours (so repeats, and repeats of d, are frequent) and on every stretch length.
TEST(ZaDorePrediction, MatchesThePixelByPixelForm)
{
    std::mt19937 random(48);
    for (const uint32_t colors : {1u, 2u, 3u, 0x1000000u}) {
        std::uniform_int_distribution<uint32_t> color(0, colors - 1);
        for (int trial = 0; trial < 20000; ++trial) {
            const int n = 1 + trial % 8;
            uint32_t expectedColumns[8], actualColumns[8];
            for (uint32_t& c : expectedColumns)
                c = color(random);
            std::copy_n(expectedColumns, 8, actualColumns);
            ZaDoreKernels::PredictionState expected{color(random), color(random)};
            ZaDoreKernels::PredictionState actual = expected;
            uint32_t expectedLine[9], actualLine[9];
            std::fill_n(expectedLine, 9, 0xDEADBEEF);
            std::fill_n(actualLine, 9, 0xDEADBEEF);
            ZaDoreKernels::predictSerial(expectedColumns, expectedLine, n, expected);
            ZaDoreKernels::predict(actualColumns, actualLine, n, actual);
            const std::string where = std::to_string(colors) + " colours, trial " + std::to_string(trial);
            ASSERT_TRUE(std::equal(expectedLine, expectedLine + 9, actualLine)) << where;
            ASSERT_TRUE(std::equal(expectedColumns, expectedColumns + 8, actualColumns)) << where;
            ASSERT_EQ(actual.d, expected.d) << where;
            ASSERT_EQ(actual.l, expected.l) << where;
        }
    }
}

// A stretch between two events, written in one step into its block row, against the same stretch
// pixel by pixel: the pixels before and after it, in the line and in the upper row, stay as they are.
TEST(ZaDorePrediction, StretchWithinARowMatchesThePixelByPixelForm)
{
    std::mt19937 random(49);
    for (const uint32_t colors : {1u, 2u, 3u, 0x1000000u}) {
        std::uniform_int_distribution<uint32_t> color(0, colors - 1);
        for (int trial = 0; trial < 20000; ++trial) {
            const int j = trial % 8;
            const int n = 1 + (trial / 8) % (8 - j);
            uint32_t expectedColumns[8], actualColumns[8], expectedLine[8], actualLine[8];
            for (int i = 0; i < 8; ++i) {
                expectedColumns[i] = color(random);
                expectedLine[i] = 0xDEAD0000u + static_cast<uint32_t>(i);
            }
            std::copy_n(expectedColumns, 8, actualColumns);
            std::copy_n(expectedLine, 8, actualLine);
            ZaDoreKernels::PredictionState expected{color(random), color(random)};
            ZaDoreKernels::PredictionState actual = expected;
            ZaDoreKernels::predictSerial(expectedColumns + j, expectedLine + j, n, expected);
            ZaDoreKernels::predictWithinRow8(actualColumns, actualLine, j, n, actual);
            const std::string where = std::to_string(colors) + " colours, from " + std::to_string(j) + ", " +
                                      std::to_string(n) + " pixels, trial " + std::to_string(trial);
            ASSERT_TRUE(std::equal(expectedLine, expectedLine + 8, actualLine)) << where;
            ASSERT_TRUE(std::equal(expectedColumns, expectedColumns + 8, actualColumns)) << where;
            ASSERT_EQ(actual.d, expected.d) << where;
            ASSERT_EQ(actual.l, expected.l) << where;
        }
    }
}

// A block without events, whose rows after the first run of the left colour are filled, against
// every row predicted pixel by pixel; the image around the block (pitch 11) stays untouched.
TEST(ZaDorePrediction, BlockWithoutEventsMatchesThePixelByPixelForm)
{
    constexpr ptrdiff_t kPitch = 11;
    std::mt19937 random(50);
    for (const uint32_t colors : {1u, 2u, 3u, 0x1000000u}) {
        std::uniform_int_distribution<uint32_t> color(0, colors - 1);
        for (int trial = 0; trial < 20000; ++trial) {
            const int h = 1 + trial % 8;
            uint32_t expectedColumns[8], actualColumns[8], expectedLeft[8], actualLeft[8];
            for (int i = 0; i < 8; ++i) {
                expectedColumns[i] = color(random);
                expectedLeft[i] = color(random);
            }
            std::copy_n(expectedColumns, 8, actualColumns);
            std::copy_n(expectedLeft, 8, actualLeft);
            const uint32_t corner = color(random);
            std::vector<uint32_t> expected(8 * kPitch, 0xDEADBEEF), actual(8 * kPitch, 0xDEADBEEF);
            uint32_t previousLeft = corner;
            for (int r = 0; r < h; ++r) {
                ZaDoreKernels::PredictionState s{previousLeft, expectedLeft[r]};
                previousLeft = expectedLeft[r];
                ZaDoreKernels::predictSerial(expectedColumns, expected.data() + r * kPitch, 8, s);
                expectedLeft[r] = s.l;
            }
            ZaDoreKernels::predictBlock8(actualColumns, actual.data(), kPitch, h, corner, actualLeft);
            const std::string where =
                std::to_string(colors) + " colours, " + std::to_string(h) + " rows, trial " + std::to_string(trial);
            ASSERT_EQ(actual, expected) << where;
            ASSERT_TRUE(std::equal(expectedColumns, expectedColumns + 8, actualColumns)) << where;
            ASSERT_TRUE(std::equal(expectedLeft, expectedLeft + 8, actualLeft)) << where;
        }
    }
}

} // namespace
