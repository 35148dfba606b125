/*
 * Runs transfers between small buffers and reads the bytes back: a colour conversion with scaling
 * there and back, a same-size copy, and the refusals. The buffers' seeds tell whether a transfer
 * wrote to them: the source's must not change, a refused destination stays at 0 and a written one
 * reaches 1.
 */
#include "platform/VideoToolbox/PixelTransferSession.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace Platform::CoreVideo;
using namespace Platform::VideoToolbox;

PixelBufferRef make(std::size_t width, std::size_t height, PixelFormat format)
{
    PixelBufferRef buffer;
    EXPECT_EQ(createPixelBuffer(width, height, format, {}, buffer), kStatusSuccess);
    return buffer;
}

// Every pixel of a BGRA buffer set to one colour.
void paint(PixelBuffer& buffer, unsigned char b, unsigned char g, unsigned char r)
{
    buffer.lockBaseAddress(kLockNone);
    for (std::size_t y = 0; y < buffer.height(); ++y)
        for (std::size_t x = 0; x < buffer.width(); ++x) {
            // Rows are stepped by bytesPerRow, which may be larger than four times the width.
            unsigned char* p = buffer.baseAddress() + y * buffer.bytesPerRow() + 4 * x;
            p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
        }
    buffer.unlockBaseAddress(kLockNone);
}

// Pure red in BT.601 video range is Y 82, Cb 90, Cr 240: a different matrix or full range would
// miss these by far more than rounding.
TEST(PixelTransferSessionTest, ConvertsAndScalesWithTheVideoRangeMatrix)
{
    PixelBufferRef red = make(16, 8, kPixelFormat32BGRA);
    paint(*red, 0, 0, 255);
    // Twice the size in both directions, so one transfer has to scale and convert. A uniform
    // colour keeps the expected values the same wherever a pixel is sampled from.
    PixelBufferRef yuv = make(32, 16, kPixelFormat420YpCbCr8BiPlanarVideoRange);
    // Read after painting, so that a later difference could only come from the transfer.
    const std::uint64_t redSeed = red->seed();
    PixelTransferSessionRef session = createPixelTransferSession();
    ASSERT_TRUE(session);
    ASSERT_EQ(session->transferImage(red, yuv), kTransferSuccess);

    yuv->lockBaseAddress(kLockReadOnly);
    for (std::size_t y = 0; y < 16; ++y)
        for (std::size_t x = 0; x < 32; ++x)
            ASSERT_NEAR(yuv->baseAddressOfPlane(0)[y * yuv->bytesPerRowOfPlane(0) + x], 82, 1) << x << "," << y;
    // The second plane has half the width and height, with Cb and Cr side by side: 8 rows of 16
    // two-byte pairs for a 32 by 16 picture.
    for (std::size_t y = 0; y < 8; ++y)
        for (std::size_t x = 0; x < 16; ++x) {
            const unsigned char* c = yuv->baseAddressOfPlane(1) + y * yuv->bytesPerRowOfPlane(1) + 2 * x;
            ASSERT_NEAR(c[0], 90, 1);
            ASSERT_NEAR(c[1], 240, 1);
        }
    yuv->unlockBaseAddress(kLockReadOnly);
    EXPECT_EQ(red->seed(), redSeed) << "the source is only read";
    // One writable lock by the transfer; the read-only lock just released does not count.
    EXPECT_EQ(yuv->seed(), 1u);

    PixelBufferRef back = make(16, 8, kPixelFormat32BGRA);
    // The same session now gets other sizes and formats, so its kept scaler no longer fits and
    // must be replaced.
    ASSERT_EQ(session->transferImage(yuv, back), kTransferSuccess);
    back->lockBaseAddress(kLockReadOnly);
    const unsigned char* p = back->baseAddress() + 3 * back->bytesPerRow() + 4 * 5;
    // Wider tolerance than above, because the values have been rounded in both directions.
    EXPECT_NEAR(p[0], 0, 3);
    EXPECT_NEAR(p[1], 0, 3);
    EXPECT_NEAR(p[2], 255, 3);
    back->unlockBaseAddress(kLockReadOnly);
}

TEST(PixelTransferSessionTest, SameSizeBgraIsAnExactCopyOfThePixels)
{
    // Seven pixels make 28 bytes a row, an odd width that may leave padding at the end. The
    // pattern peaks at 2 * 31 + 27 * 7 = 251, so it does not wrap, and it fills the alpha bytes
    // with varying values too.
    PixelBufferRef from = make(7, 3, kPixelFormat32BGRA);
    from->lockBaseAddress(kLockNone);
    for (std::size_t y = 0; y < 3; ++y)
        for (std::size_t x = 0; x < 28; ++x)
            from->baseAddress()[y * from->bytesPerRow() + x] = static_cast<unsigned char>(y * 31 + x * 7);
    from->unlockBaseAddress(kLockNone);
    PixelBufferRef to = make(7, 3, kPixelFormat32BGRA);
    PixelTransferSession session;
    ASSERT_EQ(session.transferImage(from, to), kTransferSuccess);
    from->lockBaseAddress(kLockReadOnly);
    to->lockBaseAddress(kLockReadOnly);
    // Compared row by row over 28 bytes, as padding is not part of the picture and the row lengths
    // may differ.
    for (std::size_t y = 0; y < 3; ++y)
        EXPECT_EQ(
            std::memcmp(from->baseAddress() + y * from->bytesPerRow(), to->baseAddress() + y * to->bytesPerRow(), 28),
            0)
            << "row " << y;
    to->unlockBaseAddress(kLockReadOnly);
    from->unlockBaseAddress(kLockReadOnly);
}

TEST(PixelTransferSessionTest, RefusalsLeaveTheDestinationUntouched)
{
    PixelBufferRef from = make(4, 4, kPixelFormat32BGRA);
    PixelBufferRef to = make(4, 4, kPixelFormat32BGRA);
    PixelTransferSession session;
    EXPECT_EQ(session.transferImage(nullptr, to), kTransferInvalidBuffer);
    EXPECT_EQ(session.transferImage(from, nullptr), kTransferInvalidBuffer);
    EXPECT_EQ(session.transferImage(to, to), kTransferInvalidBuffer);
    EXPECT_EQ(to->seed(), 0u);
    // The buffers of the next call are valid and distinct, so only the ended session can be the
    // cause of the refusal.
    session.invalidate();
    EXPECT_EQ(session.transferImage(from, to), kTransferInvalidated);
    EXPECT_EQ(to->seed(), 0u);
    // No refusal may leave a lock behind.
    EXPECT_EQ(to->lockCount(), 0);
}

} // namespace
