/*
 * Implements the geometry of rectangles with inclusive corners, which is why sizes and far corners
 * differ by one throughout. The constrain family moves a rectangle or point into this one:
 * rectangles keep their size and are shifted through moveX1 and moveY1, while points are clamped.
 */
#include "PixelRectangle.h"

#include <algorithm>
#include <cstdint>

namespace Utilities {
namespace Pixel {

int Rectangle::getArea() const
{
    // Converting before subtracting keeps the sides in unsigned arithmetic too; corners 0 to 65535
    // give sides of 65536, whose product 2^32 leaves 0.
    const std::uint32_t width = static_cast<std::uint32_t>(x2) - static_cast<std::uint32_t>(x1) + 1u;
    const std::uint32_t height = static_cast<std::uint32_t>(y2) - static_cast<std::uint32_t>(y1) + 1u;
    return static_cast<int>(width * height);
}

void Rectangle::moveX1(int x)
{
    // Read before x1 changes, because getWidth depends on it.
    const int w = getWidth();
    x1 = x;
    x2 = x + w - 1;
}

void Rectangle::moveY1(int y)
{
    const int h = getHeight();
    y1 = y;
    y2 = y + h - 1;
}

bool Rectangle::contains(const Rectangle& r) const
{
    // Edges count as inside, so a rectangle contains itself.
    return intersect(Point(r.x1, r.y1)) && intersect(Point(r.x2, r.y1)) && intersect(Point(r.x1, r.y2)) &&
           intersect(Point(r.x2, r.y2));
}

bool Rectangle::intersect(const Rectangle& other, Rectangle& out) const
{
    out = Rectangle(std::max(x1, other.x1), std::max(y1, other.y1), std::min(x2, other.x2), std::min(y2, other.y2));
    return out.x2 > out.x1 && out.y2 > out.y1;
}

Rectangle Rectangle::unite(const Rectangle& other) const
{
    return Rectangle(std::min(x1, other.x1), std::min(y1, other.y1), std::max(x2, other.x2), std::max(y2, other.y2));
}

bool Rectangle::constrainInX(Rectangle& r) const
{
    // The spare room. When negative, r is centred and sticks out on both sides or on one: 13
    // columns in 0..9 give d = -3, so x1 becomes -1.
    const int d = (x2 - x1) - (r.x2 - r.x1);
    if (d < 0) {
        r.moveX1(x1 + d / 2);
        return false;
    }
    if (r.x1 < x1) {
        r.moveX1(x1);
    } else if (r.x2 > x2) {
        r.moveX1(x2 - (r.x2 - r.x1));
    }
    return true;
}

bool Rectangle::constrainInY(Rectangle& r) const
{
    const int d = (y2 - y1) - (r.y2 - r.y1);
    if (d < 0) {
        r.moveY1(y1 + d / 2);
        return false;
    }
    if (r.y1 < y1) {
        r.moveY1(y1);
    } else if (r.y2 > y2) {
        r.moveY1(y2 - (r.y2 - r.y1));
    }
    return true;
}

bool Rectangle::constrainWithin(Rectangle& r) const
{
    // Both calls are made before the results are combined, so y is adjusted even when x does not
    // fit.
    const bool inX = constrainInX(r);
    const bool inY = constrainInY(r);
    return inX && inY;
}

bool Rectangle::constrainInX(Point& p) const
{
    // Only x is clamped; the result tells whether the untouched y already lies in range.
    p.x = std::min(x2, std::max(x1, p.x));
    return y1 <= p.y && p.y <= y2;
}

bool Rectangle::constrainInY(Point& p) const
{
    p.y = std::min(y2, std::max(y1, p.y));
    return x1 <= p.x && p.x <= x2;
}

bool Rectangle::constrainWithin(Point& p) const
{
    p.x = constrainInX(p.x);
    p.y = constrainInY(p.y);
    return true;
}

int Rectangle::constrainInX(int x) const
{
    return std::min(std::max(x, x1), x2);
}

int Rectangle::constrainInY(int y) const
{
    return std::min(std::max(y, y1), y2);
}

Rectangle Rectangle::rotate(Rotation rotation, const Rectangle& bounds) const
{
    // W and H are the last column and row of bounds, one less than its size, so W - x mirrors a
    // column. In 100 by 50 bounds, (10, 5, 19, 9) turned by 90 degrees starts at column 49 - 9 =
    // 40.
    const int W = bounds.x2 - bounds.x1;
    const int H = bounds.y2 - bounds.y1;
    const int w = getWidth();
    const int h = getHeight();
    switch (rotation) {
    case Clockwise90:
        return Rectangle(H - y2, x1, H - y2 + h - 1, x2);
    case Clockwise180:
        return Rectangle(W - x2, H - y2, W - x2 + w - 1, H - y2 + h - 1);
    case Clockwise270:
        return Rectangle(y1, W - x2, y2, W - x2 + w - 1);
    default:
        return *this;
    }
}

} // namespace Pixel
} // namespace Utilities
