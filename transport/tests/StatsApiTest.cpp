// The statistics service: counting, the figures derived from the peer's reports, the global
// instance, and the 48-byte report's layout and wire form.
#include "transport/src/stats/statsApi.h"
#include "transport/src/core/apiRegistry.h"
#include "transport/src/log/logApi.h"
#include "transport/tests/testing/TransportFixture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kSecond = 1000000;

class StatsApiTest : public VessaTesting::TransportTest {
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        m_api = static_cast<stats_api_t*>(selectApiProvider(API_STATS, 1, 1));
        ASSERT_NE(m_api, nullptr);
        m_api->createInstance(&m_flow);
        ASSERT_NE(m_flow, nullptr);
        m_global = m_api->getGlobalStats(nullptr);
        ASSERT_NE(m_global, nullptr);
    }
    void TearDown() override
    {
        m_api->destroyInstance(m_flow);
        TransportTest::TearDown();
    }
    void receiveNetworkPackets(uint32_t count, uint32_t length = 100)
    {
        for (uint32_t i = 0; i < count; ++i) {
            m_api->countIngressPacket(m_flow, STATS_FEATURE_NETMON, length, 0);
        }
    }
    // A report from the peer that says how many packets it has sent in all.
    void peerReport(uint32_t now, uint32_t peerSent, uint32_t echo = 0, uint32_t peerProtected = 0)
    {
        statsReport_t report{};
        report.egressNetPackets = peerSent;
        report.egressProtectedPackets = peerProtected;
        report.timeStamp = 5555;
        report.echo = echo;
        m_api->processPeerReport(m_flow, now, &report);
    }

    stats_api_t* m_api = nullptr;
    statsInstance_t* m_flow = nullptr;
    statsInstance_t* m_global = nullptr;
};

TEST_F(StatsApiTest, networkLossOfOnePercent)
{
    receiveNetworkPackets(990);
    peerReport(10 * kSecond, 1000);
    EXPECT_EQ(m_flow->current.rawNetworkLoss, 100);
    EXPECT_EQ(m_flow->current.networkLoss.average, (9 * 0 + 100) / 10) << "smoothed from 0 like every sample";
    EXPECT_EQ(m_flow->current.networkLoss.deviation, 50);
    statsReport_t toPeer{};
    m_api->fillNewReport(m_flow, 10 * kSecond + 1, &toPeer);
    EXPECT_EQ(toPeer.networkLoss, 10) << "what the peer's FEC encoder sizes its parity from";

    receiveNetworkPackets(980);
    peerReport(11 * kSecond, 2000);
    EXPECT_EQ(m_flow->current.rawNetworkLoss, 200);
    EXPECT_EQ(m_flow->current.networkLoss.average, (9 * 10 + 200) / 10);
    EXPECT_EQ(m_flow->current.networkLoss.deviation, ((200 - 29) + 9 * 50) / 10);
}

// Every figure starts from 0 and takes each sample, its first as well, with the nine-tenths
// smoothing; a figure without a sample keeps its 0.
TEST_F(StatsApiTest, everyFigureSmoothsItsFirstSampleFromZero)
{
    receiveNetworkPackets(1000);
    peerReport(10 * kSecond, 1000);
    EXPECT_EQ(m_flow->current.networkLoss.average, 0);
    EXPECT_EQ(m_flow->current.correctedLoss.average, 0) << "no protected packets: no sample yet";
    receiveNetworkPackets(990);
    peerReport(11 * kSecond, 2000, 0, 100);
    EXPECT_EQ(m_flow->current.networkLoss.average, 10);
    EXPECT_EQ(m_flow->current.rawCorrectedLoss, 10000);
    EXPECT_EQ(m_flow->current.correctedLoss.average, 1000);
    EXPECT_EQ(m_flow->current.correctedLoss.deviation, 5000);
    EXPECT_EQ(m_flow->current.roundTrip.average, 0u) << "no echo: no round trip yet";

    // The delay indicator is smoothed at every delay report from the last snapshot's values.
    m_api->reportPacketDelay(m_flow, 4000);
    EXPECT_EQ(m_flow->current.delay.average, 400u);
    m_api->reportPacketDelay(m_flow, 1000);
    EXPECT_EQ(m_flow->current.delay.average, 500u) << "still smoothed from the snapshot's 0";
    peerReport(12 * kSecond, 2000);
    m_api->reportPacketDelay(m_flow, 5000);
    EXPECT_EQ(m_flow->current.delay.average, (9u * 500u + 10000u) / 10u);
}

TEST_F(StatsApiTest, moreReceivedThanSentIsNoLoss)
{
    receiveNetworkPackets(1200);
    peerReport(10 * kSecond, 1000);
    EXPECT_EQ(m_flow->current.rawNetworkLoss, 0);
    EXPECT_EQ(m_flow->current.networkLoss.average, 0);
}

