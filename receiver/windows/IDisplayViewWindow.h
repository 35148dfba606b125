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
