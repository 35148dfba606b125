#pragma once

// The system-wide keyboard hook that keeps the desktop from acting on keys meant for the sender
// while a display view has focus. This platform needs none (the keyboard interceptor sees the
// keys first), so the only hook is a null one. Owned by whoever KeyboardHookFactory gave it to;
// UI thread.
class KeyboardHook {
public:
    virtual ~KeyboardHook() = default;

    virtual void hook() = 0;
    virtual void unhook() = 0;
    virtual bool isHooked() const = 0;
    virtual void setFocusWindow(unsigned long long window) = 0;
};
