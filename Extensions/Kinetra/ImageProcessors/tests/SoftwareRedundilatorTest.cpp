/*
 * Checks a processor that keeps one CRC-32C per 16 x 16 block and reduces a frame's change marks
 * to the blocks whose checksum moved. The tests build frames from packed pixel lists, mark them,
 * run them and read back the checksum table or the dirty areas. The table carries over from one
 * run to the next, so the order of the runs matters: the first fills it and later ones are
 * compared with it.
 */
#include "Extensions/Kinetra/ImageProcessors/SoftwareRedundilator.h"
#include "Extensions/Kinetra/ImageProcessors/Crc32c.h"
#include "Extensions/Kinetra/ImageProcessors/testing/ProcessorFrames.h"

#include "utilities/Exception.h"

#include <gtest/gtest.h>

using namespace ProcessorTesting;
using Rect = IChangeTracker::Rectangle;

namespace {

// The checksum of block (bx, by) of a packed pixel list, over the block's real extent.
std::uint32_t referenceBlock(const std::vector<std::uint32_t>& pixels, unsigned width, unsigned height, unsigned bx,
                             unsigned by)
{
    // Bytes go in low byte first, so a pixel 0x44332211 adds 11 22 33 44. Edge blocks hold just
    // the pixels inside the picture: at width 1366 the last block starts at x = 1360 and adds 6
    // pixels, 24 bytes, a row.
    std::vector<unsigned char> bytes;
    for (unsigned y = by * 16; y < std::min(height, by * 16 + 16); ++y)
        for (unsigned x = bx * 16; x < std::min(width, bx * 16 + 16); ++x)
            for (int k = 0; k < 4; ++k)
                bytes.push_back(static_cast<unsigned char>(pixels[y * width + x] >> (8 * k)));
    return crc32cTable(bytes.data(), bytes.size());
}

TEST(SoftwareRedundilatorTest, ChecksumsPerBlockAndTheChangedBlocksOnly)
{
    struct Case {
        unsigned width, height, padding;
    };
    for (const Case& c : {Case{1366, 40, 0}, Case{1365, 33, 3}, Case{32, 32, 0}}) {
        const FrameInfo info = frameInfo(c.width, c.height, c.padding);
        // The source is described without padding while the frame may have some, so checksums that
        // took in padding bytes would not match the reference.
        SoftwareRedundilator processor(config(ImageProcessorRole::Differ), sourceOf(frameInfo(c.width, c.height)));
        std::vector<std::uint32_t> pixels = FramesTesting::randomPixels(c.width * c.height, 9);
        IVideoFramePtr frame = makeFrame(info, pixels);
        markChanged(*frame);
        VideoPoolCheckout checkout(frame, {});
        EXPECT_EQ(processor.run(checkout, 1, UpdateMode::Partial).get(), frame.get());
        // Rounded up so that partial blocks count: 1366 x 40 gives 86 x 3 blocks, 32 x 32 gives 2
        // x 2.
        const unsigned across = (c.width + 15) / 16, down = (c.height + 15) / 16;
        ASSERT_EQ(processor.checksums().size(), across * down);
        for (unsigned by = 0; by < down; ++by)
            for (unsigned bx = 0; bx < across; ++bx)
                ASSERT_EQ(processor.checksums()[by * across + bx], referenceBlock(pixels, c.width, c.height, bx, by))
                    << c.width << " block " << bx << "," << by;

        // Pixel (17, 16) lies in block (1, 1), which is a full 16 pixels wide in every case but
        // has a single row at height 33.
        pixels[16 * c.width + 17] ^= 0x10u;
        frame = makeFrame(info, pixels);
        markChanged(*frame);
        processor.run(VideoPoolCheckout(frame, {}), 2, UpdateMode::Partial);
        EXPECT_EQ(dirtyAreas(*frame), (std::vector<Rect>{Rect{16, 16, 32, 32}})) << c.width;
    }
}

TEST(SoftwareRedundilatorTest, OneChangedPixelFlagsItsBlockAndUnchangedFramesPass)
{
    const FrameInfo info = frameInfo(50, 40);
    SoftwareRedundilator processor(config(ImageProcessorRole::Differ), sourceOf(info));
    std::vector<std::uint32_t> pixels = FramesTesting::randomPixels(50 * 40, 4);
    IVideoFramePtr frame = makeFrame(info, pixels);
    markChanged(*frame);
    processor.run(VideoPoolCheckout(frame, {}), 1, UpdateMode::Partial);

    // Pixel (49, 33) is in the last column, in block (3, 2). That block would reach 64 x 48, so
    // its rectangle is expected cut to the picture at 50 x 40.
    pixels[33 * 50 + 49] ^= 1u;
    frame = makeFrame(info, pixels);
    markChanged(*frame);
    processor.run(VideoPoolCheckout(frame, {}), 2, UpdateMode::Partial);
    EXPECT_EQ(dirtyAreas(*frame), (std::vector<Rect>{Rect{48, 32, 50, 40}}));

    // Unchanged, no miss: the tracker stays as it came in partial mode, whole in full mode.
    frame = makeFrame(info, pixels);
    markUnchanged(*frame);
    processor.run(VideoPoolCheckout(frame, {}), 3, UpdateMode::Partial);
    EXPECT_FALSE(frame->changeTracker()->hasChanges());
    processor.run(VideoPoolCheckout(frame, {}), 4, UpdateMode::Full);
    EXPECT_EQ(dirtyAreas(*frame), (std::vector<Rect>{Rect{0, 0, 50, 40}}));

    // Same pixels marked changed: no block differs.
    frame = makeFrame(info, pixels);
    markChanged(*frame);
    processor.run(VideoPoolCheckout(frame, {}), 5, UpdateMode::Partial);
    EXPECT_FALSE(frame->changeTracker()->hasChanges());
}

TEST(SoftwareRedundilatorTest, RefusesFramesLargerThanItsTable)
{
    // A 32 x 32 source has 2 blocks across, and the 48 pixel wide frame needs 3.
    SoftwareRedundilator processor(config(ImageProcessorRole::Differ), sourceOf(frameInfo(32, 32)));
    IVideoFramePtr frame = makeFrame(frameInfo(48, 32), FramesTesting::randomPixels(48 * 32, 2));
    markChanged(*frame);
    try {
        processor.run(VideoPoolCheckout(frame, {}), 1, UpdateMode::Partial);
        // FAIL records the failure and returns from the test, so the reconfiguration below is not
        // tried when no exception came.
        FAIL() << "no refusal";
    } catch (const Utilities::Exception& e) {
        EXPECT_STREQ(e.what(), "SoftwareRedundilator::computeDifferences - Frame of 48 x 32 exceeds the configured "
                               "source of 32 x 32");
    }
    // After reconfiguring for the larger source it is taken.
    processor.updateConfiguration(sourceOf(frameInfo(48, 32)));
    EXPECT_NO_THROW(processor.run(VideoPoolCheckout(frame, {}), 2, UpdateMode::Partial));
    EXPECT_EQ(processor.getOutputInfo().frameInfo.width(), 48u);
}

} // namespace
