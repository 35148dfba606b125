#include "utilities/Displays/MacDisplaysUtilities.h"
#include "utilities/Displays/Saturate.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace OrvDisplayInt {

using Platform::CoreGraphics::DisplayId;
using Platform::CoreGraphics::DisplayRect;

namespace {

// One axis: the largest far edge minus the smallest near edge.
template <typename Near, typename Extent>
int totalExtent(const std::vector<DisplayRect>& rects, Near near, Extent extent)
{
    if (rects.empty()) {
        return 0;
    }
    int64_t low = INT64_MAX;
    int64_t high = INT64_MIN;
    for (const DisplayRect& rect : rects) {
        low = std::min<int64_t>(low, MacDisplaysUtilities::truncate(near(rect)));
        high = std::max<int64_t>(high, MacDisplaysUtilities::truncate(near(rect) + extent(rect)));
    }
    return saturate(high - low);
}

template <typename Near> int smallestNearEdge(const std::vector<DisplayRect>& rects, Near near)
{
    int low = 0;
    for (const DisplayRect& rect : rects) {
        low = std::min(low, MacDisplaysUtilities::truncate(near(rect)));
    }
    return low;
}

} // namespace

int MacDisplaysUtilities::truncate(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (value <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

std::vector<DisplayId> MacDisplaysUtilities::getActiveDisplays()
{
    std::vector<DisplayId> displays;
    if (Platform::CoreGraphics::getActiveDisplayList(maxDisplays, displays) !=
        Platform::CoreGraphics::DisplayError::Success) {
        displays.clear();
    }
    return displays;
}

int MacDisplaysUtilities::getNumberOfActiveDisplays()
{
    return static_cast<int>(getActiveDisplays().size());
}

std::vector<DisplayRect> MacDisplaysUtilities::getAllActiveDisplayBounds()
{
    std::vector<DisplayRect> bounds;
    for (DisplayId display : getActiveDisplays()) {
        bounds.push_back(Platform::CoreGraphics::getDisplayBounds(display));
    }
    return bounds;
}

DisplayId MacDisplaysUtilities::getDisplayIdByIndex(long long index)
{
    const std::vector<DisplayId> displays = getActiveDisplays();
    if (index < 0 || static_cast<unsigned long long>(index) >= displays.size()) {
        return 0;
    }
    return displays[static_cast<size_t>(index)];
}

int MacDisplaysUtilities::getDisplayOrientation(unsigned display)
{
    if (display == 0) {
        return 0;
    }
    const double rotation = Platform::CoreGraphics::getDisplayRotation(display);
    if (rotation == 90.0) {
        return 1;
    }
    if (rotation == 180.0) {
        return 2;
    }
    if (rotation == 270.0) {
        return 3;
    }
    return 0;
}

int MacDisplaysUtilities::calculateTotalDisplaysWidth(const std::vector<DisplayRect>& rects)
{
    return totalExtent(
        rects, [](const DisplayRect& r) { return r.x; }, [](const DisplayRect& r) { return r.width; });
}

int MacDisplaysUtilities::calculateTotalDisplaysHeight(const std::vector<DisplayRect>& rects)
{
    return totalExtent(
        rects, [](const DisplayRect& r) { return r.y; }, [](const DisplayRect& r) { return r.height; });
}

int MacDisplaysUtilities::calculateDisplaysXoffset(const std::vector<DisplayRect>& rects)
{
    return smallestNearEdge(rects, [](const DisplayRect& r) { return r.x; });
}

int MacDisplaysUtilities::calculateDisplaysYoffset(const std::vector<DisplayRect>& rects)
{
    return smallestNearEdge(rects, [](const DisplayRect& r) { return r.y; });
}

} // namespace OrvDisplayInt
