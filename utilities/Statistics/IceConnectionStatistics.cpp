#include "IceConnectionStatistics.h"

#include "utilities/Exception.h"

namespace Utilities {

IceConnectionStatistics::IceConnectionStatistics(const Ice::CommunicatorPtr& communicator,
                                                 const std::string& remoteHost)
    : m_remoteHost(remoteHost)
{
    m_metrics = IceMX::MetricsAdminPtr::dynamicCast(communicator->findAdminFacet("Metrics"));
    if (!m_metrics) {
        throw Exception(
            "Utilities::IceConnectionStatistics::IceConnectionStatistics - Unable to access ICE admin object");
    }
    if (!getActiveConnMetricsPtr()) {
        throw Exception("Utilities::IceConnectionStatistics::IceConnectionStatistics - Unable to find: " + remoteHost +
                        " in metrics");
    }
}

IceMX::ConnectionMetricsPtr IceConnectionStatistics::getActiveConnMetricsPtr()
{
    IceMX::ConnectionMetricsPtr found;
    try {
        Ice::Long timestamp = 0;
        const IceMX::MetricsView view = m_metrics->getMetricsView("MetricsByRemoteHost", timestamp);
        const auto map = view.find("Connection");
        if (map == view.end()) {
            return found;
        }
        for (const auto& metrics : map->second) {
            const IceMX::ConnectionMetricsPtr connection = IceMX::ConnectionMetricsPtr::dynamicCast(metrics);
            if (connection && connection->id == m_remoteHost) {
                found = connection;
            }
        }
    } catch (const IceUtil::Exception&) {
        return IceMX::ConnectionMetricsPtr();
    }
    return found;
}

void IceConnectionStatistics::updateBytesReceived()
{
    m_previousReceived = m_currentReceived;
    const IceMX::ConnectionMetricsPtr entry = getActiveConnMetricsPtr();
    if (entry) {
        m_currentReceived = entry->receivedBytes;
    }
}

void IceConnectionStatistics::updateBytesSent()
{
    m_previousSent = m_currentSent;
    const IceMX::ConnectionMetricsPtr entry = getActiveConnMetricsPtr();
    if (entry) {
        m_currentSent = entry->sentBytes;
    }
}

std::uint64_t IceConnectionStatistics::readingDifference(std::int64_t current, std::int64_t previous)
{
    if (current < previous) {
        return current < 0 ? 0 : static_cast<std::uint64_t>(current);
    }
    return static_cast<std::uint64_t>(current) - static_cast<std::uint64_t>(previous);
}

std::uint64_t IceConnectionStatistics::getBytesReceived() const
{
    return readingDifference(m_currentReceived, m_previousReceived);
}

std::uint64_t IceConnectionStatistics::getBytesSent() const
{
    return readingDifference(m_currentSent, m_previousSent);
}

} // namespace Utilities
