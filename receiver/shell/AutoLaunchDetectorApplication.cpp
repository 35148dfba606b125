#include "AutoLaunchDetectorApplication.h"

#include "utilities/Log/LogStream.h"

#include <QFileOpenEvent>

AutoLaunchDetectorApplication::AutoLaunchDetectorApplication(int& argc, char** argv,
                                                             std::chrono::milliseconds activationWait)
    : QApplication(argc, argv)
{
    m_activationWait.setSingleShot(true);
    m_activationWait.setInterval(static_cast<int>(activationWait.count()));
    connect(&m_activationWait, &QTimer::timeout, this, [this] {
        // Events queued before the wait ran out are still taken: with no wait the timer may come
        // before them.
        QCoreApplication::sendPostedEvents();
        if (m_activated)
            return;
        LOG_DEBUG("no activation within the wait; going on without an opened file");
        QCoreApplication::quit();
    });
    m_activationWait.start();
}

AutoLaunchDetectorApplication::~AutoLaunchDetectorApplication() = default;

bool AutoLaunchDetectorApplication::event(QEvent* event)
{
    if (event->type() == QEvent::ApplicationActivate ||
        (event->type() == QEvent::ApplicationStateChange && applicationState() == Qt::ApplicationActive)) {
        m_activated = true;
        m_activationWait.stop();
        quit();
    } else if (event->type() == QEvent::FileOpen) {
        autoLaunchFile = static_cast<QFileOpenEvent*>(event)->file();
        LOG_INFO("Autolaunch detected from " << autoLaunchFile);
    }
    return QApplication::event(event);
}
