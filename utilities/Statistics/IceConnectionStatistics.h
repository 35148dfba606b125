#pragma once

#include <Ice/Communicator.h>
#include <Ice/Metrics.h>

#include <cstdint>
#include <string>

namespace Utilities {

// Reads one peer's byte counters from the communicator's "Metrics" admin facet, view
// "MetricsByRemoteHost", whose connection map Ice groups by remote host (so the entry's id is the
// peer's IP address text). Used under its owner's lock.
//
// The constructor throws IceUtil::NullHandleException for a null communicator and
// Utilities::Exception when there is no metrics facet or no entry for the host yet.
class IceConnectionStatistics {
public:
    IceConnectionStatistics(const Ice::CommunicatorPtr& communicator, const std::string& remoteHost);

    // The entry for the host, or null (also when Ice fails on the way).
    IceMX::ConnectionMetricsPtr getActiveConnMetricsPtr();

    // Take a new reading; without an entry the reading stays, so the difference is 0.
    void updateBytesReceived();
    void updateBytesSent();
    std::uint64_t getBytesReceived() const;
    std::uint64_t getBytesSent() const;

    // The bytes between two readings. A reading below the previous one means Ice dropped the entry
    // and counts afresh, so the new reading itself is the difference.
    static std::uint64_t readingDifference(std::int64_t current, std::int64_t previous);

private:
    IceMX::MetricsAdminPtr m_metrics;
    std::int64_t m_currentSent = 0;
    std::int64_t m_currentReceived = 0;
    std::int64_t m_previousReceived = 0;
    std::int64_t m_previousSent = 0;
    std::string m_remoteHost;
};

} // namespace Utilities
