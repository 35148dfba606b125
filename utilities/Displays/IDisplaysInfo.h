#pragma once

#include "utilities/Displays/DisplayProperties.h"

#include <memory>
#include <vector>

namespace OrvDisplayInt {

// The displays of this machine. The virtual display is the bounding box of all active displays.
// Threads: implementations over the windowing system belong to the UI thread. Display indexes
// count the active displays from 0, main display first.
class IDisplaysInfo {
public:
    virtual ~IDisplaysInfo() = default;

    virtual int getNumPhysicalDisplays() = 0;
    virtual int getNumActivePhysicalDisplays() = 0;
    virtual int getVirtualDisplayWidth() = 0;
    virtual int getVirtualDisplayHeight() = 0;
    virtual int getVirtualDisplayXoffset() = 0;
    virtual int getVirtualDisplayYoffset() = 0;
    virtual DisplayProperties getPhysicalDisplayProperties(unsigned long index) = 0;
    // Throws DisplaysException for an index past the active displays.
    virtual DisplayProperties getActivePhysicalDisplayProperties(unsigned long index) = 0;
    virtual std::vector<DisplayProperties> getDisplays() = 0;
    virtual bool areAllActiveDisplaysSameScaleFactor() = 0;
    // True when the active display lies entirely inside the rectangle (x, y, width, height).
    virtual bool isActivePhysicalDisplayInWindow(int index, int x, int y, int width, int height) = 0;
    virtual void populateExtraInfo(std::vector<DisplayProperties>& displays) = 0;
};

// The displays of this machine from the windowing system, or, when that cannot be reached, an
// empty description (logged at DEBUG). UI thread.
std::shared_ptr<IDisplaysInfo> createDisplaysInfo();

} // namespace OrvDisplayInt