TEST_F(StatsApiTest, lossOverCounterWrapUsesTheDifference)
{
    // Both sides' 32-bit counters wrap between the reports; the loss is taken from the differences.
    m_flow->current.ingressNetPackets = 0xFFFFFF00u;
    peerReport(10 * kSecond, 0xFFFFFF00u);
    receiveNetworkPackets(0x200 - 2);
    peerReport(20 * kSecond, 0x100u);
    EXPECT_EQ(m_flow->current.rawNetworkLoss, 2u * 10000u / 0x200u);
}

TEST_F(StatsApiTest, correctedLossFromProtectedPackets)
{
    peerReport(10 * kSecond, 0, 0, 0);
    for (int i = 0; i < 196; ++i) {
        m_api->countIngressPacket(m_flow, STATS_FEATURE_BLOCKFEC, 100, STATS_EVENT_PROTECTED);
    }
    peerReport(20 * kSecond, 0, 0, 200);
    EXPECT_EQ(m_flow->current.rawCorrectedLoss, 200);
    EXPECT_EQ(m_flow->current.correctedLoss.average, 20);
}

TEST_F(StatsApiTest, burstsCountOnlyLossesOfTwoOrMore)
{
    m_api->reportPacketLoss(m_flow, 1);
    EXPECT_EQ(m_flow->current.lostPacketSum, 0u);
    EXPECT_EQ(m_flow->current.lossEvents, 0u);
    m_api->reportPacketLoss(m_flow, 3);
    m_api->reportPacketLoss(m_flow, 5);
    EXPECT_EQ(m_flow->current.lostPacketSum, 8u);
    EXPECT_EQ(m_flow->current.lossEvents, 2u);
    receiveNetworkPackets(392);
    peerReport(10 * kSecond, 400);
    EXPECT_EQ(m_flow->current.rawBurstLength, 400) << "4 lost packets per event, times 100";
    EXPECT_EQ(m_flow->current.rawBurstLoss, 200) << "8 of 400 packets";
}

TEST_F(StatsApiTest, roundTripTimeFromTheEcho)
{
    statsReport_t first{};
    m_api->fillNewReport(m_flow, 1000, &first);
    EXPECT_EQ(first.echo, 0u) << "nothing received yet";
    EXPECT_EQ(first.timeStamp, 1000u);
    peerReport(10 * kSecond, 0, 10 * kSecond - 30000);
    EXPECT_EQ(m_flow->current.rawRoundTrip, 30000u);
    EXPECT_EQ(m_flow->current.roundTrip.average, 3000u) << "a tenth of the first sample";
    EXPECT_EQ(m_flow->current.roundTrip.deviation, 15000u);

    statsReport_t reply{};
    m_api->fillNewReport(m_flow, 10 * kSecond + 500, &reply);
    EXPECT_EQ(reply.echo, 500u + 5555u) << "the time we held the peer's stamp, plus the stamp";

    // An echo from the future (a peer's bad clock) is a round trip of 0, not 4,294 seconds.
    peerReport(11 * kSecond, 0, 12 * kSecond);
    EXPECT_EQ(m_flow->current.rawRoundTrip, 0u);
}

TEST_F(StatsApiTest, throughputPerSecondAndAnEmptyIntervalHasRateZero)
{
    for (int i = 0; i < 500; ++i) {
        m_api->countEgressPacket(m_flow, STATS_FEATURE_NETMON, 1000, 0);
    }
    peerReport(10 * kSecond, 0);
    EXPECT_EQ(m_flow->current.rawEgressPacketRate, 500) << "the first interval counts as one second";
    EXPECT_EQ(m_flow->current.rawEgressByteRate, 500000u);
    for (int i = 0; i < 500; ++i) {
        m_api->countEgressPacket(m_flow, STATS_FEATURE_NETMON, 1000, 0);
    }
    peerReport(12 * kSecond, 0);
    EXPECT_EQ(m_flow->current.rawEgressPacketRate, 250);
    EXPECT_EQ(m_flow->current.rawEgressByteRate, 250000u);
    // A second report within the same millisecond changes no rate and divides by nothing.
    peerReport(12 * kSecond + 10, 0);
    EXPECT_EQ(m_flow->current.rawEgressPacketRate, 250);
    peerReport(13 * kSecond, 0);
    EXPECT_EQ(m_flow->current.rawEgressPacketRate, 0);
    EXPECT_EQ(m_flow->current.rawIngressAppByteRate, 0u);
}

