#pragma once

#include "receiver/windows/contract/WindowMode.h"

#include <QFrame>
#include <QString>

namespace Receiver {

// A display window's toolbar, driven by its window only through this interface (UI thread). The
// signals are its outward notifications: the setup-mode, scaling and settings buttons re-emit their
// own signals; a window-mode button toggled on emits signalChangeWindowMode with bordered,
// fullscreen or borderless (toggling one off emits nothing); every resize emits
// signalToolbarSizeChanged. openCommandMode is never emitted. The slots are connected by the
// toolbar itself to its window and buttons. The window owns its toolbar.
class IToolbar : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;
    ~IToolbar() override = default;

    virtual bool isPinned() = 0;
    virtual bool isMouseOver() = 0;
    // Asks the toolbar to slide in or out (not QWidget's show and hide).
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void setVisibility(bool visible) = 0;
    virtual void ensureFullyVisible() = 0;
    virtual void setTavixSwiftlaneStatusActive() = 0;
    virtual void setTavixSwiftlaneStatusMonitoring() = 0;
    virtual void setTavixSwiftlaneStatusDisabled() = 0;
    virtual void setBandwidth(const QString& text) = 0;
    virtual void setNumUpdates(const QString& text) = 0;
    // The window reports its mode: the button is checked without any signal following.
    virtual void setWindowedButtonIsChecked(bool checked) = 0;
    virtual void setBorderlessButtonIsChecked(bool checked) = 0;
    virtual void setFullScreenButtonIsChecked(bool checked) = 0;
    virtual void setScalingButtonIsChecked(bool checked) = 0;
    virtual void setMinimizeAndCloseButtonVisibility(bool visible) = 0;
    virtual void setVirtualKeyboardAndMouseButtonVisibility(bool visible) = 0;
    virtual void setPinButtonIsChecked(bool checked) = 0;
    virtual void setSetupModeButtonIsChecked(bool checked) = 0;
    virtual void setVirtualMouseButtonIsChecked(bool checked) = 0;
    virtual void moveToDefaultPosition() = 0;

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
