#pragma once

#include "receiver/windows/Ui_DisplayViewWindow.h"
#include "receiver/windows/contract/IDisplayViewWindow.h"

#include <QCursor>
#include <QPoint>
#include <QSize>

#include <chrono>
#include <memory>
#include <vector>

namespace Utilities {
class QProperty;
}

namespace Receiver {

class IDisplayViewWindowDirector;
class IDisplayViewWindowPanel;
class MappedGestureNotification;
class ScreenGeometry;
class SnapHelper;
class UserProperties;
class ViewportScroller;
class VirtualMouseTutorial;

// One session's top-level display window: hosts the session's view in a scroll area, carries the
// toolbar, and owns the window's four modes, its windowed geometry remembered per session in the
// settings (checked against the screens that exist now), the reaction to a remote resolution
// change, the close and disconnect paths, dragging with snapping in setup mode, cursors, scrolling
// from the settings and the virtual-mouse tutorial.
//
// UI thread only, except slotResolutionModified (any thread; it only posts). The window is made
// hidden and disconnected; it owns its toolbar, its setting handlers and its gesture notification,
// not the director or the panel (both must outlive it). Construction throws std::bad_cast when the
// global property system is not the receiver's UserProperties.
class DisplayViewWindow : public IDisplayViewWindow {
    Q_OBJECT
public:
    // How long after a mode change moves and resizes are not taken as the user's geometry.
    static constexpr std::chrono::milliseconds kModeChangeSettle{500};
    static constexpr int kSnapDistance = 10;

    DisplayViewWindow(IDisplayViewWindowDirector& director, IDisplayViewWindowPanel* panel);
    ~DisplayViewWindow() override;

    void connected(const QString& name) override;
    void reconnected(const QString& name) override;
    void initDisplayViewProperties() override;
    DisplayView* getDisplayView() const override { return m_view; }
    void setDisplayViewWidget(DisplayView* view) override;
    void showToolbar(bool show) override;
    void toggleToolbar() override;
    void enableSnap(bool enable) override { m_snapEnabled = enable; }
    void setVirtualMouseEnabled(bool enable) override;
    void updateScalingUiMutability() override { emit signalEnableScalingButtons(); }
    void updateScalingButtonState(bool scaling) override;
    void updateWindowModeUiMutability() override { emit signalEnableWindowModeButtons(); }
    void updateWindowModeButtonsState(WindowMode mode) override;
    void updateVessaUdpStatus(bool transportActive) override;
    void updateVessaUdpEnabled(bool transportEnabled) override;
    bool promptForDisconnectAndGetResponse() override;
    void sanitizeWindowPosition() override;
    void moveWindowToPreferredPosition() override;
    void resizeWindowToPreferredSize() override;
    void setToolbarPreferredPinState() override;
    void fitWindowToDisplayViewSize() override;
    void setScrollX(int value) override;
    void setScrollY(int value) override;
    QScrollBar* horizontalScrollBar() override;
    QScrollBar* verticalScrollBar() override;
    void updateScrollBarsVisibility() override;
    bool isVerticalScrollVisible() override;
    bool isHorizontalScrollVisible() override;
    QWidget* viewport() override;
    void showGestureNotification(GestureId id) override;
    void showStickyNotification(GestureId id) override;
    void hideStickyNotification(GestureId id) override;
    void startDragging(QMouseEvent* event) override;
    bool isFramelessWindow() const override;
    bool canStartDragging() override;
    void restoreCursor() override;
    void setDisplayViewCursor(Qt::CursorShape shape) override;
    WindowMode getWindowMode() override { return m_windowMode; }
    bool isSetupModeActive() const override;
    int getScaleMode() const override;
    bool isCodecLossless() const override;
    IToolbar* getToolbar() const override { return m_toolbar; }

    virtual void handleGeometryUpdatedEvent();
    virtual void initializeConnectionVariables(const QString& name);
    virtual void initializeWindowState();
    virtual void handleResolutionUpdated(int width, int height);
    virtual bool saveWindowModeIfChanged(WindowMode mode);
    virtual void beginMoveWindow(QMouseEvent* event);
    virtual void moveWindow(QMouseEvent* event);
    virtual void endMoveWindow(QMouseEvent* event);
    virtual bool hasParent() const { return false; }
    virtual void showWindowed();
    virtual void showMaximizedWindow();
    virtual void showBorderlessWindow();
    virtual void showFullScreenSingleMonitor();
    virtual QSize getFixedSizeForBorderless();

