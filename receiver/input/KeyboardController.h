#pragma once

#include "InputEventFwd.h"

#include <string>

class QEvent;
class QFocusEvent;

namespace Receiver {

// What a session does with keyboard input in one state; it also sees what the pointer paths
// leave, so that hotkey recognition notices pointer activity. The sequence operations control the
// hotkey-sequence filter, the quasi operations setup mode. Called on the UI thread; event answers
// as for MouseController.
class KeyboardController {
public:
    virtual ~KeyboardController() = default;

    virtual bool inputEvent(InputEventPtr event) = 0;
    virtual void focusInEvent(QFocusEvent* event) = 0;
    virtual void focusOutEvent(QFocusEvent* event) = 0;
    // The local lock keys may have changed; event may be null.
    virtual void updateToggleStateEvent(QEvent* event) = 0;
    virtual void addSpecialKeySequence(const std::string& sequence, int id) = 0;
    virtual void removeSpecialKeySequence(int id) = 0;
    virtual void enableFirstKeyPassthroughForSpecialSequences() = 0;
    virtual void disableFirstKeyPassthroughForSpecialSequences() = 0;
    virtual void enableKeyRepeatForSpecialSequences() = 0;
    virtual void disableKeyRepeatForSpecialSequences() = 0;
    // Enters or leaves setup mode.
    virtual void setQuasiMode(bool on) = 0;
    virtual void slotQuasiSequenceActivated(int id) = 0;
    virtual void slotQuasiSequenceDeactivated(int id) = 0;
    virtual void slotQuasiMode(bool on) = 0;
    virtual void slotQuasiKey(unsigned short keyCode) = 0;
};

} // namespace Receiver
