#pragma once

#include <atomic>

namespace Utilities {

// The stop flag of the work the calling thread runs, as the hand-offs to the UI thread made on it
// see it: a thread whose work has been stopped (a connect of a session that is ending) gives up
// waiting for the UI thread instead of holding its stopper, which waits for it to end.
//
// Threads: each thread sees only the flag it installed; the flag may be raised from any thread.
class ThreadStopFlag {
public:
    // Installs flag for the calling thread until the scope ends; an inner scope hides an outer one
    // until it ends. The flag must outlive the scope.
    class Scope {
    public:
        explicit Scope(const std::atomic<bool>& flag);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        const std::atomic<bool>* m_outer;
    };

    // True when the calling thread has a flag installed and it is raised.
    static bool isRaised();
};

} // namespace Utilities
