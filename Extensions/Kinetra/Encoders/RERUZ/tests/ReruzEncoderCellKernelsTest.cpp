// Every vector set of the RERUZ encoder's cell analysis against the scalar reference, on random
// and edge cells: colour planes, neighbour step bins, the bins in use, zone counts, block colours and
// the run coder's predictions.
#include "Extensions/Kinetra/Encoders/RERUZ/ReruzEncoderKernels.h"
#include "Extensions/Kinetra/Encoders/RERUZ/tests/ReruzSampleDraw.h"

#include "video/RERUZ/RERUZ_Base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace ReruzEncoderKernels {

// Test names and failures show the set by its name.
void PrintTo(const CellKernels& kernels, std::ostream* os)
{
    *os << kernels.name;
}

} // namespace ReruzEncoderKernels

namespace {

using ReruzEncoderKernels::CellKernels;
using ReruzEncoderKernels::kForwardSampleLimit;

const CellKernels& scalar()
{
    return ReruzEncoderKernels::cellKernelsScalar();
}

class ReruzCellKernels : public testing::TestWithParam<CellKernels> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ReruzCellKernels);

// A 32-bit image with rows of its own, so a block can sit anywhere in it.
struct Pixels {
    uint32_t width, height;
    std::vector<uint32_t> data;
    std::vector<const uint32_t*> rows;
    Pixels(uint32_t w, uint32_t h) : width(w), height(h), data(static_cast<size_t>(w) * h), rows(h)
    {
        for (uint32_t y = 0; y < h; ++y)
            rows[y] = data.data() + static_cast<size_t>(y) * w;
    }
};

TEST_P(ReruzCellKernels, ColourPlanesMatchTheScalarForm)
{
    std::mt19937 random(61);
    Pixels image(40, 24);
    // Random words (the top byte must not count), then the channel extremes.
    for (uint32_t& p : image.data)
        p = static_cast<uint32_t>(random());
    const uint32_t extremes[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF00FF, 0xFFFF0000u, 0x00FFFF};
    for (uint32_t i = 0; i < 64; ++i)
        image.data[(i / 8) * image.width + i % 8] = extremes[(i * 5) % 8];
    for (uint32_t y = 0; y + 8 <= image.height; y += 3)
        for (uint32_t x = 0; x + 8 <= image.width; x += 5) {
            int32_t expected[3][64], actual[3][64];
            scalar().colourPlanes(image.rows.data(), x, y, expected[0], expected[1], expected[2]);
            GetParam().colourPlanes(image.rows.data(), x, y, actual[0], actual[1], actual[2]);
            for (int plane = 0; plane < 3; ++plane)
                for (int i = 0; i < 64; ++i)
                    ASSERT_EQ(actual[plane][i], expected[plane][i])
                        << "cell " << x << "," << y << " plane " << plane << " sample " << i;
        }
}

// The 112 defined bins of a step-bin result.
std::vector<int32_t> definedBins(const int32_t* bins)
{
    std::vector<int32_t> out;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 7; ++c)
            out.push_back(bins[8 * r + c]);
    out.insert(out.end(), bins + 64, bins + 64 + 56);
    return out;
}

TEST_P(ReruzCellKernels, StepBinsMatchTheScalarFormWithinTheSampleLimit)
{
    struct Case {
        const char* name;
        int32_t limit;
        bool extremes;
    };
    // Alternating extremes give the largest steps; small samples sit on the rounding edges.
    const Case cases[] = {
        {"extremes", kForwardSampleLimit, true},
        {"any sample", kForwardSampleLimit, false},
        {"small samples", 1 << 17, false},
    };
    std::mt19937 random(62);
    for (const Case& c : cases) {
        ReruzSampleDraw sample(c.limit, c.extremes);
        for (int trial = 0; trial < 2000; ++trial) {
            int32_t plane[64];
            for (int32_t& p : plane)
                p = sample(random);
            int32_t expected[ReruzEncoderKernels::kStepBins], actual[ReruzEncoderKernels::kStepBins];
            const int32_t top = scalar().stepBins(plane, expected);
            ASSERT_EQ(GetParam().stepBins(plane, actual), top) << c.name << ", trial " << trial;
            ASSERT_EQ(definedBins(actual), definedBins(expected)) << c.name << ", trial " << trial;
        }
    }
}

