/*
 * Opens an X connection, keeps it only once XTest is confirmed, and sends key events over it; the
 * connection closes with the object.
 */
#include "bench/glassToGlass/KeyTyper.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <ctime>

struct KeyTyper::X {
    Display* display = nullptr;

    ~X()
    {
        if (display) {
            XCloseDisplay(display);
        }
    }
};

std::unique_ptr<KeyTyper> KeyTyper::open(const std::string& name, std::string& error)
{
    auto x = std::make_unique<X>();
    x->display = XOpenDisplay(name.c_str());
    if (!x->display) {
        error = "cannot open the viewer's display " + name;
        return nullptr;
    }
    int event = 0, failure = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(x->display, &event, &failure, &major, &minor)) {
        error = "the viewer's display " + name + " has no XTest extension";
        return nullptr;
    }
    return std::unique_ptr<KeyTyper>(new KeyTyper(std::move(x)));
}

KeyTyper::KeyTyper(std::unique_ptr<X> x) : m_x(std::move(x)) {}

KeyTyper::~KeyTyper() = default;

int64_t KeyTyper::tap(unsigned long keysym)
{
    Display* display = m_x->display;
    // XTest takes keycodes, not keysyms; 0 means the keymap has none, and then nothing is sent.
    const KeyCode code = XKeysymToKeycode(display, keysym);
    if (code == 0) {
        return -1;
    }
    // Read before the events are queued, so the caller's timing includes their trip to the server.
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    // Both events may wait in Xlib's buffer until this flushes them and waits for the server to
    // process them.
    XSync(display, False);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}
