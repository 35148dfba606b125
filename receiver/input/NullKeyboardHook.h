#pragma once

#include "KeyboardHook.h"

// The keyboard hook of a platform without one: every operation does nothing.
class NullKeyboardHook : public KeyboardHook {
public:
    void hook() override {}
    void unhook() override {}
    bool isHooked() const override { return false; }
    void setFocusWindow(unsigned long long) override {}
};
