#include "mediaStream/Crell/Mutex.h"

#include "mediaStream/Crell/StringUtilities.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <string>

namespace Crell {

namespace {

constexpr unsigned kLockSpins = 100;

} // namespace

struct Mutex::State {
    std::string name;
    pthread_mutex_t mutex;
    // Whether some thread holds the mutex, and how often (written by the holder only). Waiters
    // spin on reading the flag, not on trying the lock: a failed try writes the mutex's line and
    // takes it away from the holder, who needs it to let go.
    std::atomic<bool> held{false};
    unsigned depth = 0;
};

Mutex::Mutex(const char* name, bool) : m_state(new State)
{
    m_state->name = name ? name : "";
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_state->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(&m_state->mutex);
}

void Mutex::lock()
{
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
    if (m_state->depth++ == 0)
        m_state->held.store(true, std::memory_order_relaxed);
}

bool Mutex::tryLock()
{
    if (pthread_mutex_trylock(&m_state->mutex) != 0)
        return false;
    taken();
    return true;
}

void Mutex::unlock()
{
    if (--m_state->depth == 0)
        m_state->held.store(false, std::memory_order_relaxed);
    pthread_mutex_unlock(&m_state->mutex);
}

} // namespace Crell