    // State the tests and the picker read.
    bool isConnected() const { return m_connected; }
    bool isMoving() const { return m_moving; }
    bool isModeChangePending() const { return m_modeChangePending; }
    WindowMode getPreviousWindowMode() const { return m_previousWindowMode; }
    QPoint savedPosition() const { return m_savedPosition; }
    QSize savedSize() const { return m_savedSize; }
    QSize remoteDisplaySize() const { return m_remoteDisplaySize; }
    int toolbarActivationHeight() const { return m_toolbarActivationHeight; }
    ViewportScroller* viewportScroller() const { return m_viewportScroller.get(); }
    VirtualMouseTutorial* virtualMouseTutorial() const { return m_tutorial; }
    MappedGestureNotification* gestureNotification() const { return m_gestureNotification.get(); }
    // The full per-session key of a template ("Session.#.…") for this window's session.
    std::string sessionKey(const std::string& keyTemplate) const;
    // Replaces the toolbar the factory gave (the window owns the new one): for tests, and for a
    // factory that hands out the full toolbar.
    void setToolbar(IToolbar* toolbar);
    // For tests: how long after a mode change the geometry is not saved.
    void setModeChangeSettleTime(std::chrono::milliseconds settle) { m_modeChangeSettle = settle; }
    // The toolbar activation rule for a pointer at y (window coordinates).
    void applyToolbarActivation(qreal y);

signals:
    void signalCycleSessionWindows();
    void signalEnableWindowModeButtons();
    void signalEnableScalingButtons();
    void windowMinimized();
    void windowRestored();

public slots:
    void slotDisconnected() override;
    void slotQuasiMode(bool on) override;
    void slotSetBandwidth(QString text) override;
    void slotSetNumUpdates(QString text) override;
    void slotEnableScaling(bool enable) override;
    void slotChangeWindowMode(WindowMode mode) override;

    void slotDisconnect();
    void slotMinimizeDisplayViewWindow();
    void slotSendCtrlAltDel();
    void slotResolutionModified(int width, int height);
    void slotApplicationDidExitFullScreen();
    void slotVirtualMouseRequested(bool on);
    void slotVirtualMouseClosed();
    void slotVirtualMouseActivated();
    void slotEnableSetupMode(bool on);
    void slotScrollChanged();
    void saveWindowPosition();
    void slotToolbarSizeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void customEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

    void restoreDisplayViewWindow();
    // Maximum size unlimited, minimum size the toolbar's size hint.
    void removeSizeLimits();
    // The session's setting of a template as T (the zero value when it cannot be read).
    int sessionInt(const std::string& keyTemplate) const;
    void setSessionValue(const std::string& keyTemplate, const QString& value);
    bool isMatchResolutionActive() const;
    bool isDisconnected() const { return m_disconnected; }
    QString connectionName() const { return m_connectionName; }
    IDisplayViewWindowDirector& director() const { return m_director; }
    QScrollArea* scrollArea() const { return m_ui.scrollArea; }
    void setWindowModeValue(WindowMode mode) { m_windowMode = mode; }
    // A bordered window's position is its frame's. Before the window manager has framed a window
    // Qt knows no frame and the window manager puts the client where the frame was asked to be:
    // once the frame is known, the frame is put there (once), as the target's window system does
    // from the start.
    void placeFrameWhenFramed();

    static QList<QRect> availableGeometries();
    static QList<QRect> screenGeometries();
    static QRect primaryScreenGeometry();

private:
    void createSettingHandlers();
    void scrollFromSettings();
    void completeFramePlacement();

    Ui_DisplayViewWindow m_ui;
    IDisplayViewWindowPanel* m_panel;
    QCursor m_savedViewCursor;
    QCursor m_savedWindowCursor;
    QString m_connectionName;
    DisplayView* m_view = nullptr;
    IDisplayViewWindowDirector& m_director;
    IToolbar* m_toolbar = nullptr;
    int m_toolbarActivationHeight = 20;
    UserProperties* m_userProperties;
    std::shared_ptr<SnapHelper> m_snapHelper;
    QSize m_remoteDisplaySize;
    bool m_snapEnabled = true;
    WindowMode m_windowMode = WindowMode::bordered;
    WindowMode m_previousWindowMode = WindowMode::unknown;
    QPoint m_savedPosition{0, 0};
    QSize m_savedSize{0, 0};
    QPoint m_dragStartCursor;
    QPoint m_dragStartWindow;
    bool m_modeChangePending = false;
    // The frame position and client size asked for before the window had a frame, and the
    // client's offset in its frame once one was seen.
    bool m_framePlacementPending = false;
    QRect m_framePlacement;
    QPoint m_frameOffset;
    std::unique_ptr<MappedGestureNotification> m_gestureNotification;
    bool m_disconnected = true;
    bool m_firstRestore = true;
    std::shared_ptr<ScreenGeometry> m_screenGeometry;
    std::vector<std::unique_ptr<QObject>> m_handlers;
    bool m_connected = false;
    bool m_moving = false;
    int m_lastDevicePixelRatio = 1;
    std::chrono::steady_clock::time_point m_lastModeChange;
    std::chrono::milliseconds m_modeChangeSettle = kModeChangeSettle;
    VirtualMouseTutorial* m_tutorial = nullptr;
    std::shared_ptr<ViewportScroller> m_viewportScroller;
};

} // namespace Receiver
