#pragma once

#include "InputEventFwd.h"
#include "KeyValues.h"

#include <IExtendedMouseEvent.h>
#include <KeybdMouseSessionIceIntf.h>

#include <cstdint>

// One piece of local input on its way to the sender: made on the heap by a translator, shared by
// everything that routes it (InputEventPtr). A plain record; whoever holds it may change it (the
// display's input state replaces the widget-local position by the remote one before routing).
// Used on the UI thread.
struct InputEvent {
    // The numbers are shared with every consumer; 12 to 14 are free.
    enum EventType : std::int32_t {
        MousePress = 0,
        ExtendedMousePress = 1,
        MouseRelease = 2,
        ExtendedMouseRelease = 3,
        MouseMove = 4,
        MouseSync = 5,
        DragMove = 6,
        KeyDown = 7,
        KeyUp = 8,
        Wheel = 9,
        HorizontalWheel = 10,
        Touch = 11,
        // Release every key still held at the sender.
        SpecialKeySequence = 15,
        TabletPress = 16,
        TabletRelease = 17,
        TabletMove = 18,
        TabletLeaveProximity = 19,
        TabletEnterProximity = 20,
        // Nothing to send; consumers pass it over.
        NoEvent = 21,
    };

    enum TabletPointerType : std::int32_t { Pen = 0, Eraser = 1 };

    // Tablet buttons held.
    static constexpr std::int32_t TabletLeftButton = 0x1;
    static constexpr std::int32_t TabletMiddleButton = 0x2;
    static constexpr std::int32_t TabletRightButton = 0x4;

    // Modifier bits of modifierFlags: one layout on every platform, whatever the native one is.
    static constexpr std::uint64_t CapsLockFlag = 0x10000;
    static constexpr std::uint64_t ShiftFlag = 0x20000;
    static constexpr std::uint64_t ControlFlag = 0x40000;
    static constexpr std::uint64_t AltFlag = 0x80000;
    static constexpr std::uint64_t CommandFlag = 0x100000;
    static constexpr std::uint64_t KeypadFlag = 0x200000;

    explicit InputEvent(EventType type);
    InputEvent(EventType type, OrvKeybdMouse::KeyValues keyValue, unsigned long modifierFlags, unsigned nativeKeyCode,
               bool isAutoRepeat);
    InputEvent(EventType type, OrvKeybdMouse::MouseButton mouseButton, int x, int y, int wheelDelta);
    InputEvent(EventType type, OrvKeybdMouse::ExtendedButton extendedButton, int x, int y, int wheelDelta);
    InputEvent(EventType type, TabletPointerType tabletPointerType, int tabletButtons, int x, int y, int xTilt,
               int yTilt, float pressure, short rotation);

    EventType type;
    OrvKeybdMouse::KeyValues keyValue = OrvKeybdMouse::NoKeyValue;
    std::uint64_t modifierFlags = 0;
    // The platform's code of the physical key (on X11 the server's key code, evdev code + 8).
    std::uint32_t nativeKeyCode = 0;
    bool isAutoRepeat = false;
    OrvKeybdMouse::MouseButton mouseButton = OrvKeybdMouse::MouseButton::NoButton;
    OrvKeybdMouse::ExtendedButton extendedButton = OrvKeybdMouse::ExtendedButton::XButton1;
    // Widget-local pixels from the translators, remote-display pixels once routed.
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Eighths of a degree, sign as the toolkit reports it.
    std::int32_t wheelDelta = 0;
    TabletPointerType tabletPointerType = Pen;
    std::int32_t tabletButtons = 0;
    float hiResX = 0;
    float hiResY = 0;
    float pressure = 0;
    std::int32_t xTilt = 0;
    std::int32_t yTilt = 0;
    std::int16_t rotation = 0;
};
