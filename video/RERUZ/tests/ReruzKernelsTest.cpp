// Every vector form of the RERUZ cell kernels against the scalar reference, on random cells up to
// the bounds within which the decoder uses them.
#include "video/RERUZ/ReruzKernels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

namespace {

using ReruzKernels::kVectorCoefficientSum;
using ReruzKernels::kVectorSampleLimit;

// A random cell whose absolute values add up to at most `sum`, with `nonZero` coefficients.
void randomCell(std::mt19937_64& random, int nonZero, int64_t sum, int64_t* cell)
{
    // The zeros matter beyond the unused places: the budget step below reads the old value of a
    // place before writing it.
    std::fill_n(cell, 64, 0);
    std::uniform_int_distribution<int> position(0, 63);
    int64_t left = sum;
    // The count is an upper limit: a magnitude may be drawn as 0, a place may be drawn twice, and
    // the loop ends early once the budget is spent.
    for (int n = 0; n < nonZero && left > 0; ++n) {
        // Each draw but the last takes at most half of what is left, so later coefficients still
        // get a share. With a sum of 100 and two coefficients, the first is at most 50; if it is
        // 40, the second may be up to 60.
        const int64_t magnitude = std::uniform_int_distribution<int64_t>(0, left / (n + 1 < nonZero ? 2 : 1))(random);
        // The first coefficient goes to place 0, so a count of 1 gives a cell with DC alone.
        const int p = n == 0 ? 0 : position(random);
        // A place drawn again loses its old value, so that magnitude returns to the budget. With
        // 60 left of 100 and 40 at the place, a new 10 leaves 60 - (10 - 40) = 90, and 10 + 90 is
        // still 100.
        left -= magnitude - std::abs(cell[p]);
        cell[p] = (random() & 1) ? -magnitude : magnitude;
    }
}

template <typename Fn> std::string variantName(const testing::TestParamInfo<ReruzKernels::Variant<Fn>>& info)
{
    return info.param.name;
}

class ReruzInverseDctKernel : public testing::TestWithParam<ReruzKernels::Variant<ReruzKernels::InverseDct>> {};
// The variant list is filled at run time and may be empty; without this line GoogleTest would
// report the suite as a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ReruzInverseDctKernel);

TEST_P(ReruzInverseDctKernel, MatchesTheScalarFormUpToTheBound)
{
    struct Case {
        const char* name;
        int nonZero;
        int64_t sum;
    };
    const Case cases[] = {
        {"DC only at the bound", 1, kVectorCoefficientSum},
        {"few coefficients at the bound", 4, kVectorCoefficientSum},
        {"every coefficient at the bound", 64, kVectorCoefficientSum},
        {"desktop-sized cells", 12, int64_t(1) << 23},
        {"rounding-sized values", 64, 1 << 14},
    };
    // The fixed seed is set inside the test body, so every variant meets the same cells.
    std::mt19937_64 random(46);
    // The whole sum on one coefficient gives each output its largest possible magnitude.
    for (int p = 0; p < 64; ++p) {
        for (const int64_t v : {kVectorCoefficientSum, -kVectorCoefficientSum}) {
            int64_t reference[64] = {};
            int32_t lanes[64] = {};
            reference[p] = v;
            lanes[p] = static_cast<int32_t>(v);
            ReruzKernels::inverseDctScalar(reference);
            GetParam().fn(lanes);
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ(lanes[i], reference[i]) << "coefficient " << p << " = " << v << ", sample " << i;
        }
    }
    for (const Case& c : cases) {
        for (int trial = 0; trial < 2000; ++trial) {
            int64_t reference[64];
            randomCell(random, c.nonZero, c.sum, reference);
            int32_t lanes[64];
            // The copy must come before the scalar call, which transforms its array in place.
            for (int i = 0; i < 64; ++i)
                lanes[i] = static_cast<int32_t>(reference[i]);
            ReruzKernels::inverseDctScalar(reference);
            GetParam().fn(lanes);
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ(lanes[i], reference[i]) << c.name << ", trial " << trial << ", sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, ReruzInverseDctKernel, testing::ValuesIn(ReruzKernels::inverseDctVariants()),
                         variantName<ReruzKernels::InverseDct>);

class ReruzColorKernel : public testing::TestWithParam<ReruzKernels::Variant<ReruzKernels::Color>> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ReruzColorKernel);

TEST_P(ReruzColorKernel, MatchesTheScalarFormUpToTheBound)
{
    // One bound covers the first plane, the other covers both remaining planes.
    struct Case {
        const char* name;
        int64_t green;
        int64_t difference;
    };
    // Green samples of +-140 << 16 put every channel on both sides of its clamps at 0 and 255.
    const Case cases[] = {
        {"at the bound", kVectorSampleLimit, kVectorSampleLimit},
        {"pixel range", int64_t(140) << 16, int64_t(140) << 16},
        {"small differences", int64_t(140) << 16, int64_t(1) << 17},
    };
    std::mt19937_64 random(47);
    for (const Case& c : cases) {
        // Both distributions include their end values, so a sample can land exactly on the bound
        // with either sign.
        std::uniform_int_distribution<int64_t> green(-c.green, c.green), difference(-c.difference, c.difference);
        for (int trial = 0; trial < 2000; ++trial) {
            int32_t planes[3][64];
            for (int i = 0; i < 64; ++i) {
                planes[0][i] = static_cast<int32_t>(green(random));
                planes[1][i] = static_cast<int32_t>(difference(random));
                planes[2][i] = static_cast<int32_t>(difference(random));
            }
            uint32_t pixels[64];
            // The kernel converts all 64 samples in one call, while the reference is asked for one
            // pixel at a time.
            GetParam().fn(planes[0], planes[1], planes[2], pixels);
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ(pixels[i], ReruzKernels::colorScalar(planes[0][i], planes[1][i], planes[2][i]))
                    << c.name << ", trial " << trial << ", pixel " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, ReruzColorKernel, testing::ValuesIn(ReruzKernels::colorVariants()),
                         variantName<ReruzKernels::Color>);

} // namespace
