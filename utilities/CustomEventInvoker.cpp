#include "CustomEventInvoker.h"

#include "CustomEventObject.h"
#include "UiThreadErrorLog.h"

#include <QCoreApplication>
#include <QThread>

#include <memory>
#include <string>

namespace Utilities {

std::atomic<bool> CustomEventInvoker::m_mainThreadSet{false};
IceUtil::ThreadControl::ID CustomEventInvoker::m_mainThreadId{};

void CustomEventInvoker::initMainThreadId()
{
    m_mainThreadId = IceUtil::ThreadControl().id();
    m_mainThreadSet.store(true, std::memory_order_release);
}

bool CustomEventInvoker::isMainThread()
{
    if (m_mainThreadSet.load(std::memory_order_acquire)) {
        return pthread_equal(IceUtil::ThreadControl().id(), m_mainThreadId) != 0;
    }
    QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

void CustomEventInvoker::invoke(QObject* target, QEvent* event)
{
    std::unique_ptr<QEvent> owned(event);
    QCoreApplication* application = QCoreApplication::instance();
    if (target == nullptr || owned == nullptr || application == nullptr) {
        const std::string missing = application == nullptr ? "Qt application" : "target or event";
        logUiThreadError(__PRETTY_FUNCTION__, "no " + missing + "; the event is dropped");
        return;
    }
    if (target->thread() != application->thread() && target->thread() == QThread::currentThread()) {
        target->moveToThread(application->thread());
    }
    if (!isMainThread()) {
        QCoreApplication::postEvent(target, owned.release(), Qt::NormalEventPriority);
        return;
    }
    if (qobject_cast<CustomEventObject*>(target) != nullptr || target->inherits("Receiver::ErrorHandler")) {
        QCoreApplication::sendEvent(target, owned.get());
    }
}

} // namespace Utilities
