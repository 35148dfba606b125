#pragma once

#include "receiver/input/GestureId.h"

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>

#include <list>
#include <map>
#include <memory>

class QEvent;
class QTimer;
class QWidget;

namespace Receiver {

class GestureNotificationWindow;
class IDisplayViewWindow;

// The two gesture icons of one display window, near its top-right corner: the sticky icon 20
// pixels below the window's top shows the newest sticky gesture not yet hidden, the gesture icon
// 20 pixels below that shows the last single gesture until 1.5 seconds after it. Inert until
// start(), which the window calls on every connection. This platform has no gesture source, so
// nothing calls the show operations; the icons are built, placed and hidden all the same.
//
// Made without parent by its display window (not owned, outlives this object), which owns it;
// the two icon windows are top level and are deleted with this object. UI thread.
class MappedGestureNotification : public QObject {
    Q_OBJECT
public:
    static constexpr int HIDE_AFTER_MS = 1500;

    explicit MappedGestureNotification(IDisplayViewWindow* window);
    ~MappedGestureNotification() override;

    void start();
    void setupValues();
    void setupResourceMap();
    void setupGestureTimer();
    void setupNotifications();

    void showGestureNotification(GestureId id);
    void updateGestureNotification(GestureId id);
    void showStickyNotification(GestureId id);
    void updateStickyNotification(GestureId id);
    void hideStickyNotification(GestureId id);

    void addStickGestureToList(GestureId id);
    void removeStickGestureFromList(GestureId id);
    // The newest sticky gesture; only while the list is not empty.
    GestureId getLastStickGesture() const;
    // The picture name of a gesture; one without an entry gets an empty entry.
    QString getGestureIcon(GestureId id);
    void updateNotification(GestureId id, GestureNotificationWindow* window);

    void updateNotificationPosition();
    void displayViewWindowResize() { updateNotificationPosition(); }
    int getStartXPosition() const;
    int getStartYPosition() const;
    QPoint getStickyStartPosition() const;
    QPoint getGestureStartPosition() const;

    // Hide, or show, each icon that is meant to be visible; the flags stay.
    void forceHide();
    void hideNotifications() { forceHide(); }
    void showNotifications();
    // Hands an event of the display window to each icon that is meant to be visible.
    void manageWindowEvent(QEvent* event);
    void reset() {}

    IDisplayViewWindow* window() const { return m_window; }
    GestureNotificationWindow* stickyWindow() const { return m_sticky.get(); }
    GestureNotificationWindow* gestureWindow() const { return m_gesture.get(); }
    QTimer* hideTimer() const { return m_hideTimer; }
    QSize iconSize() const { return m_iconSize; }
    bool isStickyShown() const { return m_stickyShown; }
    bool isGestureShown() const { return m_gestureShown; }

public slots:
    void showSticky();
    void showGesture();
    void hideSticky();
    void hideGesture();
    void slotHideSticky();
    void slotHideGesture();
    void slotShowSticky();
    void slotShowGesture();

private:
    IDisplayViewWindow* m_window;
    std::unique_ptr<GestureNotificationWindow> m_sticky;
    std::unique_ptr<GestureNotificationWindow> m_gesture;
    QSize m_iconSize;
    QTimer* m_hideTimer;
    bool m_stickyShown = false;
    bool m_gestureShown = false;
    std::list<GestureId> m_stickyList;
    std::map<GestureId, QString> m_icons;
};

} // namespace Receiver
