/*
 * Keeps a gesture icon as a separate translucent window whose visibility is driven by its owner's
 * events, passed in through updateEvent().
 */
#include "GestureNotificationWindow.h"

#include <QApplication>
#include <QEvent>

namespace Receiver {

GestureNotificationWindow::GestureNotificationWindow(QWidget* owner) : QWidget(owner), m_owner(owner)
{
    m_form.setupUi(this);
    setupTransparency();
}

void GestureNotificationWindow::setupTransparency()
{
    // Without a parent the icon is a top-level window; m_owner still remembers whom to follow.
    // setParent() resets the window flags, so they must be set after it.
    setParent(nullptr);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_NoSystemBackground);
}

void GestureNotificationWindow::show()
{
    // The early return only declines to show; an icon already visible stays so until hide() is
    // called.
    if (m_owner == nullptr || QApplication::activeWindow() != m_owner) {
        return;
    }
    QWidget::show();
    raise();
    update();
}

void GestureNotificationWindow::updateImage(const QString& name)
{
    m_form.gestureIcon->setStyleSheet(QStringLiteral("background-image:url(:gestures/%1);").arg(name));
}

void GestureNotificationWindow::updateEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusOut:
        hide();
        break;
    case QEvent::WindowStateChange:
        if (m_owner != nullptr && m_owner->isMinimized()) {
            hide();
        } else {
            show();
        }
        break;
    case QEvent::FocusIn:
    case QEvent::ActivationChange:
        show();
        break;
    default:
        break;
    }
}

} // namespace Receiver
