#pragma once

#include "receiver/windows/IMenuBar.h"

#include <QMenuBar>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;

namespace Receiver {

class IDisplayViewWindow;

// The application's menu bar for the commands that act on one session. Every command acts on the
// session's display window in front, which the menu bar asks its owner for each time (it keeps no
// session state): each menu brings its items up to date just before it opens (its aboutToShow).
// The menus' titles are never disabled (a disabled title cannot open to update itself); without a
// display window their session items are. The native bar is a QMenuBar without a parent, which
// the target's window system takes as the application's menu bar; under X11 it is a top-level
// window of its own (hostWidget) that the program may place in a window.
//
// UI thread only.
class MacMenuBar : public IMenuBar {
    Q_OBJECT
public:
    // The display window the session menus act on, or null when there is none.
    using ActiveWindow = std::function<IDisplayViewWindow*()>;
    // A boolean setting by name; an unreadable one is false.
    using Flag = std::function<bool(const char*)>;

    // By default the window is QApplication::activeWindow() when it is a display window, and
    // settings come from the program's settings table. Where the bar sits in a window of its own
    // (X11), opening a menu makes that window the active one: the owner then names the display
    // window that was in front last.
    explicit MacMenuBar(QObject* parent = nullptr, ActiveWindow activeWindow = {}, Flag flag = {});
    ~MacMenuBar() override;

    void updateWindowModeMenuState(WindowMode mode) override;

    QMenuBar* hostWidget() const { return m_menuBar.data(); }
    QMenu* connectionMenu() const { return m_connectionMenu; }
    QMenu* viewMenu() const { return m_viewMenu; }
    QMenu* imageQualityMenu() const { return m_imageQualityMenu; }
    QMenu* helpMenu() const { return m_helpMenu; }
    QMenu* feedbackMenu() const { return m_feedbackMenu; }
    QAction* setupModeAction() const { return m_setupModeAction; }
    QAction* sendCtrlAltDelAction() const { return m_sendCtrlAltDelAction; }
    QAction* disconnectAction() const { return m_disconnectAction; }
    QAction* scalingAction() const { return m_scalingAction; }
    QAction* windowedAction() const { return m_windowedAction; }
    QAction* borderlessAction() const { return m_borderlessAction; }
    QAction* fullscreenAction() const { return m_fullscreenAction; }
    QAction* changeImageQualityAction() const { return m_changeImageQualityAction; }

    static const char* const CONNECTION_MENU;
    static const char* const SETUP_MODE_ENABLED_ACTION;
    static const char* const SETUP_MODE_DISABLED_ACTION;
    static const char* const VIEW_MENU;

public slots:
    void onEnableSetupModeClicked();

private:
    void buildConnectionMenu();
    void buildViewMenu();
    void buildImageQualityMenu();
    void buildHelpMenu();
    void buildFeedbackMenu();
    void updateConnectionMenu();
    void updateViewMenu();
    void updateImageQualityMenu();
    void onScalingToggled(bool checked);
    void onWindowModeToggled(QAction* action, WindowMode mode, bool checked);
    bool isScalingPossible(IDisplayViewWindow* window) const;
    bool mayOpenQualityMenu(IDisplayViewWindow* window) const;
    static void setCheckedSilently(QAction* action, bool checked);

    ActiveWindow m_activeWindow;
    Flag m_flag;
    QPointer<QMenuBar> m_menuBar;
    QMenu* m_connectionMenu = nullptr;
    QMenu* m_viewMenu = nullptr;
    QMenu* m_imageQualityMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    QMenu* m_feedbackMenu = nullptr;
    QAction* m_setupModeAction = nullptr;
    QAction* m_sendCtrlAltDelAction = nullptr;
    QAction* m_disconnectAction = nullptr;
    QAction* m_scalingAction = nullptr;
    QAction* m_windowedAction = nullptr;
    QAction* m_borderlessAction = nullptr;
    QAction* m_fullscreenAction = nullptr;
    QAction* m_changeImageQualityAction = nullptr;
};

} // namespace Receiver
