#include "MappedGestureNotification.h"

#include "GestureNotificationWindow.h"
#include "receiver/windows/contract/IDisplayViewWindow.h"

#include <QTimer>

namespace Receiver {

MappedGestureNotification::MappedGestureNotification(IDisplayViewWindow* window)
    : m_window(window), m_sticky(std::make_unique<GestureNotificationWindow>(window)),
      m_gesture(std::make_unique<GestureNotificationWindow>(window)), m_hideTimer(new QTimer(this))
{
    // One shot: the icon goes 1.5 s after the last gesture, and nothing wakes up after that.
    m_hideTimer->setSingleShot(true);
}

MappedGestureNotification::~MappedGestureNotification() = default;

void MappedGestureNotification::start()
{
    setupValues();
    setupGestureTimer();
    setupNotifications();
    setupResourceMap();
}

void MappedGestureNotification::setupValues()
{
    m_iconSize = m_sticky->size();
    m_stickyList.clear();
    m_gestureShown = false;
    m_gesture->hide();
    m_stickyShown = false;
    m_sticky->hide();
    updateNotificationPosition();
}

void MappedGestureNotification::setupResourceMap()
{
    m_icons[ThreeFingerTap] = QStringLiteral("3-tap-white");
    m_icons[OneFingerPress] = QStringLiteral("1-press-white");
    m_icons[ThreeFingerPress] = QStringLiteral("3-press-white");
    m_icons[FourFingerPress] = QStringLiteral("4-press-white");
    m_icons[OneFingerSwipeLeft] = QStringLiteral("1-swipe-left-white");
    m_icons[OneFingerSwipeRight] = QStringLiteral("1-swipe-right-white");
    m_icons[OneFingerSwipeUp] = QStringLiteral("1-swipe-up-white");
    m_icons[OneFingerSwipeDown] = QStringLiteral("1-swipe-down-white");
    m_icons[OneFingerSwipeAny] = QStringLiteral("1-swipe-white");
    m_icons[TwoFingerSwipeAny] = QStringLiteral("2-swipe-white");
}

void MappedGestureNotification::setupGestureTimer()
{
    m_hideTimer->setInterval(HIDE_AFTER_MS);
    // Connected once however often the session connects.
    connect(m_hideTimer, &QTimer::timeout, this, &MappedGestureNotification::slotHideGesture, Qt::UniqueConnection);
}

void MappedGestureNotification::setupNotifications()
{
    m_sticky->hide();
    m_gesture->hide();
}

void MappedGestureNotification::showGestureNotification(GestureId id)
{
    m_hideTimer->start();
    updateNotificationPosition();
    updateNotification(id, m_gesture.get());
    m_gestureShown = true;
    m_gesture->show();
}

void MappedGestureNotification::updateGestureNotification(GestureId id)
{
    updateNotification(id, m_gesture.get());
}

void MappedGestureNotification::showStickyNotification(GestureId id)
{
    updateNotificationPosition();
    addStickGestureToList(id);
    updateNotification(id, m_sticky.get());
    m_stickyShown = true;
    m_sticky->show();
}

void MappedGestureNotification::updateStickyNotification(GestureId id)
{
    updateNotification(id, m_sticky.get());
}

void MappedGestureNotification::hideStickyNotification(GestureId id)
{
    removeStickGestureFromList(id);
    if (!m_stickyList.empty()) {
        updateNotification(getLastStickGesture(), m_sticky.get());
        return;
    }
    m_stickyShown = false;
    m_sticky->hide();
}

void MappedGestureNotification::addStickGestureToList(GestureId id)
{
    m_stickyList.push_back(id);
}

void MappedGestureNotification::removeStickGestureFromList(GestureId id)
{
    m_stickyList.remove(id);
}

GestureId MappedGestureNotification::getLastStickGesture() const
{
    return m_stickyList.back();
}

QString MappedGestureNotification::getGestureIcon(GestureId id)
{
    return m_icons[id];
}

void MappedGestureNotification::updateNotification(GestureId id, GestureNotificationWindow* window)
{
    window->updateImage(getGestureIcon(id));
}

int MappedGestureNotification::getStartXPosition() const
{
    const QRect frame = static_cast<const QWidget*>(m_window)->geometry();
    // 19 pixel columns between an icon's last column and the display window's last column.
    return frame.x() + (frame.width() - 1) - m_iconSize.width() - 19;
}

int MappedGestureNotification::getStartYPosition() const
{
    return static_cast<const QWidget*>(m_window)->geometry().y() + 20;
}

QPoint MappedGestureNotification::getStickyStartPosition() const
{
    return QPoint(getStartXPosition(), getStartYPosition());
}

QPoint MappedGestureNotification::getGestureStartPosition() const
{
    return QPoint(getStartXPosition(), getStartYPosition() + m_iconSize.height() + 20);
}

void MappedGestureNotification::updateNotificationPosition()
{
    m_sticky->move(getStickyStartPosition());
    m_gesture->move(getGestureStartPosition());
}

void MappedGestureNotification::forceHide()
{
    if (m_stickyShown) {
        m_sticky->hide();
    }
    if (m_gestureShown) {
        m_gesture->hide();
    }
}

void MappedGestureNotification::showNotifications()
{
    if (m_stickyShown) {
        m_sticky->show();
    }
    if (m_gestureShown) {
        m_gesture->show();
    }
}

void MappedGestureNotification::manageWindowEvent(QEvent* event)
{
    if (m_stickyShown) {
        m_sticky->updateEvent(event);
    }
    if (m_gestureShown) {
        m_gesture->updateEvent(event);
    }
}

void MappedGestureNotification::showSticky()
{
    m_sticky->show();
}

void MappedGestureNotification::showGesture()
{
    m_gesture->show();
}

void MappedGestureNotification::hideSticky()
{
    m_sticky->hide();
}

void MappedGestureNotification::hideGesture()
{
    m_gesture->hide();
}

void MappedGestureNotification::slotHideSticky()
{
    m_stickyShown = false;
    m_sticky->hide();
}

void MappedGestureNotification::slotHideGesture()
{
    m_gestureShown = false;
    m_gesture->hide();
}

void MappedGestureNotification::slotShowSticky()
{
    m_stickyShown = true;
    m_sticky->show();
}

void MappedGestureNotification::slotShowGesture()
{
    m_gestureShown = true;
    m_gesture->show();
}

} // namespace Receiver
