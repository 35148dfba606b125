#pragma once

#include "receiver/session/ReceiverSession.h"

#include <IceUtil/Monitor.h>
#include <IceUtil/Mutex.h>
#include <IceUtil/Thread.h>

#include <atomic>

namespace Receiver {

// The session's image-request pump for a legacy connection: each time it is told an update may
// be requested (readyForImageUpdate), it tops the requests outstanding at the sender up to the
// allowed count (the configured maximum, or 1 while recent updates carry 6 or more copies each).
//
// Threads: run on the thread itself; start from the creator; readyForImageUpdate and stop from
// any thread. The monitor guards the ready and stop flags and is never held together with the
// session's image-request lock. The session must outlive the thread: it stops it (stop waits until
// run has returned) before it goes.
class ReceiverSession::RequestImageUpdateThread : public IceUtil::Thread {
public:
    explicit RequestImageUpdateThread(ReceiverSession& session);

    // Sets the running flag, then starts the thread with the default stack size.
    IceUtil::ThreadControl start();
    // Sets the stop flag, wakes the thread and polls every 10 ms until run has returned. Not from
    // the thread itself.
    void stop();
    void readyForImageUpdate();
    bool isRunning() const { return m_running.load(); }

    void run() override;

private:
    // Waits until ready or stopped; true when stopped.
    bool waitForWork();
    bool isStopped();

    ReceiverSession& m_session;
    IceUtil::Monitor<IceUtil::Mutex> m_monitor;
    bool m_stop = false;
    bool m_ready = false;
    std::atomic<bool> m_running{false};
};

} // namespace Receiver
