#pragma once

#include "utilities/Displays/IDisplaysInfo.h"

namespace OrvDisplayInt {

// No displays: every count, size and offset is 0 and every record is the default one.
class NullDisplaysInfo : public IDisplaysInfo {
public:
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
};

} // namespace OrvDisplayInt
