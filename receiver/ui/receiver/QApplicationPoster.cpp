#include "QApplicationPoster.h"

#include "PostObject.h"

#include "utilities/Exception.h"

#include <QCoreApplication>
#include <QThread>

#include <memory>

namespace Receiver {

bool QApplicationPoster::postToUIThread(QEvent* event, Utilities::PostObject* object)
{
    std::unique_ptr<QEvent> owned(event);
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QCoreApplication::closingDown()) {
        throw Utilities::Exception("QApplicationPoster::postToUIThread - Application not valid");
    }
    const std::shared_ptr<Utilities::PostObject::Ticket> ticket = object->preparePost(owned.get());
    if (QThread::currentThread() == application->thread()) {
        QCoreApplication::sendEvent(object, owned.get());
        return ticket->isHandled();
    }
    if (object->thread() != application->thread()) {
        object->moveToThread(application->thread());
    }
    // Both signals come on the UI thread; the connections without a receiver run there at once and
    // touch only the ticket, which they keep alive.
    const auto endWait = [ticket] { ticket->abandon(); };
    const QMetaObject::Connection quitting = QObject::connect(application, &QCoreApplication::aboutToQuit, endWait);
    const QMetaObject::Connection destroyed = QObject::connect(application, &QObject::destroyed, endWait);
    QCoreApplication::postEvent(object, owned.release(), Qt::NormalEventPriority);
    const bool handled = ticket->wait();
    QObject::disconnect(quitting);
    QObject::disconnect(destroyed);
    return handled;
}

} // namespace Receiver
