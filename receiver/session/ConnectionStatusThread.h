#pragma once

#include "receiver/session/ReceiverSession.h"

#include <IceUtil/Monitor.h>
#include <IceUtil/Mutex.h>
#include <IceUtil/Thread.h>
#include <IceUtil/Time.h>

#include <atomic>
#include <memory>

namespace Receiver {

class DialStop;

// Watches one connection: once a period it asks the session for its connection status, reports
// each change of verdict while the session is connected (the connection's network status, the
// Qt signal, then the event signal), and on a warning checks whether the sender restarted. An
// exception in a pass is logged and the next pass runs.
//
// Threads: run() on the thread itself; stop() and isRunning() from any other. The session
// outlives the thread: it stops it and waits for isRunning() to clear before it goes, so stop()
// also ends a restart check's question in flight, which a stopped sender would leave unanswered
// for the question's whole bound.
class ReceiverSession::ConnectionStatusThread : public IceUtil::Thread {
public:
    ConnectionStatusThread(ReceiverSession& session, int periodMs);

    void run() override;
    void stop();
    bool isStopped() const { return m_stopped.load(); }
    // Set by the session before the start, cleared as run() ends.
    void setRunning(bool running) { m_running.store(running); }
    bool isRunning() const { return m_running.load(); }

private:
    void pass(int& last);
    void handleConnectionStatusWarning();
    bool handleReconnect();
    // A fresh stop for the next question, already stopped when the thread is.
    std::shared_ptr<DialStop> questionStop();

    ReceiverSession& m_session;
    const IceUtil::Time m_period;
    IceUtil::Monitor<IceUtil::Mutex> m_monitor;
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_running{false};
    // The question in flight's stop; under m_monitor.
    std::shared_ptr<DialStop> m_question;
};

} // namespace Receiver
