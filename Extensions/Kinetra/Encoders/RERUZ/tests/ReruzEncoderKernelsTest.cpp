// Every vector form of the RERUZ encoder kernels against the scalar reference, on random cells
// within the range the colour transform produces, its extremes included.
#include "Extensions/Kinetra/Encoders/RERUZ/ReruzEncoderKernels.h"
#include "Extensions/Kinetra/Encoders/RERUZ/tests/ReruzSampleDraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>

namespace {

using ReruzEncoderKernels::kForwardSampleLimit;

// Each test in this suite runs once per variant, taking the kernel from the parameter's fn and its
// label from the parameter's name. A kernel transforms 64 samples in place in 32-bit lanes and
// must give exactly what the scalar form gives in 64-bit arithmetic, with no tolerance.
class ReruzForwardDctKernel
    : public testing::TestWithParam<ReruzEncoderKernels::Variant<ReruzEncoderKernels::ForwardDct>> {};
// The variant list is built at run time. If it came back empty, GoogleTest would report the suite
// as a failure without this line.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ReruzForwardDctKernel);

TEST_P(ReruzForwardDctKernel, MatchesTheScalarFormOverTheSampleRange)
{
    struct Case {
        const char* name;
        int32_t limit;
        bool extremes;
    };
    // Samples at +-limit with random signs push the sums furthest; smooth cells are the usual ones.
    const Case cases[] = {
        {"extremes", kForwardSampleLimit, true},
        {"any sample", kForwardSampleLimit, false},
        {"small samples", 1 << 12, false},
    };
    // One fixed-seed generator feeds the cases in turn, so adding or reordering a case changes the
    // samples of those after it.
    std::mt19937 random(46);
    for (const Case& c : cases) {
        ReruzSampleDraw sample(c.limit, c.extremes);
        for (int trial = 0; trial < 3000; ++trial) {
            int32_t lanes[64];
            int64_t reference[64];
            for (int i = 0; i < 64; ++i) {
                lanes[i] = sample(random);
                reference[i] = lanes[i];
            }
            ReruzEncoderKernels::forwardDctScalar(reference);
            GetParam().fn(lanes);
            // The 32-bit lane is widened for the comparison, so a lane that wrapped shows up as a
            // mismatch against the 64-bit reference.
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ(lanes[i], reference[i]) << c.name << ", trial " << trial << ", coefficient " << i;
        }
    }
}

// The name of each variant becomes part of a test name, so it must be unique in the list and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Variants, ReruzForwardDctKernel, testing::ValuesIn(ReruzEncoderKernels::forwardDctVariants()),
                         [](const testing::TestParamInfo<ReruzForwardDctKernel::ParamType>& info) {
                             return std::string(info.param.name);
                         });

class ReruzQuantisedDctKernel
    : public testing::TestWithParam<ReruzEncoderKernels::Variant<ReruzEncoderKernels::QuantisedDct>> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ReruzQuantisedDctKernel);

// The scalar transform, then each coefficient rounded, scaled and clamped in 64-bit arithmetic.
void quantisedReference(const int32_t* table, const int32_t* plane, int32_t* out)
{
    // Working on a widened copy leaves the plane as it was, ready to be handed to the kernel under
    // test.
    int64_t v[64];
    std::copy_n(plane, 64, v);
    ReruzEncoderKernels::forwardDctScalar(v);
    // Adding 0x8000 before the shift rounds to the nearest whole number, halves upwards: 0x18000
    // becomes 2 and -0x8000 becomes 0. A step of 300 then turns that 2 into 600. The clamp has to
    // come before the cast, which would otherwise drop the high bits.
    for (int i = 0; i < 64; ++i)
        out[i] = static_cast<int32_t>(std::clamp<int64_t>(((v[i] + 0x8000) >> 16) * table[i], INT32_MIN, INT32_MAX));
}

TEST_P(ReruzQuantisedDctKernel, MatchesTheScalarTransformAndStep)
{
    struct Case {
        const char* name;
        int32_t limit;
        int32_t maxStep;
        bool extremes;
    };
    // Steps far above the encoder's own saturate the 32-bit result and must clamp, not wrap.
    const Case cases[] = {
        {"extremes", kForwardSampleLimit, 1 << 11, true},
        {"any sample", kForwardSampleLimit, 1 << 11, false},
        {"saturating steps", kForwardSampleLimit, INT32_MAX, false},
        // Products on either side of 31 bits, where the 32-bit form gives way to the 64-bit one.
        {"steps at the 32-bit edge", kForwardSampleLimit, 1 << 19, true},
        {"negative steps", 1 << 16, -(1 << 20), false},
        {"small samples", 1 << 12, 1 << 11, false},
    };
    std::mt19937 random(47);
    for (const Case& c : cases) {
        ReruzSampleDraw sample(c.limit, c.extremes);
        // The distribution needs its lower bound first, and maxStep may have either sign: 1 << 11
        // draws from 0 to 2048, -(1 << 20) from -1048576 to 0.
        std::uniform_int_distribution<int32_t> step(std::min(0, c.maxStep), std::max(0, c.maxStep));
        for (int trial = 0; trial < 2000; ++trial) {
            int32_t plane[64], table[64], expected[64];
            for (int i = 0; i < 64; ++i) {
                plane[i] = sample(random);
                table[i] = step(random);
            }
            // The reference comes first because the kernel overwrites the plane with its result.
            quantisedReference(table, plane, expected);
            ASSERT_TRUE(GetParam().fn(table, plane)) << c.name << ", trial " << trial;
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ(plane[i], expected[i]) << c.name << ", trial " << trial << ", coefficient " << i;
        }
    }
}

TEST_P(ReruzQuantisedDctKernel, RefusesSamplesBeyondTheLimitAndLeavesThemAlone)
{
    int32_t table[64];
    // Ordinary steps and ordinary samples elsewhere leave the one outside sample as the only
    // ground for refusal.
    std::fill_n(table, 64, 300);
    for (int position : {0, 9, 63})
        for (int32_t outside : {kForwardSampleLimit + 1, -kForwardSampleLimit - 1, INT32_MIN, INT32_MAX}) {
            int32_t plane[64];
            std::fill_n(plane, 64, 1000);
            plane[position] = outside;
            int32_t copy[64];
            // The plane is both input and output, so only a copy can show that a refusal wrote
            // nothing.
            std::copy_n(plane, 64, copy);
            EXPECT_FALSE(GetParam().fn(table, plane)) << "sample " << outside << " at " << position;
            EXPECT_TRUE(std::equal(plane, plane + 64, copy));
        }
}

INSTANTIATE_TEST_SUITE_P(Variants, ReruzQuantisedDctKernel,
                         testing::ValuesIn(ReruzEncoderKernels::quantisedDctVariants()),
                         [](const testing::TestParamInfo<ReruzQuantisedDctKernel::ParamType>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
