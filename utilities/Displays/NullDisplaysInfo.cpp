#include "utilities/Displays/NullDisplaysInfo.h"

namespace OrvDisplayInt {

int NullDisplaysInfo::getNumPhysicalDisplays()
{
    return 0;
}
int NullDisplaysInfo::getNumActivePhysicalDisplays()
{
    return 0;
}
int NullDisplaysInfo::getVirtualDisplayWidth()
{
    return 0;
}
int NullDisplaysInfo::getVirtualDisplayHeight()
{
    return 0;
}
int NullDisplaysInfo::getVirtualDisplayXoffset()
{
    return 0;
}
int NullDisplaysInfo::getVirtualDisplayYoffset()
{
    return 0;
}
DisplayProperties NullDisplaysInfo::getPhysicalDisplayProperties(unsigned long)
{
    return DisplayProperties{};
}
DisplayProperties NullDisplaysInfo::getActivePhysicalDisplayProperties(unsigned long)
{
    return DisplayProperties{};
}
std::vector<DisplayProperties> NullDisplaysInfo::getDisplays()
{
    return {};
}
bool NullDisplaysInfo::areAllActiveDisplaysSameScaleFactor()
{
    return true;
}
bool NullDisplaysInfo::isActivePhysicalDisplayInWindow(int, int, int, int, int)
{
    return false;
}
void NullDisplaysInfo::populateExtraInfo(std::vector<DisplayProperties>&) {}

} // namespace OrvDisplayInt
