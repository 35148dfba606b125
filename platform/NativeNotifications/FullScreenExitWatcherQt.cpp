#include "FullScreenExitWatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVariant>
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

namespace {
// Where the watcher remembers a window's last state: one state change can reach the widget
// twice (from the widget itself and again from its platform window), and must count once.
const char* const kWasFullScreen = "telvaneWasFullScreen";
} // namespace

bool FullScreenExitWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget->isWindow()) {
            const QVariant remembered = widget->property(kWasFullScreen);
            const bool before =
                remembered.isValid()
                    ? remembered.toBool()
                    : static_cast<QWindowStateChangeEvent*>(event)->oldState().testFlag(Qt::WindowFullScreen);
            const bool now = widget->windowState().testFlag(Qt::WindowFullScreen);
            widget->setProperty(kWasFullScreen, now);
            if (before && !now && m_onExit) {
                m_onExit();
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace Platform
