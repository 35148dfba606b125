/*
 * Holds a single record type for every kind of input, with the type field deciding which of the
 * other fields mean anything. A constructor fills the fields of one kind, and the translator
 * instead starts from NoEvent and assigns fields as it goes. The record checks nothing itself, so
 * a consumer has to look at the type before it reads a button, key or tablet field.
 */
#pragma once

#include "receiver/input/KeyValues.h"

#include <IExtendedMouseEvent.h>
#include <KeybdMouseSessionIceIntf.h>

#include <cstdint>
#include <memory>

// One piece of local user input on its way to a sender: a plain record made on the heap and
// shared through InputEventPtr. Coordinates are remote-display pixels by the time a channel sees
// them. The type numbers are shared with every consumer (12 to 14 are not assigned).
struct InputEvent {
    enum EventType : int {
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
        SpecialKeySequence = 15,
        TabletPress = 16,
        TabletRelease = 17,
        TabletMove = 18,
        TabletLeaveProximity = 19,
        TabletEnterProximity = 20,
        NoEvent = 21,
    };
    enum TabletPointerType : int { Pen = 0, Eraser = 1 };

    // The usual start for the translator: with NoEvent, an early return already hands back a valid
    // "nothing to send" record.
    explicit InputEvent(EventType eventType) : type(eventType) {}
    InputEvent(EventType eventType, OrvKeybdMouse::KeyValues key, unsigned long flags, unsigned nativeCode,
               bool autoRepeat)
        : type(eventType), keyValue(key), modifierFlags(flags), nativeKeyCode(nativeCode), isAutoRepeat(autoRepeat)
    {
    }
    InputEvent(EventType eventType, OrvKeybdMouse::MouseButton button, int px, int py, int delta)
        : type(eventType), mouseButton(button), x(px), y(py), wheelDelta(delta)
    {
    }
    InputEvent(EventType eventType, OrvKeybdMouse::ExtendedButton button, int px, int py, int delta)
        : type(eventType), extendedButton(button), x(px), y(py), wheelDelta(delta)
    {
    }
    InputEvent(EventType eventType, TabletPointerType pointer, int buttons, int px, int py, int tiltX, int tiltY,
               float tabletPressure, short tabletRotation)
        : type(eventType), x(px), y(py), tabletPointerType(pointer), tabletButtons(buttons), pressure(tabletPressure),
          xTilt(tiltX), yTilt(tiltY), rotation(tabletRotation)
    {
    }

    EventType type;
    OrvKeybdMouse::KeyValues keyValue = OrvKeybdMouse::NoKeyValue;
    uint64_t modifierFlags = 0;
    // 0 when the toolkit's key event carried no native scan code.
    uint32_t nativeKeyCode = 0;
    bool isAutoRepeat = false;
    OrvKeybdMouse::MouseButton mouseButton = OrvKeybdMouse::NoButton;
    // There is no "none" default here: a plain left press also carries XButton1, so only the
    // Extended types make this field meaningful.
    OrvKeybdMouse::ExtendedButton extendedButton = OrvKeybdMouse::XButton1;
    int32_t x = 0;
    int32_t y = 0;
    int32_t wheelDelta = 0;
    TabletPointerType tabletPointerType = Pen;
    // A mask, so several buttons can be set at once.
    int32_t tabletButtons = 0;
    // The unrounded tablet position; x and y hold the same point rounded to whole pixels.
    float hiResX = 0;
    float hiResY = 0;
    float pressure = 0;
    int32_t xTilt = 0;
    int32_t yTilt = 0;
    int16_t rotation = 0;
};
typedef std::shared_ptr<InputEvent> InputEventPtr;
