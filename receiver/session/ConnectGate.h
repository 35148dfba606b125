#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace Receiver {

// The session's connect gate: a counting semaphore that the connector opens (post) once the
// authentication half of a connect has run, and that the connect thread passes (wait) before it
// runs the rest. The wait has no time limit: the connector's own bounds end a dead dial, and a
// wait also ends when the waiter is asked to stop, so a connector that fails before it opens the
// gate never leaves the connect thread behind.
//
// Threads: any; the count is guarded by the gate's own mutex.
class ConnectGate {
public:
    enum class Outcome { Passed, Stopped };

    // Adds one opening and wakes every waiter (exactly one of them takes it).
    void post();
    // Takes one opening, waiting for it: only an opening or a stop request ends the wait.
    // stopRequested is checked before the wait and after every wake-up (wake() or post()).
    Outcome wait(const std::function<bool()>& stopRequested);
    // Forgets every opening: a new connect starts with none, whatever an earlier one's connector
    // left after its connect thread had gone.
    void reset();
    // Wakes every waiter so it looks at its stop request again.
    void wake();
    int count() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    int m_count = 0;
};

} // namespace Receiver
