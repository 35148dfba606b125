#include "ViewportScroller.h"

#include "receiver/windows/contract/IDisplayViewWindow.h"

#include <QMouseEvent>
#include <QScrollBar>

namespace Receiver {

ViewportScroller::ViewportScroller(IDisplayViewWindow* window) : m_window(window)
{
    m_window->installEventFilter(this);
}

ViewportScroller::~ViewportScroller()
{
    m_window->removeEventFilter(this);
}

bool ViewportScroller::eventFilter(QObject* watched, QEvent* event)
{
    if (m_scrolling && !m_window->isVisible()) {
        // A window hidden mid-drag ends the drag; its cursor goes with the hidden window.
        m_scrolling = false;
    }
    switch (event->type()) {
    case QEvent::MouseMove:
        return moveStep(event);
    case QEvent::MouseButtonRelease:
        if (m_scrolling) {
            m_scrolling = false;
            m_window->restoreCursor();
            return true;
        }
        return false;
    case QEvent::MouseButtonPress:
        return pressStep(event);
    default:
        return QObject::eventFilter(watched, event);
    }
}

bool ViewportScroller::pressStep(QEvent* event)
{
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (!m_window->isVisible() || (!m_window->isVerticalScrollVisible() && !m_window->isHorizontalScrollVisible()) ||
        mouse->button() != Qt::RightButton) {
        return false;
    }
    m_scrolling = true;
    m_last = mouse->localPos().toPoint();
    m_window->setDisplayViewCursor(Qt::SizeAllCursor);
    return true;
}

bool ViewportScroller::moveStep(QEvent* event)
{
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (!m_scrolling || !mouse->buttons().testFlag(Qt::RightButton)) {
        return false;
    }
    const QPoint now = mouse->localPos().toPoint();
    const QPoint delta = m_last - now;
    m_last = now;
    // The content follows the pointer: dragging right shows what lies further left.
    if (QScrollBar* bar = m_window->verticalScrollBar()) {
        bar->setValue(bar->value() + delta.y());
    }
    if (QScrollBar* bar = m_window->horizontalScrollBar()) {
        bar->setValue(bar->value() + delta.x());
    }
    return true;
}

} // namespace Receiver