TEST_P(ReruzCellKernels, StepBinsRefuseSamplesBeyondTheLimit)
{
    for (int position : {0, 7, 36, 63})
        for (int32_t outside : {kForwardSampleLimit + 1, -kForwardSampleLimit - 1, INT32_MIN, INT32_MAX}) {
            int32_t plane[64];
            std::fill_n(plane, 64, 1000);
            plane[position] = outside;
            int32_t bins[ReruzEncoderKernels::kStepBins];
            EXPECT_EQ(GetParam().stepBins(plane, bins), -1) << "sample " << outside << " at " << position;
        }
}

TEST(ReruzCellKernelsScalar, StepBinsOfAnyPlaneStopAtTheTopBin)
{
    int32_t plane[64];
    for (int i = 0; i < 64; ++i)
        plane[i] = (i + i / 8) % 2 ? INT32_MAX : INT32_MIN;
    int32_t bins[ReruzEncoderKernels::kStepBins];
    EXPECT_EQ(scalar().stepBins(plane, bins), ReruzEncoderKernels::kLargestStepBin);
    for (int32_t b : definedBins(bins))
        EXPECT_EQ(b, ReruzEncoderKernels::kLargestStepBin);
}

TEST_P(ReruzCellKernels, ZoneCountsMatchTheScalarForm)
{
    std::mt19937 random(63);
    // Each coefficient below, at or above the threshold in either sign, with the extremes.
    const int32_t levels[] = {0, 0xBFFF, 0xC000, -0xBFFF, -0xC000, 1 << 20, INT32_MAX, INT32_MIN, INT32_MIN + 1};
    for (int trial = 0; trial < 20000; ++trial) {
        int32_t coefficients[64] = {};
        // Sparse cells are the usual ones: the last large slot of each zone moves about.
        const int large = trial % 64;
        for (int i = 0; i < large; ++i)
            coefficients[random() % 64] = levels[random() % std::size(levels)];
        uint32_t expected[3], actual[3];
        scalar().zoneCounts(coefficients, expected);
        GetParam().zoneCounts(coefficients, actual);
        for (int zone = 0; zone < 3; ++zone)
            ASSERT_EQ(actual[zone], expected[zone]) << "trial " << trial << ", zone " << zone;
    }
}

TEST_P(ReruzCellKernels, BinsInUseMatchTheScalarForm)
{
    using ReruzEncoderKernels::kCountSets;
    using ReruzEncoderKernels::kCountStride;
    using ReruzEncoderKernels::kUsedWords;
    std::mt19937 random(67);
    for (int trial = 0; trial < 4000; ++trial) {
        // From empty sets to full ones, every count from 1 to 255, each bin edge of a vector and word.
        std::vector<uint8_t> counts(kCountSets * kCountStride, 0);
        const uint32_t filled = static_cast<uint32_t>(trial) % 300;
        for (uint32_t i = 0; i < filled; ++i)
            counts[random() % counts.size()] = static_cast<uint8_t>(1 + random() % 255);
        if (trial < static_cast<int>(kCountSets * kCountStride))
            counts[static_cast<size_t>(trial)] = static_cast<uint8_t>(1 + trial % 255);
        uint64_t expected[kUsedWords], actual[kUsedWords];
        scalar().binsInUse(counts.data(), expected);
        std::fill(std::begin(actual), std::end(actual), ~uint64_t(0));
        GetParam().binsInUse(counts.data(), actual);
        for (uint32_t word = 0; word < kUsedWords; ++word)
            ASSERT_EQ(actual[word], expected[word]) << "trial " << trial << ", word " << word;
    }
}

