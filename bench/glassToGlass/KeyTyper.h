#pragma once

// A person's key presses on an X display, through the XTest extension, as a keyboard makes them:
// they go to the window that has the keyboard focus (the viewer's, which the caller activates).
// Each press is timed on CLOCK_MONOTONIC, the clock the benchmark's probes share.
//
// Threads: one thread at a time.
#include <cstdint>
#include <memory>
#include <string>

class KeyTyper {
public:
    // Null with the reason when the display cannot be opened or has no XTest extension.
    static std::unique_ptr<KeyTyper> open(const std::string& display, std::string& error);
    ~KeyTyper();
    KeyTyper(const KeyTyper&) = delete;
    KeyTyper& operator=(const KeyTyper&) = delete;

    // Presses and releases the key of keysym (an X KeySym, e.g. XK_x); the time just before the
    // press went to the X server, in ns, or -1 when the display's keyboard map has no key for it.
    int64_t tap(unsigned long keysym);

private:
    struct X;
    explicit KeyTyper(std::unique_ptr<X> x);
    std::unique_ptr<X> m_x;
};