TEST_F(StatsApiTest, ratesBeyondTheirFieldAreHeldAtTheMaximum)
{
    m_flow->current.egressNetPackets = 100000;
    m_flow->current.egressNetBytes = 10000000000ull;
    peerReport(10 * kSecond, 0);
    EXPECT_EQ(m_flow->current.rawEgressPacketRate, UINT16_MAX);
    EXPECT_EQ(m_flow->current.rawEgressByteRate, UINT32_MAX);
    EXPECT_LE(m_flow->current.egressPacketRate.average, UINT16_MAX);
    EXPECT_GT(m_flow->current.egressByteRate.average, 400000000u) << "not wrapped to a small value";
}

TEST_F(StatsApiTest, delayAccumulatorNeverGoesBelowZeroOrWraps)
{
    m_api->reportPacketDelay(m_flow, 500);
    EXPECT_EQ(m_flow->current.delayAccumulator, 500u);
    m_api->reportPacketDelay(m_flow, -2000);
    EXPECT_EQ(m_flow->current.delayAccumulator, 0u);
    m_flow->current.delayAccumulator = UINT32_MAX - 10;
    m_api->reportPacketDelay(m_flow, 1000);
    EXPECT_EQ(m_flow->current.delayAccumulator, UINT32_MAX);
}

struct CountCase {
    const char* name;
    bool egress;
    uint16_t feature;
    uint32_t event;
    size_t packetsField;
    size_t bytesField; // 0: no byte counter
};

#define FIELD(f) offsetof(statsBlock_t, f)
const CountCase kCountCases[] = {
    {"netmonEgress", true, 4, 9, FIELD(egressNetPackets), FIELD(egressNetBytes)},
    {"fecProtectedEgress", true, 2, 8, FIELD(egressProtectedPackets), FIELD(egressProtectedBytes)},
    {"fecRedundant", true, 2, 5, FIELD(redundantPackets), 0},
    {"endpointFromApplication", true, 1, 0, FIELD(egressAppPackets), FIELD(egressAppBytes)},
    {"endpointRetransmit", true, 1, 2, FIELD(retransmittedPackets), 0},
    {"endpointConsumedEgress", true, 1, 7, FIELD(egressConsumedPackets), 0},
    {"netmonIngress", false, 4, 0, FIELD(ingressNetPackets), FIELD(ingressNetBytes)},
    {"fecProtectedIngress", false, 2, 8, FIELD(ingressProtectedPackets), FIELD(ingressProtectedBytes)},
    {"fecRecovered", false, 2, 6, FIELD(recoveredPackets), 0},
    {"endpointToApplication", false, 1, 1, FIELD(ingressAppPackets), FIELD(ingressAppBytes)},
    {"endpointConsumedIngress", false, 1, 7, FIELD(ingressConsumedPackets), 0},
};
#undef FIELD

TEST_F(StatsApiTest, eachCountingCaseTouchesExactlyItsCounters)
{
    for (const CountCase& c : kCountCases) {
        SCOPED_TRACE(c.name);
        std::memset(&m_flow->current, 0, sizeof(m_flow->current));
        (c.egress ? m_api->countEgressPacket : m_api->countIngressPacket)(m_flow, c.feature, 1234, c.event);
        statsBlock_t expected{};
        std::memset(&expected, 0, sizeof(expected));
        auto* bytes = reinterpret_cast<unsigned char*>(&expected);
        uint32_t one = 1;
        std::memcpy(bytes + c.packetsField, &one, sizeof(one));
        if (c.bytesField != 0) {
            uint64_t length = 1234;
            std::memcpy(bytes + c.bytesField, &length, sizeof(length));
        }
        EXPECT_EQ(std::memcmp(&expected, &m_flow->current, sizeof(expected)), 0);
    }
    // Combinations outside the table, and a missing instance, count nothing.
    std::memset(&m_flow->current, 0, sizeof(m_flow->current));
    m_api->countEgressPacket(m_flow, 1, 100, 1);
    m_api->countIngressPacket(m_flow, 2, 100, 5);
    m_api->countEgressPacket(m_flow, 3, 100, 0);
    m_api->countEgressPacket(nullptr, 4, 100, 0);
    statsBlock_t zero{};
    std::memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(std::memcmp(&zero, &m_flow->current, sizeof(zero)), 0);
}

