// Every vector form of the ZaDore encoder's kernels against its scalar reference.
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreBitWriter.h"
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreCoefficientCodes.h"
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreColorPlanes.h"
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreEdgeBins.h"
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreEncoder.h"
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreForwardTransform.h"
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreMispredictions.h"
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDorePaletteIndex.h"
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreQuantiser.h"
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreScanMask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using ZaDoreEncoderKernels::ColorPlanes;
using ZaDoreEncoderKernels::ForwardTransform;
using ZaDoreEncoderKernels::kVectorSampleLimit;

// Runs each vector form and its scalar reference on the same input and requires equal results,
// mostly on random blocks from fixed seeds. The transform, colour plane, edge bin and quantiser
// suites take their forms from the encoder's variant lists, so a form listed there is tested
// without a change here. The inline helpers and the bit writer have plain tests against a serial
// form or a simple model. The random loops stop at the first mismatch and name the trial, which a
// rerun with the same library reaches again.
template <typename Fn> std::string variantName(const testing::TestParamInfo<ZaDoreKernels::Variant<Fn>>& info)
{
    // gtest appends this to the test's name, so the names in one list must differ and hold nothing
    // but letters, digits and underscores.
    return info.param.name;
}

// How the samples of a block are drawn: the vector forms work in 16-bit lanes up to the limit and
// must hand larger blocks to the scalar form, so both sides of the limit are covered, and blocks
// of only +-limit give the largest intermediates the lanes must hold.
struct SampleSource {
    const char* name;
    // Both bounds are inclusive. They are int because the distributions below draw int; the
    // samples are cast to 16 bits afterwards.
    int low, high;
    // When true, each sample is low or high by a fair coin, with nothing in between; when false,
    // it is uniform over the whole range.
    bool extremesOnly;
};

// Shared by the transform, pair and edge bin tests. In the row one beyond the limit each sample is
// -513 or 513, so even a flat block must leave the 16-bit path; the two rows at the limit, 512
// included, must stay on it.
const SampleSource kSources[] = {
    {"any 16-bit value", INT16_MIN, INT16_MAX, false},
    {"within the limit", -kVectorSampleLimit, kVectorSampleLimit, false},
    {"the limit's two extremes", -kVectorSampleLimit, kVectorSampleLimit, true},
    {"one beyond the limit", -kVectorSampleLimit - 1, kVectorSampleLimit + 1, true},
    {"planar samples", -128, 127, false},
};

class ZaDoreForwardTransformKernel : public testing::TestWithParam<ZaDoreKernels::Variant<ForwardTransform>> {};
// gtest reports a suite without instances as a failure. This permits it, for a processor whose
// list of vector forms is empty.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ZaDoreForwardTransformKernel);

TEST_P(ZaDoreForwardTransformKernel, MatchesTheScalarForm)
{
    // The fixed seed repeats the same blocks on each run, so the trial number in a failure message
    // is enough to find the block again.
    std::mt19937 random(146);
    for (const SampleSource& source : kSources) {
        std::uniform_int_distribution<int> value(source.low, source.high);
        std::bernoulli_distribution sign(0.5);
        // Each fifth trial overwrites the tail of its block with the first sample, from 0, 24 or
        // 48 on: trial 0 makes the whole block flat, trial 10 rows 3 to 7 and trial 5 the last two
        // rows.
        for (int trial = 0; trial < 20000; ++trial) {
            int16_t samples[64];
            for (int16_t& s : samples)
                s = static_cast<int16_t>(source.extremesOnly ? (sign(random) ? source.high : source.low)
                                                             : value(random));
            // Flat and half-flat blocks are the common ones.
            if (trial % 5 == 0)
                std::fill(samples + (trial % 3) * 24, samples + 64, samples[0]);
            int16_t expected[64], actual[64];
            ZaDoreEncoderKernels::forwardTransformScalar(samples, expected);
            GetParam().fn(samples, actual);
            ASSERT_TRUE(std::equal(expected, expected + 64, actual)) << source.name << ", trial " << trial;
        }
    }
}

