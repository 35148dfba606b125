#include "ActiveDisplaysInfo.h"

#include "utilities/Exception.h"

namespace Pipeline {

ActiveDisplaysInfo::ActiveDisplaysInfo(std::shared_ptr<OrvDisplayInt::IDisplaysInfo> platform)
    : m_platform(std::move(platform))
{
    if (!m_platform)
        throw Utilities::Exception("ActiveDisplaysInfo::ActiveDisplaysInfo - No display information");
}

int ActiveDisplaysInfo::getNumPhysicalDisplays()
{
    return m_platform->getNumActivePhysicalDisplays();
}

int ActiveDisplaysInfo::getNumActivePhysicalDisplays()
{
    return m_platform->getNumActivePhysicalDisplays();
}

int ActiveDisplaysInfo::getVirtualDisplayWidth()
{
    return m_platform->getVirtualDisplayWidth();
}

int ActiveDisplaysInfo::getVirtualDisplayHeight()
{
    return m_platform->getVirtualDisplayHeight();
}

int ActiveDisplaysInfo::getVirtualDisplayXoffset()
{
    return m_platform->getVirtualDisplayXoffset();
}

int ActiveDisplaysInfo::getVirtualDisplayYoffset()
{
    return m_platform->getVirtualDisplayYoffset();
}

OrvDisplayInt::DisplayProperties ActiveDisplaysInfo::getPhysicalDisplayProperties(unsigned long index)
{
    return getActivePhysicalDisplayProperties(index);
}

OrvDisplayInt::DisplayProperties ActiveDisplaysInfo::getActivePhysicalDisplayProperties(unsigned long index)
{
    OrvDisplayInt::DisplayProperties display = m_platform->getActivePhysicalDisplayProperties(index);
    display.active = true;
    return display;
}

std::vector<OrvDisplayInt::DisplayProperties> ActiveDisplaysInfo::getDisplays()
{
    std::vector<OrvDisplayInt::DisplayProperties> displays;
    const int count = m_platform->getNumActivePhysicalDisplays();
    for (int index = 0; index < count; ++index)
        displays.push_back(getActivePhysicalDisplayProperties(static_cast<unsigned long>(index)));
    return displays;
}

bool ActiveDisplaysInfo::areAllActiveDisplaysSameScaleFactor()
{
    return m_platform->areAllActiveDisplaysSameScaleFactor();
}

bool ActiveDisplaysInfo::isActivePhysicalDisplayInWindow(int index, int x, int y, int width, int height)
{
    return m_platform->isActivePhysicalDisplayInWindow(index, x, y, width, height);
}

void ActiveDisplaysInfo::populateExtraInfo(std::vector<OrvDisplayInt::DisplayProperties>& displays)
{
    m_platform->populateExtraInfo(displays);
}

} // namespace Pipeline
