#pragma once

#include "InputEventFwd.h"
#include "KeyboardController.h"
#include "SystemKeySequenceControl.h"

#include <QObject>

#include <chrono>
#include <list>
#include <memory>

class InputSpecialKeySequenceFilter;

namespace Receiver {

class InputSystemFacade;

// Keyboard input while the session accepts it. Every event first passes the hotkey-sequence
// filter: keys of a sequence being typed are held back, a completed sequence is swallowed and
// acted on (setup mode, Ctrl-Alt-Del), an abandoned one is replayed to the sender before the key
// that broke it. In setup mode plain keys are commands (the G key toggles game mode, the others go
// to the UI director) and never reach the sender.
//
// A replay pauses REPLAY_PAUSE after each held event, so the sender gets the presses in separate
// packets and in order. The pauses block the UI thread, so a sequence may have at most
// MAX_SEQUENCE_STEPS steps (longer ones are refused with a log line), which bounds the held list
// and the pauses of one replay to MAX_REPLAY_PAUSES.
//
// UI thread only; the filter's signals reach the slots directly, inside the filter call. Errors of
// the transport pass out of inputEvent; the held list keeps what had not been sent.
class KeyboardInputAccepted : public QObject, public KeyboardController, public SpecialKeySequenceControl {
    Q_OBJECT
public:
    static const char* const SETUP_MODE_KEY_SEQUENCE_SEPARATOR;
    static constexpr unsigned MAX_SEQUENCE_STEPS = 5;
    static constexpr unsigned MAX_REPLAY_PAUSES = MAX_SEQUENCE_STEPS - 1;
    static constexpr std::chrono::milliseconds REPLAY_PAUSE{5};

    explicit KeyboardInputAccepted(std::shared_ptr<InputSystemFacade> facade);
    ~KeyboardInputAccepted() override;

    bool inputEvent(InputEventPtr event) override;
    virtual void processAllHeldEvents();
    virtual bool processEvent(InputEventPtr& event);
    virtual bool ignoreEvent(InputEventPtr& event);
    virtual bool clearHeldEvents(InputEventPtr& event);
    virtual bool holdEvent(InputEventPtr& event);
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void updateToggleStateEvent(QEvent* event) override;
    void addSpecialKeySequence(const std::string& sequence, int id) override;
    void removeSpecialKeySequence(int id) override;
    void enableFirstKeyPassthroughForSpecialSequences() override;
    void disableFirstKeyPassthroughForSpecialSequences() override;
    void enableKeyRepeatForSpecialSequences() override;
    void disableKeyRepeatForSpecialSequences() override;
    void setQuasiMode(bool on) override;

    bool isGameModeHotkey(unsigned short keyCode) const;
    void toggleGameModeState();

    const std::list<InputEventPtr>& heldEvents() const { return m_heldEvents; }
    const InputSpecialKeySequenceFilter& filter() const { return *m_filter; }
    int getSessionId() const { return m_sessionId; }

public slots:
    void slotQuasiSequenceActivated(int id) override;
    void slotQuasiSequenceDeactivated(int id) override;
    void slotQuasiMode(bool on) override;
    void slotQuasiKey(unsigned short keyCode) override;

protected:
    // Blocks the UI thread for the replay pause; tests record it instead.
    virtual void pause(std::chrono::milliseconds duration);

private:
    static bool isLockKeyRelease(const InputEvent& event);

    std::shared_ptr<InputSystemFacade> m_inputSystemFacade;
    std::list<InputEventPtr> m_heldEvents;
    InputSpecialKeySequenceFilter* m_filter;
    bool m_isQuasiMode = false;
    int m_sessionId;
};

} // namespace Receiver
