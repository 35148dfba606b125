#pragma once

#include <IceUtil/Thread.h>

#include <atomic>

class QEvent;
class QObject;

namespace Utilities {

// Hands a prepared custom event to an object that belongs to the UI thread: posted when the caller
// is another thread, handled at once when the caller is the UI (main) thread. No instances.
class CustomEventInvoker {
public:
    // Records the calling thread as the main (UI) thread. The program entry calls it on its first
    // thread before any other thread exists.
    static void initMainThreadId();
    // Whether the calling thread is the main thread: the recorded one, or, when none has been
    // recorded, the Qt application's.
    static bool isMainThread();

    // Takes ownership of event; any thread. The target moves to the Qt application's thread when
    // the calling thread owns it (Qt lets only the owner push an object away). Off the main thread
    // the event is posted (normal priority) and Qt frees it after delivery. On the main thread a
    // target that is a CustomEventObject or a Receiver::ErrorHandler receives it at once; any other
    // target receives nothing; the event is then freed. A null target or a missing Qt application
    // also just frees the event.
    static void invoke(QObject* target, QEvent* event);

private:
    static std::atomic<bool> m_mainThreadSet;
    static IceUtil::ThreadControl::ID m_mainThreadId;
};

} // namespace Utilities
