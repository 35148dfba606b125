#pragma once

#include "utilities/Geometry/Geometry.h"

#include <vector>

namespace DisplayStreamSenderTesting {

// A desktop a test lays out on the sending host: its name and its displays, in order.
struct Desktop {
    const char* name;
    std::vector<Utilities::Geometry::RectangleT<int>> displays;
};

// One, two and four displays, left of and above the origin too, so that the desktop's corner is
// not (0, 0). Safe to use while tests register.
inline const std::vector<Desktop>& testDesktops()
{
    using Rect = Utilities::Geometry::RectangleT<int>;
    static const std::vector<Desktop> desktops{
        {"OneDisplay", {Rect{0, 0, 128, 96}}},
        {"TwoDisplays", {Rect{0, 0, 128, 96}, Rect{-96, 16, 0, 80}}},
        {"FourDisplays", {Rect{0, 0, 128, 96}, Rect{128, 0, 224, 64}, Rect{0, -64, 64, 0}, Rect{-64, 0, 0, 96}}},
    };
    return desktops;
}

} // namespace DisplayStreamSenderTesting
