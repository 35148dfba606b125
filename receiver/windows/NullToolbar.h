#pragma once

#include "receiver/windows/IToolbar.h"

namespace Receiver {

// The toolbar every display window of this system carries: a parentless frame that is never
// shown and does nothing; it reports itself pinned and the pointer never over it, so a window
// that hides its toolbar only when unpinned never hides this one. UI thread.
class NullToolbar : public IToolbar {
    Q_OBJECT
public:
    NullToolbar() = default;

    bool isPinned() override { return true; }
    bool isMouseOver() override { return false; }
    void show() override {}
    void hide() override {}
    void setVisibility(bool) override {}
    void ensureFullyVisible() override {}
    void setTavixSwiftlaneStatusActive() override {}
    void setTavixSwiftlaneStatusMonitoring() override {}
    void setTavixSwiftlaneStatusDisabled() override {}
    void setBandwidth(const QString&) override {}
    void setNumUpdates(const QString&) override {}
    void setWindowedButtonIsChecked(bool) override {}
    void setBorderlessButtonIsChecked(bool) override {}
    void setFullScreenButtonIsChecked(bool) override {}
    void setScalingButtonIsChecked(bool) override {}
    void setMinimizeAndCloseButtonVisibility(bool) override {}
    void setVirtualKeyboardAndMouseButtonVisibility(bool) override {}
    void setPinButtonIsChecked(bool) override {}
    void setSetupModeButtonIsChecked(bool) override {}
    void setVirtualMouseButtonIsChecked(bool) override {}
    void moveToDefaultPosition() override {}
    virtual void setBordersButtonIsChecked(bool) {}

public slots:
    void slotEnableWindowModeButtons() override {}
    void slotEnableScalingButtons() override {}
    void closeDisplayViewWindow() override {}
    void enableVirtualKeyboard(bool) override {}
};

} // namespace Receiver
