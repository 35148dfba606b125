#pragma once

class QEvent;

namespace Utilities {
class PostObject;
}

namespace Receiver {

// Hands an event to the application's (UI) thread and returns once it has been handled there.
class QApplicationPoster {
public:
    // Takes ownership of event. On the UI thread the event is delivered at once; from another thread
    // the object, which must belong to the calling thread, moves to the UI thread, the event is
    // posted and the caller blocks until the object has handled it. Throws Utilities::Exception
    // "QApplicationPoster::postToUIThread - Application not valid" without a Qt application.
    static void postToUIThread(QEvent* event, Utilities::PostObject* object);
};

} // namespace Receiver
