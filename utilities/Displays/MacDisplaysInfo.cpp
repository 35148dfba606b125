#include "utilities/Displays/MacDisplaysInfo.h"

#include "utilities/Displays/DisplaysException.h"
#include "utilities/Displays/MacDisplaysUtilities.h"
#include "utilities/Displays/NullDisplaysInfo.h"
#include "utilities/Log/LogStream.h"

namespace OrvDisplayInt {

using Platform::CoreGraphics::DisplayId;
using Platform::CoreGraphics::DisplayRect;

namespace {

const char* const notImplemented = "MacDisplays::Not Implemented Exception";

} // namespace

MacDisplaysInfo::MacDisplaysInfo()
{
    std::vector<DisplayId> displays;
    if (Platform::CoreGraphics::getActiveDisplayList(MacDisplaysUtilities::maxDisplays, displays) !=
        Platform::CoreGraphics::DisplayError::Success) {
        throw Utilities::Exception("MacDisplays::MacDisplays: no windowing system to list displays");
    }
}

int MacDisplaysInfo::getNumPhysicalDisplays()
{
    throw Utilities::Exception(notImplemented);
}

int MacDisplaysInfo::getNumActivePhysicalDisplays()
{
    return MacDisplaysUtilities::getNumberOfActiveDisplays();
}

int MacDisplaysInfo::getVirtualDisplayWidth()
{
    return MacDisplaysUtilities::calculateTotalDisplaysWidth(MacDisplaysUtilities::getAllActiveDisplayBounds());
}

int MacDisplaysInfo::getVirtualDisplayHeight()
{
    return MacDisplaysUtilities::calculateTotalDisplaysHeight(MacDisplaysUtilities::getAllActiveDisplayBounds());
}

int MacDisplaysInfo::getVirtualDisplayXoffset()
{
    return MacDisplaysUtilities::calculateDisplaysXoffset(MacDisplaysUtilities::getAllActiveDisplayBounds());
}

int MacDisplaysInfo::getVirtualDisplayYoffset()
{
    return MacDisplaysUtilities::calculateDisplaysYoffset(MacDisplaysUtilities::getAllActiveDisplayBounds());
}

DisplayProperties MacDisplaysInfo::getPhysicalDisplayProperties(unsigned long)
{
    throw Utilities::Exception(notImplemented);
}

DisplayProperties MacDisplaysInfo::getActivePhysicalDisplayProperties(unsigned long index)
{
    const DisplayId display = index >= MacDisplaysUtilities::maxDisplays
                                  ? 0
                                  : MacDisplaysUtilities::getDisplayIdByIndex(static_cast<long long>(index));
    if (display == 0) {
        throw DisplaysException("MacDisplays::getActivePhysicalDisplayProperties: invalid display index");
    }
    const DisplayRect bounds = Platform::CoreGraphics::getDisplayBounds(display);
    DisplayProperties properties;
    properties.x = MacDisplaysUtilities::truncate(bounds.x);
    properties.y = MacDisplaysUtilities::truncate(bounds.y);
    properties.width = MacDisplaysUtilities::truncate(bounds.width);
    properties.height = MacDisplaysUtilities::truncate(bounds.height);
    properties.orientation = MacDisplaysUtilities::getDisplayOrientation(display);
    properties.active = true;
    return properties;
}

std::vector<DisplayProperties> MacDisplaysInfo::getDisplays()
{
    throw Utilities::Exception(notImplemented);
}

bool MacDisplaysInfo::areAllActiveDisplaysSameScaleFactor()
{
    return true;
}

bool MacDisplaysInfo::isActivePhysicalDisplayInWindow(int index, int x, int y, int width, int height)
{
    const DisplayId display = MacDisplaysUtilities::getDisplayIdByIndex(index);
    if (display == 0) {
        return false;
    }
    const DisplayRect bounds = Platform::CoreGraphics::getDisplayBounds(display);
    return isWindowInsideWidthBounds(x, width, bounds) && isWindowInsideHeightBounds(y, height, bounds);
}

void MacDisplaysInfo::populateExtraInfo(std::vector<DisplayProperties>&) {}

// The sums are taken in double so that a span near the int limits cannot overflow.
bool MacDisplaysInfo::isWindowInsideWidthBounds(int x, int width, const DisplayRect& display)
{
    return static_cast<double>(x) <= display.x &&
           display.x + display.width <= static_cast<double>(x) + static_cast<double>(width);
}

bool MacDisplaysInfo::isWindowInsideHeightBounds(int y, int height, const DisplayRect& display)
{
    return static_cast<double>(y) <= display.y &&
           display.y + display.height <= static_cast<double>(y) + static_cast<double>(height);
}

std::shared_ptr<IDisplaysInfo> createDisplaysInfo()
{
    try {
        return std::make_shared<MacDisplaysInfo>();
    } catch (const Utilities::Exception& e) {
        LOG_DEBUG("Using NullDisplaysInfo: " << e.what());
        return std::make_shared<NullDisplaysInfo>();
    }
}

} // namespace OrvDisplayInt
