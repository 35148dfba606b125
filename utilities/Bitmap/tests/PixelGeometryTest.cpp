/*
 * Checks the integer rectangle and point with small tables of hand-worked cases. Most expectations
 * rest on corners being inclusive, so a width is the corner difference plus one. The cases
 * concentrate on limits: one-pixel overlaps, reversed corners, areas past int and rectangles too
 * large for their bounds.
 */
#include "utilities/Bitmap/PixelRectangle.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using Utilities::Pixel::Point;
using Utilities::Pixel::Rectangle;

TEST(PixelRectangle, PointAndSizeGiveInclusiveCorners)
{
    const Rectangle r(Point(2, 3), 4, 5);
    EXPECT_EQ(r, Rectangle(2, 3, 5, 7));
    EXPECT_EQ(r.getWidth(), 4);
    EXPECT_EQ(r.getHeight(), 5);
    EXPECT_EQ(r.getArea(), 20);
}

// The default rectangle is the one empty rectangle, though it covers one pixel by its corners.
TEST(PixelRectangle, OnlyTheAllZeroRectangleIsEmpty)
{
    // Reversed corners are kept as given: 2 - 5 + 1 = -2 for each side, and the area is the
    // product 4.
    struct Case {
        const char* name;
        Rectangle rectangle;
        bool empty;
        int width, height, area;
    } cases[] = {
        {"default", Rectangle(), true, 1, 1, 1},
        {"allZero", Rectangle(0, 0, 0, 0), true, 1, 1, 1},
        {"onePixelElsewhere", Rectangle(1, 0, 1, 0), false, 1, 1, 1},
        {"reversed", Rectangle(5, 5, 2, 2), false, -2, -2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.rectangle.isEmpty(), c.empty);
        EXPECT_EQ(c.rectangle.getWidth(), c.width);
        EXPECT_EQ(c.rectangle.getHeight(), c.height);
        EXPECT_EQ(c.rectangle.getArea(), c.area);
    }
}

