/*
 * Guards a stop flag, the attempt in flight and the opened connections with one mutex. begin and
 * adopt test the flag under the same lock that stop sets it under, so an attempt or connection is
 * either stored in time for stop to end it, or ended at once by the dialling thread. Cancels and
 * closes run outside the lock.
 */
#include "receiver/connection/DialStop.h"

#include "utilities/Log/LogStream.h"

namespace Receiver {

namespace {

void closeForcefully(const Ice::ConnectionPtr& connection)
{
    try {
        connection->close(Ice::ConnectionCloseForcefully);
    } catch (const std::exception& e) {
        LOG_DEBUG("closing a dialled connection failed: " << e.what());
    }
}

} // namespace

void DialStop::stop()
{
    Ice::AsyncResultPtr attempt;
    std::vector<Ice::ConnectionPtr> connections;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopped) {
            return;
        }
        m_stopped = true;
        attempt = m_attempt;
        // The swap empties the member, so the closes below work on a list no other thread can
        // reach.
        connections.swap(m_connections);
    }
    m_woken.notify_all();
    // Outside the lock: a cancel completes the attempt, and its callbacks may run here.
    if (attempt) {
        attempt->cancel();
    }
    for (const Ice::ConnectionPtr& connection : connections) {
        closeForcefully(connection);
    }
}

bool DialStop::stopped() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopped;
}

void DialStop::begin(const Ice::AsyncResultPtr& attempt)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_stopped) {
            m_attempt = attempt;
            return;
        }
    }
    if (attempt) {
        attempt->cancel();
    }
}

void DialStop::end()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_attempt = nullptr;
}

void DialStop::adopt(const Ice::ConnectionPtr& connection)
{
    if (!connection) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_stopped) {
            m_connections.push_back(connection);
            return;
        }
    }
    closeForcefully(connection);
}

bool DialStop::pause(std::chrono::milliseconds pause)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // wait_for returns the predicate's value, so a stop before or during the pause gives false,
    // and a spurious wakeup does not shorten the pause.
    return !m_woken.wait_for(lock, pause, [this] { return m_stopped; });
}

} // namespace Receiver
