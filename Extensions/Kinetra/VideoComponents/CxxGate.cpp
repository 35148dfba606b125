#include "CxxGate.h"

namespace Cxx {

gate::gate(std::uint32_t participants) : m_count(participants), m_resetCount(participants) {}

bool gate::count_down_wait_for(std::chrono::nanoseconds timeout, const std::function<void()>& onOpen)
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_count != 0)
        --m_count;
    if (m_count == 0) {
        if (onOpen) {
            try {
                onOpen();
            } catch (...) {
                // The opener's work must not keep the others waiting.
            }
        }
        m_condition.notify_all();
    }
    const Clock::time_point start = Clock::now();
    Clock::duration elapsed = Clock::duration::zero();
    // A non-positive time-out counts as given up at once.
    bool gaveUp = timeout <= Clock::duration::zero();
    while (!gaveUp && m_count != 0) {
        ++m_waiting;
        m_condition.wait_for(lock, timeout - elapsed);
        --m_waiting;
        elapsed = Clock::now() - start;
        gaveUp = elapsed >= timeout;
    }
    if (gaveUp)
        ++m_count;
    if (m_waiting == 0 && !m_released && m_count == 0)
        m_count = m_resetCount;
    return !gaveUp;
}

void gate::release_all()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_count = 0;
    m_released = true;
    m_condition.notify_all();
}

std::uint32_t gate::count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count;
}

} // namespace Cxx
