#pragma once

#include "receiver/windows/DisplayViewWindow.h"
#include "receiver/windows/ScrollBarEventFilter.h"

#include <memory>

namespace Receiver {

// The display window the program creates. It keeps everything of DisplayViewWindow and changes
// what differs on the target desktop: the modes switch in one step with native calls (no pending
// second phase), the menu bar and Dock hide while a borderless window is active (presentation
// options of platform/AppServices), a full-screen change the window system makes reaches the
// "WindowMode" setting, the scroll area keeps its viewport clear of its own bars, the title carries
// the frame rate, and a resolution-matching connect warns when every screen has its own Spaces.
// UI thread only; owns its two scroll-bar filters.
class MacDisplayViewWindow : public DisplayViewWindow {
    Q_OBJECT
public:
    // How long a window leaving full screen for borderless waits before hiding the menu bar and Dock.
    static constexpr int kLeaveFullScreenDelayMs = 1000;

    MacDisplayViewWindow(IDisplayViewWindowDirector& director, IDisplayViewWindowPanel* panel);
    ~MacDisplayViewWindow() override;

    void connected(const QString& name) override;
    void updateScrollBarsVisibility() override {}
    void showWindowed() override;
    void showMaximizedWindow() override;
    void showBorderlessWindow() override;
    void showFullScreenSingleMonitor() override;
    virtual void toggleBorders(bool) {}
    // For tests: the wait between leaving full screen and hiding the menu bar and Dock.
    void setLeaveFullScreenDelay(int ms) { m_leaveFullScreenDelayMs = ms; }

public slots:
    void slotSetNumUpdates(QString text) override;
    void showMacOSSettings();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Shows the separate-Spaces warning without waiting for it to be answered.
    virtual void showSeparateSpacesWarning();

private:
    void titleWithRate(const QString& rate);
    void autoHideOn();
    void autoHideOff();

    VerticalScrollBarEventFilter m_verticalFilter;
    HorizontalScrollBarEventFilter m_horizontalFilter;
    int m_leaveFullScreenDelayMs = kLeaveFullScreenDelayMs;
    // The delayed hiding after full screen is due; activation must not hide the bars before it.
    bool m_leavingFullScreen = false;
};

} // namespace Receiver
