#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace OrvDisplayInt {

enum DisplayOrientation : int {
    DefaultOrientation = 0,
    Orientation90 = 1,
    Orientation180 = 2,
    Orientation270 = 3,
};

// One display of a layout, in the layout's pixel coordinates. The first nine fields are what a
// layout carries to the sender; the last two stay on this machine.
struct DisplayProperties {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // A DisplayOrientation value.
    int orientation = DefaultOrientation;
    // 0 (default mode), 1 or 2.
    int multiMode = 0;
    int bitsPerPixel = 0;
    int refreshRate = 0;
    bool active = false;
    // Always 100; no part of this system reads it.
    int reserved = 100;
    // Platform data filled by IDisplaysInfo::populateExtraInfo; empty on this platform.
    std::shared_ptr<void> extraInfo;
};

// Displays in their order (index order for the local ones).
using Displays = std::vector<DisplayProperties>;

// A layout from the settings, keyed by the display number as written.
using DisplayPropertiesMap = std::map<std::string, DisplayProperties>;

// "Orientation90", "Orientation180", "Orientation270", or "DefaultOrientation" for any other value.
const char* orientationName(int orientation);

// "[ 1920x1080 at (0,0), DefaultOrientation |0|32|60| Active: True ]"
std::wostream& operator<<(std::wostream& os, const DisplayProperties& display);
// The records in key order, one a line, without a newline after the last.
std::wostream& operator<<(std::wostream& os, const DisplayPropertiesMap& displays);

} // namespace OrvDisplayInt
