#include "FullScreenExitWatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindowStateChangeEvent>

namespace Platform {

FullScreenExitWatcher::FullScreenExitWatcher(std::function<void()> onExit, QObject* parent)
    : QObject(parent), m_onExit(std::move(onExit))
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }
}

FullScreenExitWatcher::~FullScreenExitWatcher()
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
}

bool FullScreenExitWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* change = static_cast<QWindowStateChangeEvent*>(event);
        if (widget != nullptr && widget->isWindow() && change->oldState().testFlag(Qt::WindowFullScreen) &&
            !widget->windowState().testFlag(Qt::WindowFullScreen) && m_onExit) {
            m_onExit();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace Platform
