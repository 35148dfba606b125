#pragma once

namespace OrvKeybdMouse {

// The receiver's identity of the keys that are not characters. The numbers also travel to the
// sender as key codes on the legacy key path, so they never change. Character keys (letters,
// digits, punctuation) have NoKeyValue and are known by their native key code alone. Numbers
// missing here are used elsewhere in the key set and never made by the translators.
enum KeyValues {
    NoKeyValue = 0,
    LeftAlt = 1,
    RightAlt = 2,
    LeftControl = 3,
    RightControl = 4,
    LeftShift = 5,
    RightShift = 6,
    LeftCommand = 7,
    RightCommand = 8,
    Backspace = 10,
    Tab = 11,
    KeypadClear = 12,
    Return = 13,
    CapsLock = 15,
    Escape = 16,
    Space = 17,
    PageUp = 18,
    PageDown = 19,
    End = 20,
    Home = 21,
    LeftArrow = 22,
    UpArrow = 23,
    RightArrow = 24,
    DownArrow = 25,
    F13 = 28,
    Insert = 29,
    ForwardDelete = 30,
    F1 = 32,
    F12 = 43,
    F14 = 45,
    F15 = 46,
    F16 = 47,
    F20 = 51,
    NumLock = 56,
    ScrollLock = 57,
    KeypadDivide = 58,
    KeypadMultiply = 59,
    KeypadMinus = 60,
    KeypadPlus = 61,
    KeypadDecimal = 63,
    Keypad0 = 64,
    Keypad9 = 73,
    KeypadLast = 74,
};

} // namespace OrvKeybdMouse
