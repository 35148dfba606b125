#include "platform/AppServices/AppServices.h"

#include <X11/Xlib.h>

namespace Utilities {

namespace {

// The program's own connection to the display, opened at the first use and kept: the call comes
// with every cursor change while a person works.
Display* pointerDisplay()
{
    static Display* const display = XOpenDisplay(nullptr);
    return display;
}

} // namespace

bool setPointerAgainWhereItIs()
{
    Display* display = pointerDisplay();
    if (display == nullptr)
        return false;
    // A move by nothing from where the pointer is, done by the server itself: it reads no place
    // that a person's move could make stale before it is set.
    XWarpPointer(display, None, None, 0, 0, 0, 0, 0, 0);
    XSync(display, False);
    return true;
}

} // namespace Utilities
