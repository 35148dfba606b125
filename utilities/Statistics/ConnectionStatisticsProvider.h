#pragma once

#include "IConnectionStatisticsProvider.h"
#include "IceConnectionStatistics.h"

#include <Ice/Communicator.h>

#include <memory>
#include <shared_mutex>
#include <string>

namespace Utilities {

// The totals of one sender's connection, following Ice's counters from the moment the provider
// was made (the first update adds everything counted so far). Readers share the lock; updates,
// including the Ice lookup, hold it exclusively.
//
// The constructor fails as IceConnectionStatistics's does; the default-made provider has no Ice
// source and its updates change nothing.
class ConnectionStatisticsProvider : public IConnectionStatisticsProvider {
public:
    ConnectionStatisticsProvider();
    ConnectionStatisticsProvider(const Ice::CommunicatorPtr& communicator, const std::string& remoteHost);

    std::uint64_t getBandwidthReceived() override;
    void updateBandwidthReceived() override;
    std::uint64_t getBandwidthSent() override;
    void updateBandwidthSent() override;
    std::int64_t getNumFramebufferUpdates() override;
    void incrementFramebufferUpdates(int count) override;

    // total + difference, or the difference alone when the sum would pass 2^64 - 1.
    static std::uint64_t addWithRestart(std::uint64_t total, std::uint64_t difference);

private:
    std::uint64_t m_received = 0;
    std::uint64_t m_sent = 0;
    std::int64_t m_framebufferUpdates = 0;
    std::shared_mutex m_mutex;
    std::unique_ptr<IceConnectionStatistics> m_ice;
};

// The provider a session holds until it collects statistics: counts frame-buffer updates, keeps
// both totals at 0.
class NullConnectionStatisticsProvider : public IConnectionStatisticsProvider {
public:
    std::uint64_t getBandwidthReceived() override;
    void updateBandwidthReceived() override;
    std::uint64_t getBandwidthSent() override;
    void updateBandwidthSent() override;
    std::int64_t getNumFramebufferUpdates() override;
    void incrementFramebufferUpdates(int count) override;

private:
    std::uint64_t m_received = 0;
    std::uint64_t m_sent = 0;
    std::int64_t m_framebufferUpdates = 0;
    std::shared_mutex m_mutex;
};

} // namespace Utilities
