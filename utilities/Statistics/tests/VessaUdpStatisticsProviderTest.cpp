/*
 * Drives VessaUdpStatisticsProvider against a fake socket library whose figures, failures and call
 * counts the tests control. A getter fetches figures from the library at the basic or the advanced
 * level and returns one of them; the tests check the value, the level and the number of calls. Log
 * lines are captured, so failure reports and labelled output can be compared by position. The
 * fake's state lives outside the fixture and must be reset before each test. The last test checks
 * the fake itself, because the others depend on the two levels staying apart.
 */
#include "utilities/Statistics/VessaUdpStatisticsProvider.h"
#include "utilities/Log/Logger.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/Statistics/testing/FakeVessaSocket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

using Utilities::VessaUdpStatisticsProvider;

// Gives each field a different value, so a getter that reads the wrong field is caught. The byte
// counters do not fit in 32 bits: 5000000000 cut to 32 bits would read 705032704.
vessaStats sampleStats()
{
    vessaStats s{};
    s.networkLoss = 250;
    s.correctedLoss = 3;
    s.roundTripTime = 12000;
    s.egressTxPackets = 40;
    s.egressTxBytes = 5000000000ULL;
    s.ingressRxPackets = 41;
    s.ingressRxBytes = 6000000000ULL;
    s.throughputPacketsPerSecond = 65000;
    // Above 65535 so that a 16-bit step on the way would show: 70000 would come back as 4464.
    s.throughputBytesPerSecond = 70000;
    s.egressRxPackets = 50;
    s.egressRxBytes = 7000000000ULL;
    s.ingressTxPackets = 51;
    s.ingressTxBytes = 8000000000ULL;
    s.roundTripTimeJitter = 900;
    s.burstLoss = 4;
    s.retransmittedPackets = 6;
    s.redundantPackets = 7;
    s.recoveredPackets = 8;
    return s;
}

class VessaProviderTest : public ::testing::Test {
protected:
    void SetUp() override { fakeVessaReset(); }
    Utilities::Testing::LogCapture m_log;
};

TEST_F(VessaProviderTest, EachGetterMakesOneCallAtItsLevel)
{
    const vessaStats s = sampleStats();
    fakeVessaSetStats(&s);
    VessaUdpStatisticsProvider provider;
    EXPECT_EQ(fakeVessaGetCalls(), 0) << "construction touches nothing";
    // One row per getter. std::function converts each result to 64 bits, so a single table can
    // hold them all. The first nine rows expect level 0 (basic), the last nine level 1 (advanced).
    struct {
        const char* name;
        std::function<std::uint64_t()> get;
        std::uint64_t expected;
        int level;
    } rows[] = {
        {"networkLoss", [&] { return provider.getNetworkLoss(); }, 250, 0},
        {"correctedLoss", [&] { return provider.getCorrectedLoss(); }, 3, 0},
        {"roundTripTime", [&] { return provider.getRoundTripTime(); }, 12000, 0},
        {"egressTxPackets", [&] { return provider.getEgressTxPackets(); }, 40, 0},
        {"egressTxBytes", [&] { return provider.getEgressTxBytes(); }, 5000000000ULL, 0},
        {"ingressRxPackets", [&] { return provider.getIngressRxPackets(); }, 41, 0},
        {"ingressRxBytes", [&] { return provider.getIngressRxBytes(); }, 6000000000ULL, 0},
        {"throughputPackets", [&] { return provider.getThroughputPacketsPerSecond(); }, 65000, 0},
        {"throughputBytesAbove65535", [&] { return provider.getThroughputBytesPerSecond(); }, 70000, 0},
        {"egressRxPackets", [&] { return provider.getEgressRxPackets(); }, 50, 1},
        {"egressRxBytes", [&] { return provider.getEgressRxBytes(); }, 7000000000ULL, 1},
        {"ingressTxPackets", [&] { return provider.getIngressTxPackets(); }, 51, 1},
        {"ingressTxBytes", [&] { return provider.getIngressTxBytes(); }, 8000000000ULL, 1},
        {"jitter", [&] { return provider.getRoundTripTimeJitter(); }, 900, 1},
        {"burstLoss", [&] { return provider.getBurstLoss(); }, 4, 1},
        {"retransmitted", [&] { return provider.getRetransmittedPackets(); }, 6, 1},
        {"redundant", [&] { return provider.getRedundantPackets(); }, 7, 1},
        {"recovered", [&] { return provider.getRecoveredPackets(); }, 8, 1},
    };
    int calls = 0;
    for (const auto& row : rows) {
        EXPECT_EQ(row.get(), row.expected) << row.name;
        // The count must rise by exactly one per row, so a getter neither reuses an earlier fetch
        // nor makes a second one.
        EXPECT_EQ(fakeVessaGetCalls(), ++calls) << row.name;
        EXPECT_EQ(fakeVessaLastLevel(), row.level) << row.name;
    }
    EXPECT_TRUE(m_log.lines().empty());
}

