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
    // the object moves to the UI thread (unless it lives there already, as after an earlier post),
    // the event is posted and the caller blocks until the object has handled it, or until the wait
    // can no longer end that way: the UI thread's event loop quits, the application or the object is
    // destroyed. Returns whether the event was handled. Throws Utilities::Exception
    // "QApplicationPoster::postToUIThread - Application not valid" without a Qt application.
    static bool postToUIThread(QEvent* event, Utilities::PostObject* object);
};

} // namespace Receiver