// The overlap is always written; it counts only when it is more than one pixel wide and tall.
TEST(PixelRectangle, IntersectCountsOnlyOverlapsWiderAndTallerThanOnePixel)
{
    struct Case {
        const char* name;
        Rectangle a, b, overlap;
        bool result;
    } cases[] = {
        {"sharedColumn", Rectangle(0, 0, 9, 9), Rectangle(9, 0, 19, 9), Rectangle(9, 0, 9, 9), false},
        {"sharedRow", Rectangle(0, 0, 9, 9), Rectangle(0, 9, 9, 19), Rectangle(0, 9, 9, 9), false},
        {"twoByTwo", Rectangle(0, 0, 9, 9), Rectangle(8, 8, 19, 19), Rectangle(8, 8, 9, 9), true},
        {"apart", Rectangle(0, 0, 9, 9), Rectangle(10, 0, 19, 9), Rectangle(10, 0, 9, 9), false},
        {"inside", Rectangle(0, 0, 99, 49), Rectangle(10, 10, 20, 20), Rectangle(10, 10, 20, 20), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with values that match no expected overlap, so the comparison proves out is
        // written even when the result is false.
        Rectangle out(1, 2, 3, 4);
        EXPECT_EQ(c.a.intersect(c.b, out), c.result);
        EXPECT_EQ(out, c.overlap);
    }
}

// A default rectangle takes part in a union like any other: it brings in the origin.
TEST(PixelRectangle, UniteTakesEveryRectangleTheDefaultIncluded)
{
    Rectangle area;
    area = area.unite(Rectangle(Point(5, 5), 2, 2));
    EXPECT_EQ(area, Rectangle(0, 0, 6, 6));
    area = area.unite(Rectangle(Point(-3, 8), 1, 1));
    EXPECT_EQ(area, Rectangle(-3, 0, 6, 8));
    EXPECT_EQ(Rectangle(1, 1, 2, 2).unite(Rectangle()), Rectangle(0, 0, 2, 2));
}

// The area is the 32-bit product: past int it wraps around, without undefined behaviour.
TEST(PixelRectangle, AreaIsTheThirtyTwoBitProduct)
{
    // 65536 * 65536 is 2^32, which leaves 0 in 32 bits; 46340 is the largest side whose square
    // still fits an int.
    EXPECT_EQ(Rectangle(0, 0, 65535, 65535).getArea(), 0);
    EXPECT_EQ(Rectangle(0, 0, 99999, 99999).getArea(), static_cast<int>(100000u * 100000u));
    EXPECT_EQ(Rectangle(0, 0, 46339, 46339).getArea(), 46340 * 46340);
}

// Bounds cover 0..9. Thirteen columns exceed them by 3, and -3 / 2 truncates to -1, the new x1.
// Four columns starting at 8 are pushed back to 9 - 3 = 6.
TEST(PixelRectangle, ConstrainingKeepsSizeAndCentresWhatIsTooWide)
{
    struct Case {
        const char* name;
        Rectangle r;
        bool fits;
        int x1;
    } cases[] = {
        {"tooWide", Rectangle(Point(5, 0), 13, 1), false, -1},
        {"leftOut", Rectangle(Point(-4, 0), 3, 1), true, 0},
        {"rightOut", Rectangle(Point(8, 0), 4, 1), true, 6},
        {"inside", Rectangle(Point(2, 0), 4, 1), true, 2},
    };
    const Rectangle bounds(Point(0, 0), 10, 10);
    for (Case& c : cases) {
        // Saved first because constrainInX changes c.r in place, which is also why the loop takes
        // its cases by non-const reference.
        const int width = c.r.getWidth();
        EXPECT_EQ(bounds.constrainInX(c.r), c.fits) << c.name;
        EXPECT_EQ(c.r.x1, c.x1) << c.name;
        EXPECT_EQ(c.r.getWidth(), width) << c.name;
    }
    Point p(-5, 20);
    // False because y = 20 lies outside 0..9, though x is still clamped from -5 to 0.
    EXPECT_FALSE(bounds.constrainInX(p));
    EXPECT_EQ(p, Point(0, 20));
    EXPECT_TRUE(bounds.constrainWithin(p));
    EXPECT_EQ(p, Point(0, 9));
    EXPECT_EQ(bounds.constrainInY(42), 9);
}

// The last column is 99 and the last row 49. By 270 degrees, rows 5..9 become columns and column
// 19 becomes row 99 - 19 = 80. A value outside the enumeration returns the rectangle unchanged.
TEST(PixelRectangle, RotationWithinBounds)
{
    const Rectangle bounds(0, 0, 99, 49);
    EXPECT_EQ(Rectangle(0, 0, 0, 0).rotate(Rectangle::Clockwise180, bounds), Rectangle(99, 49, 99, 49));
    EXPECT_EQ(Rectangle(10, 5, 19, 9).rotate(Rectangle::Clockwise90, bounds), Rectangle(40, 10, 44, 19));
    EXPECT_EQ(Rectangle(10, 5, 19, 9).rotate(Rectangle::Clockwise270, bounds), Rectangle(5, 80, 9, 89));
    EXPECT_EQ(Rectangle(10, 5, 19, 9).rotate(static_cast<Rectangle::Rotation>(7), bounds), Rectangle(10, 5, 19, 9));
}

TEST(PixelPoint, ScalingTruncatesTowardZero)
{
    EXPECT_EQ(Point(3, 4) * 0.5, Point(1, 2));
    // -1.5 becomes -1 and 2.5 becomes 2, so neither is rounded down or to nearest.
    EXPECT_EQ(Point(-3, 5) / 2.0, Point(-1, 2));
    Point p(1, 2);
    p += Point(3, 4);
    p -= Point(1, 1);
    EXPECT_EQ(p, Point(3, 5));
}

} // namespace
