#pragma once

#include <memory>

namespace Crell {

// A named recursive mutex. The name only appears in the failure message of lock(). Any thread may
// lock it; the thread that holds it may lock it again and must unlock it as often.
class Mutex {
public:
    // The flag is accepted for the callers' sake and has no effect.
    explicit Mutex(const char* name = "unnamed", bool flag = false);
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Blocks until held. A refusal of the system is logged and thrown as text.
    void lock();
    // True when the mutex was taken without waiting.
    bool tryLock();
    // Releases one level of ownership.
    void unlock();
    // True when the calling thread holds it (at any level): for TELVANE_ASSERT_HELD.
    bool isHeldByCurrentThread() const;

    // Holds the mutex for a scope.
    class Guard {
    public:
        explicit Guard(Mutex& mutex) : m_mutex(mutex) { m_mutex.lock(); }
        ~Guard() { m_mutex.unlock(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        Mutex& m_mutex;
    };

private:
    // Makes the calling thread the holder, at the first level.
    void taken();

    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace Crell
