#include "Extensions/Kinetra/VideoComponents/RegionChangeTracker.h"
#include "Extensions/Kinetra/VideoComponents/RegionOptimizations.h"
#include "video/Frames/RotatableMemoryBlockmap.h"
#include "video/Frames/testing/ExceptionMessage.h"

#include "utilities/Region/Region.h"
#include "utilities/Region/RegionHolder.h"
#include "utilities/Statistics/Statistics.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Rect = IChangeTracker::Rectangle;
using Rects = std::vector<Rect>;

struct Box {
    int x, y, w, h;
};

std::shared_ptr<RegionChangeTracker> trackerWith(const std::vector<Box>& boxes, unsigned width = 1920,
                                                 unsigned height = 1080)
{
    auto tracker = std::make_shared<RegionChangeTracker>(width, height, Resolution16);
    for (const Box& box : boxes)
        tracker->addDirty(box.x, box.y, box.w, box.h);
    return tracker;
}

TEST(RegionChangeTracker, MarksAndClears)
{
    RegionChangeTracker tracker(1920, 1080, Resolution128);
    EXPECT_FALSE(tracker.hasChanges());
    EXPECT_TRUE(tracker.getDirtyAreas().empty());
    EXPECT_EQ(tracker.resolution(), Resolution128);
    tracker.markAllDirty();
    EXPECT_TRUE(tracker.hasChanges());
    EXPECT_EQ(tracker.getDirtyAreas(), (Rects{{0, 0, 1920, 1080}}));
    EXPECT_EQ(tracker.getChangedExtents(), (Rect{0, 0, 1920, 1080}));
    tracker.clear();
    EXPECT_FALSE(tracker.hasChanges());
    EXPECT_EQ(tracker.getChangedExtents(), Rect{});

    // Both ends of a copy are changed.
    tracker.addCopy(0, 0, 100, 0, 50, 10);
    EXPECT_EQ(tracker.getDirtyAreas(), (Rects{{0, 0, 50, 10}, {100, 0, 150, 10}}));
    // Negative coordinates keep their sign in the list.
    tracker.clear();
    tracker.addDirty(-10, -5, 5, 5);
    EXPECT_EQ(tracker.getDirtyAreas(), (Rects{{-10, -5, -5, 0}}));
}

struct OptimizeCase {
    const char* name;
    std::vector<Box> boxes;
    Rects expected;
};

void PrintTo(const OptimizeCase& optimizeCase, std::ostream* out)
{
    *out << optimizeCase.name;
}

class RegionOptimizeTest : public ::testing::TestWithParam<OptimizeCase> {};

