/*
 * Fetches the transport library's statistics record into m_stats and hands out single fields or
 * logs groups of them. The getters go through read, which refreshes the record at the level it is
 * given and copies one field out under the same lock. The log methods refresh once per level and
 * print from a local copy. The two levels fill different parts of the record, so a field has to be
 * asked for at the level that covers it.
 */
#include "VessaUdpStatisticsProvider.h"

#include "utilities/Log/LogStream.h"

#include <cstring>

namespace Utilities {

VessaUdpStatisticsProvider::VessaUdpStatisticsProvider()
{
    // Zeroed so that a getter whose very first library call fails returns 0 and not an
    // indeterminate value.
    std::memset(&m_stats, 0, sizeof m_stats);
}

void VessaUdpStatisticsProvider::refreshStats(vessaStats_level_e level)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A failure is logged and not reported to the caller, which goes on with whatever m_stats
    // already holds.
    if (vessaGetStats(&m_stats, level) != 0) {
        LOG_ERROR("Error retrieving Vessa UDP statistics ");
    }
}

// Defined here and not in the header because its callers are all in this source file. The lambdas
// return by value, so decltype gives a plain integer type and the result is a copy that stays
// valid after the lock is released.
template <typename Field>
auto VessaUdpStatisticsProvider::read(vessaStats_level_e level, Field field) -> decltype(field(m_stats))
{
    // Held over the refresh and the read, so no other thread can refresh the record in between.
    // refreshStats locks the same mutex again, which is why it has to be recursive.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    refreshStats(level);
    // Fields are named in a lambda, never reached through a pointer to member: the record is
    // packed and only a named access tells the compiler a field may be unaligned.
    return field(m_stats);
}

// Costs one library call, like the other getters, so two getters called in a row may describe
// different moments.
std::uint16_t VessaUdpStatisticsProvider::getNetworkLoss()
{
    return read(VESSA_STATS_BASIC, [](const vessaStats& s) { return s.networkLoss; });
}
std::uint16_t VessaUdpStatisticsProvider::getCorrectedLoss()
{
    return read(VESSA_STATS_BASIC, [](const vessaStats& s) { return s.correctedLoss; });
}
std::uint32_t VessaUdpStatisticsProvider::getRoundTripTime()
{
    return read(VESSA_STATS_BASIC, [](const vessaStats& s) { return s.roundTripTime; });
}
std::uint32_t VessaUdpStatisticsProvider::getEgressTxPackets()
{
    return read(VESSA_STATS_BASIC, [](const vessaStats& s) { return s.egressTxPackets; });
}
std::uint64_t VessaUdpStatisticsProvider::getEgressTxBytes()
{
    return read(VESSA_STATS_BASIC, [](const vessaStats& s) { return s.egressTxBytes; });
}
std::uint32_t VessaUdpStatisticsProvider::getIngressRxPackets()
{
    return read(VESSA_STATS_BASIC, [](const vessaStats& s) { return s.ingressRxPackets; });
}
std::uint64_t VessaUdpStatisticsProvider::getIngressRxBytes()
{
    return read(VESSA_STATS_BASIC, [](const vessaStats& s) { return s.ingressRxBytes; });
}
std::uint16_t VessaUdpStatisticsProvider::getThroughputPacketsPerSecond()
{
    return read(VESSA_STATS_BASIC, [](const vessaStats& s) { return s.throughputPacketsPerSecond; });
}
std::uint32_t VessaUdpStatisticsProvider::getThroughputBytesPerSecond()
{
    return read(VESSA_STATS_BASIC, [](const vessaStats& s) { return s.throughputBytesPerSecond; });
}
// From here on the getters ask for the advanced level. A basic refresh would leave these fields at
// their former values, without any error to show it.
std::uint32_t VessaUdpStatisticsProvider::getEgressRxPackets()
{
    return read(VESSA_STATS_ADVANCED, [](const vessaStats& s) { return s.egressRxPackets; });
}
std::uint64_t VessaUdpStatisticsProvider::getEgressRxBytes()
{
    return read(VESSA_STATS_ADVANCED, [](const vessaStats& s) { return s.egressRxBytes; });
}
std::uint32_t VessaUdpStatisticsProvider::getIngressTxPackets()
{
    return read(VESSA_STATS_ADVANCED, [](const vessaStats& s) { return s.ingressTxPackets; });
}
std::uint64_t VessaUdpStatisticsProvider::getIngressTxBytes()
{
    return read(VESSA_STATS_ADVANCED, [](const vessaStats& s) { return s.ingressTxBytes; });
}
std::uint32_t VessaUdpStatisticsProvider::getRoundTripTimeJitter()
{
    return read(VESSA_STATS_ADVANCED, [](const vessaStats& s) { return s.roundTripTimeJitter; });
}
std::uint16_t VessaUdpStatisticsProvider::getBurstLoss()
{
    return read(VESSA_STATS_ADVANCED, [](const vessaStats& s) { return s.burstLoss; });
}
std::uint32_t VessaUdpStatisticsProvider::getRetransmittedPackets()
{
    return read(VESSA_STATS_ADVANCED, [](const vessaStats& s) { return s.retransmittedPackets; });
}
std::uint32_t VessaUdpStatisticsProvider::getRedundantPackets()
{
    return read(VESSA_STATS_ADVANCED, [](const vessaStats& s) { return s.redundantPackets; });
}
std::uint32_t VessaUdpStatisticsProvider::getRecoveredPackets()
{
    return read(VESSA_STATS_ADVANCED, [](const vessaStats& s) { return s.recoveredPackets; });
}

