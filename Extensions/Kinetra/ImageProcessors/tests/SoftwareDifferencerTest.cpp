#include "Extensions/Kinetra/ImageProcessors/SoftwareDifferencer.h"
#include "Extensions/Kinetra/ImageProcessors/BlockDifference.h"
#include "Extensions/Kinetra/ImageProcessors/testing/ProcessorFrames.h"

#include "Extensions/Kinetra/VideoComponents/RegionChangeTracker.h"
#include "utilities/Exception.h"
#include "video/Frames/BlockmapAccessor.h"
#include "video/Frames/NullChangeTracker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

using namespace ProcessorTesting;
using Rect = IChangeTracker::Rectangle;

namespace {

struct DifferencerFixture {
    DifferencerFixture(unsigned w, unsigned h, unsigned inputPadding, unsigned sourcePadding)
        : width(w), height(h), info(frameInfo(w, h, inputPadding)), pixels(FramesTesting::randomPixels(w * h, 1)),
          differencer(config(ImageProcessorRole::Differ), sourceOf(frameInfo(w, h, sourcePadding)))
    {
    }

    // Runs a frame of the pixels, marked changed, and returns the output frame.
    IVideoFramePtr run(unsigned long long id, UpdateMode mode = UpdateMode::Partial, bool changed = true)
    {
        IVideoFramePtr input = makeFrame(info, pixels);
        changed ? markChanged(*input) : markUnchanged(*input);
        lastResult = differencer.run(VideoPoolCheckout(input, {}), id, mode).getFrame();
        return lastResult;
    }

