/*
 * Checks byte allocation, release and copying with GoogleTest, covering ordinary lengths as well
 * as zero, negative and null arguments.
 */
#include "platform/Ipp/IppMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace Platform::Ipp;

TEST(IppMemoryTest, AllocationsAreAlignedAndWritable)
{
    for (int len : {1, 63, 64, 65, 1920 * 1080 * 4}) {
        Ipp8u* buffer = ippsMalloc_8u(len);
        ASSERT_NE(buffer, nullptr) << len;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer) % kIppAlignment, 0u) << len;
        // Touches both ends of the block; for length 1 they are the same byte.
        buffer[0] = 1;
        buffer[len - 1] = 2;
        ippsFree(buffer);
    }
}

TEST(IppMemoryTest, NonPositiveLengthsGiveNull)
{
    EXPECT_EQ(ippsMalloc_8u(0), nullptr);
    EXPECT_EQ(ippsMalloc_8u(-5), nullptr);
    ippsFree(nullptr);
}

TEST(IppMemoryTest, CopyWritesExactlyTheLengthAndRefusesBadArguments)
{
    std::vector<Ipp8u> src{1, 2, 3, 4, 5};
    // One byte longer than the source and filled with 0xEE, so a write past the four requested
    // bytes shows at index 4 or 5.
    std::vector<Ipp8u> dst(6, 0xEE);
    EXPECT_EQ(ippsCopy_8u(src.data(), dst.data(), 4), ippStsNoErr);
    EXPECT_EQ(dst, (std::vector<Ipp8u>{1, 2, 3, 4, 0xEE, 0xEE}));

    EXPECT_EQ(ippsCopy_8u(nullptr, dst.data(), 4), ippStsNullPtrErr);
    EXPECT_EQ(ippsCopy_8u(src.data(), nullptr, 4), ippStsNullPtrErr);
    EXPECT_EQ(ippsCopy_8u(src.data(), dst.data(), 0), ippStsSizeErr);
    EXPECT_EQ(dst[4], 0xEE);
}
