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

TEST(PixelRectangle, OnePixelRectanglesAndOverlapsCount)
{
    EXPECT_FALSE(Rectangle(0, 0, 0, 0).isEmpty());
    EXPECT_EQ(Rectangle(0, 0, 0, 0).getArea(), 1);
    EXPECT_TRUE(Rectangle().isEmpty());
    EXPECT_EQ(Rectangle().getArea(), 0);

    Rectangle out;
    EXPECT_TRUE(Rectangle(0, 0, 9, 9).intersect(Rectangle(9, 0, 19, 9), out));
    EXPECT_EQ(out, Rectangle(9, 0, 9, 9));
    EXPECT_FALSE(Rectangle(0, 0, 9, 9).intersect(Rectangle(10, 0, 19, 9), out));
    EXPECT_EQ(out, Rectangle(10, 0, 9, 9));
}

TEST(PixelRectangle, UniteIgnoresEmptyRectanglesSoAccumulationStartsClean)
{
    Rectangle area;
    area = area.unite(Rectangle(Point(5, 5), 2, 2));
    area = area.unite(Rectangle(Point(-3, 8), 1, 1));
    EXPECT_EQ(area, Rectangle(-3, 5, 6, 8));
    EXPECT_EQ(Rectangle(1, 1, 2, 2).unite(Rectangle()), Rectangle(1, 1, 2, 2));
}

TEST(PixelRectangle, AreaDoesNotOverflow)
{
    EXPECT_EQ(Rectangle(0, 0, 99999, 99999).getArea(), INT_MAX);
    EXPECT_EQ(Rectangle(INT_MIN / 2, 0, INT_MAX / 2, 0).getArea(), INT_MAX);
}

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
        const int width = c.r.getWidth();
        EXPECT_EQ(bounds.constrainInX(c.r), c.fits) << c.name;
        EXPECT_EQ(c.r.x1, c.x1) << c.name;
        EXPECT_EQ(c.r.getWidth(), width) << c.name;
    }
    Point p(-5, 20);
    EXPECT_FALSE(bounds.constrainInX(p));
    EXPECT_EQ(p, Point(0, 20));
    EXPECT_TRUE(bounds.constrainWithin(p));
    EXPECT_EQ(p, Point(0, 9));
    EXPECT_EQ(bounds.constrainInY(42), 9);
}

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
    EXPECT_EQ(Point(-3, 5) / 2.0, Point(-1, 2));
    Point p(1, 2);
    p += Point(3, 4);
    p -= Point(1, 1);
    EXPECT_EQ(p, Point(3, 5));
}

} // namespace
