// Every vector form of the RERUZ encoder kernels against the scalar reference, on random cells
// within the range the colour transform produces, its extremes included.
#include "Extensions/Kinetra/Encoders/RERUZ/ReruzEncoderKernels.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using ReruzEncoderKernels::kForwardSampleLimit;

class ReruzForwardDctKernel
    : public testing::TestWithParam<ReruzEncoderKernels::Variant<ReruzEncoderKernels::ForwardDct>> {};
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
    std::mt19937 random(46);
    for (const Case& c : cases) {
        std::uniform_int_distribution<int32_t> sample(-c.limit, c.limit);
        for (int trial = 0; trial < 3000; ++trial) {
            int32_t lanes[64];
            int64_t reference[64];
            for (int i = 0; i < 64; ++i) {
                lanes[i] = c.extremes ? ((random() & 1) ? c.limit : -c.limit) : sample(random);
                reference[i] = lanes[i];
            }
            ReruzEncoderKernels::forwardDctScalar(reference);
            GetParam().fn(lanes);
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ(lanes[i], reference[i]) << c.name << ", trial " << trial << ", coefficient " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, ReruzForwardDctKernel,
                         testing::ValuesIn(ReruzEncoderKernels::forwardDctVariants()),
                         [](const testing::TestParamInfo<ReruzForwardDctKernel::ParamType>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