TEST_P(RegionOptimizeTest, BundlesThenJoins)
{
    auto tracker = trackerWith(GetParam().boxes);
    tracker->optimize();
    EXPECT_EQ(tracker->getDirtyAreas(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Regions, RegionOptimizeTest,
    ::testing::Values(
        OptimizeCase{"singleRectangle", {{10, 20, 30, 40}}, {{10, 20, 40, 60}}},
        OptimizeCase{"farApartInOneBand", {{0, 0, 16, 16}, {1000, 0, 16, 16}}, {{0, 0, 16, 16}, {1000, 0, 1016, 16}}},
        // 9000 of 10000 pixels of the bounding box: one box.
        OptimizeCase{"nearlyFullBand", {{0, 0, 100, 50}, {0, 50, 80, 50}}, {{0, 0, 100, 100}}},
        // Half full: the boxes that continue one another downwards are joined instead.
        OptimizeCase{
            "joinedDownwards", {{0, 0, 10, 10}, {20, 0, 10, 10}, {0, 10, 10, 10}}, {{0, 0, 10, 20}, {20, 0, 30, 10}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegionChangeTracker, TheOptimisedListAnswersUntilCleared)
{
    auto tracker = trackerWith({{0, 0, 10, 10}, {20, 0, 10, 10}, {0, 10, 10, 10}});
    tracker->optimize();
    tracker->addDirty(500, 500, 4, 4);
    EXPECT_EQ(tracker->getDirtyAreas(), (Rects{{0, 0, 10, 20}, {20, 0, 30, 10}}));
    EXPECT_EQ(tracker->getChangedExtents(), (Rect{0, 0, 30, 20}));
    tracker->clear();
    tracker->addDirty(500, 500, 4, 4);
    EXPECT_EQ(tracker->getDirtyAreas(), (Rects{{500, 500, 504, 504}}));
}

TEST(RegionChangeTracker, MergesAndCopiesAnotherTrackersChanges)
{
    auto tracker = trackerWith({{0, 0, 8, 8}});
    auto other = trackerWith({{100, 100, 8, 8}});
    tracker->mergeChanges(other);
    EXPECT_EQ(tracker->getDirtyAreas(), (Rects{{0, 0, 8, 8}, {100, 100, 108, 108}}));
    tracker->copyChanges(other);
    EXPECT_EQ(tracker->getDirtyAreas(), (Rects{{100, 100, 108, 108}}));
    // Copying from itself keeps what it has.
    tracker->copyChanges(tracker);
    EXPECT_EQ(tracker->getDirtyAreas(), (Rects{{100, 100, 108, 108}}));
}

TEST(RegionChangeTracker, UpdateTakesTheBlockmapsChangedAreas)
{
    auto tracker = trackerWith({{500, 500, 4, 4}});
    EXPECT_EQ(FramesTesting::messageOf([&] { tracker->update(nullptr); }), "Invalid blockmap supplied");
    EXPECT_EQ(tracker->getDirtyAreas(), (Rects{{500, 500, 504, 504}}));

    auto root = Utilities::Statistics::create("Root");
    tracker->trackStats(root);
    auto blockmap = std::make_shared<RotatableMemoryBlockmap>(256, 128, 16, FrameOrientation::Default);
    blockmap->addChangedArea(0, 0, 20, 20);
    blockmap->addChangedArea(200, 100, 1, 1);
    tracker->update(blockmap);
    EXPECT_EQ(tracker->getDirtyAreas(), (Rects{{0, 0, 32, 32}, {192, 96, 208, 112}}));
    EXPECT_FALSE(blockmap->isMapped());
    int timed = 0;
    for (const auto& entry : root->getTrackerTree())
        timed += entry.first.find("RegionChangeTracker") != std::string::npos ? 1 : 0;
    EXPECT_EQ(timed, 2);
}

TEST(RegionOptimizations, BundlingNeedsABandOfAlignedRows)
{
    auto tracker = trackerWith({{0, 0, 100, 50}, {0, 50, 80, 50}});
    Utilities::RegionHolder bundled;
    // 1500 / 100 = 15 rows, fewer than 16: nothing is merged.
    RegionOptimizations::bundleRegions(bundled.get(), tracker->getRegionPtr(), 1500, 70, 16);
    EXPECT_EQ(RegionOptimizations::toBoxVec(bundled.get()), (Rects{{0, 0, 100, 50}, {0, 50, 80, 100}}));
    // Into another region, the source itself unchanged.
    RegionOptimizations::bundleRegions(bundled.get(), tracker->getRegionPtr(), 262144, 70, 16);
    EXPECT_EQ(RegionOptimizations::toBoxVec(bundled.get()), (Rects{{0, 0, 100, 100}}));
    EXPECT_EQ(tracker->getDirtyAreas().size(), 2u);
    Utilities::RegionHolder none;
    EXPECT_TRUE(RegionOptimizations::toBoxVec(none.get()).empty());
}

struct ChunkCase {
    const char* name;
    Rect rectangle;
    int maxArea;
    std::vector<int> rows;
};

void PrintTo(const ChunkCase& chunkCase, std::ostream* out)
{
    *out << chunkCase.name;
}

class EncodeChunkerTest : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(EncodeChunkerTest, CutsFullWidthChunksTopToBottom)
{
    const ChunkCase& param = GetParam();
    const Rects chunks = RegionOptimizations::encodeChunker(Rects{param.rectangle}, param.maxArea);
    std::vector<int> rows;
    int top = param.rectangle.top;
    for (const Rect& chunk : chunks) {
        EXPECT_EQ(chunk.left, param.rectangle.left);
        EXPECT_EQ(chunk.right, param.rectangle.right);
        EXPECT_EQ(chunk.top, top);
        top = chunk.bottom;
        rows.push_back(chunk.bottom - chunk.top);
    }
    EXPECT_EQ(rows, param.rows);
}

INSTANTIATE_TEST_SUITE_P(Rectangles, EncodeChunkerTest,
                         ::testing::Values(ChunkCase{"rowsInEights", {0, 0, 1000, 100}, 65536, {64, 36}},
                                           ChunkCase{"fewerThanEightRows", {10, 5, 1010, 17}, 5000, {5, 5, 2}},
                                           ChunkCase{"oneChunk", {0, 0, 16, 16}, 65536, {16}},
                                           // A budget below one row still covers every row, one at a time.
                                           ChunkCase{"widerThanTheBudget", {0, 0, 1000, 3}, 500, {1, 1, 1}},
                                           ChunkCase{"noBudget", {0, 0, 4, 2}, 0, {1, 1}},
                                           ChunkCase{"noWidth", {7, 0, 7, 10}, 65536, {}},
                                           ChunkCase{"noHeight", {0, 7, 10, 7}, 65536, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegionOptimizations, ChunksARegionRectangleByRectangle)
{
    auto tracker = trackerWith({{0, 0, 1000, 100}, {1500, 0, 10, 10}});
    // The region's rectangles come banded: the 10-row band across both, then the rest below.
    EXPECT_EQ(RegionOptimizations::encodeChunker(tracker->getRegionPtr(), 65536),
              (Rects{{0, 0, 1000, 10}, {1500, 0, 1510, 10}, {0, 10, 1000, 74}, {0, 74, 1000, 100}}));
}

TEST(RegionOptimizations, BlockSizeDoublesWithEachFourfoldFrame)
{
    struct Case {
        unsigned long width, height;
        unsigned expected;
    };
    for (const Case& c :
         {Case{0, 0, 16}, Case{1920, 1080, 16}, Case{3840, 2160, 32}, Case{3839, 2160, 16}, Case{7680, 4320, 64},
          Case{15360, 8640, 128}, Case{30720, 17280, 256}, Case{61440, 34560, 256}})
        EXPECT_EQ(RegionOptimizations::calculateOptimalBlockSize(c.width, c.height), c.expected)
            << c.width << "x" << c.height;
}

} // namespace
