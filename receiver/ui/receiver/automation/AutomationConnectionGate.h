#pragma once

#include "utilities/NullCommunicatorObserver.h"

#include <Ice/Ice.h>
#include <Ice/Instrumentation.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace OrvTelvane {

// Keeps the automation adapters' incoming connections to what the owner's controller needs. A
// connection that has not carried the run's secret within the proof time is closed, and no more
// than the bound are held at once: a connection past it closes the oldest one that has not shown
// the secret (itself when every other has). Every closing is logged at WARN with the peer's
// address, so that a shortage of descriptors is seen in the log.
//
// It is the automation communicator's observer, the one place where Ice shows every connection
// as it is accepted, before any request. Ice's observer hands over the connection's addresses,
// not the connection, so a connection is closed by shutting its socket down; Ice then sees the
// end of the stream and releases the connection as for any peer that went away.
//
// Threads: the observer's calls on Ice's threads (with the connection's own lock held: nothing
// here calls into Ice), prove on the server threads, the watch on a thread of its own. stop()
// ends the watch; it is called once the communicator has been destroyed. Shared through Ice's
// reference count by the communicator and the automation controls.
class AutomationConnectionGate : public Utilities::NullCommunicatorObserver {
public:
    AutomationConnectionGate(std::size_t maxConnections, std::chrono::milliseconds proofTime);
    ~AutomationConnectionGate() override;

    // The connection a call came on carried the secret: it stays open. A null connection (a
    // collocated call) is passed over.
    void prove(const Ice::ConnectionPtr& connection);
    void stop();

    // The incoming connections held now.
    std::size_t heldConnections() const;

    Ice::Instrumentation::ConnectionObserverPtr
    getConnectionObserver(const Ice::ConnectionInfoPtr& info, const Ice::EndpointPtr& endpoint,
                          Ice::Instrumentation::ConnectionState state,
                          const Ice::Instrumentation::ConnectionObserverPtr& old) override;

private:
    // A connection's four addresses, as Ice reports them.
    struct Ends {
        std::string localAddress;
        int localPort;
        std::string remoteAddress;
        int remotePort;
        bool operator<(const Ends& other) const;
    };
    struct Held {
        std::chrono::steady_clock::time_point since;
        bool proven;
        // Shut down here and not yet reported closed by Ice: its later state changes must not
        // make it count as a new connection.
        bool closing;
    };

    std::size_t openCountLocked() const;
    static bool endsOf(const Ice::ConnectionInfoPtr& info, Ends& ends);
    // Shuts down the socket of this process whose addresses are the connection's.
    static void shutDown(const Ends& ends);
    void watch();

    const std::size_t m_maxConnections;
    const std::chrono::milliseconds m_proofTime;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped = false;
    std::map<Ends, Held> m_held;
    std::thread m_watch;
};

typedef IceUtil::Handle<AutomationConnectionGate> AutomationConnectionGatePtr;

} // namespace OrvTelvane
