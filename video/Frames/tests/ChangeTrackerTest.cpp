/*
 * Marks regions on change trackers and checks the areas they report: widened to whole blocks, cut
 * at the frame edge, and carried over between trackers of different block sizes. The block-based
 * tracker is also fed whole blockmaps, turned by 180 degrees, and timed while it optimises. Its
 * exact areas and its optimised ones are then compared with a separately kept grid of marked cells
 * over many random rounds, with allocations counted around the tracker's own work. The null
 * tracker serves as the opposite case, whose report stays the full frame whatever is called on it.
 */
#include "video/Frames/BlockmapAccessor.h"
#include "video/Frames/BlockmapChangeTracker.h"
#include "video/Frames/MemoryBlockmap.h"
#include "video/Frames/NullChangeTracker.h"
#include "video/Frames/testing/AllocationCounter.h"
#include "video/Frames/testing/GridReference.h"

#include "utilities/Exception.h"
#include "utilities/Statistics/Statistics.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

using FramesTesting::Cells;
using FramesTesting::Grid;
using Rect = IChangeTracker::Rectangle;
using Areas = std::vector<Rect>;

TEST(ChangeTrackerTest, FreshAndClearedTrackersReportNothing)
{
    // 1080 is not a multiple of 16, so the 68th row of blocks is half outside the frame. The full
    // report below must therefore end at 1080 and not at 1088.
    BlockmapChangeTracker tracker(1920, 1080, FrameOrientation::Default, Resolution16);
    EXPECT_FALSE(tracker.hasChanges());
    EXPECT_EQ(tracker.getChangedExtents(), (Rect{0, 0, 0, 0}));
    EXPECT_EQ(tracker.resolution(), Resolution16);
    tracker.markAllDirty();
    EXPECT_EQ(tracker.getDirtyAreas(), (Areas{{0, 0, 1920, 1080}}));
    tracker.clear();
    EXPECT_FALSE(tracker.hasChanges());
}

// The change runs on a fresh 1920 x 1080 tracker, and the areas must match exactly, their order
// included.
struct DirtyCase {
    const char* name;
    ChangeResolution resolution;
    std::function<void(IChangeTracker&)> change;
    Areas areas;
};

class TrackerChanges : public ::testing::TestWithParam<DirtyCase> {};

TEST_P(TrackerChanges, ChangesAreWidenedToBlocks)
{
    BlockmapChangeTracker tracker(1920, 1080, FrameOrientation::Default, GetParam().resolution);
    GetParam().change(tracker);
    EXPECT_EQ(tracker.getDirtyAreas(), GetParam().areas);
}

