/*
 * Converts toolkit events into InputEvent records. The QEvent overload is the dispatcher: it picks
 * the overload for the concrete class by the event's type, and that overload fills a record that
 * starts as NoEvent. Keys take one of two paths: a native scan code is looked up in the dictionary
 * that a subclass fills, and without a scan code the toolkit's key goes through the tables here.
 * Positions stay in the coordinates of the view that got the event; nothing here scales them to
 * the remote display.
 */
#include "InputEventTranslator.h"

#include "utilities/Log/LogStream.h"
#include "utilities/ThreadChecker.h"

#include <QDragMoveEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QWheelEvent>

#include <unordered_map>

namespace {

using OrvKeybdMouse::ExtendedButton;
using OrvKeybdMouse::KeyValues;
using OrvKeybdMouse::MouseButton;

// The lookup doubles as the check for supported types. The two proximity entries are reached only
// by a direct call with a QTabletEvent, because the QEvent dispatcher does not pass those types
// on.
const std::unordered_map<int, InputEvent::EventType> TabletEventType = {
    {QEvent::TabletMove, InputEvent::TabletMove},
    {QEvent::TabletPress, InputEvent::TabletPress},
    {QEvent::TabletRelease, InputEvent::TabletRelease},
    {QEvent::TabletLeaveProximity, InputEvent::TabletLeaveProximity},
    {QEvent::TabletEnterProximity, InputEvent::TabletEnterProximity},
};

const std::unordered_map<int, InputEvent::TabletPointerType> TabletPointerType = {
    {QTabletEvent::Pen, InputEvent::Pen},
    {QTabletEvent::Eraser, InputEvent::Eraser},
};

// Keys of events that carry no native code (synthesised ones). Sided modifiers count as the left
// key; keypad keys are known only with the keypad modifier, and are characters without it.
const std::unordered_map<int, KeyValues> QtKeyValues = {
    {Qt::Key_Alt, OrvKeybdMouse::LeftAlt},
    {Qt::Key_AltGr, OrvKeybdMouse::RightAlt},
    {Qt::Key_Control, OrvKeybdMouse::LeftControl},
    {Qt::Key_Shift, OrvKeybdMouse::LeftShift},
    {Qt::Key_Meta, OrvKeybdMouse::LeftCommand},
    {Qt::Key_Backspace, OrvKeybdMouse::Backspace},
    {Qt::Key_Tab, OrvKeybdMouse::Tab},
    {Qt::Key_Backtab, OrvKeybdMouse::Tab},
    {Qt::Key_Return, OrvKeybdMouse::Return},
    {Qt::Key_Enter, OrvKeybdMouse::Return},
    {Qt::Key_CapsLock, OrvKeybdMouse::CapsLock},
    {Qt::Key_Escape, OrvKeybdMouse::Escape},
    {Qt::Key_Space, OrvKeybdMouse::Space},
    {Qt::Key_PageUp, OrvKeybdMouse::PageUp},
    {Qt::Key_PageDown, OrvKeybdMouse::PageDown},
    {Qt::Key_End, OrvKeybdMouse::End},
    {Qt::Key_Home, OrvKeybdMouse::Home},
    {Qt::Key_Left, OrvKeybdMouse::LeftArrow},
    {Qt::Key_Up, OrvKeybdMouse::UpArrow},
    {Qt::Key_Right, OrvKeybdMouse::RightArrow},
    {Qt::Key_Down, OrvKeybdMouse::DownArrow},
    {Qt::Key_F13, OrvKeybdMouse::F13},
    {Qt::Key_Insert, OrvKeybdMouse::Insert},
    {Qt::Key_Help, OrvKeybdMouse::Insert},
    {Qt::Key_Delete, OrvKeybdMouse::ForwardDelete},
    {Qt::Key_F14, OrvKeybdMouse::F14},
    {Qt::Key_F15, OrvKeybdMouse::F15},
    {Qt::Key_NumLock, OrvKeybdMouse::NumLock},
    {Qt::Key_Clear, OrvKeybdMouse::NumLock},
};

// Consulted only when the keypad modifier is set, so that a keypad "/" differs from the one on the
// main block. Digits are computed in qtKeyValue instead.
const std::unordered_map<int, KeyValues> QtKeypadValues = {
    {Qt::Key_Slash, OrvKeybdMouse::KeypadDivide},   {Qt::Key_Asterisk, OrvKeybdMouse::KeypadMultiply},
    {Qt::Key_Minus, OrvKeybdMouse::KeypadMinus},    {Qt::Key_Plus, OrvKeybdMouse::KeypadPlus},
    {Qt::Key_Period, OrvKeybdMouse::KeypadDecimal}, {Qt::Key_Comma, OrvKeybdMouse::KeypadDecimal},
    {Qt::Key_Enter, OrvKeybdMouse::Return},
};

// Tries the keypad first, then the function-key ranges, then the general table. The keypad test
// has to come first, since a digit or "+" looks the same in both places apart from the modifier.
KeyValues qtKeyValue(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::KeypadModifier) {
        // Key_7 becomes Keypad0 + 7, which relies on the ten keypad digits having consecutive
        // values in KeyValues.
        if (key >= Qt::Key_0 && key <= Qt::Key_9) {
            return static_cast<KeyValues>(OrvKeybdMouse::Keypad0 + (key - Qt::Key_0));
        }
        // A keypad key that is not in this table falls through, so Home pressed on the keypad
        // still gives Home.
        const auto keypad = QtKeypadValues.find(key);
        if (keypad != QtKeypadValues.end()) {
            return keypad->second;
        }
    }
    // Key_F5 gives F1 + 4; like the range below, this needs consecutive values on both sides.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        return static_cast<KeyValues>(OrvKeybdMouse::F1 + (key - Qt::Key_F1));
    }
    // F13 to F15 sit outside both ranges and come from the table. Keys above F20 end up as
    // NoKeyValue.
    if (key >= Qt::Key_F16 && key <= Qt::Key_F20) {
        return static_cast<KeyValues>(OrvKeybdMouse::F16 + (key - Qt::Key_F16));
    }
    const auto it = QtKeyValues.find(key);
    return it != QtKeyValues.end() ? it->second : OrvKeybdMouse::NoKeyValue;
}

