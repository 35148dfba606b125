/*
 * Turns changed cells of a blockmap into rectangles to encode and checks each stage: runs within a
 * row, rows joined in a chunk, and chunks over the full image. The small tests state exact
 * rectangles, including those that deliberately cover unchanged pixels. The randomised tests
 * accept such extra cover, but demand that no changed cell is missed, that nothing leaves the
 * image and that a pass allocates no memory. A pass means clearing the stored areas first and then
 * computing them again.
 */
#include "video/Frames/EncodeChunking.h"
#include "video/Frames/BlockmapAccessor.h"
#include "video/Frames/MemoryBlockmap.h"
#include "video/Frames/testing/AllocationCounter.h"
#include "video/Frames/testing/GridReference.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <string>

namespace {

using FramesTesting::Cells;
using FramesTesting::Grid;
using Rect = Blockmap::Rectangle;

// Returns a copy, so a result can be compared with that of a later pass.
std::vector<Rect> pass(EncodeChunking& chunking)
{
    chunking.clear();
    chunking.chunkify();
    return chunking.getAreas();
}

// Sets a single cell directly, without the rounding from pixels. The accessor has to live until
// the write is done. Row and column are not checked, so they must lie within the map.
void setCell(Blockmap& map, int row, int column)
{
    BlockmapAccessor access(map, MapMode::Write);
    map.bits()[row * map.getRowStride() + column] = 1;
}

struct SplitCase {
    const char* name;
    int width, height, blockSize;
    int rowsPerChunk;
    size_t chunks;
    int lastChunkRows;
};

class ChunkSplit : public ::testing::TestWithParam<SplitCase> {};

// Eight rows of 1920 x 16 hold 245760 pixels and a ninth would exceed 262144, a quarter of 1024 x
// 1024. The 68 rows then make 8 full chunks and one of 4. With 64-pixel blocks it is 2 rows a
// chunk, and 17 rows leave one over. Zero rows give no chunks, while zero columns still give one
// chunk per row.
TEST_P(ChunkSplit, RowsAreGroupedIntoChunksOfAboutAQuarterMegapixel)
{
    const SplitCase& c = GetParam();
    EncodeChunking chunking(std::make_shared<MemoryBlockmap>(c.width, c.height, c.blockSize));
    EXPECT_EQ(chunking.rowsPerChunk(), c.rowsPerChunk);
    ASSERT_EQ(chunking.getChunks().size(), c.chunks);
    // Calling back() on an empty vector is undefined, and an image without rows has no chunks.
    if (c.chunks > 0) {
        EXPECT_EQ(chunking.getChunks().back().rowCount(), c.lastChunkRows);
    }
    EXPECT_TRUE(pass(chunking).empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, ChunkSplit,
                         ::testing::Values(SplitCase{"FullHd16", 1920, 1080, 16, 8, 9, 4},
                                           SplitCase{"FullHd64", 1920, 1080, 64, 2, 9, 1},
                                           SplitCase{"FullHd128", 1920, 1080, 128, 1, 9, 1},
                                           SplitCase{"NoRows", 1920, 0, 16, 8, 0, 0},
                                           SplitCase{"NoColumns", 0, 64, 16, 1, 4, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EncodeChunkingTest, EvenRowsAreScannedInPairsOddRowsInCells)
{
    // Column 3 is scanned together with column 2, so the area starts at 32 and not at 48.
    auto even = std::make_shared<MemoryBlockmap>(160, 16, 16); // 10 columns
    setCell(*even, 0, 3);
    EncodeChunking evenChunking(even);
    EXPECT_EQ(pass(evenChunking), (std::vector<Rect>{{32, 0, 64, 16}}));

    // 150 pixels still need 10 columns, so this row is scanned in pairs too. Columns 8 and 9 would
    // end at 160 and are cut to 150.
    auto odd = std::make_shared<MemoryBlockmap>(150, 16, 16); // 10 columns, last one cut
    setCell(*odd, 0, 9);
    EncodeChunking tail(odd);
    EXPECT_EQ(pass(tail), (std::vector<Rect>{{128, 0, 150, 16}})) << "a run at the row's end ends at the image width";

    // Nine columns do not divide into pairs, so the cell keeps its exact bounds.
    auto oddColumns = std::make_shared<MemoryBlockmap>(144, 16, 16); // 9 columns
    setCell(*oddColumns, 0, 3);
    EncodeChunking single(oddColumns);
    EXPECT_EQ(pass(single), (std::vector<Rect>{{48, 0, 64, 16}}));
}

TEST(EncodeChunkingTest, DenseRowsSpanAndSparseRowsKeepTheirRuns)
{
    // The runs cover 224 of 240 pixels, so the gap from 64 to 80 is included and one rectangle
    // results. The sparse row below changes just 32 pixels, and spanning its gap would encode
    // mostly unchanged ones.
    EncodeRow dense(0, 16, 15);
    dense.addBlock(0, 64);
    dense.addBlock(80, 240);
    EXPECT_EQ(dense.getRowChanges(), (std::vector<Rect>{{0, 0, 240, 16}}));

    EncodeRow sparse(0, 16, 15);
    sparse.addBlock(0, 16);
    sparse.addBlock(224, 240);
    EXPECT_EQ(sparse.getRowChanges(), (std::vector<Rect>{{0, 0, 16, 16}, {224, 0, 240, 16}}));

    // The second run starts where the first ends, so both become one, and the changed width is 16
    // + 32 = 48.
    EncodeRow joined(0, 16, 15);
    joined.addBlock(0, 16);
    joined.addBlock(16, 48);
    EXPECT_EQ(joined.getRowChanges(), (std::vector<Rect>{{0, 0, 48, 16}}));
    EXPECT_EQ(joined.changed(), 48);
}

TEST(EncodeChunkingTest, ChunksJoinRowsAndSummariseDenseAreas)
{
    EncodeChunk full(0, 3, 16, 15, 48);
    for (int row = 0; row < 3; ++row)
        full.addBlock(0, row, 240);
    EXPECT_EQ(full.optimizeChunk(), (std::vector<Rect>{{0, 0, 240, 48}})) << "one area needs no summary";

    // The runs change 2400 of the 3200 pixels in their bounding box, enough for the box to replace
    // both.
    EncodeChunk dense(0, 2, 16, 15, 32);
    dense.addBlock(0, 0, 100);
    dense.addBlock(0, 1, 50);
    EXPECT_EQ(dense.optimizeChunk(), (std::vector<Rect>{{0, 0, 100, 32}}));

    // Rows are numbered over the full image: this chunk holds rows 8 to 11, and row 10 starts at
    // pixel 160. Rows 12 and 7 lie just outside on either side and must throw.
    EncodeChunk lower(8, 4, 16, 15, 1000);
    lower.addBlock(0, 10, 100);
    lower.addBlock(0, 11, 80);
    EXPECT_EQ(lower.optimizeChunk(), (std::vector<Rect>{{0, 160, 100, 192}})) << "the box starts at its first row";

    EXPECT_THROW(lower.addBlock(0, 12, 16), std::out_of_range);
    EXPECT_THROW(lower.getRow(7), std::out_of_range);
    // Separate runs need a gap between them, so 15 columns hold at most 8, in each of 4 rows.
    EXPECT_EQ(lower.maxSize(), 8u * 4u);
}

TEST(EncodeChunkingTest, AreasAreComputedOncePerPass)
{
    auto map = std::make_shared<MemoryBlockmap>(320, 64, 16);
    map->addChangedArea(0, 0, 16, 16);
    EncodeChunking chunking(map);
    const auto first = pass(chunking);
    // Changes the map after the pass. The stored areas must not follow until the next one.
    map->addChangedArea(200, 40, 16, 16);
    EXPECT_EQ(chunking.getAreas(), first) << "stored areas until the next pass";
    EXPECT_NE(pass(chunking), first);
}

// Every changed cell lies in an area, every area lies in the image, and a pass in steady state
// allocates nothing but the list it hands out.
class ChunkingAgainstReference : public ::testing::TestWithParam<Grid> {};

TEST_P(ChunkingAgainstReference, AreasCoverEveryChangedCellWithoutReallocating)
{
    const Grid grid = GetParam();
    auto map = std::make_shared<MemoryBlockmap>(grid.imageWidth, grid.imageHeight, grid.blockSize);
    EncodeChunking chunking(map);
    std::mt19937 random(3);
    for (int round = 0; round < 60; ++round) {
        map->clear();
        Cells marked(static_cast<size_t>(grid.columns() * grid.rows()), 0);
        // Dense rounds too, so every row fills up to its most runs.
        const int count = round % 10 == 9 ? 400 : 1 + round % 8;
        const auto rects = FramesTesting::randomRects(random, grid, count);
        for (const auto& r : rects) {
            // Dense rounds draw 400 rectangles at an eighth of their size, so they scatter and do
            // not merge into one block. The reference cells below must use the same division, or
            // the two would describe different changes.
            map->addChangedArea(r.x, r.y, r.w / (round % 10 == 9 ? 8 : 1), r.h / (round % 10 == 9 ? 8 : 1));
            FramesTesting::markCells(grid, marked, r.x, r.y, r.w / (round % 10 == 9 ? 8 : 1),
                                     r.h / (round % 10 == 9 ? 8 : 1));
        }
        const FramesTesting::AllocationScope allocations;
        chunking.clear();
        chunking.chunkify();
        const std::vector<Rect>& areas = chunking.areas();
        EXPECT_EQ(allocations.count(), 0u) << "round " << round;

        bool disjointInside = false;
        const Cells covered = FramesTesting::coveredCells(grid, areas, disjointInside);
        // Areas may cover unmarked cells, so just the missing ones count as failures.
        for (size_t i = 0; i < marked.size(); ++i)
            ASSERT_TRUE(marked[i] == 0 || covered[i] != 0) << "cell " << i << " round " << round;
        for (const Rect& a : areas)
            ASSERT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= grid.imageWidth && a.bottom <= grid.imageHeight);
    }
}

TEST_P(ChunkingAgainstReference, EveryOtherCellIsTheWorstCase)
{
    const Grid grid = GetParam();
    auto map = std::make_shared<MemoryBlockmap>(grid.imageWidth, grid.imageHeight, grid.blockSize);
    EncodeChunking chunking(map);
    pass(chunking);
    // Alternate pairs (or cells) give the most runs a row can hold.
    const int step = grid.columns() % 2 == 0 ? 4 : 2;
    // With an even number of columns, a step of 4 changes one pair and skips the next, which gives
    // 30 runs in 120 columns. With 15 columns, a step of 2 gives 8 runs.
    for (int r = 0; r < grid.rows(); ++r)
        for (int c = 0; c < grid.columns(); c += step)
            setCell(*map, r, c);
    const FramesTesting::AllocationScope allocations;
    chunking.clear();
    chunking.chunkify();
    // Ensures that the zero count below comes from a pass that had areas to produce.
    EXPECT_FALSE(chunking.areas().empty());
    EXPECT_EQ(allocations.count(), 0u);
}

// 120 columns are scanned in pairs and 15 singly, so both ways of scanning meet the reference.
INSTANTIATE_TEST_SUITE_P(Grids, ChunkingAgainstReference, ::testing::Values(Grid{1920, 1080, 16}, Grid{233, 137, 16}),
                         [](const auto& info) {
                             return std::to_string(info.param.columns()) + "x" + std::to_string(info.param.rows());
                         });

} // namespace
