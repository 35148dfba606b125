#pragma once

#include "utilities/Displays/DisplaysException.h"
#include "utilities/Displays/IDisplaysInfo.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace OrvDisplayInt {
namespace Testing {

// Local displays a test describes: every display in `displays` is active, and the virtual display
// is their bounding box. For callers that match layouts without a windowing system.
class FakeDisplaysInfo : public IDisplaysInfo {
public:
    explicit FakeDisplaysInfo(std::vector<DisplayProperties> displays = {}) : displays(std::move(displays)) {}

    int getNumPhysicalDisplays() override { return static_cast<int>(displays.size()); }
    int getNumActivePhysicalDisplays() override { return static_cast<int>(displays.size()); }
    int getVirtualDisplayWidth() override { return extent(&DisplayProperties::x, &DisplayProperties::width); }
    int getVirtualDisplayHeight() override { return extent(&DisplayProperties::y, &DisplayProperties::height); }
    int getVirtualDisplayXoffset() override { return offset(&DisplayProperties::x); }
    int getVirtualDisplayYoffset() override { return offset(&DisplayProperties::y); }
    DisplayProperties getPhysicalDisplayProperties(unsigned long index) override
    {
        return getActivePhysicalDisplayProperties(index);
    }
    DisplayProperties getActivePhysicalDisplayProperties(unsigned long index) override
    {
        if (index >= displays.size()) {
            throw DisplaysException("MacDisplays::getActivePhysicalDisplayProperties: invalid display index");
        }
        DisplayProperties d = displays[index];
        d.active = true;
        return d;
    }
    std::vector<DisplayProperties> getDisplays() override { return displays; }
    bool areAllActiveDisplaysSameScaleFactor() override { return sameScaleFactor; }
    bool isActivePhysicalDisplayInWindow(int index, int x, int y, int width, int height) override
    {
        if (index < 0 || static_cast<size_t>(index) >= displays.size()) {
            return false;
        }
        const DisplayProperties& d = displays[static_cast<size_t>(index)];
        return x <= d.x && int64_t{d.x} + d.width <= int64_t{x} + width && y <= d.y &&
               int64_t{d.y} + d.height <= int64_t{y} + height;
    }
    void populateExtraInfo(std::vector<DisplayProperties>&) override {}

    std::vector<DisplayProperties> displays;
    bool sameScaleFactor = true;

private:
    int extent(int DisplayProperties::*near, int DisplayProperties::*size) const
    {
        if (displays.empty()) {
            return 0;
        }
        int64_t low = INT64_MAX;
        int64_t high = INT64_MIN;
        for (const auto& d : displays) {
            low = std::min<int64_t>(low, d.*near);
            high = std::max<int64_t>(high, int64_t{d.*near} + d.*size);
        }
        return static_cast<int>(std::clamp<int64_t>(high - low, INT_MIN, INT_MAX));
    }
    int offset(int DisplayProperties::*near) const
    {
        int low = 0;
        for (const auto& d : displays) {
            low = std::min(low, d.*near);
        }
        return low;
    }
};

} // namespace Testing
} // namespace OrvDisplayInt
