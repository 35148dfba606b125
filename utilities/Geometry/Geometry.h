#pragma once

#include <algorithm>
#include <vector>

// Plain geometric values shared by the frame layer, the painter and the display side. Rectangles
// keep their right and bottom edges exclusive, so width = right - left and height = bottom - top.
namespace Utilities {
namespace Geometry {

template <typename T> struct PointT {
    T x{};
    T y{};

    bool operator==(const PointT& other) const { return x == other.x && y == other.y; }
    bool operator!=(const PointT& other) const { return !(*this == other); }
};

template <typename T> struct SizeT {
    T width{};
    T height{};

    bool operator==(const SizeT& other) const { return width == other.width && height == other.height; }
    bool operator!=(const SizeT& other) const { return !(*this == other); }
};

template <typename T> struct RectangleT {
    T left{};
    T top{};
    T right{};
    T bottom{};

    static RectangleT fromXYWH(T x, T y, T w, T h) { return RectangleT{x, y, x + w, y + h}; }
    T width() const { return right - left; }
    T height() const { return bottom - top; }

    bool operator==(const RectangleT& other) const
    {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
    bool operator!=(const RectangleT& other) const { return !(*this == other); }
};

// The smallest rectangle holding every one of them; empty for none.
template <typename T> RectangleT<T> boundingBox(const std::vector<RectangleT<T>>& rectangles)
{
    if (rectangles.empty())
        return RectangleT<T>{};
    RectangleT<T> box = rectangles.front();
    for (const RectangleT<T>& r : rectangles) {
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    return box;
}

using Point = PointT<int>;
using Rectangle = RectangleT<int>;

} // namespace Geometry
} // namespace Utilities
