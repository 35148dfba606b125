#pragma once

#include "receiver/windows/WindowMode.h"

#include <QString>
#include <QWidget>

namespace Receiver {

// The window that hosts one session's display view, as the UI director and the setting handlers
// drive it: they call these slots directly (or connect to them by name), on the UI thread. What a
// window does in them belongs to its implementation.
class IDisplayViewWindow : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    ~IDisplayViewWindow() override = default;

    // What the setup-mode keys and the menu bar ask of a window. The defaults suit a window
    // without a session: it declines to disconnect and shows an unscaled, lossy picture.
    virtual bool promptForDisconnectAndGetResponse() { return false; }
    virtual void toggleToolbar() {}
    virtual void fitWindowToDisplayViewSize() {}
    virtual WindowMode getWindowMode() const { return WindowMode::unknown; }
    // Its display view's setup mode, the render state's scale mode (0 unscaled) and whether the
    // session's codec is lossless.
    virtual bool isSetupModeActive() const { return false; }
    virtual int getScaleMode() const { return 0; }
    virtual bool isCodecLossless() const { return false; }

public slots:
    virtual void slotDisconnected() = 0;
    // Setup mode on or off.
    virtual void slotQuasiMode(bool) = 0;
    virtual void slotSetBandwidth(QString) = 0;
    virtual void slotSetNumUpdates(QString) = 0;
    virtual void slotEnableScaling(bool enable) = 0;
    virtual void slotChangeWindowMode(WindowMode mode) = 0;
};

} // namespace Receiver
