#pragma once

#include "platform/CoreGraphics/DisplayList.h"
#include "utilities/Displays/IDisplaysInfo.h"

namespace OrvDisplayInt {

// The active displays of this machine, asked of the display list on every call (displays may come
// and go). The list of all physical displays is not offered: those calls throw
// Utilities::Exception "MacDisplays::Not Implemented Exception". UI thread.
class MacDisplaysInfo : public IDisplaysInfo {
public:
    // Throws Utilities::Exception when the display list cannot be read at all.
    MacDisplaysInfo();

    int getNumPhysicalDisplays() override;
    int getNumActivePhysicalDisplays() override;
    int getVirtualDisplayWidth() override;
    int getVirtualDisplayHeight() override;
    int getVirtualDisplayXoffset() override;
    int getVirtualDisplayYoffset() override;
    DisplayProperties getPhysicalDisplayProperties(unsigned long index) override;
    DisplayProperties getActivePhysicalDisplayProperties(unsigned long index) override;
    std::vector<DisplayProperties> getDisplays() override;
    bool areAllActiveDisplaysSameScaleFactor() override;
    bool isActivePhysicalDisplayInWindow(int index, int x, int y, int width, int height) override;
    void populateExtraInfo(std::vector<DisplayProperties>& displays) override;

    // True when the display's span on one axis lies inside [x, x + width].
    static bool isWindowInsideWidthBounds(int x, int width, const Platform::CoreGraphics::DisplayRect& display);
    static bool isWindowInsideHeightBounds(int y, int height, const Platform::CoreGraphics::DisplayRect& display);
};

} // namespace OrvDisplayInt
