#pragma once

class KeyboardHook;

// Makes this platform's keyboard hook: one that hooks nothing and is never hooked.
class KeyboardHookFactory {
public:
    // A new hook; the caller owns it.
    static KeyboardHook* createKeyboardHook();
};
