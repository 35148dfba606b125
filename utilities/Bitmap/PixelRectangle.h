#pragma once

#include "PixelPoint.h"

namespace Utilities {
namespace Pixel {

// An integer rectangle whose corners are both inclusive: it covers columns x1..x2 and rows
// y1..y2. The default rectangle has all four coordinates 0; isEmpty reports exactly that one as
// empty, while its width and height are 1, and it takes part in unite like any other.
class Rectangle {
public:
    enum Rotation : int { None = 0, Clockwise90 = 1, Clockwise180 = 2, Clockwise270 = 3 };

    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;

    Rectangle() = default;
    Rectangle(int x1, int y1, int x2, int y2) : x1(x1), y1(y1), x2(x2), y2(y2) {}
    Rectangle(Point origin, int width, int height)
        : x1(origin.x), y1(origin.y), x2(origin.x + width - 1), y2(origin.y + height - 1)
    {
    }

    void setCoords(int ax1, int ay1, int ax2, int ay2)
    {
        x1 = ax1;
        y1 = ay1;
        x2 = ax2;
        y2 = ay2;
    }
    int getWidth() const { return x2 - x1 + 1; }
    int getHeight() const { return y2 - y1 + 1; }
    // Width times height in 32-bit arithmetic; a product beyond int wraps around (in unsigned
    // arithmetic, so it is defined) rather than being undefined.
    int getArea() const;
    Point getOrigin() const { return Point(x1, y1); }
    void setWidth(int w) { x2 = x1 + w - 1; }
    void setHeight(int h) { y2 = y1 + h - 1; }
    void setWidthHeight(int w, int h)
    {
        setWidth(w);
        setHeight(h);
    }
    void moveX1(int x);
    void moveY1(int y);
    void moveOrigin(Point p) { moveOrigin(p.x, p.y); }
    void moveOrigin(int x, int y)
    {
        moveX1(x);
        moveY1(y);
    }
    bool isEmpty() const { return x1 == 0 && y1 == 0 && x2 == 0 && y2 == 0; }

    bool intersect(const Point& p) const { return x1 <= p.x && p.x <= x2 && y1 <= p.y && p.y <= y2; }
    bool contains(const Rectangle& r) const;
    // out is always written; true only when out.x2 > out.x1 and out.y2 > out.y1, so an overlap one
    // pixel wide or tall gives false.
    bool intersect(const Rectangle& other, Rectangle& out) const;
    Rectangle unite(const Rectangle& other) const;

    bool constrainInX(Rectangle& r) const;
    bool constrainInY(Rectangle& r) const;
    bool constrainWithin(Rectangle& r) const;
    bool constrainInX(Point& p) const;
    bool constrainInY(Point& p) const;
    bool constrainWithin(Point& p) const;
    int constrainInX(int x) const;
    int constrainInY(int y) const;

    // The rectangle turned within bounds, expressed with the turned bounds starting at (0, 0).
    Rectangle rotate(Rotation rotation, const Rectangle& bounds) const;

    bool operator==(const Rectangle& o) const { return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2; }
    bool operator!=(const Rectangle& o) const { return !(*this == o); }
};

} // namespace Pixel
} // namespace Utilities
