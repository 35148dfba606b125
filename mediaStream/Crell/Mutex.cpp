#include "mediaStream/Crell/Mutex.h"

#include "mediaStream/Crell/StringUtilities.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CRELL_MUTEX_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define CRELL_MUTEX_TSAN 1
#endif

#ifdef CRELL_MUTEX_TSAN
#include <sanitizer/tsan_interface.h>
// The thread checker sees the word's atomics order the holders as the lock does; told of the
// lock as well, it also follows the order in which threads take locks (its deadlock reports). Only
// the outermost level is told: the recursion is counted here.
#define CRELL_TSAN(call) call
#else
#define CRELL_TSAN(call)
#endif

namespace Crell {

namespace {

constexpr unsigned kLockSpins = 100;

// The calling thread's mark: its address tells the threads apart while they live.
thread_local char tThreadMark;

// The lock word: free, held, or held with a thread that may sleep on it (whose holder has to
// wake one when it lets go).
enum : int { kFree = 0, kHeld = 1, kContended = 2 };

void pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

} // namespace

// One word taken with one atomic exchange and let go with another, the recursion counted beside
// it: a system mutex costs a call and checks of its kind on every hand-over besides the same two
// atomic operations, and the framework takes and lets go of its mutex between every two steps.
// The word is only handed to the system (a futex) to sleep on and to wake a sleeper, so a mutex
// that is never contended never enters it.
struct Mutex::State {
    std::string name;
    std::atomic<int> word{kFree};
    // The holder's mark (tThreadMark), null while free: only the holder writes its own mark, so a
    // thread that reads its own holds the mutex.
    std::atomic<const void*> owner{nullptr};
    unsigned depth = 0;

    int* futexWord() { return reinterpret_cast<int*>(&word); }
};
static_assert(sizeof(std::atomic<int>) == sizeof(int), "the lock word is a plain int to the system");

Mutex::Mutex(const char* name, bool) : m_state(new State)
{
    m_state->name = name ? name : "";
    CRELL_TSAN(__tsan_mutex_create(&m_state->word, __tsan_mutex_not_static));
}

Mutex::~Mutex()
{
    CRELL_TSAN(__tsan_mutex_destroy(&m_state->word, __tsan_mutex_not_static));
}

void Mutex::lock()
{
    State& s = *m_state;
    if (s.owner.load(std::memory_order_relaxed) == &tThreadMark) {
        ++s.depth;
        return;
    }
    CRELL_TSAN(__tsan_mutex_pre_lock(&s.word, 0));
    int expected = kFree;
    if (s.word.compare_exchange_strong(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed)) {
        taken();
        return;
    }
    // A holder that lets go within a few microseconds (the framework's bookkeeping between two
    // steps) is waited for awake: sleeping in the system and being woken costs the waiter, and the
    // holder that has to wake it, far more than that. The waiter reads the word and only tries
    // when it is free: a failed try takes the line away from the holder, who needs it to let go.
    for (unsigned i = 0; i < kLockSpins; ++i) {
        if (s.word.load(std::memory_order_relaxed) == kFree) {
            expected = kFree;
            if (s.word.compare_exchange_strong(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed)) {
                taken();
                return;
            }
        }
        pause();
    }
    // Marked contended from here on, whether it sleeps or takes it: the holder that then lets go
    // wakes one sleeper, which may find nobody else waiting (one wake too many, never one too few).
    while (s.word.exchange(kContended, std::memory_order_acquire) != kFree) {
        if (syscall(SYS_futex, s.futexWord(), FUTEX_WAIT_PRIVATE, kContended, nullptr, nullptr, 0) != 0 &&
            errno != EAGAIN && errno != EINTR) {
            // Written straight to standard error: the thread logs take mutexes themselves.
            const std::string message = stringf("Crell::Mutex::lock: Failed for mutex [%s].", s.name.c_str());
            std::fprintf(stderr, "%s\n", message.c_str());
            CRELL_TSAN(__tsan_mutex_post_lock(&s.word, __tsan_mutex_try_lock_failed, 0));
            throw message;
        }
    }
    taken();
}

void Mutex::taken()
{
    m_state->depth = 1;
    m_state->owner.store(&tThreadMark, std::memory_order_relaxed);
    CRELL_TSAN(__tsan_mutex_post_lock(&m_state->word, 0, 0));
}

bool Mutex::tryLock()
{
    State& s = *m_state;
    if (s.owner.load(std::memory_order_relaxed) == &tThreadMark) {
        ++s.depth;
        return true;
    }
    CRELL_TSAN(__tsan_mutex_pre_lock(&s.word, __tsan_mutex_try_lock));
    int expected = kFree;
    if (!s.word.compare_exchange_strong(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed)) {
        CRELL_TSAN(__tsan_mutex_post_lock(&s.word, __tsan_mutex_try_lock | __tsan_mutex_try_lock_failed, 0));
        return false;
    }
    s.depth = 1;
    s.owner.store(&tThreadMark, std::memory_order_relaxed);
    CRELL_TSAN(__tsan_mutex_post_lock(&s.word, __tsan_mutex_try_lock, 0));
    return true;
}

void Mutex::unlock()
{
    State& s = *m_state;
    if (--s.depth != 0)
        return;
    s.owner.store(nullptr, std::memory_order_relaxed);
    CRELL_TSAN(__tsan_mutex_pre_unlock(&s.word, 0));
    if (s.word.exchange(kFree, std::memory_order_release) == kContended)
        syscall(SYS_futex, s.futexWord(), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    CRELL_TSAN(__tsan_mutex_post_unlock(&s.word, 0));
}

bool Mutex::isHeldByCurrentThread() const
{
    return m_state->owner.load(std::memory_order_relaxed) == &tThreadMark;
}

} // namespace Crell
