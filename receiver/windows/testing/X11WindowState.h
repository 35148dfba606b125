#pragma once

// Test support: what the X window manager says of a window, read from the display in DISPLAY.
// Kept apart from the test sources because Xlib's macros clash with theirs. Main thread only.
namespace Receiver {
namespace Testing {

// Whether the window's _NET_WM_STATE lists _NET_WM_STATE_ABOVE; false without a display.
bool windowManagerKeepsAbove(unsigned long long window);

} // namespace Testing
} // namespace Receiver
