#include "platform/CoreVideo/PixelBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

using namespace Platform::CoreVideo;

PixelBufferRef make(std::size_t width, std::size_t height, PixelFormat format = kPixelFormat32BGRA)
{
    PixelBufferRef buffer;
    EXPECT_EQ(createPixelBuffer(width, height, format, PixelBufferAttributes{true, true}, buffer), kStatusSuccess);
    return buffer;
}

struct StrideCase {
    const char* name;
    std::size_t width;
    PixelFormat format;
    std::size_t plane;
    std::size_t rowBytes; // bytes the plane's pixels take in one row
};

class PaddedRows : public ::testing::TestWithParam<StrideCase> {};

TEST_P(PaddedRows, EveryRowIsAlignedAndLongerThanItsPixels)
{
    const StrideCase& c = GetParam();
    PixelBufferRef buffer = make(c.width, 7, c.format);
    ASSERT_TRUE(buffer);
    ASSERT_EQ(buffer->lockBaseAddress(kLockReadOnly), kStatusSuccess);
    const std::size_t stride = buffer->bytesPerRowOfPlane(c.plane);
    EXPECT_GT(stride, c.rowBytes);
    EXPECT_EQ(stride % 64, 0u);
    EXPECT_LE(stride, c.rowBytes + 64);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer->baseAddressOfPlane(c.plane)) % 64, 0u);
    const unsigned char* bytes = buffer->baseAddressOfPlane(c.plane);
    const std::size_t size = stride * buffer->heightOfPlane(c.plane);
    EXPECT_TRUE(std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; })) << "padding included";
    buffer->unlockBaseAddress(kLockReadOnly);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, PaddedRows,
    ::testing::Values(StrideCase{"Bgra1", 1, kPixelFormat32BGRA, 0, 4},
                      StrideCase{"Bgra16FillsWholeBlocks", 16, kPixelFormat32BGRA, 0, 64},
                      StrideCase{"Bgra1920", 1920, kPixelFormat32BGRA, 0, 7680},
                      StrideCase{"Bgra33", 33, kPixelFormat32BGRA, 0, 132},
                      StrideCase{"Nv12Luma64", 64, kPixelFormat420YpCbCr8BiPlanarVideoRange, 0, 64},
                      StrideCase{"Nv12ChromaOdd", 33, kPixelFormat420YpCbCr8BiPlanarVideoRange, 1, 34}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PixelBufferTest, BaseAddressOnlyWhileLockedAndLocksEndByKind)
{
    PixelBufferRef buffer = make(8, 2);
    EXPECT_EQ(buffer->baseAddress(), nullptr);
    EXPECT_EQ(buffer->bytesPerRow(), 0u);

    EXPECT_EQ(buffer->lockBaseAddress(kLockReadOnly), kStatusSuccess);
    EXPECT_NE(buffer->baseAddress(), nullptr);
    EXPECT_EQ(buffer->readOnlyLockCount(), 1);
    EXPECT_EQ(buffer->unlockBaseAddress(kLockNone), kStatusNotLocked) << "a writable unlock of a read-only lock";
    EXPECT_EQ(buffer->unlockBaseAddress(kLockReadOnly), kStatusSuccess);
    EXPECT_EQ(buffer->seed(), 0u) << "a read-only lock changes nothing";
    EXPECT_EQ(buffer->baseAddress(), nullptr);

    EXPECT_EQ(buffer->lockBaseAddress(kLockNone), kStatusSuccess);
    EXPECT_EQ(buffer->lockBaseAddress(kLockReadOnly), kStatusSuccess);
    EXPECT_EQ(buffer->lockCount(), 2);
    EXPECT_EQ(buffer->unlockBaseAddress(kLockNone), kStatusSuccess);
    EXPECT_EQ(buffer->seed(), 1u);
    EXPECT_NE(buffer->baseAddress(), nullptr) << "the read-only lock still holds";
    EXPECT_EQ(buffer->unlockBaseAddress(kLockReadOnly), kStatusSuccess);
    EXPECT_EQ(buffer->unlockBaseAddress(kLockReadOnly), kStatusNotLocked);
    EXPECT_EQ(buffer->lockCount(), 0);
}

TEST(PixelBufferTest, RefusedCreationsLeaveNoBuffer)
{
    struct Case {
        std::size_t width, height;
        PixelFormat format;
        Status status;
    };
    const Case cases[] = {
        {0, 4, kPixelFormat32BGRA, kStatusInvalidSize},
        {4, 0, kPixelFormat32BGRA, kStatusInvalidSize},
        {kMaxPixelBufferSide + 1, 4, kPixelFormat32BGRA, kStatusInvalidSize},
        {4, kMaxPixelBufferSide + 1, kPixelFormat32BGRA, kStatusInvalidSize},
        {4, 4, 0x52474241 /* 'RGBA' */, kStatusInvalidPixelFormat},
    };
    for (const Case& c : cases) {
        PixelBufferRef buffer = make(2, 2);
        EXPECT_EQ(createPixelBuffer(c.width, c.height, c.format, {}, buffer), c.status) << c.width << "x" << c.height;
        EXPECT_FALSE(buffer);
    }
}

TEST(PixelBufferTest, ChromaPlaneFollowsTheLumaPlane)
{
    PixelBufferRef buffer = make(5, 3, kPixelFormat420YpCbCr8BiPlanarVideoRange);
    EXPECT_EQ(buffer->planeCount(), 2u);
    EXPECT_EQ(buffer->widthOfPlane(1), 3u);
    EXPECT_EQ(buffer->heightOfPlane(1), 2u);
    buffer->lockBaseAddress(kLockNone);
    EXPECT_EQ(buffer->baseAddressOfPlane(1), buffer->baseAddressOfPlane(0) + 3 * buffer->bytesPerRowOfPlane(0));
    EXPECT_EQ(buffer->baseAddressOfPlane(2), nullptr);
    buffer->unlockBaseAddress(kLockNone);
}

} // namespace