TEST_F(StatsApiTest, reportLayoutAndWireBytes)
{
    EXPECT_EQ(sizeof(statsReport_t), 48u);
    EXPECT_EQ(sizeof(statsInstance_t), 568u);
    struct Offset {
        size_t actual;
        size_t expected;
    } offsets[] = {
        {offsetof(statsReport_t, networkLoss), 0},       {offsetof(statsReport_t, correctedLoss), 2},
        {offsetof(statsReport_t, burstLength), 4},       {offsetof(statsReport_t, burstLoss), 6},
        {offsetof(statsReport_t, delayIndicator), 8},    {offsetof(statsReport_t, egressAppPackets), 12},
        {offsetof(statsReport_t, egressAppBytes), 16},   {offsetof(statsReport_t, egressNetBytes), 24},
        {offsetof(statsReport_t, egressNetPackets), 32}, {offsetof(statsReport_t, egressProtectedPackets), 36},
        {offsetof(statsReport_t, timeStamp), 40},        {offsetof(statsReport_t, echo), 44},
    };
    for (const Offset& o : offsets) {
        EXPECT_EQ(o.actual, o.expected);
    }
    statsReport_t report{0x0102,
                         0x0304,
                         0x0506,
                         0x0708,
                         0x090A0B0C,
                         0x0D0E0F10,
                         0x1112131415161718ull,
                         0x191A1B1C1D1E1F20ull,
                         0x21222324,
                         0x25262728,
                         0x292A2B2C,
                         0x2D2E2F30};
    uint8_t wire[STATS_REPORT_BYTES];
    statsReportEncode(&report, wire);
    for (int i = 0; i < STATS_REPORT_BYTES; ++i) {
        EXPECT_EQ(wire[i], i + 1) << "byte " << i;
    }
    statsReport_t back{};
    statsReportDecode(wire, &back);
    EXPECT_EQ(std::memcmp(&back, &report, sizeof(report)), 0);
}

TEST_F(StatsApiTest, reportCarriesTheInstanceFigures)
{
    m_flow->current.networkLoss.average = 11;
    m_flow->current.correctedLoss.average = 12;
    m_flow->current.burstLength.average = 13;
    m_flow->current.burstLoss.average = 14;
    m_flow->current.delay.average = 15;
    m_api->countEgressPacket(m_flow, STATS_FEATURE_ENDPOINT, 700, STATS_EVENT_FROM_APPLICATION);
    m_api->countEgressPacket(m_flow, STATS_FEATURE_NETMON, 800, 0);
    m_api->countEgressPacket(m_flow, STATS_FEATURE_BLOCKFEC, 900, STATS_EVENT_PROTECTED);
    statsReport_t report{};
    m_api->fillNewReport(m_flow, 77, &report);
    statsReport_t expected{11, 12, 13, 14, 15, 1, 700, 800, 1, 1, 77, 0};
    EXPECT_EQ(std::memcmp(&report, &expected, sizeof(report)), 0);
}

TEST_F(StatsApiTest, globalInstanceIsRecomputedAtMostOncePerSecond)
{
    m_api->resetGlobalStats();
    receiveNetworkPackets(90);
    peerReport(10 * kSecond, 100);
    EXPECT_EQ(m_global->current.ingressNetPackets, 90u);
    EXPECT_EQ(m_global->current.rawNetworkLoss, 1000) << "the first report recomputes";

    receiveNetworkPackets(50);
    peerReport(10 * kSecond + kSecond / 2, 200);
    EXPECT_EQ(m_global->current.ingressNetPackets, 140u) << "activity is added at once";
    EXPECT_EQ(m_global->current.rawNetworkLoss, 1000) << "but not recomputed within the second";

    receiveNetworkPackets(100);
    peerReport(11 * kSecond + 1, 250);
    EXPECT_EQ(m_global->current.rawNetworkLoss, 0) << "150 received of 150 sent since the last update";
}

TEST_F(StatsApiTest, periodicGlobalReportAtFirstSixthAndEleventhUpdate)
{
    m_api->resetGlobalStats();
    setprintPeriodicStats(1);
    for (uint32_t i = 0; i < 11; ++i) {
        peerReport((10 + 2 * i) * kSecond, 0);
    }
    EXPECT_EQ(m_log.count("Global Stats Report:"), 3u);
    m_log.clear();
    setprintPeriodicStatsInterval(0);
    for (uint32_t i = 0; i < 3; ++i) {
        peerReport((40 + 2 * i) * kSecond, 0);
    }
    EXPECT_EQ(m_log.count("Global Stats Report:"), 3u) << "an interval below 1 reports every update";
    setprintPeriodicStats(0);
    setprintPeriodicStatsInterval(5);
}

TEST_F(StatsApiTest, instanceLifecycleMessages)
{
    m_api->createInstance(&m_flow);
    EXPECT_TRUE(m_log.contains("was NOT re-initialized"));
    m_api->destroyInstance(nullptr);
    EXPECT_TRUE(m_log.contains("Destroy called on NULL Stats instance"));
    m_api->countIngressPacket(m_global, STATS_FEATURE_NETMON, 10, 0);
    m_api->resetGlobalStats();
    EXPECT_EQ(m_global->current.ingressNetPackets, 0u);
    EXPECT_TRUE(m_log.contains("was reset."));
}

} // namespace