// The basis patterns of the transform drive single coefficients to their extremes.
TEST_P(ZaDoreForwardTransformKernel, MatchesTheScalarFormOnSignPatternsAtTheLimit)
{
    // The low byte of pattern gives a sign per row and the high byte one per column; a sample is
    // positive where the two bits differ. Pattern 0 is thus -512 throughout, and pattern 7 has 512
    // in rows 0 to 2 and -512 below. The step of 7 shares no factor with 256, so the 9363 patterns
    // tried still reach each row byte and each column byte, though not each combination.
    for (int pattern = 0; pattern < 256 * 256; pattern += 7) {
        int16_t samples[64];
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                samples[8 * y + x] = static_cast<int16_t>(
                    (((pattern >> y) ^ (pattern >> (8 + x))) & 1) ? kVectorSampleLimit : -kVectorSampleLimit);
        int16_t expected[64], actual[64];
        ZaDoreEncoderKernels::forwardTransformScalar(samples, expected);
        GetParam().fn(samples, actual);
        ASSERT_TRUE(std::equal(expected, expected + 64, actual)) << "pattern " << pattern;
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, ZaDoreForwardTransformKernel,
                         testing::ValuesIn(ZaDoreEncoderKernels::forwardTransformVariants()),
                         variantName<ForwardTransform>);

using ZaDoreEncoderKernels::ForwardTransformPair;

// Works on a copy of the encoder's list, which stays as it is, and adds the form made of two
// single transforms. The result therefore has at least one entry, and the pair suite needs no
// permission to be without instances.
std::vector<ZaDoreKernels::Variant<ForwardTransformPair>> pairForms()
{
    std::vector<ZaDoreKernels::Variant<ForwardTransformPair>> forms =
        ZaDoreEncoderKernels::forwardTransformPairVariants();
    forms.push_back({"pairOfSingles", ZaDoreEncoderKernels::forwardTransformPairOfSingles});
    return forms;
}

class ZaDoreForwardTransformPairKernel : public testing::TestWithParam<ZaDoreKernels::Variant<ForwardTransformPair>> {};

// Two blocks at once against the scalar form on each, the two drawn from every pair of sources, so
// that one block beyond the limit sits beside one within it.
TEST_P(ZaDoreForwardTransformPairKernel, MatchesTheScalarFormOnEachBlock)
{
    std::mt19937 random(155);
    std::bernoulli_distribution sign(0.5);
    // Captures the generator and the coin by reference, so both blocks of a pair continue one
    // random sequence and differ from each other.
    auto draw = [&](const SampleSource& source, int16_t* samples, int trial) {
        std::uniform_int_distribution<int> value(source.low, source.high);
        for (int i = 0; i < 64; ++i)
            samples[i] =
                static_cast<int16_t>(source.extremesOnly ? (sign(random) ? source.high : source.low) : value(random));
        if (trial % 5 == 0)
            std::fill(samples + (trial % 3) * 24, samples + 64, samples[0]);
    };
    // The 25 ordered pairs matter because the AVX2 form checks both blocks with one mask: a single
    // sample beyond the limit in either sends both down the single path, and each result must
    // still land in its own output.
    for (const SampleSource& first : kSources) {
        for (const SampleSource& second : kSources) {
            for (int trial = 0; trial < 2000; ++trial) {
                int16_t a[64], b[64];
                draw(first, a, trial);
                // The shifted trial number keeps the two flat fills apart: the first block is
                // filled at trials 0, 5, 10 and the second at 4, 9, 14, so a partly or wholly flat
                // block sits beside one drawn in full.
                draw(second, b, trial + 1);
                int16_t expectedA[64], expectedB[64], actualA[64], actualB[64];
                ZaDoreEncoderKernels::forwardTransformScalar(a, expectedA);
                ZaDoreEncoderKernels::forwardTransformScalar(b, expectedB);
                GetParam().fn(a, b, actualA, actualB);
                const std::string where =
                    std::string(first.name) + " beside " + second.name + ", trial " + std::to_string(trial);
                // The blocks are compared separately, so the failing line tells whether the first
                // or the second output is wrong.
                ASSERT_TRUE(std::equal(expectedA, expectedA + 64, actualA)) << where;
                ASSERT_TRUE(std::equal(expectedB, expectedB + 64, actualB)) << where;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, ZaDoreForwardTransformPairKernel, testing::ValuesIn(pairForms()),
                         variantName<ForwardTransformPair>);

class ZaDoreColorPlanesKernel : public testing::TestWithParam<ZaDoreKernels::Variant<ColorPlanes>> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ZaDoreColorPlanesKernel);

// Every colour once, with a random top byte, in blocks of a wider image.
TEST_P(ZaDoreColorPlanesKernel, MatchesTheScalarFormOnEveryColour)
{
    // Wider than the block's 8 pixels, so a form that takes the rows as adjacent reads the wrong
    // ones. At 52 bytes a row, the row starts also move through the four pixel offsets within 16
    // bytes, which a form that assumes aligned rows would not survive.
    constexpr ptrdiff_t kPitch = 13;
    std::mt19937 random(147);
    // Holds 8 rows of 13 entries. Columns 8 to 12 are not written again and stay 0, so reading
    // them in place of a pixel gives wrong colours.
    std::vector<uint32_t> block(8 * kPitch);
    // Takes 64 consecutive colours a block, 262144 blocks in all. With first = 64, i = 10 puts
    // colour 74 in row 1, column 2, which is entry 15.
    for (uint32_t first = 0; first < (1u << 24); first += 64) {
        for (int i = 0; i < 64; ++i)
            block[static_cast<size_t>((i >> 3) * kPitch + (i & 7))] =
                (first + static_cast<uint32_t>(i)) | (random() & 0xFF000000u);
        int16_t expected[3][64], actual[3][64];
        ZaDoreEncoderKernels::colorPlanesScalar(block.data(), kPitch, expected[0], expected[1], expected[2]);
        GetParam().fn(block.data(), kPitch, actual[0], actual[1], actual[2]);
        // All three planes come from one call, so the message names the plane as well as the first
        // colour of the block.
        for (int p = 0; p < 3; ++p)
            ASSERT_TRUE(std::equal(expected[p], expected[p] + 64, actual[p]))
                << "plane " << p << ", colours from " << std::hex << first;
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, ZaDoreColorPlanesKernel,
                         testing::ValuesIn(ZaDoreEncoderKernels::colorPlanesVariants()), variantName<ColorPlanes>);

using ZaDoreEncoderKernels::EdgeBins;

class ZaDoreEdgeBinsKernel : public testing::TestWithParam<ZaDoreKernels::Variant<EdgeBins>> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ZaDoreEdgeBinsKernel);

// Uses the sample sources of the transform tests, flat tails included, and compares the returned
// value as well as the bins.
TEST_P(ZaDoreEdgeBinsKernel, MatchesTheScalarForm)
{
    std::mt19937 random(150);
    for (const SampleSource& source : kSources) {
        std::uniform_int_distribution<int> value(source.low, source.high);
        std::bernoulli_distribution sign(0.5);
        for (int trial = 0; trial < 20000; ++trial) {
            int16_t plane[64];
            for (int16_t& s : plane)
                s = static_cast<int16_t>(source.extremesOnly ? (sign(random) ? source.high : source.low)
                                                             : value(random));
            if (trial % 5 == 0)
                std::fill(plane + (trial % 3) * 24, plane + 64, plane[0]);
            // Both arrays start as zeros, so a bin that one form leaves alone and the other sets
            // shows up as a difference. The entry after the last bin is room a form may write to;
            // the comparison below stops before it.
            uint8_t expected[ZaDoreEncoderKernels::kEdgeCount + 1] = {},
                                                                actual[ZaDoreEncoderKernels::kEdgeCount + 1] = {};
            const int expectedMax = ZaDoreEncoderKernels::edgeBinsScalar(plane, expected);
            const int actualMax = GetParam().fn(plane, actual);
            ASSERT_EQ(actualMax, expectedMax) << source.name << ", trial " << trial;
            ASSERT_TRUE(std::equal(expected, expected + ZaDoreEncoderKernels::kEdgeCount, actual))
                << source.name << ", trial " << trial;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, ZaDoreEdgeBinsKernel, testing::ValuesIn(ZaDoreEncoderKernels::edgeBinsVariants()),
                         variantName<EdgeBins>);

using ZaDoreEncoderKernels::Quantise;

class ZaDoreQuantiserKernel : public testing::TestWithParam<ZaDoreKernels::Variant<Quantise>> {};
// Needed outside x86-64, where quantiseVariants returns an empty list.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ZaDoreQuantiserKernel);

// The encoder's own tables at every quality (the planar ones exceed 16 bits at the top), then
// arbitrary steps, negative and huge ones included, on coefficients from the whole 16-bit range.
TEST_P(ZaDoreQuantiserKernel, MatchesTheScalarForm)
{
    // Collects 712 tables: six for each of 102 quality settings, then 100 random ones. Each is
    // copied out of the encoder, so the next setting cannot alter one already collected.
    std::vector<std::vector<int32_t>> tables;
    ZaDoreEncoder encoder;
    for (int q = 0; q <= 101; ++q) {
        encoder.set_quality(q);
        encoder.set_video_quality(q);
        for (int t = 0; t < 4; ++t)
            tables.emplace_back(encoder.quant_table(t), encoder.quant_table(t) + 64);
        for (int t = 0; t < 2; ++t)
            tables.emplace_back(encoder.video_table(t), encoder.video_table(t) + 64);
    }
    std::mt19937 random(149);
    // The first range stays within 16 bits and so exercises the vector multiply. The second spans
    // all of int32_t, where a table almost surely has a step whose upper half is not 0, which
    // sends quantiseSse2 to the scalar form.
    for (const int32_t high : {65535, INT32_MAX}) {
        std::uniform_int_distribution<int32_t> step(high == 65535 ? 0 : INT32_MIN, high);
        for (int i = 0; i < 50; ++i) {
            std::vector<int32_t> table(64);
            for (int32_t& s : table)
                s = step(random);
            tables.push_back(table);
        }
    }
    std::uniform_int_distribution<int> value(INT16_MIN, INT16_MAX);
    for (size_t t = 0; t < tables.size(); ++t) {
        for (int trial = 0; trial < 40; ++trial) {
            int16_t coefficients[64];
            // A fourth of the trials use the full range. The others shift right by 0 to 12 bits,
            // so that small coefficients, whose levels are near 0, are common too: trial 9 shifts
            // by 9 and draws from -64 to 63.
            for (int16_t& c : coefficients)
                c = static_cast<int16_t>(trial % 4 == 0 ? value(random) : value(random) >> (trial % 13));
            // The most negative value has no positive counterpart in 16 bits, so each block checks
            // the clamp to 32767. The 0 beside it must give level 0 and no sign whatever its step
            // is. Both move on with the trial, and so pass through different lanes.
            coefficients[trial % 64] = INT16_MIN;
            coefficients[(trial + 1) % 64] = 0;
            uint32_t expectedLevels[64], actualLevels[64];
            bool expectedNegative[64], actualNegative[64];
            const uint64_t expected =
                ZaDoreEncoderKernels::quantiseScalar(coefficients, tables[t].data(), expectedLevels, expectedNegative);
            const uint64_t actual = GetParam().fn(coefficients, tables[t].data(), actualLevels, actualNegative);
            // The mask, the levels and the signs are all compared. Signs count even where the
            // level is 0, so a form may not skip them there.
            ASSERT_EQ(actual, expected) << "table " << t << ", trial " << trial;
            ASSERT_TRUE(std::equal(expectedLevels, expectedLevels + 64, actualLevels)) << "table " << t;
            ASSERT_TRUE(std::equal(expectedNegative, expectedNegative + 64, actualNegative)) << "table " << t;
        }
    }
}

// On x86-64 this yields the test Variants/ZaDoreQuantiserKernel.MatchesTheScalarForm/sse2, a name
// that can be used as a filter.
INSTANTIATE_TEST_SUITE_P(Variants, ZaDoreQuantiserKernel, testing::ValuesIn(ZaDoreEncoderKernels::quantiseVariants()),
                         variantName<Quantise>);

class ZaDoreNarrowQuantiserKernel
    : public testing::TestWithParam<ZaDoreKernels::Variant<ZaDoreEncoderKernels::QuantiseNarrow>> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ZaDoreNarrowQuantiserKernel);

// The forms fed steps narrowed once against the scalar form on the full table: the encoder's image
// tables at every quality, then arbitrary 16-bit steps, on coefficients from the whole 16-bit range.
// Tables with a step outside 16 bits are refused, so the encoder keeps the full form for them.
TEST_P(ZaDoreNarrowQuantiserKernel, MatchesTheScalarForm)
{
    // Leaves out the planar tables, which the full quantiser's test includes: narrowSteps refuses
    // a step beyond 16 bits, and the assertion below would fail.
    std::vector<std::vector<int32_t>> tables;
    ZaDoreEncoder encoder;
    for (int q = 0; q <= 101; ++q) {
        encoder.set_quality(q);
        for (int t = 0; t < 4; ++t)
            tables.emplace_back(encoder.quant_table(t), encoder.quant_table(t) + 64);
    }
    std::mt19937 random(154);
    std::uniform_int_distribution<int32_t> step(0, 65535);
    for (int i = 0; i < 50; ++i) {
        // Each fifth table is constant: i = 0 gives steps of 0, for which all levels are 0, and i
        // = 5 gives steps of 65535, which a signed 16-bit multiply would take for -1.
        std::vector<int32_t> table(64);
        for (int32_t& s : table)
            s = i % 5 == 0 ? 65535 * (i & 1) : step(random);
        tables.push_back(table);
    }
    std::uniform_int_distribution<int> value(INT16_MIN, INT16_MAX);
    for (size_t t = 0; t < tables.size(); ++t) {
        uint16_t steps[64];
        // Must hold before steps is used, since its contents are unspecified after a refusal.
        ASSERT_TRUE(ZaDoreEncoderKernels::narrowSteps(tables[t].data(), steps)) << "table " << t;
        for (int trial = 0; trial < 40; ++trial) {
            int16_t coefficients[64];
            for (int16_t& c : coefficients)
                c = static_cast<int16_t>(trial % 4 == 0 ? value(random) : value(random) >> (trial % 13));
            coefficients[trial % 64] = INT16_MIN;
            coefficients[(trial + 1) % 64] = 0;
            uint32_t expectedLevels[64], actualLevels[64];
            bool expectedNegative[64], actualNegative[64];
            // The reference takes the table before narrowing, so an error in narrowSteps would
            // show here as well. Its mask is by coefficient index and has to go through scanOrder
            // before it can be compared.
            const uint64_t expected = ZaDoreEncoderKernels::scanOrder(
                ZaDoreEncoderKernels::quantiseScalar(coefficients, tables[t].data(), expectedLevels, expectedNegative));
            const uint64_t actual = GetParam().fn(coefficients, steps, actualLevels, actualNegative);
            ASSERT_EQ(actual, expected) << "table " << t << ", trial " << trial;
            // The narrow scalar form is not in the variant list, so it is checked here beside the
            // form under test.
            uint32_t scalarLevels[64];
            bool scalarNegative[64];
            ASSERT_EQ(ZaDoreEncoderKernels::quantiseNarrowScalar(coefficients, steps, scalarLevels, scalarNegative),
                      expected)
                << "table " << t << ", trial " << trial;
            ASSERT_TRUE(std::equal(expectedLevels, expectedLevels + 64, scalarLevels)) << "table " << t;
            ASSERT_TRUE(std::equal(expectedLevels, expectedLevels + 64, actualLevels)) << "table " << t;
            ASSERT_TRUE(std::equal(expectedNegative, expectedNegative + 64, actualNegative)) << "table " << t;
        }
    }
    // The two values next to the accepted range and the two ends of int32_t, each as a single bad
    // step among valid ones; one is enough to refuse the table.
    for (const int32_t outside : {-1, 65536, INT32_MIN, INT32_MAX}) {
        std::vector<int32_t> table(64, 100);
        table[37] = outside;
        uint16_t steps[64];
        EXPECT_FALSE(ZaDoreEncoderKernels::narrowSteps(table.data(), steps)) << outside;
    }
}

// The scan-order mask on the blocks that show a misplaced bit: none, every one, and each scan
// position alone, with the other coefficients just below a level and the one at the limit.
TEST_P(ZaDoreNarrowQuantiserKernel, MarksEachScanPositionWithALevel)
{
    // With the largest step a magnitude m from 1 to 32767 scales to m - 1. The smallest with a
    // level is then 7: (6 + 2) >> 3 = 1, while 6 gives (5 + 2) >> 3 = 0.
    uint16_t steps[64];
    std::fill_n(steps, 64, uint16_t{65535});
    uint32_t levels[64];
    bool negative[64];
    int16_t coefficients[64];
    // A magnitude of 3 gives ((3 * 65535 >> 16) + 2) >> 3 = 0, one of 7 the level 1.
    std::fill_n(coefficients, 64, int16_t{3});
    // With no level anywhere the mask must be exactly 0, whichever way it is put into scan order.
    EXPECT_EQ(GetParam().fn(coefficients, steps, levels, negative), 0u);
    std::fill_n(coefficients, 64, INT16_MIN);
    // Each -32768 is clamped to 32767 and gets the level (32766 + 2) >> 3 = 4096, so all 64 bits
    // are due, the top one included.
    EXPECT_EQ(GetParam().fn(coefficients, steps, levels, negative), ~uint64_t(0));
    for (int z = 0; z < 64; ++z) {
        // The background is negative but has no level, so a form that let signs into its mask
        // would set 63 wrong bits.
        std::fill_n(coefficients, 64, int16_t{-3});
        // Alternates between the largest magnitude and the smallest that has a level, so a zero
        // test that fails at either end is caught.
        coefficients[ZaDoreTables::disorder_[z]] = z % 2 == 0 ? INT16_MAX : -7;
        EXPECT_EQ(GetParam().fn(coefficients, steps, levels, negative), uint64_t(1) << z) << "scan position " << z;
        // The inverse case: one missing level among 64. It shows a bit wrongly set at z, which the
        // case above cannot.
        std::fill_n(coefficients, 64, INT16_MIN);
        coefficients[ZaDoreTables::disorder_[z]] = 0;
        EXPECT_EQ(GetParam().fn(coefficients, steps, levels, negative), ~(uint64_t(1) << z)) << "scan position " << z;
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, ZaDoreNarrowQuantiserKernel,
                         testing::ValuesIn(ZaDoreEncoderKernels::quantiseNarrowVariants()),
                         variantName<ZaDoreEncoderKernels::QuantiseNarrow>);

// The whole-row form of the misprediction test against the pixel-by-pixel one, on rows drawn from
// few colours (so repeats are frequent), every row width, and top bytes that must be ignored.
TEST(ZaDoreMispredictions, MatchThePixelByPixelForm)
{
    std::mt19937 random(148);
    for (const uint32_t colors : {1u, 2u, 3u, 0x1000000u}) {
        std::uniform_int_distribution<uint32_t> color(0, colors - 1);
        for (int trial = 0; trial < 20000; ++trial) {
            // Widths run from 1 to 8. Where SSE2 is compiled in, width 8 takes the vector path,
            // one trial in eight; the narrower rows check that the others reach the serial form.
            const int w = 1 + trial % 8;
            uint32_t line[8], expectedUp[8], actualUp[8];
            for (int j = 0; j < 8; ++j) {
                line[j] = color(random) | (random() & 0xFF000000u);
                // The row above, d and l get no top byte, because both forms mask the pixels of
                // line and nothing else.
                expectedUp[j] = actualUp[j] = color(random);
            }
            const uint32_t d = color(random), l = color(random);
            uint32_t expectedPredictions[8] = {}, actualPredictions[8] = {};
            const uint32_t expected =
                ZaDoreEncoderKernels::mispredictionsSerial(expectedUp, line, w, d, l, expectedPredictions);
            const uint32_t actual = ZaDoreEncoderKernels::mispredictions(actualUp, line, w, d, l, actualPredictions);
            const std::string where = std::to_string(colors) + " colours, trial " + std::to_string(trial);
            ASSERT_EQ(actual, expected) << where;
            // Compares all eight entries whatever the width, so those from w on must be left
            // unchanged. The predictions are compared up to w, as far as they are written.
            ASSERT_TRUE(std::equal(expectedUp, expectedUp + 8, actualUp)) << where;
            ASSERT_TRUE(std::equal(expectedPredictions, expectedPredictions + w, actualPredictions)) << where;
        }
    }
}

// The whole-row colour check against the pixel-by-pixel one, on rows of few colours (so rows of
// one colour are frequent) whose top bytes must be ignored.
TEST(ZaDoreMispredictions, RowOfColourMatchesThePixelByPixelForm)
{
    std::mt19937 random(149);
    // Few colours keep the true result in play: with one it is certain, with two it has a chance
    // of 1 in 256 a row. Over 24-bit colours it would practically never occur.
    for (const uint32_t colors : {1u, 2u, 3u}) {
        std::uniform_int_distribution<uint32_t> color(0, colors - 1);
        for (int trial = 0; trial < 20000; ++trial) {
            uint32_t line[8];
            for (uint32_t& pixel : line)
                pixel = color(random) | (random() & 0xFF000000u);
            // Has no top byte: the forms mask the pixels but compare c as it is given.
            const uint32_t c = color(random);
            ASSERT_EQ(ZaDoreEncoderKernels::rowOfColour(line, c), ZaDoreEncoderKernels::rowOfColourSerial(line, c))
                << colors << " colours, trial " << trial;
        }
    }
}

// The prefix code written as one store where it fits in 32 bits against its two parts written
// one after the other, for every value length and every B up to 32, at every offset in the word.
TEST(ZaDoreBitWriterTest, PrefixCodeMatchesItsPartsWrittenApart)
{
    std::mt19937 random(150);
    for (int trial = 0; trial < 3000; ++trial) {
        // Large enough that neither writer runs out: 20 rounds of at most 64 code bits and 31
        // filler bits come to 1900 bits, or 238 bytes.
        std::vector<uint8_t> expectedBytes(1024), actualBytes(1024);
        ZaDoreBitWriter expected, actual;
        expected.start(expectedBytes.data(), expectedBytes.size());
        actual.start(actualBytes.data(), actualBytes.size());
        for (int step = 0; step < 20; ++step) {
            const uint32_t b = static_cast<uint32_t>(random() % 33);
            const uint32_t length = static_cast<uint32_t>(random() % 33);
            // Builds a value of exactly length bits by setting its top bit and clearing those
            // above: length 3 gives 4 to 7. Length 32 has its own mask because a 32-bit value
            // cannot be shifted by 32.
            const uint32_t v = length == 0 ? 0
                                           : (static_cast<uint32_t>(random()) | 1u << (length - 1)) &
                                                 (length == 32 ? ~0u : (1u << length) - 1);
            // A value that fits in b bits is a 1 and then b bits; a longer one is length - b zeros
            // and then the value, whose own top bit ends the zeros. For v = 5, b = 4 gives 1 0101
            // and b = 2 gives 0 101. The lengths reach 64 bits, so codes too long for one 32-bit
            // store occur as well.
            if (length <= b) {
                expected.put(1, 1);
                expected.put(b, v);
            } else {
                expected.put(length - b, 0);
                expected.put(length, v);
            }
            actual.prefix(b, v);
            // Zero to 31 extra bits move the place in the word where the next code starts. They
            // also show a prefix call that left the writer in a wrong state.
            const uint32_t filler = static_cast<uint32_t>(random() % 32);
            expected.put(filler, 0x5A5A5A5Au);
            actual.put(filler, 0x5A5A5A5Au);
        }
        const int expectedLength = expected.finish();
        ASSERT_EQ(actual.finish(), expectedLength) << "trial " << trial;
        ASSERT_TRUE(std::equal(expectedBytes.begin(), expectedBytes.begin() + expectedLength, actualBytes.begin()))
            << "trial " << trial;
    }
}

// The writer against the plainest one: every bit in a list, packed most significant first at the
// end. A stream that needs more bytes than its capacity is reported (-1) and never written past.
TEST(ZaDoreBitWriterTest, MatchesBitsPackedOneByOne)
{
    std::mt19937 random(151);
    for (int trial = 0; trial < 3000; ++trial) {
        const size_t capacity = random() % 64;
        // The eight bytes past the capacity are a guard: the writer is told of capacity bytes and
        // must leave the rest at 0xEE. A capacity of 0 occurs too.
        std::vector<uint8_t> bytes(capacity + 8, 0xEE);
        ZaDoreBitWriter writer;
        writer.start(bytes.data(), capacity);
        std::vector<int> bits;
        // Up to 23 puts of up to 32 bits make as much as 92 bytes against a capacity of at most
        // 63, so both outcomes of finish are reached.
        const int puts = static_cast<int>(random() % 24);
        for (int i = 0; i < puts; ++i) {
            const uint32_t n = static_cast<uint32_t>(random() % 33);
            // Not cut to n bits: put must ignore the bits above, as the list below records bits n
            // - 1 down to 0 and no others.
            const uint32_t v = static_cast<uint32_t>(random());
            writer.put(n, v);
            for (uint32_t k = n; k-- > 0;)
                bits.push_back(static_cast<int>((v >> k) & 1));
        }
        // Rounds up to whole bytes: 9 bits need 2, and no bits need 0, which fits even a capacity
        // of 0.
        const size_t needed = (bits.size() + 7) / 8;
        const int length = writer.finish();
        const std::string where = "trial " + std::to_string(trial);
        ASSERT_EQ(length, needed <= capacity ? static_cast<int>(needed) : -1) << where;
        ASSERT_TRUE(std::all_of(bytes.begin() + static_cast<ptrdiff_t>(capacity), bytes.end(), [](uint8_t b) {
            return b == 0xEE;
        })) << where;
        // After an overflow the bytes within the capacity are not specified here, so they are not
        // compared.
        if (length < 0)
            continue;
        // Starts from zeros, so the unused low bits of the last byte are expected to be 0. Bit 9
        // of the stream, for example, goes to bit 6 of byte 1.
        std::vector<uint8_t> expected(needed, 0);
        for (size_t i = 0; i < bits.size(); ++i)
            expected[i / 8] = static_cast<uint8_t>(expected[i / 8] | bits[i] << (7 - i % 8));
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin())) << where;
    }
}

// The eight-at-once palette search against the entry-by-entry one, for every palette size, on
// palettes with repeated colours and entries beyond the size that hold the colour sought.
TEST(ZaDorePaletteIndex, MatchesTheEntryByEntryForm)
{
    std::mt19937 random(152);
    for (const uint32_t colors : {2u, 4u, 0x1000000u}) {
        std::uniform_int_distribution<uint32_t> color(0, colors - 1);
        for (int trial = 0; trial < 20000; ++trial) {
            // Sizes run from 0 to 8; for an empty palette the answer must be 0, its size.
            const int count = trial % 9;
            uint32_t palette[8];
            // All eight entries are filled whatever the size, because the vector form reads them
            // all. With count = 1, c = 1 and entries 3 1 1, the matches at 1 and 2 must be ignored
            // and the result is 1, the size.
            for (uint32_t& entry : palette)
                entry = color(random);
            const uint32_t c = color(random);
            ASSERT_EQ(ZaDoreEncoderKernels::paletteIndex(palette, count, c),
                      ZaDoreEncoderKernels::paletteIndexSerial(palette, count, c))
                << colors << " colours, " << count << " entries, trial " << trial;
        }
    }
}

// The level codes written without branches against the position-by-position form, on blocks from
// sparse to full, small levels to ones far above any image's (which leave the fast form's range),
// starting at every offset in the word.
TEST(ZaDoreLevelCodes, MatchThePositionByPositionForm)
{
    struct Draw {
        const char* name;
        int density; // in 64ths, the chance of a level at a position
        // The largest level drawn, itself included; the smallest is 1.
        uint32_t maxLevel;
    };
    const Draw draws[] = {
        {"sparse small levels", 6, 3},       {"half full", 32, 40},
        {"full, large levels", 64, 4095},    {"levels beyond any image's", 20, 1u << 20},
        {"largest levels", 64, 0xFFFFFFFFu},
    };
    std::mt19937 random(153);
    for (const Draw& draw : draws) {
        for (int trial = 0; trial < 4000; ++trial) {
            uint32_t levels[64];
            bool negative[64];
            uint64_t coded = 0;
            for (int z = 0; z < 64; ++z) {
                // The levels and signs are stored by coefficient index but the mask is by scan
                // position, the same mix the narrow quantisers deliver.
                const int index = ZaDoreTables::disorder_[z];
                const bool level = static_cast<int>(random() % 64) < draw.density;
                levels[index] = level ? 1 + static_cast<uint32_t>(random() % draw.maxLevel) : 0;
                if (levels[index] > draw.maxLevel)
                    levels[index] = draw.maxLevel;
                // Random also where the level is 0, so a form that writes a sign for such a
                // position produces a different stream.
                negative[index] = (random() & 1) != 0;
                if (levels[index] != 0)
                    coded |= uint64_t(1) << z;
            }
            // Needed for the line below, since __builtin_clzll is undefined for 0. A sparse draw
            // leaves a block empty now and then.
            if (coded == 0)
                continue;
            // The highest scan position with a level: a mask with bits 0 and 3 has 60 leading
            // zeros and gives 3.
            const int last = 63 - __builtin_clzll(coded);
            const uint32_t k = ZaDoreEncoderKernels::bitLength(levels[ZaDoreTables::disorder_[last]]) >> 1;
            std::vector<uint8_t> expectedBytes(1024), actualBytes(1024);
            ZaDoreBitWriter expected, actual;
            expected.start(expectedBytes.data(), expectedBytes.size());
            actual.start(actualBytes.data(), actualBytes.size());
            // Cycles through 0 to 31 bits written ahead of the codes, the same in both streams, so
            // the codes begin at each place in a 32-bit word.
            const uint32_t offset = static_cast<uint32_t>(trial % 32);
            expected.put(offset, 0x2A2A2A2Au);
            actual.put(offset, 0x2A2A2A2Au);
            ZaDoreEncoderKernels::levelCodesSerial(expected, levels, negative, coded, last, k);
            ZaDoreEncoderKernels::levelCodes(actual, levels, negative, coded, last, k);
            const int expectedLength = expected.finish();
            const std::string where = std::string(draw.name) + ", trial " + std::to_string(trial);
            // The length is checked first, because the bytes are compared just up to the expected
            // length.
            ASSERT_EQ(actual.finish(), expectedLength) << where;
            ASSERT_TRUE(std::equal(expectedBytes.begin(), expectedBytes.begin() + expectedLength, actualBytes.begin()))
                << where;
        }
    }
}

} // namespace
