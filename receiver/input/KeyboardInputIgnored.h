#pragma once

#include "IControllerFacade.h"
#include "KeyboardController.h"

#include <memory>

namespace Receiver {

// Keyboard input while the connection is in trouble: keys are consumed and dropped, other events
// left alone. Focus changes still keep the lock states and the sticky keys in step, and a lost
// focus releases whatever is held at the sender. The sequence and setup-mode operations do
// nothing. UI thread.
class KeyboardInputIgnored : public KeyboardController {
public:
    explicit KeyboardInputIgnored(std::shared_ptr<IControllerFacade> facade);
    ~KeyboardInputIgnored() override;

    bool inputEvent(InputEventPtr event) override;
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
    void slotQuasiSequenceActivated(int id) override;
    void slotQuasiSequenceDeactivated(int id) override;
    void slotQuasiMode(bool on) override;
    void slotQuasiKey(unsigned short keyCode) override;

private:
    std::shared_ptr<IControllerFacade> m_inputSystemFacade;
};

} // namespace Receiver