TEST(ReruzCellKernelsScalar, BinsInUseNameEveryHeldBin)
{
    using ReruzEncoderKernels::kCountStride;
    std::vector<uint8_t> counts(ReruzEncoderKernels::kCountSets * kCountStride, 0);
    // Bin 0 in the first set, 63 and 64 in the second, the last bin in the fourth.
    counts[0] = 1;
    counts[kCountStride + 63] = 2;
    counts[kCountStride + 64] = 255;
    counts[3 * kCountStride + ReruzEncoderKernels::kLargestStepBin] = 7;
    uint64_t used[ReruzEncoderKernels::kUsedWords];
    scalar().binsInUse(counts.data(), used);
    EXPECT_EQ(used[0], 1u | uint64_t(1) << 63);
    EXPECT_EQ(used[1], 1u);
    EXPECT_EQ(used[2], 0u);
    EXPECT_EQ(used[3], 0u);
    EXPECT_EQ(used[4], uint64_t(1) << (ReruzEncoderKernels::kLargestStepBin - 256));
}

TEST(ReruzCellKernelsScalar, ZoneCountsNameTheLastLargeSlotOfEachZone)
{
    int32_t coefficients[64] = {};
    // Zone A's slot 5, zone C's slot 21 (negative); zone B only below the threshold.
    coefficients[RERUZ_Base::BlockPath[5]] = 0xC000;
    coefficients[RERUZ_Base::BlockPath[1]] = 0x7FFFFFFF;
    coefficients[RERUZ_Base::BlockPath[22 + 9]] = 0xBFFF;
    coefficients[RERUZ_Base::BlockPath[44 + 21]] = -0xC000;
    uint32_t counts[3];
    scalar().zoneCounts(coefficients, counts);
    EXPECT_EQ(counts[0], 5u);
    EXPECT_EQ(counts[1], 0u);
    EXPECT_EQ(counts[2], 21u);
}

TEST_P(ReruzCellKernels, BlockColoursMatchTheScalarForm)
{
    struct Case {
        const char* name;
        uint32_t colours;   // distinct colours the pixels are drawn from
        uint32_t runLength; // pixels of one colour in a row, on average
    };
    const Case cases[] = {
        {"solid", 1, 1000},     {"two-colour text", 2, 3}, {"three colours", 3, 5},   {"eight colours", 8, 2},
        {"nine colours", 9, 4}, {"noise", 4096, 1},        {"few, long runs", 5, 40},
    };
    std::mt19937 random(64);
    for (const Case& c : cases)
        for (int trial = 0; trial < 300; ++trial) {
            Pixels image(77, 40);
            std::vector<uint32_t> palette(c.colours);
            for (uint32_t& p : palette)
                p = random() & 0xFFFFFF;
            uint32_t current = palette[0];
            for (uint32_t& p : image.data) {
                if (random() % c.runLength == 0)
                    current = palette[random() % c.colours];
                // The top byte varies and must not count.
                p = current | (random() << 24);
            }
            const uint32_t x = random() % 40, y = random() % 8;
            // Whole cells have a path of their own; other blocks any size.
            const bool cell = trial % 2 == 0;
            const uint32_t w = cell ? 8 : 1 + random() % std::min(33u, image.width - x);
            const uint32_t h = cell ? 8 : 1 + random() % (image.height - y);
            for (uint32_t limit : {1u, 3u, 8u, ReruzEncoderKernels::kMaxBlockColours, 40u}) {
                uint32_t expected[40] = {}, actual[40] = {};
                const uint32_t n = scalar().blockColours(image.rows.data(), x, y, w, h, limit, expected);
                ASSERT_EQ(GetParam().blockColours(image.rows.data(), x, y, w, h, limit, actual), n)
                    << c.name << ", trial " << trial << ", limit " << limit << ", block " << x << "," << y << " " << w
                    << "x" << h;
                ASSERT_TRUE(std::equal(expected, expected + n, actual)) << c.name << ", trial " << trial;
            }
        }
}

