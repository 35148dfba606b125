#include "CxxSemaphore.h"

namespace Cxx {

void semaphore::post()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_counter;
    m_condition.notify_all();
}

bool semaphore::waitFor(std::chrono::milliseconds timeout, unsigned int count)
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> lock(m_mutex);
    const Clock::time_point start = Clock::now();
    // The counter is signed and a count above its range can never be reached.
    const auto wanted = static_cast<std::int64_t>(count);
    for (;;) {
        if (m_counter >= wanted) {
            m_counter -= static_cast<std::int32_t>(wanted);
            return true;
        }
        if (std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start) >= timeout)
            return false;
        m_condition.wait_until(lock, start + timeout);
    }
}

std::int32_t semaphore::pending() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counter;
}

} // namespace Cxx
