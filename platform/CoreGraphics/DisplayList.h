#pragma once

// The local display list as the display side asks for it: which displays are active, where each
// lies in the desktop's coordinates and how far it is rotated.
//
// Threads: the UI thread (the list belongs to the windowing system's connection there). Nothing
// throws.

#include <cstdint>
#include <vector>

namespace Platform {
namespace CoreGraphics {

// 0 names no display.
using DisplayId = uint32_t;

// A display's bounds in desktop points; may lie left of or above the origin.
struct DisplayRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

enum class DisplayError {
    Success = 0,
    // No connection to a windowing system (no GUI application exists).
    NoDisplayServer = 1,
};

// The ids of at most maxDisplays active displays, the main display first.
DisplayError getActiveDisplayList(uint32_t maxDisplays, std::vector<DisplayId>& displays);

// The bounds of an active display; a zero rectangle for an id that names none.
DisplayRect getDisplayBounds(DisplayId display);

// The display's rotation in degrees (0, 90, 180 or 270); 0 for an id that names none.
double getDisplayRotation(DisplayId display);

} // namespace CoreGraphics
} // namespace Platform