// A start is rounded down to its block and an end rounded up. In the copy case both 16 x 16
// rectangles count as changed: the one at x 100 ends at 116, so it touches the blocks from 96 to
// 128. In the last case 1900 rounds down to 1792 and 1070 to 1024, while the bottom edge would
// round up to 1152 and is cut to 1080.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackerChanges,
    ::testing::Values(
        DirtyCase{"OnePixel16", Resolution16, [](IChangeTracker& t) { t.addDirty(5, 5, 1, 1); }, {{0, 0, 16, 16}}},
        DirtyCase{"OnePixel128", Resolution128, [](IChangeTracker& t) { t.addDirty(5, 5, 1, 1); }, {{0, 0, 128, 128}}},
        DirtyCase{"Copy",
                  Resolution16,
                  [](IChangeTracker& t) { t.addCopy(0, 0, 100, 0, 16, 16); },
                  {{0, 0, 16, 16}, {96, 0, 128, 16}}},
        DirtyCase{"LastBlocksCut",
                  Resolution128,
                  [](IChangeTracker& t) { t.addDirty(1900, 1070, 5, 5); },
                  {{1792, 1024, 1920, 1080}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChangeTrackerTest, CopyingChangesBetweenResolutions)
{
    auto coarse = std::make_shared<BlockmapChangeTracker>(1920, 1080, FrameOrientation::Default, Resolution128);
    auto fine = std::make_shared<BlockmapChangeTracker>(1920, 1080, FrameOrientation::Default, Resolution16);
    coarse->addDirty(130, 5, 1, 1);
    // A mark far from the coarse one, which has to be gone after the copy.
    fine->addDirty(1000, 1000, 1, 1);
    fine->copyChanges(coarse);
    EXPECT_EQ(fine->getDirtyAreas(), (Areas{{128, 0, 256, 128}})) << "exactly the other's pixels, old ones cleared";

    fine->clear();
    // In 16-pixel blocks this pixel is the area from 128 to 144, smaller than the 128-pixel block
    // it has to fill in the coarse tracker.
    fine->addDirty(130, 5, 1, 1);
    coarse->copyChanges(fine);
    EXPECT_EQ(coarse->getDirtyAreas(), (Areas{{128, 0, 256, 128}})) << "16-pixel areas widen to 128-pixel blocks";

    // The null tracker reports the full frame as changed, so merging it must swallow the single
    // block held so far.
    coarse->mergeChanges(std::make_shared<NullChangeTracker>(1920, 1080));
    EXPECT_EQ(coarse->getDirtyAreas(), (Areas{{0, 0, 1920, 1080}}));

    // Copying replaces the old changes, so a copy that cleared its destination before reading the
    // source would lose everything when both are the same object.
    coarse->copyChanges(coarse);
    EXPECT_EQ(coarse->getDirtyAreas(), (Areas{{0, 0, 1920, 1080}})) << "copying from itself keeps its changes";
}

TEST(ChangeTrackerTest, UpdateChecksTheGridAndKeepsTheCellsOnFailure)
{
    BlockmapChangeTracker tracker(320, 160, FrameOrientation::Default, Resolution16);
    tracker.addDirty(0, 0, 1, 1);
    auto other = std::make_shared<MemoryBlockmap>(640, 160, 16);
    // Gives the rejected map a cell of its own, so that a partial copy before the size check would
    // show up in the areas below.
    other->addChangedArea(300, 0, 1, 1);
    try {
        tracker.update(other);
        ADD_FAILURE() << "no exception";
    } catch (const Utilities::Exception& e) {
        EXPECT_STREQ(e.what(), "Invalid width dimension of supplied blockmap");
    }
    EXPECT_EQ(tracker.getDirtyAreas(), (Areas{{0, 0, 16, 16}}));

    auto same = std::make_shared<MemoryBlockmap>(320, 160, 16);
    same->addChangedArea(300, 0, 1, 1);
    tracker.update(same);
    // The block at 0,0 is gone: an accepted map replaces the cells and is not merged into them.
    // Pixel 300 lies in block 18, which spans 288 to 304.
    EXPECT_EQ(tracker.getDirtyAreas(), (Areas{{288, 0, 304, 16}}));
}

TEST(ChangeTrackerTest, ATurnedTrackerGivesTheSameAreasEveryTime)
{
    // The grid is 4 x 2 blocks, so the half turn sends column 0, row 0 to column 3, row 1, which
    // is the area from 48,16 to 64,32.
    BlockmapChangeTracker tracker(64, 32, FrameOrientation::Rotated180, Resolution16);
    tracker.addDirty(0, 0, 1, 1);
    const Areas first = tracker.getDirtyAreas();
    EXPECT_EQ(first, (Areas{{48, 16, 64, 32}}));
    tracker.addDirty(0, 0, 1, 1);
    EXPECT_EQ(tracker.getDirtyAreas(), first) << "a refresh does not turn the cells again";
}

TEST(ChangeTrackerTest, OptimizeTimesItsStepsOnceStatisticsAreTracked)
{
    BlockmapChangeTracker tracker(1920, 1080, FrameOrientation::Default, Resolution16);
    tracker.addDirty(0, 0, 100, 100);
    // Run once before any statistics are attached, which has to work and adds no sample to the
    // counts below. 100 pixels touch 7 blocks, or 112 pixels, yet the optimised area is 128 wide,
    // a whole number of block pairs.
    tracker.optimize();
    EXPECT_EQ(tracker.getDirtyAreas(), (Areas{{0, 0, 128, 112}}));

    auto root = Utilities::Statistics::create("Test");
    tracker.trackStats(root);
    std::map<std::string, int> samples;
    for (const auto& entry : root->getTrackerTree()) {
        // Seeding with zero keeps a timer that receives no sample in the map, so the comparison
        // below can also demand a count of 0.
        samples[entry.first] = 0;
        entry.second->trackData(
            "count", [&samples, key = entry.first](float, unsigned long long) { ++samples[key]; },
            [](float, unsigned long long) {});
    }
    tracker.optimize();
    tracker.optimize();
    EXPECT_EQ(samples, (std::map<std::string, int>{{"Test:BlockmapChangeTracker:CalculateBlocks", 2},
                                                   {"Test:BlockmapChangeTracker:MapBlockmap", 2},
                                                   {"Test:BlockmapChangeTracker:UnmapBlockmap", 0}}));
}

TEST(ChangeTrackerTest, NullTrackerAlwaysReportsTheWholeFrame)
{
    // Neither clearing nor marking one pixel may change the report.
    NullChangeTracker tracker(640, 480);
    tracker.clear();
    tracker.addDirty(1, 1, 1, 1);
    EXPECT_TRUE(tracker.hasChanges());
    EXPECT_EQ(tracker.getDirtyAreas(), (Areas{{0, 0, 640, 480}}));
    EXPECT_EQ(tracker.getChangedExtents(), (Rect{0, 0, 640, 480}));
    EXPECT_EQ(static_cast<int>(tracker.resolution()), std::numeric_limits<int>::max());
}

// The tracker's areas cover exactly the marked cells; its optimised areas cover at least them;
// neither allocates in steady state.
class TrackerAgainstReference : public ::testing::TestWithParam<Grid> {};

TEST_P(TrackerAgainstReference, DirtyAreasAreTheMarkedCellsWithoutAllocating)
{
    const Grid grid = GetParam();
    // The cast relies on the enumerators having their block size in pixels as value.
    BlockmapChangeTracker tracker(grid.imageWidth, grid.imageHeight, FrameOrientation::Default,
                                  static_cast<ChangeResolution>(grid.blockSize));
    {
        // One deliberate allocation proves that the counter works. Without it, the zero counts
        // demanded below would also hold if nothing were being counted.
        const FramesTesting::AllocationScope sanity;
        auto probe = std::make_unique<int>(1);
        ASSERT_GT(sanity.count(), 0u) << "the allocation counter is not linked";
    }
    std::mt19937 random(5);
    for (int round = 0; round < 40; ++round) {
        const auto rects = FramesTesting::randomRects(random, grid, 1 + round % 7);
        // Allocated before the counting scope opens, as are the random rectangles, so neither is
        // charged to the tracker.
        Cells marked(static_cast<size_t>(grid.columns() * grid.rows()), 0);
        const FramesTesting::AllocationScope allocations;
        tracker.clear();
        for (const auto& r : rects) {
            tracker.addDirty(r.x, r.y, r.w, r.h);
        }
        const Areas& exact = tracker.getDirtyAreas();
        // Read straight away, because the scope stays open while the reference cells are computed
        // below.
        const size_t exactAllocations = allocations.count();
        bool disjointInside = false;
        for (const auto& r : rects)
            FramesTesting::markCells(grid, marked, r.x, r.y, r.w, r.h);
        // Equality works in both directions: a missed cell fails, and so does an extra one.
        EXPECT_EQ(FramesTesting::coveredCells(grid, exact, disjointInside), marked) << round;
        EXPECT_TRUE(disjointInside);

        const FramesTesting::AllocationScope optimizeAllocations;
        tracker.optimize();
        const Areas& optimised = tracker.getDirtyAreas();
        // This holds from round 0 on, so the tracker must have its storage ready once it is
        // constructed.
        EXPECT_EQ(exactAllocations + optimizeAllocations.count(), 0u) << "round " << round;
        const Cells covered = FramesTesting::coveredCells(grid, optimised, disjointInside);
        // Checked in one direction, since optimised areas may include unmarked cells.
        for (size_t i = 0; i < marked.size(); ++i)
            ASSERT_TRUE(marked[i] == 0 || covered[i] != 0) << "cell " << i << " round " << round;
    }
}

// The first grid has 120 columns. The second needs 15, an odd number, and neither 233 nor 137 is a
// multiple of 16, so its last column and last row are both cut.
INSTANTIATE_TEST_SUITE_P(Grids, TrackerAgainstReference, ::testing::Values(Grid{1920, 1080, 16}, Grid{233, 137, 16}),
                         [](const auto& info) {
                             return std::to_string(info.param.columns()) + "x" + std::to_string(info.param.rows());
                         });

} // namespace
