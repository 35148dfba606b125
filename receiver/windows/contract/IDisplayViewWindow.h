#pragma once

#include "receiver/input/GestureId.h"
#include "receiver/windows/contract/WindowMode.h"

#include <QString>
#include <QWidget>

class QMouseEvent;
class QScrollBar;

namespace Receiver {

class DisplayView;
class IToolbar;

// The window that hosts one session's display view, as the UI director, the setting handlers, the
// toolbar, the input adapters and the window picker drive it. Every operation runs on the UI
// thread. The window does not own the view once it is set (the view becomes a child of the
// window's scroll area); the caller that creates the window owns it. The last six operations are
// also Qt slots, connected by name.
class IDisplayViewWindow : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    ~IDisplayViewWindow() override = default;

    // The session's connection life.
    virtual void connected(const QString& name) = 0;
    virtual void reconnected(const QString& name) = 0;
    virtual void initDisplayViewProperties() = 0;
    virtual DisplayView* getDisplayView() const = 0;
    // Called once, when the session is activated.
    virtual void setDisplayViewWidget(DisplayView* view) = 0;

    // The toolbar and the state the window reports to it.
    virtual void showToolbar(bool show) = 0;
    virtual void toggleToolbar() = 0;
    virtual void enableSnap(bool enable) = 0;
    virtual void setVirtualMouseEnabled(bool enable) = 0;
    virtual void updateScalingUiMutability() = 0;
    virtual void updateScalingButtonState(bool scaling) = 0;
    virtual void updateWindowModeUiMutability() = 0;
    virtual void updateWindowModeButtonsState(WindowMode mode) = 0;
    virtual void updateVessaUdpStatus(bool transportActive) = 0;
    virtual void updateVessaUdpEnabled(bool transportEnabled) = 0;
    // Asks the user whether to disconnect; the answer.
    virtual bool promptForDisconnectAndGetResponse() = 0;

    // Geometry from the per-session settings, checked against the screens that exist now.
    virtual void sanitizeWindowPosition() = 0;
    virtual void moveWindowToPreferredPosition() = 0;
    virtual void resizeWindowToPreferredSize() = 0;
    virtual void setToolbarPreferredPinState() = 0;
    virtual void fitWindowToDisplayViewSize() = 0;

    // Scrolling inside the window's scroll area.
    virtual void setScrollX(int value) = 0;
    virtual void setScrollY(int value) = 0;
    virtual QScrollBar* horizontalScrollBar() = 0;
    virtual QScrollBar* verticalScrollBar() = 0;
    virtual void updateScrollBarsVisibility() = 0;
    virtual bool isVerticalScrollVisible() = 0;
    virtual bool isHorizontalScrollVisible() = 0;
    virtual QWidget* viewport() = 0;

    // Gesture icons.
    virtual void showGestureNotification(GestureId id) = 0;
    virtual void showStickyNotification(GestureId id) = 0;
    virtual void hideStickyNotification(GestureId id) = 0;

    // Dragging and cursors.
    virtual void startDragging(QMouseEvent* event) = 0;
    virtual bool isFramelessWindow() const = 0;
    virtual bool canStartDragging() = 0;
    virtual void restoreCursor() = 0;
    virtual void setDisplayViewCursor(Qt::CursorShape shape) = 0;

    virtual WindowMode getWindowMode() = 0;
    virtual IToolbar* getToolbar() const = 0;

    // What the menu bar asks of a window besides: its display view's setup mode, the render
    // state's scale mode (0 unscaled) and whether the session's codec is lossless. The defaults
    // suit a window without a session.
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
