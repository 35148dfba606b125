/*
 * Lets tests write regions as plain boxes and compare results as vectors. Owned builds a region
 * and releases it at scope end, and boxesOf copies the rectangles out for comparison and printing.
 */
#pragma once

#include "utilities/Region/Region.h"

#include <ostream>
#include <vector>

namespace Utilities {
// Kept in the namespace of _Box so that argument-dependent lookup finds it from inside std::vector
// and GoogleTest.
inline bool operator==(const _Box& a, const _Box& b)
{
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}
inline std::ostream& operator<<(std::ostream& out, const _Box& b)
{
    return out << '(' << b.x1 << ", " << b.y1 << ", " << b.x2 << ", " << b.y2 << ')';
}
} // namespace Utilities

namespace RegionTesting {

using Utilities::_Box;
using Utilities::_Region;
namespace R = Utilities::PrivateRegionAccess;

inline std::vector<_Box> boxesOf(const _Region* r)
{
    const int n = R::numRects(r);
    const _Box* b = R::rects(r);
    return std::vector<_Box>(b, b + n);
}

// A region on the stack that frees its storage at the end of the test.
struct Owned {
    _Region r;
    Owned() { R::init(&r, nullptr, 0); }
    explicit Owned(_Box box) { R::init(&r, &box, 0); }
    Owned(std::initializer_list<_Box> list)
    {
        R::init(&r, nullptr, 0);
        for (_Box box : list) {
            _Region one = {box, nullptr};
            R::unite(&r, &r, &one);
        }
    }
    ~Owned() { R::uninit(&r); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    // Gives the inner region, so &a fits functions taking a _Region*.
    _Region* operator&() { return &r; }
};

} // namespace RegionTesting
