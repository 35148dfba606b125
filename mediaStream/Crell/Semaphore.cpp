#include "mediaStream/Crell/Semaphore.h"

#include "mediaStream/Crell/StringUtilities.h"
#include "mediaStream/Crell/Thread.h"

#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

struct Semaphore::State {
    std::string osName;
    sem_t* handle = SEM_FAILED;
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
        Thread::plogf("Crell::Semaphore: Could not initialize the semaphore. Possible semaphore name collision for %s\n",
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
    if (closed != 0)
        Thread::logf("Crell::Semaphore: Could not destroy the semaphore %s.\n", m_state->osName.c_str());
}

void Semaphore::wait()
{
    while (sem_wait(m_state->handle) != 0) {
        if (errno != EINTR)
            throw stringf("Crell::Semaphore::wait: Failed errno: %s.", std::strerror(errno));
    }
}

bool Semaphore::tryWait(unsigned long ms)
{
    if (sem_trywait(m_state->handle) == 0)
        return true;
    Thread::sleep(ms);
    return sem_trywait(m_state->handle) == 0;
}

bool Semaphore::tryTake()
{
    return sem_trywait(m_state->handle) == 0;
}

void Semaphore::spinThenWait(unsigned spins)
{
    for (unsigned i = 0; i < spins; ++i) {
        if (sem_trywait(m_state->handle) == 0)
            return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        __asm__ __volatile__("yield");
#endif
    }
    wait();
}

void Semaphore::post(unsigned long n)
{
    for (unsigned long i = 0; i < n; ++i) {
        if (sem_post(m_state->handle) != 0)
            throw stringf("Crell::Semaphore::post(%lu): Failed.", n);
    }
}

const std::string& Semaphore::osName() const
{
    return m_state->osName;
}

} // namespace Crell
