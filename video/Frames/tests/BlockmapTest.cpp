#include "video/Frames/BlockmapAccessor.h"
#include "video/Frames/MemoryBlockmap.h"
#include "video/Frames/RotatableMemoryBlockmap.h"
#include "video/Frames/testing/ExceptionMessage.h"
#include "video/Frames/testing/GridReference.h"

#include "utilities/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>

namespace {

using FramesTesting::Cells;
using FramesTesting::Grid;
using Rect = Blockmap::Rectangle;

using FramesTesting::messageOf;

Cells cellsOf(Blockmap& map)
{
    BlockmapAccessor access(map, MapMode::Read);
    const unsigned char* bits = map.bits();
    Cells cells;
    for (int r = 0; r < map.getHeight(); ++r)
        for (int c = 0; c < map.getWidth(); ++c)
            cells.push_back(bits[r * map.getRowStride() + c] != 0);
    return cells;
}

void setCell(Blockmap& map, int row, int column)
{
    BlockmapAccessor access(map, MapMode::Write);
    map.bits()[row * map.getRowStride() + column] = 1;
}

struct GeometryCase {
    const char* name;
    int width, height, blockSize;
    int columns, rows, shift;
};

class BlockmapGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(BlockmapGeometry, ColumnsRowsAndShift)
{
    const GeometryCase& c = GetParam();
    MemoryBlockmap map(c.width, c.height, c.blockSize);
    EXPECT_EQ(map.getWidth(), c.columns);
    EXPECT_EQ(map.getHeight(), c.rows);
    EXPECT_EQ(map.getShift(), c.shift);
    EXPECT_EQ(map.getRowStride(), c.columns);
    EXPECT_EQ(cellsOf(map), Cells(static_cast<size_t>(c.columns * c.rows), 0)) << "a new blockmap starts clear";
}

INSTANTIATE_TEST_SUITE_P(Sizes, BlockmapGeometry,
                         ::testing::Values(GeometryCase{"FullHd16", 1920, 1080, 16, 120, 68, 4},
                                           GeometryCase{"OnePixelBlocks", 7, 3, 1, 7, 3, 0},
                                           GeometryCase{"BlockSix", 100, 50, 6, 17, 9, 3},
                                           GeometryCase{"Small", 100, 50, 16, 7, 4, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BlockmapTest, InvalidBlockSizesAreRefused)
{
    for (int size : {0, -2, 15, 3})
        EXPECT_EQ(messageOf([&] { MemoryBlockmap(64, 64, size); }), "Blockmap::init - Invalid block size") << size;
    EXPECT_EQ(messageOf([] { RotatableMemoryBlockmap(64, 64, 15, FrameOrientation::Rotated90); }),
              "Blockmap::init - Invalid block size");
}

struct MarkCase {
    const char* name;
    int x, y, w, h;
    std::vector<Rect> areas; // on 100 x 50 pixels, 16-pixel blocks (7 x 4 cells)
};

class BlockmapMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(BlockmapMarks, ClippedRectanglesMarkTheirBlocks)
{
    const MarkCase& c = GetParam();
    MemoryBlockmap map(100, 50, 16);
    map.addChangedArea(c.x, c.y, c.w, c.h);
    EXPECT_EQ(map.getChangedAreas(), c.areas);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockmapMarks,
                         ::testing::Values(MarkCase{"NegativeCorner", -10, -10, 20, 20, {{0, 0, 16, 16}}},
                                           MarkCase{"RightOfImage", 120, 0, 10, 10, {}},
                                           MarkCase{"BelowTheGrid", 0, 70, 10, 10, {}},
                                           MarkCase{"ZeroWidthStillMarks", 5, 0, 0, 1, {{0, 0, 16, 16}}},
                                           MarkCase{"LastColumnCut", 97, 0, 1, 1, {{96, 0, 100, 16}}},
                                           MarkCase{"LastRowCut", 0, 49, 1, 1, {{0, 48, 16, 50}}},
                                           MarkCase{"ColumnJoins", 20, 0, 10, 50, {{16, 0, 32, 50}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BlockmapTest, RunsOfARowJoinTheRowBelowOnlyThroughTheLastRectangle)
{
    MemoryBlockmap map(256, 256, 16);
    for (int r = 0; r < 2; ++r)
        for (int c = 2; c <= 4; ++c)
            setCell(map, r, c);
    EXPECT_EQ(map.getChangedAreas(), (std::vector<Rect>{{32, 0, 80, 32}}));

    MemoryBlockmap board(64, 32, 16);
    setCell(board, 0, 0);
    setCell(board, 0, 2);
    setCell(board, 1, 1);
    setCell(board, 1, 3);
    EXPECT_EQ(board.getChangedAreas(),
              (std::vector<Rect>{{0, 0, 16, 16}, {32, 0, 48, 16}, {16, 16, 32, 32}, {48, 16, 64, 32}}));
    EXPECT_EQ(board.getChangedExtents(), (Rect{0, 0, 64, 32}));
    board.clear();
    EXPECT_EQ(board.getChangedExtents(), (Rect{0, 0, 0, 0}));
}

// The changed areas cover exactly the marked cells, without overlap and within the image.
class BlockmapAgainstReference : public ::testing::TestWithParam<Grid> {};

TEST_P(BlockmapAgainstReference, AreasCoverExactlyTheMarkedCells)
{
    const Grid grid = GetParam();
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        MemoryBlockmap map(grid.imageWidth, grid.imageHeight, grid.blockSize);
        Cells expected(static_cast<size_t>(grid.columns() * grid.rows()), 0);
        for (const auto& r : FramesTesting::randomRects(random, grid, 1 + round % 6)) {
            map.addChangedArea(r.x, r.y, r.w, r.h);
            FramesTesting::markCells(grid, expected, r.x, r.y, r.w, r.h);
        }
        ASSERT_EQ(cellsOf(map), expected) << "round " << round;
        bool disjointInside = false;
        EXPECT_EQ(FramesTesting::coveredCells(grid, map.getChangedAreas(), disjointInside), expected) << round;
        EXPECT_TRUE(disjointInside) << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Grids, BlockmapAgainstReference, ::testing::Values(Grid{1920, 1080, 16}, Grid{233, 137, 16}),
                         [](const auto& info) {
                             return std::to_string(info.param.columns()) + "x" + std::to_string(info.param.rows());
                         });

TEST(BlockmapTest, MappingStateAndTexts)
{
    MemoryBlockmap map(32, 32, 16);
    EXPECT_EQ(messageOf([&] { map.bits(); }), "MemoryBlockmap::bits - Block map must be mapped before access bits");
    EXPECT_EQ(messageOf([&] { map.unmap(MapMode::Read); }), "MemoryBlockmap::unmap - Blockmap is already unmapped");
    map.map(MapMode::Read);
    EXPECT_EQ(messageOf([&] { map.map(MapMode::Write); }), "MemoryBlockmap::map - Blockmap is already mapped");
    {
        BlockmapAccessor nested(map, MapMode::Write);
    }
    EXPECT_TRUE(map.isMapped()) << "an accessor that did not map leaves the mapping";
    map.unmap(MapMode::Read);
    RotatableMemoryBlockmap turned(32, 32, 16, FrameOrientation::Rotated90);
    turned.map(MapMode::Read);
    EXPECT_EQ(messageOf([&] { turned.map(MapMode::Read); }),
              "RotatableMemoryBlockmap::map - Blockmap is already mapped");
}

struct CheckCase {
    const char* name;
    int width, height, blockSize;
    bool empty;
    const char* text;
};

class BlockmapCopy : public ::testing::TestWithParam<CheckCase> {};

TEST_P(BlockmapCopy, CopyChecksTheGridFirst)
{
    const CheckCase& c = GetParam();
    auto target = std::make_shared<MemoryBlockmap>(100, 50, 16);
    target->addChangedArea(0, 0, 1, 1);
    std::shared_ptr<Blockmap> source;
    if (!c.empty) {
        source = std::make_shared<MemoryBlockmap>(c.width, c.height, c.blockSize);
        source->addChangedArea(40, 40, 1, 1);
    }
    EXPECT_EQ(messageOf([&] { target->copy(source); }), c.text);
    if (std::string(c.text) == "(no exception)") {
        EXPECT_EQ(target->getChangedAreas(), (std::vector<Rect>{{32, 32, 48, 48}}));
    } else {
        EXPECT_EQ(target->getChangedAreas(), (std::vector<Rect>{{0, 0, 16, 16}})) << "unchanged on failure";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockmapCopy,
    ::testing::Values(CheckCase{"SameGridOtherImage", 110, 60, 16, false, "(no exception)"},
                      CheckCase{"Empty", 0, 0, 0, true, "Invalid blockmap supplied"},
                      CheckCase{"OtherColumns", 130, 50, 16, false, "Invalid width dimension of supplied blockmap"},
                      CheckCase{"OtherRows", 100, 70, 16, false, "Invalid height dimension of supplied blockmap"},
                      CheckCase{"OtherShift", 56, 25, 8, false, "Invalid shift of supplied blockmap"}),
    [](const auto& info) { return std::string(info.param.name); });

// The upright cell (r, c) of a stored grid of `columns` x `rows` cells, by the turn's definition.
Cells turnedReference(const Cells& stored, int columns, int rows, FrameOrientation orientation)
{
    const bool quarter = orientation == FrameOrientation::Rotated90 || orientation == FrameOrientation::Rotated270;
    const int outColumns = quarter ? rows : columns, outRows = quarter ? columns : rows;
    Cells out(stored.size(), 0);
    for (int r = 0; r < outRows; ++r)
        for (int c = 0; c < outColumns; ++c) {
            int sr = r, sc = c;
            if (orientation == FrameOrientation::Rotated90) {
                sr = rows - 1 - c;
                sc = r;
            } else if (orientation == FrameOrientation::Rotated270) {
                sr = c;
                sc = columns - 1 - r;
            } else if (orientation == FrameOrientation::Rotated180) {
                sr = rows - 1 - r;
                sc = columns - 1 - c;
            }
            out[static_cast<size_t>(r * outColumns + c)] = stored[static_cast<size_t>(sr * columns + sc)];
        }
    return out;
}

TEST(RotatableBlockmapTest, AQuarterTurnIsReportedOnceAndStaysPut)
{
    RotatableMemoryBlockmap map(32, 32, 16, FrameOrientation::Rotated90);
    setCell(map, 0, 0);
    EXPECT_EQ(map.getChangedAreas(), (std::vector<Rect>{{16, 0, 32, 16}}));
    EXPECT_EQ(map.getChangedAreas(), (std::vector<Rect>{{16, 0, 32, 16}})) << "the cells are not turned again";
    EXPECT_EQ(map.getChangedExtents(), (Rect{16, 0, 32, 16}));
    EXPECT_EQ(cellsOf(map), (Cells{1, 0, 0, 0})) << "stored cells untouched";

    RotatableMemoryBlockmap half(48, 32, 16, FrameOrientation::Rotated180);
    setCell(half, 0, 0);
    EXPECT_EQ(half.getChangedAreas(), (std::vector<Rect>{{32, 16, 48, 32}})) << "cell (0, 0) goes to (1, 2)";
}

class RotatableAgainstReference : public ::testing::TestWithParam<FrameOrientation> {};

TEST_P(RotatableAgainstReference, NonSquareGridsTurnAsDefined)
{
    const FrameOrientation orientation = GetParam();
    const bool quarter = orientation == FrameOrientation::Rotated90 || orientation == FrameOrientation::Rotated270;
    // Upright 233 x 137 pixels; the stored frame of a quarter turn is 137 x 233.
    const Grid upright{233, 137, 16};
    const Grid stored = quarter ? Grid{137, 233, 16} : upright;
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        RotatableMemoryBlockmap map(upright.imageWidth, upright.imageHeight, 16, orientation);
        ASSERT_EQ(map.getWidth(), stored.columns());
        ASSERT_EQ(map.getHeight(), stored.rows());
        Cells marked(static_cast<size_t>(stored.columns() * stored.rows()), 0);
        for (const auto& r : FramesTesting::randomRects(random, stored, 1 + round % 4)) {
            map.addChangedArea(r.x, r.y, r.w, r.h);
            FramesTesting::markCells(stored, marked, r.x, r.y, r.w, r.h);
        }
        const Cells expected = turnedReference(marked, stored.columns(), stored.rows(), orientation);
        for (int call = 0; call < 2; ++call) {
            bool disjointInside = false;
            EXPECT_EQ(FramesTesting::coveredCells(upright, map.getChangedAreas(), disjointInside), expected)
                << "round " << round << " call " << call;
            EXPECT_TRUE(disjointInside);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Orientations, RotatableAgainstReference,
                         ::testing::Values(FrameOrientation::Default, FrameOrientation::Rotated90,
                                           FrameOrientation::Rotated180, FrameOrientation::Rotated270),
                         [](const auto& info) { return Cxx::getParser<FrameOrientation>().toString(info.param); });

} // namespace
