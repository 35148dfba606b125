#pragma once

#include "platform/CoreGraphics/DisplayList.h"

#include <vector>

namespace OrvDisplayInt {

// The display-list queries behind MacDisplaysInfo, and the extents over a set of display bounds.
// The queries ask for at most maxDisplays displays and belong to the UI thread; the calculations
// are pure. Bounds are truncated toward zero to whole pixels (saturating at the int range).
class MacDisplaysUtilities {
public:
    static constexpr unsigned maxDisplays = 16;

    static int getNumberOfActiveDisplays();
    static std::vector<Platform::CoreGraphics::DisplayId> getActiveDisplays();
    static std::vector<Platform::CoreGraphics::DisplayRect> getAllActiveDisplayBounds();
    // 0 for an index outside the active list.
    static Platform::CoreGraphics::DisplayId getDisplayIdByIndex(long long index);
    // The display's rotation as an orientation: 90 -> 1, 180 -> 2, 270 -> 3, anything else 0.
    static int getDisplayOrientation(unsigned display);

    // The largest right edge minus the smallest left edge; 0 for no displays.
    static int calculateTotalDisplaysWidth(const std::vector<Platform::CoreGraphics::DisplayRect>& rects);
    static int calculateTotalDisplaysHeight(const std::vector<Platform::CoreGraphics::DisplayRect>& rects);
    // The smallest left (top) edge, or 0 when every display lies at or right of (below) 0.
    static int calculateDisplaysXoffset(const std::vector<Platform::CoreGraphics::DisplayRect>& rects);
    static int calculateDisplaysYoffset(const std::vector<Platform::CoreGraphics::DisplayRect>& rects);

    // Truncates toward zero, saturating at the int range (NaN gives 0).
    static int truncate(double value);
};

} // namespace OrvDisplayInt
