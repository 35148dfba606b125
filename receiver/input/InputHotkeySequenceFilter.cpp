/*
 * Sorts input events into the codes and calls that the base sequence filter understands and
 * returns its verdict. Pointer buttons, the vertical wheel and tablet events are reduced to fixed
 * activity codes; keys are translated and, if not special, handled according to the mode.
 */
#include "InputHotkeySequenceFilter.h"

#include "InputEvent.h"
#include "SystemKeyTranslator.h"

namespace {

// These go through handleSpecialKey just as translated keys do, so they share one number range
// with the translator's codes.
constexpr int POINTER_ACTIVITY = 8;
constexpr int TABLET_ACTIVITY = 23;

} // namespace

InputSpecialKeySequenceFilter::InputSpecialKeySequenceFilter(QObject* parent)
    : SpecialKeySequenceFilter(parent), m_specialKeyTranslator(std::make_shared<SpecialKeyTranslator>())
{
}

InputSpecialKeySequenceFilter::~InputSpecialKeySequenceFilter() = default;

SpecialKeyVerdict InputSpecialKeySequenceFilter::filterInputEvent(InputEventPtr event)
{
    // The event must not be null. Mouse moves, extended buttons and the horizontal wheel fall to
    // the default and leave the sequence state alone, whereas a tablet move counts as activity.
    switch (event->type) {
    case InputEvent::MousePress:
    case InputEvent::MouseRelease:
    case InputEvent::Wheel:
        return handleSpecialKey(POINTER_ACTIVITY);
    case InputEvent::TabletPress:
    case InputEvent::TabletRelease:
    case InputEvent::TabletMove:
        return handleSpecialKey(TABLET_ACTIVITY);
    case InputEvent::KeyDown:
    case InputEvent::KeyUp:
        return filterKeyEvent(*event);
    case InputEvent::SpecialKeySequence:
        return Process;
    default:
        return Ignore;
    }
}

SpecialKeyVerdict InputSpecialKeySequenceFilter::filterKeyEvent(const InputEvent& event)
{
    const bool down = event.type == InputEvent::KeyDown;
    const int code = m_specialKeyTranslator->translateKeyValueToSpecialKey(event.keyValue, down);
    // Special keys are dealt with before the mode is looked at, so they reach the sequence logic
    // in setup mode too.
    if (code != SpecialKeyTranslator::NOT_SPECIAL_KEY) {
        return handleSpecialKey(code);
    }
    // State 1 is setup mode. The cast keeps the low 16 bits of the key code.
    if (getQuasiState() == 1) {
        // A setup-mode command acts on its release; its press goes nowhere.
        return down ? Ignore : handleQuasiKey(static_cast<unsigned short>(event.nativeKeyCode));
    }
    return handleRegularKey();
}
