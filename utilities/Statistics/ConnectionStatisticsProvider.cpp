#include "ConnectionStatisticsProvider.h"

#include <mutex>

namespace Utilities {

ConnectionStatisticsProvider::ConnectionStatisticsProvider() = default;

ConnectionStatisticsProvider::ConnectionStatisticsProvider(const Ice::CommunicatorPtr& communicator,
                                                           const std::string& remoteHost)
    : m_ice(std::make_unique<IceConnectionStatistics>(communicator, remoteHost))
{
}

std::uint64_t ConnectionStatisticsProvider::addWithRestart(std::uint64_t total, std::uint64_t difference)
{
    const std::uint64_t sum = total + difference;
    return sum < total ? difference : sum;
}

std::uint64_t ConnectionStatisticsProvider::getBandwidthReceived()
{
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    return m_received;
}

void ConnectionStatisticsProvider::updateBandwidthReceived()
{
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    if (m_ice) {
        m_ice->updateBytesReceived();
        m_received = addWithRestart(m_received, m_ice->getBytesReceived());
    }
}

std::uint64_t ConnectionStatisticsProvider::getBandwidthSent()
{
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    return m_sent;
}

void ConnectionStatisticsProvider::updateBandwidthSent()
{
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    if (m_ice) {
        m_ice->updateBytesSent();
        m_sent = addWithRestart(m_sent, m_ice->getBytesSent());
    }
}

std::int64_t ConnectionStatisticsProvider::getNumFramebufferUpdates()
{
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    return m_framebufferUpdates;
}

void ConnectionStatisticsProvider::incrementFramebufferUpdates(int count)
{
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    m_framebufferUpdates += count;
}

std::uint64_t NullConnectionStatisticsProvider::getBandwidthReceived()
{
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    return m_received;
}

void NullConnectionStatisticsProvider::updateBandwidthReceived()
{
    std::unique_lock<std::shared_mutex> lock(m_mutex);
}

std::uint64_t NullConnectionStatisticsProvider::getBandwidthSent()
{
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    return m_sent;
}

void NullConnectionStatisticsProvider::updateBandwidthSent()
{
    std::unique_lock<std::shared_mutex> lock(m_mutex);
}

std::int64_t NullConnectionStatisticsProvider::getNumFramebufferUpdates()
{
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    return m_framebufferUpdates;
}

void NullConnectionStatisticsProvider::incrementFramebufferUpdates(int count)
{
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    m_framebufferUpdates += count;
}

} // namespace Utilities