TEST(ReruzCellKernelsScalar, BlockColoursInOrderOfFirstAppearanceOrZeroBeyondTheLimit)
{
    Pixels image(8, 2);
    const uint32_t pixels[16] = {5, 5, 7, 0x01000005, 9, 7, 5, 5, 11, 5, 5, 5, 5, 5, 5, 5};
    std::copy(pixels, pixels + 16, image.data.begin());
    uint32_t colours[8];
    ASSERT_EQ(scalar().blockColours(image.rows.data(), 0, 0, 8, 2, 4, colours), 4u);
    EXPECT_EQ(std::vector<uint32_t>(colours, colours + 4), (std::vector<uint32_t>{5, 7, 9, 11}));
    EXPECT_EQ(scalar().blockColours(image.rows.data(), 0, 0, 8, 2, 3, colours), 0u);
    EXPECT_EQ(scalar().blockColours(image.rows.data(), 0, 0, 8, 1, 3, colours), 3u);
}

TEST_P(ReruzCellKernels, PredictionsMatchTheScalarForm)
{
    struct Case {
        const char* name;
        uint32_t colours; // the pixels, upper row and neighbours are drawn from these
    };
    // Few colours make the equal-neighbour choice and the hits common; many make misses common.
    const Case cases[] = {{"one colour", 1}, {"two colours", 2}, {"four colours", 4}, {"any colour", 1u << 24}};
    std::mt19937 random(65);
    for (const Case& c : cases)
        for (int trial = 0; trial < 5000; ++trial) {
            auto colour = [&] { return static_cast<uint32_t>(random() % c.colours) * 0x010101u & 0xFFFFFF; };
            uint32_t in[8], up[8];
            for (int j = 0; j < 8; ++j) {
                // The pixels' top byte must not count; the upper row holds colours as stored.
                in[j] = colour() | (random() << 24);
                up[j] = colour();
            }
            const uint32_t left = colour(), corner = colour();
            uint32_t expectedUp[8], actualUp[8], expected[8], actual[8];
            std::copy_n(up, 8, expectedUp);
            std::copy_n(up, 8, actualUp);
            const uint32_t misses = scalar().predictEight(in, expectedUp, left, corner, expected);
            ASSERT_EQ(GetParam().predictEight(in, actualUp, left, corner, actual), misses)
                << c.name << ", trial " << trial;
            ASSERT_TRUE(std::equal(expected, expected + 8, actual)) << c.name << ", trial " << trial;
            ASSERT_TRUE(std::equal(expectedUp, expectedUp + 8, actualUp)) << c.name << ", trial " << trial;
        }
}

