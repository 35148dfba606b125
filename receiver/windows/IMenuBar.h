#pragma once

#include "receiver/windows/contract/WindowMode.h"

#include <QObject>

namespace Receiver {

// The application menu bar, as the UI director hears it: it connects every signal once, when it
// builds its user interface, on the UI thread. Signals come from the menu actions:
// - enableSetupModeClicked only while the active window is a display window, carrying the opposite
//   of its view's setup mode;
// - activateScaling only while the active window is a display window that can scale (after that
//   window's slotEnableScaling got the same value);
// - changeWindowMode when a window-mode action is checked (bordered, borderless or fullscreen);
//   unchecking the checked action emits nothing;
// - imageQualityChanged is never emitted by the menu bars of this system.
class IMenuBar : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~IMenuBar() override = default;

    // Checks the action of mode and unchecks the others, without emitting.
    virtual void updateWindowModeMenuState(WindowMode mode) = 0;

signals:
    void helpClicked();
    void feedbackClicked();
    void aboutClicked();
    void preferencesClicked();
    void disconnectClicked();
    void sendCtrlAltDelClicked();
    void imageQualityChanged(int);
    void enableSetupModeClicked(bool);
    void openPerformanceSettings();
    void activateScaling(bool);
    void changeWindowMode(WindowMode);
};

} // namespace Receiver
