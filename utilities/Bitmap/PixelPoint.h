/*
 * An integer x/y pair with component-wise arithmetic and exact comparison; the scaling assignments
 * go through the binary operators, so both forms round alike.
 */
#pragma once

namespace Utilities {
namespace Pixel {

// An integer position. Scaling converts each component to double and truncates toward zero.
struct Point {
    int x = 0;
    int y = 0;

    Point() = default;
    Point(int x, int y) : x(x), y(y) {}

    Point operator+(const Point& o) const { return Point(x + o.x, y + o.y); }
    Point operator-(const Point& o) const { return Point(x - o.x, y - o.y); }
    Point& operator+=(const Point& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    Point& operator-=(const Point& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    // Each component is truncated on its own: (3, 5) * 0.5 gives (1, 2).
    Point operator*(double f) const { return Point(static_cast<int>(x * f), static_cast<int>(y * f)); }
    // f must be nonzero, and the quotients must fit an int.
    Point operator/(double f) const { return Point(static_cast<int>(x / f), static_cast<int>(y / f)); }
    Point& operator*=(double f) { return *this = *this * f; }
    Point& operator/=(double f) { return *this = *this / f; }
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Point& o) const { return !(*this == o); }
};

} // namespace Pixel
} // namespace Utilities
