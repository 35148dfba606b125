#include "mediaStream/Crell/Mutex.h"

#include "mediaStream/Crell/StringUtilities.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <string>

namespace Crell {

namespace {

constexpr unsigned kLockSpins = 100;

// The calling thread's mark: its address tells the threads apart while they live.
thread_local char tThreadMark;

} // namespace

// A plain system mutex with the recursion kept beside it: taking and releasing a plain mutex costs
// less than a recursive one, and a thread that holds it already only counts one level more.
struct Mutex::State {
    std::string name;
    pthread_mutex_t mutex;
    // Whether some thread holds the mutex, and how often (written by the holder only). Waiters
    // spin on reading the flag, not on trying the lock: a failed try writes the mutex's line and
    // takes it away from the holder, who needs it to let go.
    std::atomic<bool> held{false};
    // The holder's mark (tThreadMark), null while free: only the holder writes its own mark, so a
    // thread that reads its own holds the mutex.
    std::atomic<const void*> owner{nullptr};
    unsigned depth = 0;
};

Mutex::Mutex(const char* name, bool) : m_state(new State)
{
    m_state->name = name ? name : "";
    pthread_mutex_init(&m_state->mutex, nullptr);
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(&m_state->mutex);
}

void Mutex::lock()
{
    if (m_state->owner.load(std::memory_order_relaxed) == &tThreadMark) {
        ++m_state->depth;
        return;
    }
    // A holder that lets go within a few microseconds (the framework's bookkeeping between two
    // steps) is waited for awake: sleeping in the system and being woken costs the waiter, and the
    // holder that has to wake it, far more than that.
    for (unsigned i = 0; i < kLockSpins; ++i) {
        if (!m_state->held.load(std::memory_order_relaxed) && pthread_mutex_trylock(&m_state->mutex) == 0) {
            taken();
            return;
        }
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        __asm__ __volatile__("yield");
#endif
    }
    if (pthread_mutex_lock(&m_state->mutex) != 0) {
        // Written straight to standard error: the thread logs take mutexes themselves.
        const std::string message = stringf("Crell::Mutex::lock: Failed for mutex [%s].", m_state->name.c_str());
        std::fprintf(stderr, "%s\n", message.c_str());
        throw message;
    }
    taken();
}

void Mutex::taken()
{
    m_state->depth = 1;
    m_state->owner.store(&tThreadMark, std::memory_order_relaxed);
    m_state->held.store(true, std::memory_order_relaxed);
}

bool Mutex::tryLock()
{
    if (m_state->owner.load(std::memory_order_relaxed) == &tThreadMark) {
        ++m_state->depth;
        return true;
    }
    if (pthread_mutex_trylock(&m_state->mutex) != 0)
        return false;
    taken();
    return true;
}

void Mutex::unlock()
{
    if (--m_state->depth != 0)
        return;
    m_state->owner.store(nullptr, std::memory_order_relaxed);
    m_state->held.store(false, std::memory_order_relaxed);
    pthread_mutex_unlock(&m_state->mutex);
}

} // namespace Crell
