#pragma once

#include "receiver/windows/contract/IDisplayViewWindow.h"

namespace Receiver {
namespace Testing {

// A display window that does nothing: the base of test windows that override only what they
// watch. Answers null, false and bordered.
class NullDisplayViewWindow : public IDisplayViewWindow {
public:
    using IDisplayViewWindow::IDisplayViewWindow;

    void connected(const QString&) override {}
    void reconnected(const QString&) override {}
    void initDisplayViewProperties() override {}
    DisplayView* getDisplayView() const override { return nullptr; }
    void setDisplayViewWidget(DisplayView*) override {}
    void showToolbar(bool) override {}
    void toggleToolbar() override {}
    void enableSnap(bool) override {}
    void setVirtualMouseEnabled(bool) override {}
    void updateScalingUiMutability() override {}
    void updateScalingButtonState(bool) override {}
    void updateWindowModeUiMutability() override {}
    void updateWindowModeButtonsState(WindowMode) override {}
    void updateVessaUdpStatus(bool) override {}
    void updateVessaUdpEnabled(bool) override {}
    bool promptForDisconnectAndGetResponse() override { return false; }
    void sanitizeWindowPosition() override {}
    void moveWindowToPreferredPosition() override {}
    void resizeWindowToPreferredSize() override {}
    void setToolbarPreferredPinState() override {}
    void fitWindowToDisplayViewSize() override {}
    void setScrollX(int) override {}
    void setScrollY(int) override {}
    QScrollBar* horizontalScrollBar() override { return nullptr; }
    QScrollBar* verticalScrollBar() override { return nullptr; }
    void updateScrollBarsVisibility() override {}
    bool isVerticalScrollVisible() override { return false; }
    bool isHorizontalScrollVisible() override { return false; }
    QWidget* viewport() override { return nullptr; }
    void showGestureNotification(GestureId) override {}
    void showStickyNotification(GestureId) override {}
    void hideStickyNotification(GestureId) override {}
    void startDragging(QMouseEvent*) override {}
    bool isFramelessWindow() const override { return false; }
    bool canStartDragging() override { return false; }
    void restoreCursor() override {}
    void setDisplayViewCursor(Qt::CursorShape) override {}
    WindowMode getWindowMode() override { return WindowMode::bordered; }
    IToolbar* getToolbar() const override { return nullptr; }
    void slotDisconnected() override {}
    void slotQuasiMode(bool) override {}
    void slotSetBandwidth(QString) override {}
    void slotSetNumUpdates(QString) override {}
    void slotEnableScaling(bool) override {}
    void slotChangeWindowMode(WindowMode) override {}
};

} // namespace Testing
} // namespace Receiver
