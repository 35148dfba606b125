#pragma once

#include "receiver/session/ReceiverSession.h"

#include <IceUtil/Thread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Receiver {

// Base of the session's connect and reconnect threads: the alive and stopped flags, the
// stop-aware pause, and the wait for a restarted sender. The session holds the thread by its
// handle and must outlive it (its destructor stops the thread and waits until it is no longer
// alive). A run body touches the session only while it is alive.
//
// Threads: run on the thread itself; start from the creator; stop, isAlive and isStopped from
// any thread.
class ReceiverSession::ConnectReconnectThread : public IceUtil::Thread {
public:
    explicit ConnectReconnectThread(ReceiverSession& session);
    ~ConnectReconnectThread() override;

    void run() override = 0;
    // Sets alive, then starts the thread with the default stack size.
    virtual IceUtil::ThreadControl start();
    // Sets stopped and wakes the session's waits and this thread's pause. Does not interrupt a
    // connect step in progress.
    virtual void stop();
    virtual bool isAlive() const;
    virtual bool isStopped() const;

    // True when a sender instance other than the one the session knew now answers at the
    // session's address; false when stopped, when the sender cannot tell its id, or after tries
    // passes with the same id or no answer (one pause between passes).
    bool waitForNewSenderToStart(int tries);

protected:
    // Sleeps for the pause unless stopped first; false when stopped.
    bool pauseUnlessStopped(std::chrono::milliseconds pause);
    void markEnded() { m_alive.store(false); }
    // Raised by stop(); a run body installs it for its thread (Utilities::ThreadStopFlag), so
    // that what the thread waits for on the UI thread is given up once the session ends.
    const std::atomic<bool>& stopFlag() const { return m_stopped; }

    ReceiverSession& m_session;

private:
    std::atomic<bool> m_alive{false};
    std::atomic<bool> m_stopped{false};
    std::mutex m_pauseMutex;
    std::condition_variable m_pauseCondition;
};

} // namespace Receiver
