/*
 * Checks region operations on small cases whose results are worked out by hand. A typical test
 * builds its operands as Owned regions, runs an operation through R, and compares the boxes read
 * back by boxesOf with a literal list. Those lists are ordered by band from top to bottom and from
 * left to right within a band, so a different split of the same area fails. Further cases cover
 * the limits of 16-bit coordinates, broken operands, printed text and calls from several threads.
 */
#include "RegionTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace RegionTesting;
using Utilities::_Rectangle;

TEST(RegionAlgebra, TouchingBoxesMergeAndBandsWithEqualSpansCoalesce)
{
    // The neighbours share an edge but no pixel: one starts at x = 10, the other at y = 10, where
    // the first box ends.
    Owned a(_Box{0, 0, 10, 10});
    Owned right(_Box{10, 0, 20, 10});
    Owned below(_Box{0, 10, 10, 20});
    Owned dst;
    ASSERT_TRUE(R::unite(&dst, &a, &right));
    EXPECT_EQ(boxesOf(&dst), (std::vector<_Box>{{0, 0, 20, 10}}));
    // A result of one rectangle needs no separate storage: its extents are the rectangle.
    EXPECT_EQ(dst.r.data, nullptr);
    ASSERT_TRUE(R::unite(&dst, &a, &below));
    EXPECT_EQ(boxesOf(&dst), (std::vector<_Box>{{0, 0, 10, 20}}));
    EXPECT_TRUE(R::valid(&dst));
}

TEST(RegionAlgebra, IntersectionOfTouchingBoxesIsEmptyWithCollapsedExtents)
{
    Owned a(_Box{0, 0, 10, 10});
    Owned b(_Box{10, 0, 20, 10});
    // The destination starts with unrelated extents, so the test shows that an empty result
    // replaces them.
    Owned dst(_Box{3, 4, 50, 60});
    ASSERT_TRUE(R::intersect(&dst, &a, &b));
    EXPECT_FALSE(R::notEmpty(&dst));
    EXPECT_EQ(dst.r.extents.x2, dst.r.extents.x1);
    EXPECT_EQ(dst.r.extents.y2, dst.r.extents.y1);
    EXPECT_TRUE(R::valid(&dst));
}

TEST(RegionAlgebra, SubtractingAHoleGivesFourBoxes)
{
    Owned m(_Box{0, 0, 10, 10});
    Owned s(_Box{3, 3, 6, 6});
    Owned dst;
    ASSERT_TRUE(R::subtract(&dst, &m, &s));
    // The hole splits the middle band in two: areas 30, 9, 12 and 40 add up to 91, which is 100
    // less the hole's 9. That band, y from 3 to 6, is the widest with two rectangles.
    EXPECT_EQ(boxesOf(&dst), (std::vector<_Box>{{0, 0, 10, 3}, {0, 3, 3, 6}, {6, 3, 10, 6}, {0, 6, 10, 10}}));
    EXPECT_TRUE(R::valid(&dst));
    EXPECT_EQ(R::area(&dst), 91);
    EXPECT_EQ(R::findMaxBand(&dst), 2);
}

TEST(RegionAlgebra, UniteCoordsReadsPositionAndSizeOrBoxCoordinates)
{
    Owned none;
    Owned dst;
    // The same four numbers give a far corner of 15, 15 when read as a size, and of 10, 10 when
    // read as coordinates.
    ASSERT_TRUE(R::uniteCoords(&dst, &none, 5, 5, 10, 10, Utilities::PositionAndSize));
    EXPECT_EQ(boxesOf(&dst), (std::vector<_Box>{{5, 5, 15, 15}}));
    ASSERT_TRUE(R::uniteCoords(&dst, &none, 5, 5, 10, 10, Utilities::BoxCoordinates));
    EXPECT_EQ(boxesOf(&dst), (std::vector<_Box>{{5, 5, 10, 10}}));
}

