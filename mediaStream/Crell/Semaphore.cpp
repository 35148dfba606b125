#include "mediaStream/Crell/Semaphore.h"

#include "mediaStream/Crell/StringUtilities.h"
#include "mediaStream/Crell/Thread.h"

#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace Crell {

namespace {

constexpr std::size_t kMaxOsName = 31;
constexpr std::size_t kCutOsName = 30;

std::string osNameFor(const std::string& name)
{
    std::string osName = std::to_string(static_cast<unsigned long>(getpid())) + name;
    if (osName.size() > kMaxOsName)
        osName.resize(kCutOsName);
    // A slash would make the name a path, which the system refuses.
    for (char& c : osName) {
        if (c == '/')
            c = '_';
    }
    return osName;
}

// The C library keeps one table of every open named semaphore and guards it with a lock of its own
// that thread checkers cannot see; opening and closing under this one as well makes the order
// visible to them. Both are rare (threads, graphs and workers are made and ended seldom).
std::mutex& tableMutex()
{
    static std::mutex* instance = new std::mutex;
    return *instance;
}

} // namespace

// The count lives in an atomic next to the system semaphore, which is only used to sleep: a
// negative count is the number of threads asleep (or about to be). A post that finds nobody
// asleep and a wait that finds the count positive stay out of the system; a trip through it costs
// far more than the hand-off itself, and the system semaphore of a name is shared memory whose
// every wake-up the kernel has to look up by page.
struct Semaphore::State {
    std::string osName;
    sem_t* handle = SEM_FAILED;
    std::atomic<long> count{0};
};

Semaphore::Semaphore(const std::string& name) : m_state(new State)
{
    if (name.empty())
        throw std::string("Crell::Semaphore: Name is empty.");
    m_state->osName = osNameFor(name);
    std::unique_lock<std::mutex> table(tableMutex());
    m_state->handle = sem_open(m_state->osName.c_str(), O_CREAT | O_EXCL, 0644, 0);
    if (m_state->handle == SEM_FAILED) {
        const int error = errno;
        sem_unlink(m_state->osName.c_str());
        table.unlock();
        Thread::plogf("Crell::Semaphore: sem_open failed with ret code: %d, and err: %d. \n", -1, error);
        Thread::plogf(
            "Crell::Semaphore: Could not initialize the semaphore. Possible semaphore name collision for %s\n",
            m_state->osName.c_str());
        Thread::plogf("Crell::Semaphore: sem_open resulted in errno %i: %s\n", error, std::strerror(error));
        // The name was removed above: a stale semaphore left by a crashed process must not block
        // the next run.
        throw std::string("Crell::Semaphore: Could not initialize the semaphore.");
    }
    // The handle is all this process needs: without the name nothing is left behind when the
    // process dies, and a later semaphore of the same name (a thread named again while the old
    // object still exists) does not collide with this one.
    sem_unlink(m_state->osName.c_str());
}

Semaphore::~Semaphore()
{
    int closed;
    {
        std::lock_guard<std::mutex> table(tableMutex());
        closed = sem_close(m_state->handle);
    }
    // A semaphore the system will not close may still have sleepers the kernel wakes into freed
    // memory: the process cannot go on safely.
    if (closed != 0) {
        Thread::plogf("Crell::Semaphore: Could not destroy the semaphore %s.\n", m_state->osName.c_str());
        std::fflush(stdout);
        std::abort();
    }
}

void Semaphore::wait()
{
    if (m_state->count.fetch_sub(1, std::memory_order_acquire) > 0)
        return;
    // Counted as asleep: the post that brings the count back up wakes the system semaphore.
    while (sem_wait(m_state->handle) != 0) {
        if (errno != EINTR) {
            const int error = errno;
            m_state->count.fetch_add(1, std::memory_order_relaxed);
            throw stringf("Crell::Semaphore::wait: Failed errno: %s.", std::strerror(error));
        }
    }
}

bool Semaphore::tryWait(unsigned long ms)
{
    if (tryTake())
        return true;
    Thread::sleep(ms);
    return tryTake();
}

bool Semaphore::tryTake()
{
    long count = m_state->count.load(std::memory_order_relaxed);
    while (count > 0) {
        if (m_state->count.compare_exchange_weak(count, count - 1, std::memory_order_acquire,
                                                 std::memory_order_relaxed))
            return true;
    }
    return false;
}

bool Semaphore::spinTake(unsigned spins)
{
    // Only reads while the count is not positive: the spinning thread does not take the cache line
    // away from the poster until there is something to take.
    for (unsigned i = 0; i < spins; ++i) {
        if (m_state->count.load(std::memory_order_relaxed) > 0 && tryTake())
            return true;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        __asm__ __volatile__("yield");
#endif
    }
    return false;
}

void Semaphore::spinThenWait(unsigned spins)
{
    if (!spinTake(spins))
        wait();
}

bool Semaphore::waitFor(unsigned long microSecs)
{
    if (m_state->count.fetch_sub(1, std::memory_order_acquire) > 0)
        return true;
    timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += static_cast<time_t>(microSecs / 1000000);
    until.tv_nsec += static_cast<long>(microSecs % 1000000) * 1000;
    if (until.tv_nsec >= 1000000000) {
        until.tv_nsec -= 1000000000;
        ++until.tv_sec;
    }
    for (;;) {
        if (sem_clockwait(m_state->handle, CLOCK_MONOTONIC, &until) == 0) {
            // The post's release reaches this thread through the count (the system's wake is not
            // seen by every thread checker).
            (void)m_state->count.load(std::memory_order_acquire);
            return true;
        }
        if (errno == EINTR)
            continue;
        if (errno != ETIMEDOUT) {
            const int error = errno;
            m_state->count.fetch_add(1, std::memory_order_relaxed);
            throw stringf("Crell::Semaphore::waitFor: Failed errno: %s.", std::strerror(error));
        }
        break;
    }
    // Timed out: counted as asleep still, unless a post has counted this thread in meanwhile; then
    // its wake is on its way to the system semaphore and is taken here, or another waiter would
    // get two.
    long count = m_state->count.load(std::memory_order_relaxed);
    while (count < 0) {
        if (m_state->count.compare_exchange_weak(count, count + 1, std::memory_order_relaxed,
                                                 std::memory_order_relaxed))
            return false;
    }
    while (sem_wait(m_state->handle) != 0) {
        if (errno != EINTR)
            throw stringf("Crell::Semaphore::waitFor: Failed errno: %s.", std::strerror(errno));
    }
    (void)m_state->count.load(std::memory_order_acquire);
    return true;
}

void Semaphore::post(unsigned long n)
{
    for (unsigned long i = 0; i < n; ++i) {
        if (m_state->count.fetch_add(1, std::memory_order_release) >= 0)
            continue;
        if (sem_post(m_state->handle) != 0)
            throw stringf("Crell::Semaphore::post(%lu): Failed.", n);
    }
}

const std::string& Semaphore::osName() const
{
    return m_state->osName;
}

} // namespace Crell
