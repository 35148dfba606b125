#pragma once

#include <Ice/AsyncResult.h>
#include <Ice/Connection.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace Receiver {

// Lets another thread end a connection's dial of the sender's security service and the security
// set-up that follows it: the attempt in flight is cancelled, the pause between attempts cut
// short, and the connections the dial opened are closed, so every call still waiting on them
// fails at once. A stop is for good: a later attempt is cancelled as it begins.
//
// Threads: stop from any thread; the rest from the one thread that dials.
class DialStop {
public:
    DialStop() = default;
    DialStop(const DialStop&) = delete;
    DialStop& operator=(const DialStop&) = delete;

    void stop();
    bool stopped() const;

    // The attempt in flight until the next begin or end; cancelled at once when already stopped.
    void begin(const Ice::AsyncResultPtr& attempt);
    void end();
    // A connection the dial opened; closed forcefully at once when already stopped.
    void adopt(const Ice::ConnectionPtr& connection);
    // Sleeps for the pause unless stopped first; false when stopped.
    bool pause(std::chrono::milliseconds pause);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_woken;
    bool m_stopped = false;
    Ice::AsyncResultPtr m_attempt;
    std::vector<Ice::ConnectionPtr> m_connections;
};

} // namespace Receiver
