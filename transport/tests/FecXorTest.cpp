#include "transport/src/blockfec/fecXor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

class FecXorKernelTest : public ::testing::TestWithParam<const char*> {};

// Every length up to a few vector widths and some packet sizes, at every start offset within a
// vector, so the wide loop, the narrower steps and the byte tail all meet misaligned data.
TEST_P(FecXorKernelTest, MatchesTheScalarReferenceOnRandomRegions)
{
    fecXorKernel_t kernel = fecXorKernel(GetParam());
    if (kernel == nullptr) {
        GTEST_SKIP() << GetParam() << " is not available on this processor";
    }
    fecXorKernel_t reference = fecXorKernel("scalar");
    ASSERT_NE(reference, nullptr);
    std::mt19937 random(0x5eed);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; ++n) {
        lengths.push_back(n);
    }
    for (size_t n : {1199u, 1200u, 1460u, 4095u, 65522u}) {
        lengths.push_back(n);
    }
    for (size_t length : lengths) {
        for (size_t offset : {0u, 1u, 7u, 15u, 31u}) {
            std::vector<uint8_t> source(length + 64), target(length + 64);
            for (auto& b : source) {
                b = static_cast<uint8_t>(random());
            }
            for (auto& b : target) {
                b = static_cast<uint8_t>(random());
            }
            std::vector<uint8_t> expected = target;
            reference(expected.data() + offset, source.data() + 3, length);
            kernel(target.data() + offset, source.data() + 3, length);
            ASSERT_TRUE(expected == target) << GetParam() << " length " << length << " offset " << offset
                                            << " (the bytes beyond the region must stay as they were, too)";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, FecXorKernelTest, ::testing::Values("sse2", "avx2"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(FecXorKernel, DispatchXorsAndUnknownKernelsAreNone)
{
    EXPECT_NE(fecXorKernel(fecXorKernelName()), nullptr);
    EXPECT_EQ(fecXorKernel("gf256"), nullptr);
    EXPECT_EQ(fecXorKernel(nullptr), nullptr);
    uint8_t a[3] = {1, 2, 3};
    const uint8_t b[3] = {1, 2, 0};
    fecXorInto(a, b, 3);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[1], 0);
    EXPECT_EQ(a[2], 3);
}

} // namespace
