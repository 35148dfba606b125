#include "utilities/Displays/DisplayProperties.h"

namespace OrvDisplayInt {

const char* orientationName(int orientation)
{
    switch (orientation) {
    case Orientation90:
        return "Orientation90";
    case Orientation180:
        return "Orientation180";
    case Orientation270:
        return "Orientation270";
    default:
        return "DefaultOrientation";
    }
}

std::wostream& operator<<(std::wostream& os, const DisplayProperties& display)
{
    return os << L"[ " << display.width << L"x" << display.height << L" at (" << display.x << L"," << display.y
              << L"), " << orientationName(display.orientation) << L" |" << display.multiMode << L"|"
              << display.bitsPerPixel << L"|" << display.refreshRate << L"| Active: "
              << (display.active ? L"True" : L"False") << L" ]";
}

std::wostream& operator<<(std::wostream& os, const DisplayPropertiesMap& displays)
{
    bool first = true;
    for (const auto& entry : displays) {
        if (!first) {
            os << L"\n";
        }
        first = false;
        os << entry.second;
    }
    return os;
}

} // namespace OrvDisplayInt
