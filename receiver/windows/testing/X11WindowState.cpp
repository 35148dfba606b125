/*
 * Each query opens its own connection to the X display, asks the server about one window id and
 * closes the connection before returning, so calls share no state and the answer is the server's,
 * not the toolkit's.
 */
#include "X11WindowState.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace Receiver {
namespace Testing {

bool windowManagerKeepsAbove(unsigned long long window)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    // The read is capped at 64 entries. A window without the property still gives Success, with no
    // entries, so the result stays false.
    if (XGetWindowProperty(display, static_cast<Window>(window), state, 0, 64, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        // Xlib hands 32-bit property data back as an array of longs, which is why it can be read
        // as Atom.
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            found = found || atoms[i] == above;
        }
        XFree(data);
    }
    XCloseDisplay(display);
    return found;
}

bool windowSystemHasSize(unsigned long long window, int width, int height)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    XWindowAttributes attributes{};
    const bool held = XGetWindowAttributes(display, static_cast<Window>(window), &attributes) != 0 &&
                      attributes.width == width && attributes.height == height;
    XCloseDisplay(display);
    return held;
}

} // namespace Testing
} // namespace Receiver