// Each toolkit modifier maps to its own flag and the flags are combined, so Shift with Ctrl gives
// ShiftFlag | ControlFlag. Modifiers not tested here, such as the group switch, leave no trace in
// the result.
std::uint64_t qtModifierFlags(Qt::KeyboardModifiers modifiers)
{
    std::uint64_t flags = 0;
    if (modifiers & Qt::ShiftModifier) {
        flags |= InputEvent::ShiftFlag;
    }
    if (modifiers & Qt::ControlModifier) {
        flags |= InputEvent::ControlFlag;
    }
    if (modifiers & Qt::AltModifier) {
        flags |= InputEvent::AltFlag;
    }
    if (modifiers & Qt::MetaModifier) {
        flags |= InputEvent::CommandFlag;
    }
    if (modifiers & Qt::KeypadModifier) {
        flags |= InputEvent::KeypadFlag;
    }
    return flags;
}

bool isExtendedButton(Qt::MouseButton button)
{
    return button == Qt::XButton1 || button == Qt::XButton2;
}

} // namespace

InputEventTranslator::InputEventTranslator() = default;
InputEventTranslator::~InputEventTranslator() = default;

// The base knows no native buttons and answers NoButton for every number; a platform that has them
// overrides this.
MouseButton InputEventTranslator::translateNativeButtonType(unsigned)
{
    return MouseButton::NoButton;
}

unsigned InputEventTranslator::translateNativeKeyCode(unsigned nativeKeyCode)
{
    return nativeKeyCode;
}