TEST(RegionAlgebra, UniteCoordsClipsSumsThatWouldWrapSixteenBits)
{
    Owned none;
    Owned dst;
    // 32000 + 2000 is 34000, which would wrap to -31536 in a short; the right edge stops at 32767
    // instead.
    ASSERT_TRUE(R::uniteCoords(&dst, &none, 32000, 100, 2000, 10, Utilities::PositionAndSize));
    EXPECT_EQ(boxesOf(&dst), (std::vector<_Box>{{32000, 100, 32767, 110}}));
    EXPECT_TRUE(R::valid(&dst));
    // A zero width gives an empty result and still counts as success.
    ASSERT_TRUE(R::uniteCoords(&dst, &none, 10, 10, 0, 5, Utilities::PositionAndSize));
    EXPECT_FALSE(R::notEmpty(&dst));
}

TEST(RegionAlgebra, RectsToRegionValidatesOverlappingRectangles)
{
    _Rectangle rects[] = {{0, 0, 10, 10}, {5, 5, 10, 10}};
    _Region* r = R::rectsToRegion(2, rects, 0);
    // Both rectangles cover y from 5 to 10, so that band becomes one box from x = 0 to 15, with
    // the remainders above and below.
    EXPECT_EQ(boxesOf(r), (std::vector<_Box>{{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}));
    EXPECT_TRUE(R::valid(r));
    R::destroy(r);

    // validate itself reports the overlap.
    _Region u;
    R::init(&u, nullptr, 4);
    _Region one = {{0, 0, 10, 10}, nullptr};
    _Region two = {{5, 5, 15, 15}, nullptr};
    // append puts the boxes together without resolving their overlap, which leaves it for validate
    // to find.
    R::append(&u, &one);
    R::append(&u, &two);
    bool overlap = false;
    ASSERT_TRUE(R::validate(&u, &overlap));
    EXPECT_TRUE(overlap);
    EXPECT_EQ(boxesOf(&u), (std::vector<_Box>{{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}));
    R::uninit(&u);
}

TEST(RegionAlgebra, RectsToRegionClipsAtTheEdgeAndDropsEmptyRectangles)
{
    // The first right edge, 32780, is cut to 32767, and the second rectangle has no width. One box
    // is left of two.
    _Rectangle rects[] = {{32760, 0, 20, 4}, {0, 0, 0, 10}};
    _Region* r = R::rectsToRegion(2, rects, 0);
    EXPECT_EQ(boxesOf(r), (std::vector<_Box>{{32760, 0, 32767, 4}}));
    R::destroy(r);
}

TEST(RegionAlgebra, TranslateFarOutsideGivesEmptyAndPartlyOutsideClips)
{
    Owned r(_Box{0, 0, 10, 10});
    // The box would start at x = 40000, beyond the largest coordinate, so nothing of it remains.
    R::translate(&r, 40000, 0);
    EXPECT_FALSE(R::notEmpty(&r));
    EXPECT_TRUE(R::valid(&r));

    // A rectangle pushed onto the last row keeps no area.
    Owned edge(_Box{0, 0, 10, 10});
    // Both y edges end up at 32767, the lower one by clipping, so the height is zero.
    R::translate(&edge, 0, 32767);
    EXPECT_FALSE(R::notEmpty(&edge));

    // Dropping the box cut off at the edge leaves two bands with the same spans: merged.
    Owned bands{_Box{-100, 0, -90, 5}, _Box{0, 0, 10, 5}, _Box{0, 5, 10, 9}};
    // The left box would span -32800 to -32790, wholly below -32768. The other two land on -32700
    // to -32690 and join into y from 0 to 9.
    R::translate(&bands, -32700, 0);
    EXPECT_EQ(boxesOf(&bands), (std::vector<_Box>{{-32700, 0, -32690, 9}}));

    Owned two{_Box{0, 0, 10, 10}, _Box{20, 20, 30, 30}};
    // The second box would start at 32770 and is dropped; the first ends at 32760 and stays whole.
    R::translate(&two, 32750, 0);
    EXPECT_EQ(boxesOf(&two), (std::vector<_Box>{{32750, 0, 32760, 10}}));
    EXPECT_TRUE(R::valid(&two));
}

TEST(RegionAlgebra, RectInTellsOutsideInsideAndPartly)
{
    Owned r(_Box{0, 0, 10, 10});
    struct Case {
        const char* name;
        _Box box;
        int expected;
    } cases[] = {{"partly", {5, 5, 15, 15}, 2}, {"inside", {2, 2, 4, 4}, 1}, {"outside", {20, 20, 30, 30}, 0}};
    for (Case& c : cases) {
        EXPECT_EQ(R::rectIn(&r, &c.box), c.expected) << c.name;
    }
    Owned holed{_Box{0, 0, 10, 3}, _Box{0, 3, 3, 6}, _Box{6, 3, 10, 6}, _Box{0, 6, 10, 10}};
    // The hole lies inside the extents yet outside each box, so an answer taken from the extents
    // alone would be wrong.
    _Box hole = {3, 3, 6, 6};
    _Box across = {2, 2, 8, 8};
    _Box top = {1, 0, 9, 3};
    EXPECT_EQ(R::rectIn(&holed, &hole), 0);
    EXPECT_EQ(R::rectIn(&holed, &across), 2);
    EXPECT_EQ(R::rectIn(&holed, &top), 1);
    _Box out;
    // On a hit the box that holds the point is written to the last argument. The point (10, 4)
    // misses because right edges are exclusive.
    EXPECT_TRUE(R::pointIn(&holed, 7, 4, &out));
    EXPECT_EQ(out, (_Box{6, 3, 10, 6}));
    EXPECT_FALSE(R::pointIn(&holed, 4, 4, &out));
    EXPECT_FALSE(R::pointIn(&holed, 10, 4, &out));
}

TEST(RegionAlgebra, OptimizeMergesEqualColumnsVertically)
{
    _Rectangle rects[] = {{0, 0, 10, 5}, {0, 5, 4, 5}, {6, 5, 4, 5}, {0, 10, 4, 5}};
    _Region* src = R::rectsToRegion(4, rects, 1);
    // Neighbouring bands have different spans, so ordinary coalescing leaves four rectangles.
    ASSERT_EQ(R::numRects(src), 4);
    _Region dst;
    R::init(&dst, nullptr, 0);
    ASSERT_TRUE(R::optimize(&dst, src));
    // The left column, x from 0 to 4, joins across y = 10 into one box from 5 to 15. Beside it
    // stands a box from 5 to 10, so the result no longer keeps to common bands.
    EXPECT_EQ(boxesOf(&dst), (std::vector<_Box>{{0, 0, 10, 5}, {0, 5, 4, 15}, {6, 5, 10, 10}}));
    R::uninit(&dst);
    R::destroy(src);
}

TEST(RegionAlgebra, BrokenOperandsBreakTheResult)
{
    // Built by hand around the shared marker brokenData, so it owns no storage and is not passed
    // to uninit.
    _Region broken = {Utilities::emptyBox, Utilities::brokenData};
    Owned a(_Box{0, 0, 10, 10});
    Owned dst;
    _Box box = {0, 0, 5, 5};
    EXPECT_FALSE(R::intersect(&dst, &a, &broken));
    EXPECT_TRUE(R::broken(&dst));
    // The destination is broken from the previous call, and each operation must set the state
    // anew.
    EXPECT_FALSE(R::unite(&dst, &broken, &a));
    EXPECT_TRUE(R::broken(&dst));
    EXPECT_FALSE(R::inverse(&dst, &broken, &box));
    EXPECT_TRUE(R::broken(&dst));
    EXPECT_FALSE(R::append(&dst, &broken));
    EXPECT_EQ(R::area(&dst), 0);
    EXPECT_FALSE(R::pointIn(&dst, 1, 1, &box));
    Owned copied;
    // Copying succeeds and carries the broken state along, so a true result does not mean the copy
    // is usable.
    EXPECT_TRUE(R::copy(&copied, &broken));
    EXPECT_TRUE(R::broken(&copied));
}

TEST(RegionAlgebra, InverseWithinABoxAndAnEmptyBox)
{
    Owned r(_Box{2, 2, 4, 4});
    Owned dst;
    _Box box = {0, 0, 6, 6};
    ASSERT_TRUE(R::inverse(&dst, &r, &box));
    // The box has 36 pixels and the region covers 4 of them, leaving 32.
    EXPECT_EQ(R::area(&dst), 32);
    // With x1 equal to x2 the box holds no pixel, so the inverse is empty but the call still
    // succeeds.
    _Box flat = {10, 10, 10, 20};
    ASSERT_TRUE(R::inverse(&dst, &r, &flat));
    EXPECT_FALSE(R::notEmpty(&dst));
    EXPECT_TRUE(R::valid(&dst));
}

TEST(RegionAlgebra, AreaSaturatesInsteadOfOverflowing)
{
    // 65535 by 65535 is 4294836225, about twice what an int can hold.
    Owned whole(_Box{-32768, -32768, 32767, 32767});
    EXPECT_EQ(R::area(&whole), INT_MAX);
}

TEST(RegionAlgebra, PrintRegionWritesSummaryAndRectangles)
{
    Owned r(_Box{0, 0, 10, 5});
    testing::internal::CaptureStderr();
    EXPECT_EQ(R::printRegion(&r, Utilities::RegionAndRects), 1);
    const std::string text = testing::internal::GetCapturedStderr();
    // The text is compared exactly, spaces included. Size 0 goes with a single rectangle held in
    // the extents.
    EXPECT_EQ(text, "    num: 1 size: 0: extents x,y,w,h: 0 0 10 5\n    Rect1 x,y,w,h: 0 0 10 5\n");
}

TEST(RegionAlgebra, CopyRegionListIsEmptyOnlyWhenNoElementHoldsARectangle)
{
    Owned none;
    Owned one(_Box{0, 0, 1, 1});
    // The entries point at regions on the stack, which must outlive the list. One entry without a
    // rectangle is still empty, so the list's own size does not decide.
    std::vector<Utilities::_CopyRegion> list = {{nullptr, &none}};
    std::vector<Utilities::_CopyRegion>* p = &list;
    EXPECT_TRUE(R::isCopyRegionListEmpty(p));
    list.push_back({nullptr, &one});
    EXPECT_FALSE(R::isCopyRegionListEmpty(p));
}

// The functions lock themselves, so threads sharing the caches need no lock of their own.
TEST(RegionAlgebra, ConcurrentCallersWithoutTheirOwnLockKeepTheCachesSound)
{
    auto work = [](int seed) {
        for (int i = 0; i < 2000; ++i) {
            // Shapes repeat after 50 rounds, and the seed shifts each thread by 7, so the threads
            // work on different boxes at similar times.
            const short o = static_cast<short>((seed * 7 + i) % 50);
            Owned a{_Box{o, 0, static_cast<short>(o + 5), 5}, _Box{0, o, 3, static_cast<short>(o + 9)},
                    _Box{20, 20, 40, 40}};
            Owned b(_Box{2, 2, static_cast<short>(30 + o), 30});
            Owned dst;
            R::subtract(&dst, &a, &b);
            // The destination is also an operand, so its old storage may be replaced during the
            // call.
            R::unite(&dst, &dst, &b);
            ASSERT_TRUE(R::valid(&dst));
        }
    };
    std::thread t1(work, 1);
    std::thread t2(work, 2);
    std::thread t3(work, 3);
    // The threads must be joined before their objects are destroyed, or the program terminates.
    t1.join();
    t2.join();
    t3.join();
}

} // namespace
