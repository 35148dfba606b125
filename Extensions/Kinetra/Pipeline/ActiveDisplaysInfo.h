#pragma once

#include "utilities/Displays/IDisplaysInfo.h"

#include <memory>

namespace Pipeline {

// The windowing system's displays as the capture side reads them: everything from the platform's
// description, except that the display list, which that description does not offer (it knows only
// the active displays), is made of the active displays in index order. Threads as the wrapped one.
class ActiveDisplaysInfo : public OrvDisplayInt::IDisplaysInfo {
public:
    explicit ActiveDisplaysInfo(std::shared_ptr<OrvDisplayInt::IDisplaysInfo> platform);

    int getNumPhysicalDisplays() override;
    int getNumActivePhysicalDisplays() override;
    int getVirtualDisplayWidth() override;
    int getVirtualDisplayHeight() override;
    int getVirtualDisplayXoffset() override;
    int getVirtualDisplayYoffset() override;
    OrvDisplayInt::DisplayProperties getPhysicalDisplayProperties(unsigned long index) override;
    OrvDisplayInt::DisplayProperties getActivePhysicalDisplayProperties(unsigned long index) override;
    // Each active display, marked active.
    std::vector<OrvDisplayInt::DisplayProperties> getDisplays() override;
    bool areAllActiveDisplaysSameScaleFactor() override;
    bool isActivePhysicalDisplayInWindow(int index, int x, int y, int width, int height) override;
    void populateExtraInfo(std::vector<OrvDisplayInt::DisplayProperties>& displays) override;

private:
    std::shared_ptr<OrvDisplayInt::IDisplaysInfo> m_platform;
};

} // namespace Pipeline