KeyValues InputEventTranslator::translateNativeKeyValue(unsigned nativeKeyCode)
{
    // Uses find, not operator[], so that asking for an unknown key does not add an empty entry to
    // the dictionary.
    const auto it = m_nativeVirtualKeyDictionary.find(nativeKeyCode);
    return it != m_nativeVirtualKeyDictionary.end() ? it->second : OrvKeybdMouse::NoKeyValue;
}

InputEventPtr InputEventTranslator::translate(QEvent* event)
{
    TELVANE_ASSERT_UI_THREAD();
    if (event == nullptr) {
        return std::make_shared<InputEvent>(InputEvent::NoEvent);
    }
    // The casts pick the overload: without them the call would resolve to this same method and
    // recurse. The type must therefore match the class that the cast names.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return translate(static_cast<QMouseEvent*>(event));
    case QEvent::DragMove:
        return translateDragMove(static_cast<QDragMoveEvent*>(event));
    case QEvent::Wheel:
        return translate(static_cast<QWheelEvent*>(event));
    case QEvent::TabletMove:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return translate(static_cast<QTabletEvent*>(event));
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return translate(static_cast<QKeyEvent*>(event));
    default:
        return std::make_shared<InputEvent>(InputEvent::NoEvent);
    }
}

// The extra buttons give NoButton here; they travel in extendedButton under the Extended event
// types.
MouseButton InputEventTranslator::translateButtonType(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return MouseButton::LeftButton;
    case Qt::MiddleButton:
        return MouseButton::MiddleButton;
    case Qt::RightButton:
        return MouseButton::RightButton;
    default:
        return MouseButton::NoButton;
    }
}

// Anything but XButton2 gives XButton1, even the left button, so the answer counts only once
// isExtendedButton has been true for the same button.
ExtendedButton InputEventTranslator::translateExtendedButtonType(Qt::MouseButton button)
{
    return button == Qt::XButton2 ? ExtendedButton::XButton2 : ExtendedButton::XButton1;
}

InputEvent::EventType InputEventTranslator::translateMouseEvent(QMouseEvent* event)
{
    const bool extended = isExtendedButton(event->button());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A double click reaches the sender as a second press.
        return extended ? InputEvent::ExtendedMousePress : InputEvent::MousePress;
    case QEvent::MouseButtonRelease:
        return extended ? InputEvent::ExtendedMouseRelease : InputEvent::MouseRelease;
    // The toolkit reports no button for a move, so a move never becomes an extended type and its
    // record carries NoButton.
    case QEvent::MouseMove:
        return InputEvent::MouseMove;
    default:
        return InputEvent::NoEvent;
    }
}

InputEventPtr InputEventTranslator::translate(QMouseEvent* event)
{
    // Both button fields are filled whatever the button is; the type set last tells the reader
    // which one applies.
    auto result = std::make_shared<InputEvent>(InputEvent::NoEvent);
    const QPointF position = event->localPos();
    result->x = qRound(position.x());
    result->y = qRound(position.y());
    result->mouseButton = translateButtonType(event->button());
    result->extendedButton = translateExtendedButtonType(event->button());
    result->type = translateMouseEvent(event);
    return result;
}

InputEventPtr InputEventTranslator::translateDragMove(QDragMoveEvent* event)
{
    auto result = std::make_shared<InputEvent>(InputEvent::DragMove);
    const QPointF position = event->posF();
    result->x = qRound(position.x());
    result->y = qRound(position.y());
    return result;
}

