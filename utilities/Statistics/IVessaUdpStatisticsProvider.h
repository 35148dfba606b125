#pragma once

#include <cstdint>
#include <memory>

namespace Utilities {

// The accelerated transport's process-wide statistics, read afresh from the transport library on
// every getter call. Losses are hundredths of a percent, round-trip times microseconds. Any thread.
class IVessaUdpStatisticsProvider {
public:
    virtual std::uint16_t getNetworkLoss() = 0;
    virtual std::uint16_t getCorrectedLoss() = 0;
    virtual std::uint32_t getRoundTripTime() = 0;
    virtual std::uint32_t getEgressTxPackets() = 0;
    virtual std::uint64_t getEgressTxBytes() = 0;
    virtual std::uint32_t getIngressRxPackets() = 0;
    virtual std::uint64_t getIngressRxBytes() = 0;
    virtual std::uint16_t getThroughputPacketsPerSecond() = 0;
    virtual std::uint32_t getThroughputBytesPerSecond() = 0;
    virtual std::uint32_t getEgressRxPackets() = 0;
    virtual std::uint64_t getEgressRxBytes() = 0;
    virtual std::uint32_t getIngressTxPackets() = 0;
    virtual std::uint64_t getIngressTxBytes() = 0;
    virtual std::uint32_t getRoundTripTimeJitter() = 0;
    virtual std::uint16_t getBurstLoss() = 0;
    virtual std::uint32_t getRetransmittedPackets() = 0;
    virtual std::uint32_t getRedundantPackets() = 0;
    virtual std::uint32_t getRecoveredPackets() = 0;
    virtual void clearStats() = 0;
    virtual void logBasicStats() = 0;
    virtual void logAdvancedStats() = 0;
    virtual void logAllStats() = 0;
    virtual ~IVessaUdpStatisticsProvider() = default;
};

using IVessaUdpStatisticsProviderPtr = std::shared_ptr<IVessaUdpStatisticsProvider>;

} // namespace Utilities
