#pragma once

// Test support: what the X window manager says of a window, read from the display in DISPLAY.
// Kept apart from the test sources because Xlib's macros clash with theirs. Main thread only.
namespace Receiver {
namespace Testing {

// Whether the window's _NET_WM_STATE lists _NET_WM_STATE_ABOVE; false without a display.
bool windowManagerKeepsAbove(unsigned long long window);

// Whether the X server holds the window at this size: a managed window's resize is only a request
// until the window manager grants it. False without a display.
bool windowSystemHasSize(unsigned long long window, int width, int height);

} // namespace Testing
} // namespace Receiver