InputEventPtr InputEventTranslator::translate(QWheelEvent* event)
{
    // With angleDelta (30, -120) the result is Wheel with -120 and the 30 is lost; with (30, 0) it
    // is HorizontalWheel with 30. A delta of (0, 0) also comes out as HorizontalWheel, with
    // wheelDelta 0, and not as NoEvent.
    auto result = std::make_shared<InputEvent>(InputEvent::NoEvent);
    const QPoint delta = event->angleDelta();
    // A wheel that turns both axes is reported by its vertical turn alone.
    if (delta.y() != 0) {
        result->type = InputEvent::Wheel;
        result->wheelDelta = delta.y();
    } else {
        result->type = InputEvent::HorizontalWheel;
        result->wheelDelta = delta.x();
    }
    // The cast cuts the fraction off: 10.7 becomes 10 here, while the mouse and tablet paths round
    // it to 11.
    const QPointF position = event->position();
    result->x = static_cast<int>(position.x());
    result->y = static_cast<int>(position.y());
    return result;
}

void InputEventTranslator::noteUntranslatedTablet(const char* field, int value)
{
    // One flag serves both fields and is not reset, so after a warning about a pointer type, an
    // unknown event type is logged at debug level only.
    if (!m_untranslatedTabletReported) {
        m_untranslatedTabletReported = true;
        LOG_WARN("tablet event dropped: " << field << " " << value << " is not one this receiver sends");
    } else {
        LOG_DEBUG("tablet event dropped: " << field << " " << value);
    }
}

InputEventPtr InputEventTranslator::translate(QTabletEvent* event)
{
    auto result = std::make_shared<InputEvent>(InputEvent::NoEvent);
    // Both lookups must succeed before the type is set; otherwise the record goes back as NoEvent
    // with its fields untouched.
    const auto type = TabletEventType.find(event->type());
    if (type == TabletEventType.end()) {
        noteUntranslatedTablet("event type", event->type());
        return result;
    }
    const auto pointer = TabletPointerType.find(event->pointerType());
    if (pointer == TabletPointerType.end()) {
        noteUntranslatedTablet("pointer type", event->pointerType());
        return result;
    }
    result->type = type->second;
    result->tabletPointerType = pointer->second;
    // These are the buttons held after the event, not the one that changed: releasing the last
    // button gives a mask of 0.
    const Qt::MouseButtons buttons = event->buttons();
    result->tabletButtons = ((buttons & Qt::LeftButton) ? InputEvent::TabletLeftButton : 0) |
                            ((buttons & Qt::MiddleButton) ? InputEvent::TabletMiddleButton : 0) |
                            ((buttons & Qt::RightButton) ? InputEvent::TabletRightButton : 0);
    const QPointF position = event->posF();
    result->hiResX = static_cast<float>(position.x());
    result->hiResY = static_cast<float>(position.y());
    result->x = qRound(position.x());
    result->y = qRound(position.y());
    result->pressure = static_cast<float>(event->pressure());
    result->xTilt = event->xTilt();
    result->yTilt = event->yTilt();
    // The cast drops the fraction of the angle, so 12.7 is stored as 12.
    result->rotation = static_cast<short>(event->rotation());
    return result;
}

InputEventPtr InputEventTranslator::translate(QKeyEvent* event)
{
    auto result = std::make_shared<InputEvent>(InputEvent::NoEvent);
    // Only a direct caller can get here with another type, such as a shortcut override; the
    // dispatcher passes presses and releases only.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
        return result;
    }
    result->type = event->type() == QEvent::KeyPress ? InputEvent::KeyDown : InputEvent::KeyUp;
    // The toolkit gives 0 when it has no native code, and that selects the fallback through the
    // key tables. A nonzero code that the dictionary lacks stays NoKeyValue: the toolkit's key is
    // not tried then, but nativeKeyCode is still filled.
    const unsigned scanCode = event->nativeScanCode();
    result->nativeKeyCode = scanCode != 0 ? translateNativeKeyCode(scanCode) : 0;
    result->keyValue = scanCode != 0 ? translateNativeKeyValue(scanCode) : qtKeyValue(event->key(), event->modifiers());
    result->modifierFlags = qtModifierFlags(event->modifiers());
    result->isAutoRepeat = event->isAutoRepeat();
    return result;
}
