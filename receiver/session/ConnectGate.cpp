/*
 * A counting semaphore made of a mutex, a condition variable and a count, whose wait can also be
 * ended by the caller's own stop check.
 */
#include "ConnectGate.h"

namespace Receiver {

void ConnectGate::post()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
    }
    m_condition.notify_all();
}

ConnectGate::Outcome ConnectGate::wait(const std::function<bool()>& stopRequested)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // The count is looked at before the stop request, so a waiter that finds both an opening
        // and a stop still passes.
        if (m_count > 0) {
            --m_count;
            return Outcome::Passed;
        }
        if (stopRequested && stopRequested()) {
            return Outcome::Stopped;
        }
        m_condition.wait(lock);
    }
}

void ConnectGate::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_count = 0;
}

void ConnectGate::wake()
{
    // Taking the mutex orders the waker's stop request before the waiter's next check.
    {
        std::lock_guard<std::mutex> lock(m_mutex);
    }
    m_condition.notify_all();
}

int ConnectGate::count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count;
}

} // namespace Receiver
