#pragma once

#include "IVessaUdpStatisticsProvider.h"

#include "vessaSocket.h"

#include <mutex>

namespace Utilities {

// Reads the record through vessaGetStats (one call per getter, at the getter's level) and clears
// it through vessaClearStats. A failed call is logged as an ERROR and the getter returns the
// field as the last successful call left it. Touches nothing outside itself until used; works
// (logging failures) before the transport library is initialised.
class VessaUdpStatisticsProvider : public IVessaUdpStatisticsProvider {
public:
    VessaUdpStatisticsProvider();

    std::uint16_t getNetworkLoss() override;
    std::uint16_t getCorrectedLoss() override;
    std::uint32_t getRoundTripTime() override;
    std::uint32_t getEgressTxPackets() override;
    std::uint64_t getEgressTxBytes() override;
    std::uint32_t getIngressRxPackets() override;
    std::uint64_t getIngressRxBytes() override;
    std::uint16_t getThroughputPacketsPerSecond() override;
    std::uint32_t getThroughputBytesPerSecond() override;
    std::uint32_t getEgressRxPackets() override;
    std::uint64_t getEgressRxBytes() override;
    std::uint32_t getIngressTxPackets() override;
    std::uint64_t getIngressTxBytes() override;
    std::uint32_t getRoundTripTimeJitter() override;
    std::uint16_t getBurstLoss() override;
    std::uint32_t getRetransmittedPackets() override;
    std::uint32_t getRedundantPackets() override;
    std::uint32_t getRecoveredPackets() override;
    void clearStats() override;
    void logBasicStats() override;
    void logAdvancedStats() override;
    void logAllStats() override;

    // One statistics call for the level, under the mutex (recursive: the getters hold it around
    // the call and the read of their field).
    void refreshStats(vessaStats_level_e level);

private:
    vessaStats m_stats;
    std::recursive_mutex m_mutex;

    template <typename Field> auto read(vessaStats_level_e level, Field field) -> decltype(field(m_stats));
};

} // namespace Utilities