// Clears the library's counters but not m_stats. The old figures stay there until a later refresh
// succeeds, so a getter whose call fails after a clear can still return a figure from before it.
void VessaUdpStatisticsProvider::clearStats()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (vessaClearStats() != 0) {
        LOG_ERROR("Error resetting Vessa UDP statistics ");
    }
}

void VessaUdpStatisticsProvider::logBasicStats()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    refreshStats(VESSA_STATS_BASIC);
    // After a failed refresh this copies the former figures, and they are logged below the error
    // as if they were current.
    const vessaStats s = m_stats;
    // The unary plus turns the field into a temporary value, so the stream never has to bind a
    // reference to a member of the packed record, which may be unaligned.
    LOG_DEBUG("Network Loss (without VessaUDP): " << +s.networkLoss);
    LOG_DEBUG("Network Loss (with VessaUDP): " << +s.correctedLoss);
    LOG_DEBUG("Round Trip Time: " << +s.roundTripTime);
    LOG_DEBUG("Packets Sent: " << +s.egressTxPackets);
    LOG_DEBUG("Bytes Sent: " << +s.egressTxBytes);
    LOG_DEBUG("Packets Received: " << +s.ingressRxPackets);
    LOG_DEBUG("Bytes Received: " << +s.ingressRxBytes);
    LOG_DEBUG("Throughput (Packets/Second): " << +s.throughputPacketsPerSecond);
    LOG_DEBUG("Throughput (Bytes/Second): " << +s.throughputBytesPerSecond);
}

// Same scheme as logBasicStats, with the fields that the advanced level fills.
void VessaUdpStatisticsProvider::logAdvancedStats()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    refreshStats(VESSA_STATS_ADVANCED);
    const vessaStats s = m_stats;
    LOG_DEBUG("Egress Rx Packets (packets received by Vessa UDP to send to the network: " << +s.egressRxPackets);
    LOG_DEBUG("Egress Rx Bytes (bytes received by Vessa UDP to send to the network: " << +s.egressRxBytes);
    LOG_DEBUG("Ingress Tx Packets (packets sent by Vessa UDP to the application: " << +s.ingressTxPackets);
    LOG_DEBUG("Ingress Tx Bytes (bytes sent by Vessa UDP to the application: " << +s.ingressTxBytes);
    LOG_DEBUG("Round Trip Time Jitter: " << +s.roundTripTimeJitter);
    LOG_DEBUG("Burst Loss (sequential packets lost): " << +s.burstLoss);
    LOG_DEBUG("Redundant Packets: " << +s.redundantPackets);
    LOG_DEBUG("Recovered Packets: " << +s.recoveredPackets);
    LOG_DEBUG("Retransmitted Packets: " << +s.retransmittedPackets);
}

// Makes two library calls and takes the lock separately for each, so another thread may refresh or
// clear between the two groups of lines.
void VessaUdpStatisticsProvider::logAllStats()
{
    logBasicStats();
    logAdvancedStats();
}

} // namespace Utilities
