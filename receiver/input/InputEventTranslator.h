#pragma once

#include "InputEvent.h"

#include <Qt>

#include <unordered_map>

class QDragMoveEvent;
class QEvent;
class QKeyEvent;
class QMouseEvent;
class QTabletEvent;
class QWheelEvent;

// Turns the toolkit's and the platform's input events of a display view into InputEvents. Every
// call makes a new event and hands it to the caller; the translator keeps no reference to it, and
// never a missing one: what it cannot translate comes back as NoEvent. Nothing here throws
// through the toolkit's event dispatch.
//
// UI thread only; a translator holds no locks. The base knows the toolkit's events; the platform
// translator (made by InputEventTranslatorFactory) adds the native ones and fills the native key
// dictionary in its constructor.
class InputEventTranslator {
public:
    InputEventTranslator();
    virtual ~InputEventTranslator();
    InputEventTranslator(const InputEventTranslator&) = delete;
    InputEventTranslator& operator=(const InputEventTranslator&) = delete;

    // A native event of the platform (the argument's type is the platform's).
    virtual InputEventPtr translate(void* nativeEvent) = 0;
    virtual InputEvent::EventType translateNativeEventType(unsigned nativeType) = 0;
    virtual OrvKeybdMouse::MouseButton translateNativeButtonType(unsigned nativeButton);
    // The dictionary's key value of the native key code; NoKeyValue when it has none.
    virtual OrvKeybdMouse::KeyValues translateNativeKeyValue(unsigned nativeKeyCode);
    // The key code an InputEvent carries for the platform's native key code: the virtual key code
    // of the target's keyboard, which the hotkeys and the keyboard channel read. The base keeps it.
    virtual unsigned translateNativeKeyCode(unsigned nativeKeyCode);

    // By the toolkit's event type: mouse press, release, double click, move and drag move; wheel;
    // tablet move, press and release; key press and release. Any other type gives NoEvent.
    InputEventPtr translate(QEvent* event);
    InputEventPtr translate(QMouseEvent* event);
    InputEventPtr translate(QWheelEvent* event);
    // Pointer kinds other than pen and eraser (a puck, an unknown tool) give NoEvent and a log line.
    InputEventPtr translate(QTabletEvent* event);
    // Keys as the toolkit reports them: the key value comes from the native scan code through the
    // dictionary, or from the toolkit's key when the event carries no native code.
    InputEventPtr translate(QKeyEvent* event);

    OrvKeybdMouse::MouseButton translateButtonType(Qt::MouseButton button);
    OrvKeybdMouse::ExtendedButton translateExtendedButtonType(Qt::MouseButton button);
    InputEvent::EventType translateMouseEvent(QMouseEvent* event);

protected:
    std::unordered_map<unsigned, OrvKeybdMouse::KeyValues> m_nativeVirtualKeyDictionary;

private:
    InputEventPtr translateDragMove(QDragMoveEvent* event);
    void noteUntranslatedTablet(const char* field, int value);

    // A tablet tool the translator cannot name sends a stream of events; the first drop is worth
    // a warning, the rest only a debug line each.
    bool m_untranslatedTabletReported = false;
};