TEST_F(VessaProviderTest, FailedCallsKeepTheLastFiguresAndAreLogged)
{
    const vessaStats s = sampleStats();
    fakeVessaSetStats(&s);
    VessaUdpStatisticsProvider provider;
    EXPECT_EQ(provider.getRoundTripTime(), 12000u);
    fakeVessaSetFailing(1);
    // The library now holds 1 while it is failing. A getter that took over figures from a failed
    // call would return 1 where 12000 is expected.
    vessaStats changed = s;
    changed.roundTripTime = 1;
    fakeVessaSetStats(&changed);
    EXPECT_EQ(provider.getRoundTripTime(), 12000u);
    // Burst loss belongs to the advanced level, which had no successful read before the failure,
    // so the answer is the initial 0 and not the sample's 4.
    EXPECT_EQ(provider.getBurstLoss(), 0u) << "never read successfully";
    // One line for each of the two failed getters.
    ASSERT_EQ(m_log.lines().size(), 2u);
    EXPECT_NE(
        m_log.lines()[0].find(
            "ERROR - Utilities::VessaUdpStatisticsProvider::refreshStats - Error retrieving Vessa UDP statistics"),
        std::string::npos)
        << m_log.lines()[0];

    provider.clearStats();
    ASSERT_EQ(m_log.lines().size(), 3u);
    EXPECT_NE(m_log.lines()[2].find(
                  "Utilities::VessaUdpStatisticsProvider::clearStats - Error resetting Vessa UDP statistics"),
              std::string::npos)
        << m_log.lines()[2];
    fakeVessaSetFailing(0);
    provider.clearStats();
    // The fake counts the failed attempt as well.
    EXPECT_EQ(fakeVessaClearCalls(), 2);
    // The record last set held 1, so reading 0 shows that the clear reached the figures the next
    // call fetches.
    EXPECT_EQ(provider.getRoundTripTime(), 0u);
    EXPECT_EQ(m_log.lines().size(), 3u);
}

TEST_F(VessaProviderTest, LoggingWritesLabelledLinesOnlyAtDebug)
{
    const vessaStats s = sampleStats();
    fakeVessaSetStats(&s);
    VessaUdpStatisticsProvider provider;
    // DEBUG lines are switched off at this level, so a call without output can be told apart from
    // no call at all.
    g_logger.setLevel(Utilities::Log::INFO);
    provider.logBasicStats();
    EXPECT_EQ(fakeVessaGetCalls(), 1) << "the figures are read whatever the level";
    EXPECT_TRUE(m_log.lines().empty());

    g_logger.setLevel(Utilities::Log::DEBUG);
    provider.logAllStats();
    // One call came from logBasicStats above; logAllStats adds one for the basic and one for the
    // advanced level.
    EXPECT_EQ(fakeVessaGetCalls(), 3);
    ASSERT_EQ(m_log.lines().size(), 18u);
    EXPECT_NE(
        m_log.lines()[0].find(
            "DEBUG - Utilities::VessaUdpStatisticsProvider::logBasicStats - Network Loss (without VessaUDP): 250"),
        std::string::npos)
        << m_log.lines()[0];
    EXPECT_NE(m_log.lines()[8].find("Throughput (Bytes/Second): 70000"), std::string::npos) << m_log.lines()[8];
    EXPECT_NE(m_log.lines()[9].find(
                  "Utilities::VessaUdpStatisticsProvider::logAdvancedStats - Egress Rx Packets (packets received by "
                  "Vessa UDP to send to the network: 50"),
              std::string::npos)
        << m_log.lines()[9];
    // The last three lines come in the order redundant, recovered, retransmitted, which differs
    // from the order of the getter table above.
    EXPECT_NE(m_log.lines()[15].find("Redundant Packets: 7"), std::string::npos);
    EXPECT_NE(m_log.lines()[16].find("Recovered Packets: 8"), std::string::npos);
    EXPECT_NE(m_log.lines()[17].find("Retransmitted Packets: 6"), std::string::npos);
}

TEST(FakeVessaContract, LevelsWriteOnlyTheirBytes)
{
    fakeVessaReset();
    const vessaStats s = sampleStats();
    fakeVessaSetStats(&s);
    vessaStats record;
    // Fills the record with a known pattern, so bytes that the call does not write can be
    // recognised afterwards.
    std::memset(&record, 0xee, sizeof record);
    ASSERT_EQ(vessaGetStats(&record, VESSA_STATS_ADVANCED), 0);
    // networkLoss is a basic figure: an advanced read must leave the pattern, where a basic one
    // would have stored 250.
    EXPECT_EQ(record.networkLoss, 0xeeee) << "basic bytes untouched";
    EXPECT_EQ(record.recoveredPackets, 8u);
    // A null record and a level outside the enumeration are both refused with -1.
    EXPECT_EQ(vessaGetStats(nullptr, VESSA_STATS_ALL), -1);
    EXPECT_EQ(vessaGetStats(&record, static_cast<vessaStats_level_e>(3)), -1);
}

} // namespace
