#pragma once

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class QEvent;

namespace Receiver {

class IReceiverSession;

// Dials senders one after the other on a thread of its own, so that the user interface stays
// responsive while senders are reached and authenticated. Each session is first handed to the UI
// thread (signalConnectToSender, emitted there) for the director's verdict; the session's own
// connection work then runs on the connector thread; when the whole list has been dealt with,
// every listed session's connect gate is opened (finishConnection).
//
// Every connectAll starts a walk over its own copy of the list. A walk is a joinable thread the
// connector owns: stop() (and the destructor) ends the walks and joins them, so no walk outlives
// the connector, the director or the sessions it uses. The verdict is asked by an event to the
// connector rather than by a blocking queued signal, because a thread blocked in such a signal
// cannot be released at shut-down and joining it from the UI thread would dead-lock.
//
// Threads: connectAll, forget, stop and the destructor on the UI thread; the walks on their own
// threads. The sessions are not owned: a session is deleted only after forget (or stop), from
// which on no walk calls it.
class SenderConnector : public QObject {
    Q_OBJECT
public:
    using ConnectList = std::vector<std::pair<IReceiverSession*, std::string>>;

    explicit SenderConnector(QObject* parent);
    ~SenderConnector() override;
    SenderConnector(const SenderConnector&) = delete;
    SenderConnector& operator=(const SenderConnector&) = delete;

    // Starts a walk over a copy of list (session, host text: host, host:port or [v6]:port) and
    // returns at once. Walks that have ended are joined here.
    void connectAll(ConnectList list);
    // Ends every walk and returns once their threads have ended: a walk waiting for a verdict takes
    // it as false, a session's dial under way is stopped (stopDial), and no further session is
    // connected; the gates of the listed sessions are still opened. Later connectAll calls start
    // new walks.
    void stop();
    // The session is about to be deleted: no walk calls it from the return on. A walk that dials
    // it has the dial stopped (stopDial, given again until the walk has left the session), one
    // waiting for its verdict goes on without it, and a walk that lists it further on passes it
    // by, its gate included. Other sessions' walks go on as before.
    void forget(IReceiverSession& session);
    // Walks not yet ended.
    int runningWalks();

signals:
    // The director's verdict on the UI thread: ok comes in false; true lets the connector run the
    // session's connection work.
    void signalConnectToSender(IReceiverSession* session, bool& ok);

protected:
    void customEvent(QEvent* event) override;

private:
    struct Walk;
    struct Verdict;
    class VerdictEvent;

    // The body of a walk, on its thread.
    void connect(Walk& walk);
    // The entry's session made the walk's current one (null when forgotten), and back.
    IReceiverSession* enter(Walk& walk, std::size_t index);
    void leave(Walk& walk);
    bool stopping();
    // The director's verdict on the entry's session; false when refused, forgotten or stopped.
    bool askVerdict(Walk& walk, std::size_t index);
    void reapEndedWalks();

    std::mutex m_lock;
    std::condition_variable m_answered;
    bool m_stopping = false;
    std::list<std::unique_ptr<Walk>> m_walks;
};

} // namespace Receiver
