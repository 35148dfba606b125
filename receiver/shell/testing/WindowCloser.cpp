// windowCloser <title> <seconds>: waits on the X display for a mapped top-level window with the
// title (also inside a window manager's frame), then asks it to close as a window manager does
// (WM_DELETE_WINDOW). windowCloser --window <id> <seconds> does the same for the window with that
// id (decimal or 0x hexadecimal, as xdotool prints it), waiting until it is mapped: an untitled
// window is found by the caller. With --stamp first, it prints the wall-clock millisecond at which
// the request left for the X server, so that a caller timing the program's answer counts neither
// this tool's start nor its search. Exit status 0 when the request was sent, 2 when no such window
// appeared in time, 3 without a display. Event-driven: it sleeps only in select() on the X
// connection.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/select.h>

#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string windowName(Display* display, Window window)
{
    XTextProperty property;
    if (!XGetWMName(display, window, &property) || !property.value) {
        return {};
    }
    std::string name(reinterpret_cast<const char*>(property.value), property.nitems);
    XFree(property.value);
    return name;
}

bool isViewable(Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// Searches the top-level windows and, under a window manager, the client windows inside its frames.
Window findWindowBelow(Display* display, Window under, const std::string& title, int depth)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, under, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            XSelectInput(display, children[i], PropertyChangeMask | StructureNotifyMask | SubstructureNotifyMask);
            if (windowName(display, children[i]) == title && isViewable(display, children[i])) {
                found = children[i];
            } else if (depth > 0) {
                found = findWindowBelow(display, children[i], title, depth - 1);
            }
        }
        XFree(children);
    }
    return found;
}

Window findWindow(Display* display, const std::string& title)
{
    return findWindowBelow(display, DefaultRootWindow(display), title, 2);
}

// The window with the id once it is mapped; its map and unmap reach the caller's select().
Window mappedWindow(Display* display, Window window)
{
    XSelectInput(display, window, StructureNotifyMask);
    return isViewable(display, window) ? window : 0;
}

void sendClose(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// Ignores errors about windows that went away between listing and asking.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool stamp = argc > 1 && std::string(argv[1]) == "--stamp";
    if (stamp) {
        --argc;
        ++argv;
    }
    const bool byId = argc == 4 && std::string(argv[1]) == "--window";
    Window id = 0;
    if (byId) {
        char* end = nullptr;
        id = static_cast<Window>(std::strtoul(argv[2], &end, 0));
        if (end == argv[2] || *end != '\0' || id == 0) {
            std::fprintf(stderr, "windowCloser: \"%s\" is no window id\n", argv[2]);
            return 64;
        }
    }
    if (argc != 3 && !byId) {
        std::fprintf(
            stderr,
            "usage: windowCloser [--stamp] <title> <seconds> | windowCloser [--stamp] --window <id> <seconds>\n");
        return 64;
    }
    const std::string title = argv[1];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[argc - 1]));
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "windowCloser: no X display\n");
        return 3;
    }
    XSetErrorHandler(ignoreErrors);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    for (;;) {
        if (Window window = byId ? mappedWindow(display, id) : findWindow(display, title)) {
            sendClose(display, window);
            if (stamp) {
                const auto sent = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch());
                std::printf("%" PRId64 "\n", static_cast<std::int64_t>(sent.count()));
            }
            XCloseDisplay(display);
            return 0;
        }
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            std::fprintf(stderr, "windowCloser: no window \"%s\" appeared\n", byId ? argv[2] : title.c_str());
            XCloseDisplay(display);
            return 2;
        }
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
        timeval wait{static_cast<time_t>(micros / 1000000), static_cast<suseconds_t>(micros % 1000000)};
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(ConnectionNumber(display), &readable);
        select(ConnectionNumber(display) + 1, &readable, nullptr, nullptr, &wait);
    }
}