// A whole cell of 1 to 8 rows at an odd place in a wider image, with the left column and the
// corner above it: the misses, the predictions and both context lines left behind.
TEST_P(ReruzCellKernels, CellPredictionsMatchTheScalarForm)
{
    const uint32_t palettes[] = {1, 2, 4, 1u << 24};
    std::mt19937 random(69);
    Pixels image(24, 12);
    for (uint32_t colours : palettes)
        for (int trial = 0; trial < 3000; ++trial) {
            auto colour = [&] { return static_cast<uint32_t>(random() % colours) * 0x010101u & 0xFFFFFF; };
            for (uint32_t& p : image.data)
                p = colour() | (random() << 24);
            const uint32_t h = 1 + static_cast<uint32_t>(trial) % 8, x = random() % 17, y = random() % (13 - h);
            // side[-1] is the corner above the left column.
            uint32_t up[8], side[9];
            for (uint32_t& u : up)
                u = colour();
            for (uint32_t& l : side)
                l = colour();
            uint32_t expectedUp[8], actualUp[8], expectedSide[9], actualSide[9], expected[64], actual[64];
            std::copy_n(up, 8, expectedUp);
            std::copy_n(up, 8, actualUp);
            std::copy_n(side, 9, expectedSide);
            std::copy_n(side, 9, actualSide);
            const uint64_t misses =
                scalar().predictCell(image.rows.data(), x, y, h, expectedUp, expectedSide + 1, expected);
            ASSERT_EQ(GetParam().predictCell(image.rows.data(), x, y, h, actualUp, actualSide + 1, actual), misses)
                << colours << " colours, trial " << trial;
            if (h < 8) {
                ASSERT_EQ(misses >> (8 * h), 0u) << "bits beyond the cell's rows";
            }
            ASSERT_TRUE(std::equal(expected, expected + 8 * h, actual)) << colours << " colours, trial " << trial;
            ASSERT_TRUE(std::equal(expectedUp, expectedUp + 8, actualUp)) << colours << " colours, trial " << trial;
            ASSERT_TRUE(std::equal(expectedSide, expectedSide + 9, actualSide))
                << colours << " colours, trial " << trial;
        }
}

// The cell form is predictEight row after row, a row's last pixel the corner of the next row's first.
TEST(ReruzCellKernelsScalar, CellPredictionChainsItsRows)
{
    Pixels image(8, 2);
    const uint32_t rows[2][8] = {{8, 5, 5, 5, 5, 5, 5, 5}, {5, 6, 6, 6, 6, 6, 6, 6}};
    std::copy_n(&rows[0][0], 16, image.data.begin());
    // The corner 9 above the left column 7 and 5; the upper row all 5.
    uint32_t up[8], side[3] = {9, 7, 5}, predictions[16];
    std::fill_n(up, 8, 5u);
    const uint64_t misses = scalar().predictCell(image.rows.data(), 0, 0, 2, up, side + 1, predictions);
    // Row 0: 8 misses its left 7, the first 5 its left 8. Row 1: its left 5 equals its corner, row
    // 0's last 5 (not the 7 that was there), so the upper 8 is predicted and the 5 misses; the first
    // 6 misses its left 5.
    EXPECT_EQ(misses, uint64_t(0x303));
    EXPECT_EQ(predictions[8], 8u);
    EXPECT_EQ(side[1], 5u);
    EXPECT_EQ(side[2], 6u);
    EXPECT_TRUE(std::equal(up, up + 8, rows[1]));
}

TEST(ReruzCellKernelsScalar, PredictionTakesTheUpperPixelWhenTheLeftMatchesTheCorner)
{
    // Lane 0: left 1 equals corner 1, so its upper 7 is predicted and the pixel hits. Lane 1: left 7
    // (pixel 0) equals corner 7 (upper 0), so its upper 3 is predicted and the pixel 5 misses.
    const uint32_t in[8] = {7, 5, 5, 5, 5, 5, 5, 5};
    uint32_t up[8] = {7, 3, 3, 3, 3, 3, 3, 3};
    uint32_t predictions[8];
    const uint32_t misses = scalar().predictEight(in, up, 1, 1, predictions);
    EXPECT_EQ(predictions[0], 7u);
    EXPECT_EQ(predictions[1], 3u);
    // Lane 2: left 5 differs from corner 3, so the left 5 is predicted: a hit, as are the rest.
    EXPECT_EQ(predictions[2], 5u);
    EXPECT_EQ(misses, 0x2u);
    EXPECT_EQ(std::vector<uint32_t>(up, up + 8), std::vector<uint32_t>(in, in + 8));
}

INSTANTIATE_TEST_SUITE_P(Variants, ReruzCellKernels, testing::ValuesIn(ReruzEncoderKernels::cellKernelVariants()),
                         [](const testing::TestParamInfo<ReruzCellKernels::ParamType>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
