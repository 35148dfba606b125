#include "QApplicationPoster.h"

#include "PostObject.h"

#include "utilities/Exception.h"

#include <QCoreApplication>
#include <QThread>

#include <memory>

namespace Receiver {

void QApplicationPoster::postToUIThread(QEvent* event, Utilities::PostObject* object)
{
    std::unique_ptr<QEvent> owned(event);
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        throw Utilities::Exception("QApplicationPoster::postToUIThread - Application not valid");
    }
    if (QThread::currentThread() == application->thread()) {
        QCoreApplication::sendEvent(object, owned.get());
        return;
    }
    object->moveToThread(application->thread());
    QCoreApplication::postEvent(object, owned.release(), Qt::NormalEventPriority);
    object->waitUntilHandled();
}

} // namespace Receiver