    unsigned width, height;
    FrameInfo info;
    std::vector<std::uint32_t> pixels;
    SoftwareDifferencer differencer;
    IVideoFramePtr lastResult;
};

TEST(SoftwareDifferencerTest, CopyFollowsTheInputAndFlagsExactlyTheChangedBlocks)
{
    // Padded rows on either side and a width whose last block column is 6 pixels wide.
    struct Case {
        unsigned width, height, inputPadding, sourcePadding;
    };
    for (const Case& c : {Case{1366, 50, 0, 0}, Case{1366, 50, 7, 0}, Case{61, 37, 0, 5}, Case{64, 64, 3, 9}}) {
        DifferencerFixture f(c.width, c.height, c.inputPadding, c.sourcePadding);
        IVideoFramePtr out = f.run(1);
        EXPECT_EQ(FramesTesting::pixelsOf(*out), f.pixels);
        // The first evaluation reports the whole frame.
        EXPECT_EQ(dirtyAreas(*out), (std::vector<Rect>{Rect{0, 0, int(c.width), int(c.height)}}));

        // One pixel inside, one in the last column: exactly their blocks.
        f.pixels[33 * c.width + 17] ^= 0x00FF00u;
        f.pixels[(c.height - 1) * c.width + c.width - 1] ^= 1u;
        out = f.run(2);
        EXPECT_EQ(FramesTesting::pixelsOf(*out), f.pixels);
        const int lastX = int((c.width - 1) / 16 * 16), lastY = int((c.height - 1) / 16 * 16);
        EXPECT_EQ(dirtyAreas(*out), (std::vector<Rect>{Rect{16, 32, 32, std::min(48, int(c.height))},
                                                       Rect{lastX, lastY, int(c.width), int(c.height)}}))
            << c.width << "x" << c.height;
        auto cells = f.differencer.blockmap();
        EXPECT_EQ(cells->getWidth(), int((c.width + 15) / 16));
    }
}

TEST(SoftwareDifferencerTest, UnchangedFramesAndModes)
{
    DifferencerFixture f(40, 20, 0, 0);
    f.run(1);
    const std::vector<std::uint32_t> shown = f.pixels;
    f.pixels[0] ^= 1u; // a change the input's tracker does not report

    // No change reported, no frame missed, partial mode: nothing read, nothing reported.
    IVideoFramePtr out = f.run(2, UpdateMode::Partial, false);
    EXPECT_FALSE(out->changeTracker()->hasChanges());
    EXPECT_EQ(FramesTesting::pixelsOf(*out), shown);
    // The same in full mode: the whole frame is reported.
    out = f.run(3, UpdateMode::Full, false);
    EXPECT_EQ(dirtyAreas(*out), (std::vector<Rect>{Rect{0, 0, 40, 20}}));
    EXPECT_EQ(FramesTesting::pixelsOf(*out), shown);

    // Mode 0 with a change: false, untouched, empty; the next frame sees the miss and compares.
    IVideoFramePtr input = makeFrame(f.info, f.pixels);
    markChanged(*input);
    f.differencer.run(VideoPoolCheckout(input, {}), 4, UpdateMode::NoUpdate);
    EXPECT_FALSE(f.lastResult->changeTracker()->hasChanges());
    EXPECT_EQ(FramesTesting::pixelsOf(*f.lastResult), shown);
    out = f.run(6, UpdateMode::Partial, false);
    EXPECT_EQ(dirtyAreas(*out), (std::vector<Rect>{Rect{0, 0, 16, 16}}));
    EXPECT_EQ(FramesTesting::pixelsOf(*out), f.pixels);

    // Mode 0 on a frame without any tracker counts as changed.
    IVideoFramePtr bare = makeFrame(f.info, f.pixels);
    bare->setChangeTracker(nullptr);
    f.differencer.run(VideoPoolCheckout(bare, {}), 7, UpdateMode::NoUpdate);
    f.pixels[39] ^= 1u;
    out = f.run(9, UpdateMode::Partial, false);
    EXPECT_EQ(dirtyAreas(*out), (std::vector<Rect>{Rect{32, 0, 40, 16}}));
}

// The input's tracker says that something changed, not where all of it is: the whole frame is
// compared, and a change outside the reported extents reaches the copy and its blocks too.
TEST(SoftwareDifferencerTest, TheWholeFrameIsComparedWhateverTheInputReports)
{
    DifferencerFixture f(64, 48, 0, 0);
    f.run(1);
    f.pixels[40 * 64 + 60] ^= 1u; // outside what the input reports
    f.pixels[20 * 64 + 20] ^= 1u; // inside it
    IVideoFramePtr input = makeFrame(f.info, f.pixels);
    markUnchanged(*input);
    input->changeTracker()->addDirty(18, 18, 6, 6);
    IVideoFramePtr out = f.differencer.run(VideoPoolCheckout(input, {}), 2, UpdateMode::Partial).getFrame();
    EXPECT_EQ(dirtyAreas(*out), (std::vector<Rect>{Rect{16, 16, 32, 32}, Rect{48, 32, 64, 48}}));
    EXPECT_EQ(FramesTesting::pixelsOf(*out), f.pixels);
}

TEST(SoftwareDifferencerTest, NullTrackerInputIsComparedWhole)
{
    DifferencerFixture f(20, 20, 0, 0);
    f.run(1);
    f.pixels[19 * 20 + 19] ^= 1u;
    IVideoFramePtr input = makeFrame(f.info, f.pixels);
    input->setChangeTracker(std::make_shared<NullChangeTracker>(20, 20));
    IVideoFramePtr out = f.differencer.run(VideoPoolCheckout(input, {}), 2, UpdateMode::Partial).getFrame();
    EXPECT_EQ(dirtyAreas(*out), (std::vector<Rect>{Rect{16, 16, 20, 20}}));
    EXPECT_EQ(FramesTesting::pixelsOf(*out), f.pixels);
}

TEST(SoftwareDifferencerTest, ChosenVectorWalkMatchesTheBaselineWalk)
{
    // Changes sparse and dense, at widths with and without a pair of whole blocks and a tail.
    std::mt19937 random(21);
    for (unsigned width : {16u, 31u, 32u, 48u, 200u, 1366u}) {
        const unsigned height = 35, srcPitch = width + 3, dstPitch = width + 1;
        std::vector<std::uint32_t> src(srcPitch * height), before(dstPitch * height);
        for (auto& p : before)
            p = static_cast<std::uint32_t>(random());
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x)
                src[y * srcPitch + x] =
                    random() % 23 == 0 ? static_cast<std::uint32_t>(random()) : before[y * dstPitch + x];
        const size_t flagStride = (width + 15) / 16;
        std::vector<std::uint32_t> chosen = before, baseline = before;
        std::vector<unsigned char> chosenFlags(flagStride * 3), baselineFlags(flagStride * 3);
        copyChangedBlocks(src.data(), srcPitch, chosen.data(), dstPitch, width, height, chosenFlags.data(), flagStride);
        copyChangedBlocksBaseline(src.data(), srcPitch, baseline.data(), dstPitch, width, height, baselineFlags.data(),
                                  flagStride);
        EXPECT_EQ(chosen, baseline) << width;
        EXPECT_EQ(chosenFlags, baselineFlags) << width;
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x)
                ASSERT_EQ(chosen[y * dstPitch + x], src[y * srcPitch + x]);
    }
}

