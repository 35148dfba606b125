#pragma once

#include "utilities/Displays/DisplayProperties.h"
#include "utilities/Geometry/Geometry.h"

#include <string>
#include <vector>

namespace OrvDisplayInt {

// Stateless operations on display layouts: the settings' field names, validation of a layout the
// user described, and its bounding box. Any thread; a map must not be shared while it is validated
// (validation corrects bad orientations and modes in place).
//
// Edges are computed in 64 bits, so coordinates and sizes anywhere in the int range give the right
// answer; results that must be ints saturate at the int range.
class DisplayUtilities {
public:
    // (x, y, x + width - 1, y + height - 1): right and bottom inclusive.
    static Utilities::Geometry::Rectangle convertDisplayToRect(const DisplayProperties& display);

    // Right and bottom exclusive, always including the origin; (0, 0, 1, 1) for no displays.
    static Utilities::Geometry::Rectangle getBoundingBox(const std::vector<DisplayProperties>& displays);

    // Sets the field named (in any case) "x", "y", "width", "height", "refreshrate", "bitsperpixel",
    // "orientation" or "multimode"; other names are ignored. An orientation other than 0-3 or a mode
    // other than 0-2 is stored as 0 with a WARN line.
    static void setDisplayPropertyField(DisplayProperties& display, const std::string& field, int value);

    // True for a valid layout; otherwise throws Utilities::Exception whose message is the user-facing
    // reason (the first fault found), after an ERROR line.
    static bool validateDisplayProperties(DisplayPropertiesMap& displays);
};

} // namespace OrvDisplayInt
