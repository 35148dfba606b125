/*
 * Builds event records one kind at a time: a constructor sets the type and the fields of its kind
 * and leaves the others at the defaults declared in InputEvent.h. Nothing checks that the type
 * fits the constructor chosen, so that is up to the caller.
 */
#include "InputEvent.h"

InputEvent::InputEvent(EventType type) : type(type) {}

InputEvent::InputEvent(EventType type, OrvKeybdMouse::KeyValues keyValue, unsigned long modifierFlags,
                       unsigned nativeKeyCode, bool isAutoRepeat)
    : type(type), keyValue(keyValue), modifierFlags(modifierFlags), nativeKeyCode(nativeKeyCode),
      isAutoRepeat(isAutoRepeat)
{
}

InputEvent::InputEvent(EventType type, OrvKeybdMouse::MouseButton mouseButton, int x, int y, int wheelDelta)
    : type(type), mouseButton(mouseButton), x(x), y(y), wheelDelta(wheelDelta)
{
}

InputEvent::InputEvent(EventType type, OrvKeybdMouse::ExtendedButton extendedButton, int x, int y, int wheelDelta)
    : type(type), extendedButton(extendedButton), x(x), y(y), wheelDelta(wheelDelta)
{
}

// hiResX and hiResY are not among the arguments and stay 0; code with a sub-pixel position sets
// them afterwards, as the tablet translation does.
InputEvent::InputEvent(EventType type, TabletPointerType tabletPointerType, int tabletButtons, int x, int y, int xTilt,
                       int yTilt, float pressure, short rotation)
    : type(type), x(x), y(y), tabletPointerType(tabletPointerType), tabletButtons(tabletButtons), pressure(pressure),
      xTilt(xTilt), yTilt(yTilt), rotation(rotation)
{
}
