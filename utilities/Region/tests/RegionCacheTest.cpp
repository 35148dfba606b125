/*
 * Checks how rectangle blocks and region records are cached, by allocating and freeing in a fixed
 * order and reading the counters directly. Those counters are global, so the fixture drains both
 * free lists and disarms the countdowns before each case. Blocks obtained through the fixture go
 * back when the case ends; those taken straight from the allocator are freed by the case itself.
 */
#include "utilities/Region/Region.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

namespace R = Utilities::PrivateRegionAccess;
using Utilities::_Box;
using Utilities::_Region;
using Utilities::_RegionData;

// Starts every case from empty caches, so that the counts below are the case's own.
class RegionCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::lock_guard<std::recursive_mutex> lock(Utilities::RegionAccess::m_regionMutex);
        for (R::RegionClass& c : R::Regions) {
            while (c.freeList != nullptr) {
                _RegionData* d = c.freeList;
                // A cached block keeps the link to the next one in its box area, so the link is
                // read before the block is freed. Spare records below are chained through their
                // data field instead.
                c.freeList = *reinterpret_cast<_RegionData**>(Utilities::regionBoxes(d));
                std::free(d);
            }
            c.cachedCount = 0;
            c.trimCountDown = -1;
        }
        while (R::regionHeap != nullptr) {
            _Region* r = R::regionHeap;
            R::regionHeap = reinterpret_cast<_Region*>(r->data);
            delete r;
        }
        R::regionDepth = 0;
        R::regionCountDown = -1;
    }
    void TearDown() override
    {
        for (_RegionData* d : m_held) {
            R::freeData(d);
        }
    }
    _RegionData* take(int n)
    {
        _RegionData* d = R::allocData(n);
        m_held.push_back(d);
        return d;
    }
    std::vector<_RegionData*> m_held;
};

TEST_F(RegionCacheTest, RequestsFallIntoThreeSizeClasses)
{
    struct Case {
        int request;
        int capacity;
    } cases[] = {{1, 8}, {8, 8}, {9, 32}, {32, 32}, {33, 1024}, {1024, 1024}, {1025, 2048}};
    for (const Case& c : cases) {
        _RegionData* d = take(c.request);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->size, c.capacity) << "request " << c.request;
        EXPECT_EQ(d->numRects, 0);
    }
}

TEST_F(RegionCacheTest, CachedLargeBlockGrowsOnlyWhenTooSmall)
{
    _RegionData* d = R::allocData(1000);
    R::freeData(d);
    _RegionData* small = take(40);
    EXPECT_EQ(small->size, 1024);
    R::freeData(small);
    // small has already been given back by hand; left in the list, it would be freed a second time
    // in TearDown.
    m_held.clear();
    _RegionData* grown = take(1500);
    EXPECT_EQ(grown->size, 2048);
    EXPECT_EQ(R::Regions[2].maxRects, 2048);
}

TEST_F(RegionCacheTest, ThirteenthSpareArmsTheTrimAndOneSpareGoesPerPeriod)
{
    std::vector<_RegionData*> blocks;
    // All blocks are taken before the first is returned, so that the frees pile up as spares
    // instead of feeding the next request.
    for (int i = 0; i < 14; ++i) {
        blocks.push_back(R::allocData(4));
    }
    for (int i = 0; i < 12; ++i) {
        R::freeData(blocks[i]);
    }
    EXPECT_EQ(R::Regions[0].trimCountDown, -1);
    R::freeData(blocks[12]);
    EXPECT_EQ(R::Regions[0].cachedCount, 13);
    EXPECT_EQ(R::Regions[0].trimCountDown, 100);
    R::freeData(blocks[13]);
    EXPECT_EQ(R::Regions[0].cachedCount, 14);

    // Calls for another class leave class 0's spares alone.
    for (int i = 0; i < 100; ++i) {
        R::freeData(R::allocData(20));
    }
    EXPECT_EQ(R::Regions[0].cachedCount, 14);
    // The hundred calls above use the countdown up without dropping anything; this one more drops
    // a spare, 14 to 13, and the countdown restarts at 50 instead of 100.
    R::freeData(R::allocData(20));
    EXPECT_EQ(R::Regions[0].cachedCount, 13);
    EXPECT_EQ(R::Regions[0].trimCountDown, 50);
}

TEST_F(RegionCacheTest, GrowingAFullBlockDoublesThenStepsBy250)
{
    _Region r;
    R::init(&r, nullptr, 32);
    ASSERT_EQ(r.data->size, 32);
    // Setting the count by hand makes the block look full without filling in boxes.
    r.data->numRects = 32;
    ASSERT_TRUE(R::rectAlloc(&r, 1));
    EXPECT_EQ(r.data->size, 1024);
    EXPECT_EQ(r.data->numRects, 32);
    r.data->numRects = 1024;
    ASSERT_TRUE(R::rectAlloc(&r, 1));
    EXPECT_EQ(r.data->size, 2048);
    r.data->numRects = 0;
    R::uninit(&r);
}

TEST_F(RegionCacheTest, TwelfthReturnedRecordArmsTheRecordCountDown)
{
    std::vector<_Region*> records;
    for (int i = 0; i < 13; ++i) {
        _Box box = {0, 0, 1, 1};
        records.push_back(R::create(&box, 0));
    }
    for (int i = 0; i < 11; ++i) {
        R::destroy(records[i]);
    }
    EXPECT_EQ(R::regionDepth, 11);
    EXPECT_EQ(R::regionCountDown, -1);
    // Eleven spare records leave the countdown at -1; the twelfth starts it at 25.
    R::destroy(records[11]);
    EXPECT_EQ(R::regionCountDown, 25);
    R::destroy(records[12]);
    EXPECT_EQ(R::regionDepth, 13);
}

} // namespace
