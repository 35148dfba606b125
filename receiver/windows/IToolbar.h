#pragma once

#include "receiver/windows/WindowMode.h"

#include <QFrame>

namespace Receiver {

// A display window's toolbar. The signals are its outward notifications (UI thread): the setup-mode,
// scaling and settings buttons re-emit their own signals; a window-mode button toggled on emits
// signalChangeWindowMode with bordered, fullscreen or borderless (toggling one off emits nothing);
// every resize emits signalToolbarSizeChanged. openCommandMode is never emitted. The slots are
// connected by the toolbar itself to its window and buttons.
class IToolbar : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;
    ~IToolbar() override = default;

signals:
    void openCommandMode(bool);
    void signalEnableSetupMode(bool);
    void signalEnableScaling(bool);
    void signalChangeWindowMode(WindowMode mode);
    void signalShowSettings();
    void signalToolbarSizeChanged();

public slots:
    virtual void slotEnableWindowModeButtons() = 0;
    virtual void slotEnableScalingButtons() = 0;
    virtual void closeDisplayViewWindow() = 0;
    virtual void enableVirtualKeyboard(bool) = 0;
};

} // namespace Receiver
