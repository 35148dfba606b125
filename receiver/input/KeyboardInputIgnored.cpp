/*
 * Swallows key events without sending them, while focus and lock-key notices still go through the
 * facade. No key is stored, so nothing typed in this state is replayed later.
 */
#include "KeyboardInputIgnored.h"

#include "InputEvent.h"

namespace Receiver {

KeyboardInputIgnored::KeyboardInputIgnored(std::shared_ptr<IControllerFacade> facade)
    : m_inputSystemFacade(std::move(facade))
{
}

KeyboardInputIgnored::~KeyboardInputIgnored() = default;

bool KeyboardInputIgnored::inputEvent(InputEventPtr event)
{
    // The answer depends on the type alone, and true stops the event from going further. A
    // lock-key release asks for no refresh here; the states go out through focusInEvent and
    // updateToggleStateEvent.
    return event->type == InputEvent::KeyDown || event->type == InputEvent::KeyUp ||
           event->type == InputEvent::SpecialKeySequence;
}

void KeyboardInputIgnored::focusInEvent(QFocusEvent*)
{
    m_inputSystemFacade->updateToggleState();
    m_inputSystemFacade->resumeStickyKeys();
}

void KeyboardInputIgnored::focusOutEvent(QFocusEvent*)
{
    m_inputSystemFacade->pauseStickyKeys();
    m_inputSystemFacade->releaseAllActiveInput();
}

void KeyboardInputIgnored::updateToggleStateEvent(QEvent*)
{
    m_inputSystemFacade->updateToggleState();
}

// A sequence given to this controller is neither kept nor passed on, so it must also be given to
// one that accepts input.
void KeyboardInputIgnored::addSpecialKeySequence(const std::string&, int) {}
void KeyboardInputIgnored::removeSpecialKeySequence(int) {}
void KeyboardInputIgnored::enableFirstKeyPassthroughForSpecialSequences() {}
void KeyboardInputIgnored::disableFirstKeyPassthroughForSpecialSequences() {}
void KeyboardInputIgnored::enableKeyRepeatForSpecialSequences() {}
void KeyboardInputIgnored::disableKeyRepeatForSpecialSequences() {}
void KeyboardInputIgnored::setQuasiMode(bool) {}
void KeyboardInputIgnored::slotQuasiSequenceActivated(int) {}
void KeyboardInputIgnored::slotQuasiSequenceDeactivated(int) {}
void KeyboardInputIgnored::slotQuasiMode(bool) {}
void KeyboardInputIgnored::slotQuasiKey(unsigned short) {}

} // namespace Receiver