TEST(SoftwareDifferencerTest, RefusesOtherBlockSizes)
{
    ImageProcessorConfig c = config(ImageProcessorRole::Differ);
    c.blockSize = 32;
    EXPECT_THROW(SoftwareDifferencer(c, sourceOf(frameInfo(16, 16))), Utilities::Exception);
}

} // namespace

namespace {

// The differencer's flag of a block, by block row and column.
bool flagged(const SoftwareDifferencer& differencer, int row, int column)
{
    const auto& cells = differencer.blockmap();
    const BlockmapAccessor mapped(*cells, MapMode::Read);
    return cells->bits()[std::size_t(row) * std::size_t(cells->getRowStride()) + std::size_t(column)] != 0;
}

} // namespace

TEST(SoftwareDifferencerTest, ComparingRegionsCopiesAndFlagsOnlyInsideTheTrackersRectangles)
{
    // A padded input: rows step by each frame's own pitch.
    DifferencerFixture f(100, 60, 5, 0);
    IVideoFramePtr out = f.run(1);
    const std::vector<std::uint32_t> shown = f.pixels;

    // One change inside the rectangle (past its first group of eight), one just outside it.
    f.pixels[20 * 100 + 45] ^= 0xFFu; // inside (block row 1, column 2)
    f.pixels[20 * 100 + 13] ^= 0xFFu; // inside, before the first multiple of 8 (block column 0)
    f.pixels[40 * 100 + 70] ^= 0xFFu; // outside
    IVideoFramePtr input = makeFrame(f.info, f.pixels);
    auto tracker = std::make_shared<RegionChangeTracker>(100u, 60u, Resolution16);
    tracker->addDirty(13, 16, 40, 10); // x 13..52, y 16..25

    f.differencer.compareRegions(input, out, tracker);

    std::vector<std::uint32_t> expected = shown;
    expected[20 * 100 + 45] = f.pixels[20 * 100 + 45];
    expected[20 * 100 + 13] = f.pixels[20 * 100 + 13];
    EXPECT_EQ(FramesTesting::pixelsOf(*out), expected);
    EXPECT_TRUE(flagged(f.differencer, 1, 2));
    EXPECT_TRUE(flagged(f.differencer, 1, 0));
    EXPECT_FALSE(flagged(f.differencer, 2, 4));
    EXPECT_FALSE(flagged(f.differencer, 1, 1));

    // No changed rectangle: nothing read, nothing flagged. A rectangle past the frame is clipped.
    auto empty = std::make_shared<RegionChangeTracker>(100u, 60u, Resolution16);
    f.differencer.compareRegions(input, out, empty);
    EXPECT_FALSE(flagged(f.differencer, 1, 2));
    auto beyond = std::make_shared<RegionChangeTracker>(200u, 200u, Resolution16);
    beyond->addDirty(60, 30, 140, 170);
    f.differencer.compareRegions(input, out, beyond);
    EXPECT_TRUE(flagged(f.differencer, 2, 4));
    EXPECT_EQ(FramesTesting::pixelsOf(*out), f.pixels);
    EXPECT_THROW(f.differencer.compareRegions(input, out, nullptr), Utilities::Exception);
}
