/*
 * Runs each input event through the sequence filter and turns the filter's verdict into sending,
 * holding, replaying, dropping or leaving it alone. The filter's signals call the slots while
 * filterInputEvent is still running, so a mode change or Ctrl-Alt-Del happens before the verdict
 * on the same event is carried out. Held events leave the list by replay, by a ClearHeld verdict
 * or by loss of focus. m_isQuasiMode records what setQuasiMode last asked for, not what the slots
 * did, so that focus-in can restore it.
 */
#include "KeyboardInputAccepted.h"

#include "InputEvent.h"
#include "InputHotkeySequenceFilter.h"
#include "InputSystemFacade.h"
#include "QuasiHotkey.h"
#include "QuasiSequence.h"

#include "Properties/IPropertyAdapter.h"
#include "utilities/CxxConvert.h"
#include "utilities/Log/LogStream.h"
#include "utilities/ThreadChecker.h"

#include <thread>

namespace Receiver {

namespace {

// Looks the property up again on every call; no copy of the setting is kept here.
bool readFlag(const std::string& name)
{
    bool value = false;
    Cxx::Internal::fromString<bool>()(value, Utilities::PropertyAdapterFactory::createPropertyAdapter()->get(name));
    return value;
}

} // namespace

const char* const KeyboardInputAccepted::SETUP_MODE_KEY_SEQUENCE_SEPARATOR = ",";

// The facade must not be null, since its session id is read here. m_sessionId may use the member
// because m_inputSystemFacade is declared, and so initialised, first.
KeyboardInputAccepted::KeyboardInputAccepted(std::shared_ptr<InputSystemFacade> facade)
    : m_inputSystemFacade(std::move(facade)), m_filter(new InputSpecialKeySequenceFilter()),
      m_sessionId(m_inputSystemFacade->getSessionId())
{
    connect(m_filter, &SpecialKeySequenceFilter::signalQuasiSequenceActivated, this,
            &KeyboardInputAccepted::slotQuasiSequenceActivated);
    connect(m_filter, &SpecialKeySequenceFilter::signalQuasiSequenceDeactivated, this,
            &KeyboardInputAccepted::slotQuasiSequenceDeactivated);
    connect(m_filter, &SpecialKeySequenceFilter::signalQuasiKey, this, &KeyboardInputAccepted::slotQuasiKey);
}

KeyboardInputAccepted::~KeyboardInputAccepted()
{
    // The filter is made without a parent, so it has to be freed here.
    delete m_filter;
}

bool KeyboardInputAccepted::inputEvent(InputEventPtr event)
{
    TELVANE_ASSERT_UI_THREAD();
    bool result = false;
    switch (m_filter->filterInputEvent(event)) {
    case Process:
        result = processEvent(event);
        break;
    case Ignore:
        result = ignoreEvent(event);
        break;
    case Hold:
        result = holdEvent(event);
        break;
    case FlushAndProcess:
        // A throw here skips processEvent, so this event never overtakes held ones that are still
        // waiting.
        processAllHeldEvents();
        result = processEvent(event);
        break;
    case ClearHeld:
        result = clearHeldEvents(event);
        break;
    case FlushAndIgnore:
        processAllHeldEvents();
        result = ignoreEvent(event);
        break;
    case Consumed:
        result = true;
        break;
    }
    // The lock states are read once the release has been handled, so the sender gets them after
    // the key itself.
    if (isLockKeyRelease(*event)) {
        m_inputSystemFacade->generateUpdateToggleStateEvent();
    }
    return result;
}

bool KeyboardInputAccepted::isLockKeyRelease(const InputEvent& event)
{
    return event.type == InputEvent::KeyUp &&
           (event.keyValue == OrvKeybdMouse::CapsLock || event.keyValue == OrvKeybdMouse::NumLock ||
            event.keyValue == OrvKeybdMouse::ScrollLock);
}

// The pause also follows the last held event, which sets the key that broke the sequence apart
// from it. Four held events cost 4 x 5 = 20 ms; a fifth would be sent without a pause.
void KeyboardInputAccepted::processAllHeldEvents()
{
    unsigned pauses = 0;
    while (!m_heldEvents.empty()) {
        // Taken off the list only once sent: a transport error leaves the rest for later.
        InputEventPtr event = m_heldEvents.front();
        processEvent(event);
        m_heldEvents.pop_front();
        if (pauses < MAX_REPLAY_PAUSES) {
            pause(REPLAY_PAUSE);
            ++pauses;
        }
    }
}

void KeyboardInputAccepted::pause(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}

bool KeyboardInputAccepted::processEvent(InputEventPtr& event)
{
    return m_inputSystemFacade->handleInputEvent(event);
}

bool KeyboardInputAccepted::ignoreEvent(InputEventPtr&)
{
    return false;
}

bool KeyboardInputAccepted::clearHeldEvents(InputEventPtr&)
{
    m_heldEvents.clear();
    return true;
}

// True tells the caller the key is used, although it may still be replayed later.
bool KeyboardInputAccepted::holdEvent(InputEventPtr& event)
{
    m_heldEvents.push_back(event);
    return true;
}

void KeyboardInputAccepted::focusInEvent(QFocusEvent*)
{
    TELVANE_ASSERT_UI_THREAD();
    m_inputSystemFacade->updateToggleState();
    m_inputSystemFacade->resumeStickyKeys();
    // Focus loss can switch the filter's mode off but leaves m_isQuasiMode alone, so a mode set
    // through setQuasiMode comes back here. One entered by hotkey is not recorded and does not.
    if (m_isQuasiMode) {
        m_filter->enableQuasiMode();
    }
}

void KeyboardInputAccepted::focusOutEvent(QFocusEvent*)
{
    TELVANE_ASSERT_UI_THREAD();
    m_inputSystemFacade->pauseStickyKeys();
    m_inputSystemFacade->releaseAllActiveInput();
    slotQuasiMode(false);
    m_filter->backoutQuasiState();
    // Dropped, not replayed: keys typed before the focus went must not reach the sender after it
    // returns.
    m_heldEvents.clear();
}

void KeyboardInputAccepted::updateToggleStateEvent(QEvent*)
{
    m_inputSystemFacade->updateToggleState();
}

void KeyboardInputAccepted::addSpecialKeySequence(const std::string& sequence, int id)
{
    // Removed before the length check, so a refused sequence leaves the id with none instead of
    // its old one. Five steps pass, six are refused.
    m_filter->removeQuasiSequence(id);
    const QuasiSequence parsed(QString::fromLatin1(sequence.c_str()),
                               QString::fromLatin1(SETUP_MODE_KEY_SEQUENCE_SEPARATOR), id);
    // Every step of a sequence but the last is held and replayed with a pause after it, so the
    // step count bounds how long a replay blocks the UI thread.
    if (parsed.getKeys().size() > MAX_SEQUENCE_STEPS) {
        LOG_WARN("Hotkey sequence " << id << ": " << parsed.getKeys().size() << " steps exceed the limit of "
                                    << MAX_SEQUENCE_STEPS << "; the sequence is not used");
        return;
    }
    m_filter->addQuasiSequence(parsed);
}

void KeyboardInputAccepted::removeSpecialKeySequence(int id)
{
    m_filter->removeQuasiSequence(id);
}

void KeyboardInputAccepted::enableFirstKeyPassthroughForSpecialSequences()
{
    m_filter->enableProcessingOfFirstKeyInASequence();
}

void KeyboardInputAccepted::disableFirstKeyPassthroughForSpecialSequences()
{
    m_filter->disableProcessingOfFirstKeyInASequence();
}

void KeyboardInputAccepted::enableKeyRepeatForSpecialSequences()
{
    m_filter->enableKeyRepeatAcknowledgement();
}

void KeyboardInputAccepted::disableKeyRepeatForSpecialSequences()
{
    m_filter->disableKeyRepeatAcknowledgement();
}

// Unlike slotQuasiMode, this does not consult the setup-mode setting, releases no keys and does
// not notify the UI.
void KeyboardInputAccepted::setQuasiMode(bool on)
{
    TELVANE_ASSERT_UI_THREAD();
    if (on) {
        m_filter->enableQuasiMode();
    } else {
        m_filter->disableQuasiMode();
    }
    m_isQuasiMode = on;
}

bool KeyboardInputAccepted::isGameModeHotkey(unsigned short keyCode) const
{
    return QuasiHotkey::isHotkey(keyCode, QuasiHotkey::ToggleGameMode);
}

void KeyboardInputAccepted::toggleGameModeState()
{
    m_inputSystemFacade->toggleGameMode();
}

// Id 0 enters setup mode, 1 and 2 both send Ctrl-Alt-Del, and other ids have no effect here.
void KeyboardInputAccepted::slotQuasiSequenceActivated(int id)
{
    if (id == 1 || id == 2) {
        m_inputSystemFacade->sendCtrlAltDel();
    } else if (id == 0) {
        slotQuasiMode(true);
    }
}

void KeyboardInputAccepted::slotQuasiSequenceDeactivated(int id)
{
    if (id == 0) {
        slotQuasiMode(false);
    }
}

void KeyboardInputAccepted::slotQuasiMode(bool on)
{
    // With the setting off, leaving is skipped as well as entering, so the call from focusOutEvent
    // then changes nothing.
    if (!readFlag("Hotkeys.IsSetupModeEnabled")) {
        return;
    }
    if (on) {
        m_filter->enableQuasiMode();
        // Keys held at the sender are let go now, because plain keys no longer reach it in setup
        // mode and a release could be lost.
        m_inputSystemFacade->releaseAllActiveInput();
        m_inputSystemFacade->handleSetupModeActivation();
    } else {
        m_filter->disableQuasiMode();
        m_inputSystemFacade->handleSetupModeDeactivation();
    }
}

void KeyboardInputAccepted::slotQuasiKey(unsigned short keyCode)
{
    LOG_DEBUG("key value is: " << keyCode);
    // When game mode is disabled in the settings, its hotkey goes to the UI like other setup-mode
    // keys.
    if (isGameModeHotkey(keyCode) && readFlag("Hotkeys.IsGameModeEnabled")) {
        toggleGameModeState();
    } else {
        m_inputSystemFacade->handleSetupModeKeyPress(keyCode);
    }
}

} // namespace Receiver
