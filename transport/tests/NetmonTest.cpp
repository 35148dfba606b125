// The network monitor between two ends of the wire: stamps made on one flow and measured on the
// other, the report block through the real statistics service, and the configuration nodes.
#include "transport/src/netmon/netmon.h"
#include "transport/src/core/apiRegistry.h"
#include "transport/tests/testing/GlobalSetting.h"
#include "transport/tests/testing/WireLink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using VessaTesting::Bytes;

// Records the figures the monitor reports; everything else goes to the real service.
struct Recorded {
    std::vector<uint16_t> losses;
    std::vector<int32_t> delays;
    unsigned egress = 0;
    unsigned ingress = 0;
};
// File scope is needed because the recording table holds plain function pointers: its lambdas
// capture nothing and can reach no fixture member. Counts would otherwise run on from one test or
// table case to the next, so it is reset before each.
Recorded g_recorded;

// The two counters and the two figure reports are recorded here. Entries not assigned keep the
// zero value from api{}, so a monitor path that starts using another entry needs it added here
// first.
stats_api_t recordingStats()
{
    stats_api_t api{};
    api.countEgressPacket = [](statsInstance_t*, uint16_t feature, uint32_t, uint32_t) {
        EXPECT_EQ(STATS_FEATURE_NETMON, feature);
        g_recorded.egress++;
    };
    api.countIngressPacket = [](statsInstance_t*, uint16_t, uint32_t, uint32_t) { g_recorded.ingress++; };
    api.reportPacketLoss = [](statsInstance_t*, uint16_t lost) { g_recorded.losses.push_back(lost); };
    api.reportPacketDelay = [](statsInstance_t*, int32_t change) { g_recorded.delays.push_back(change); };
    return api;
}

class NetmonTest : public VessaTesting::WireLinkTest {
protected:
    // The base fixture comes first because the tests build units on its flows. Both monitors share
    // one recording table, so a test tells the sides apart by counter: egress for stamping,
    // ingress for arrivals.
    void SetUp() override
    {
        WireLinkTest::SetUp();
        g_recorded = Recorded();
        m_recording = recordingStats();
        m_tx.stats = &m_recording;
        m_rx.stats = &m_recording;
    }
    void TearDown() override
    {
        // Registering null metadata on the four root nodes undoes what the configuration and
        // statistics tests register, so no test depends on nodes left by an earlier one.
        for (tkeyMnode_t* n : {&dtreeGcfgNetmon[0], &dtreeFcfgNetmon[0], &dtreeGstatsNetmon[0], &dtreeFstatsNetmon[0]})
            dtreeRegisterMetaData(n, nullptr);
        // A test may have installed an accessor that returns a pointer to m_rx, which dies with
        // this fixture, so the accessor must not outlive it.
        netmonSetInstanceAccessor(nullptr);
        WireLinkTest::TearDown();
    }

    // A unit stamped by the sending monitor with the given sequence and send time, as it arrives.
    apu_t* stamped(uint16_t sequence, uint32_t sentMs)
    {
        // Setting the counter by hand lets a case create gaps, repeats and wraps without sending
        // the units in between. The unit then goes through close and open, so the receiver reads
        // the stamp from wire bytes. The caller owns the returned unit and must free it.
        m_tx.nextEgressSequence = sequence;
        apu_t* unit = makeUnit(&m_a, Bytes{1, 2, 3});
        EXPECT_TRUE(netmonStampEgress(&m_tx, unit, sentMs));
        apu_t* received = open(&m_b, close(&m_a, unit));
        EXPECT_NE(nullptr, received);
        return received;
    }

    // Delivers one stamped unit to the receiving monitor and returns its result: 1 when the stamp
    // was measured, 0 when it was late or repeated. The callers sum these results.
    int arrive(uint16_t sequence, uint32_t sentMs, uint32_t nowMs)
    {
        apu_t* unit = stamped(sequence, sentMs);
        int measured = netmonProcessIngressRx(&m_rx, &m_b, unit, nowMs);
        EXPECT_EQ(Bytes({1, 2, 3}), payloadOf(unit)) << "the stamp leaves the payload as it was";
        apuFree(unit);
        return measured;
    }

    stats_api_t m_recording{};
    netmonInstance_t m_tx{};
    netmonInstance_t m_rx{};
};

// Loss is the gap between neighbouring sequences: 11 then 14 gives 14 - 11 - 1 = 2. Delay is the
// change in transit time, in microseconds although the inputs are milliseconds: transits of 10, 15
// and 10 ms give 5000 and -5000. At the time wrap, 65546 is stamped as 10 and 65561 counts as 25,
// so the transit is 15 ms against 10 before, again 5000.
TEST_F(NetmonTest, StampsMeasureLossAndDelay)
{
    struct Arrival {
        uint16_t sequence;
        uint32_t sent, now;
    };
    struct {
        const char* name;
        std::vector<Arrival> arrivals;
        std::vector<uint16_t> losses;
        std::vector<int32_t> delays;
    } cases[] = {
        {"10, 11, 14: one loss of two", {{10, 100, 150}, {11, 120, 170}, {14, 180, 230}}, {2}, {0, 0}},
        {"a late and a repeated unit change nothing",
         {{10, 100, 150}, {12, 140, 190}, {11, 120, 200}, {12, 140, 210}},
         {1},
         {0}},
        {"sequence wraps without a loss", {{65534, 0, 10}, {65535, 20, 30}, {0, 40, 50}, {1, 60, 70}}, {}, {0, 0, 0}},
        {"queueing shows as a delay change in microseconds",
         {{1, 1000, 1010}, {2, 1020, 1035}, {3, 1040, 1050}},
         {},
         {5000, -5000}},
        {"send time wraps at 16 bits", {{1, 65530, 65540}, {2, 65546, 65561}}, {}, {5000}},
        {"a first stamp past 32767 is the reference, not a late unit", {{40000, 5, 7}, {40001, 6, 8}}, {}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_recorded = Recorded();
        // A new receiving monitor has no reference stamp, so the first arrival of each case sets
        // it. Clearing also drops the statistics table, which must be set again. The sender needs
        // no reset because stamped() overwrites its sequence.
        m_rx = netmonInstance_t{};
        m_rx.stats = &m_recording;
        unsigned measured = 0;
        for (const Arrival& a : c.arrivals)
            measured += arrive(a.sequence, a.sent, a.now);
        EXPECT_EQ(c.losses, g_recorded.losses);
        EXPECT_EQ(c.delays, g_recorded.delays);
        EXPECT_EQ(c.arrivals.size(), g_recorded.ingress) << "every unit is counted";
        // The first unit is measured but has no predecessor, so it yields no delay; hence the one
        // extra. In the late and repeated case four units arrive, two are measured and one delay
        // is reported.
        EXPECT_EQ(c.delays.size() + 1, measured);
    }
}

TEST_F(NetmonTest, EgressNumbersUnitsAndAUnitWithoutStampIsCountedOnly)
{
    // Starting at the top of the 16-bit range makes the second stamp wrap to 0.
    m_tx.nextEgressSequence = 65535;
    for (uint16_t expected : {65535, 0, 1}) {
        apu_t* unit = makeUnit(&m_a, Bytes{9});
        ASSERT_TRUE(netmonStampEgress(&m_tx, unit, 70000));
        // The attribute value is an integer that carries a pointer to the stamp. The stamp is read
        // before the unit is freed.
        auto* stamp =
            reinterpret_cast<netmon_attribute_t*>(static_cast<uintptr_t>(apuGetAttribute(unit, IPQ_ATTR_NETMON)));
        ASSERT_NE(nullptr, stamp);
        EXPECT_EQ(expected, stamp->counter);
        // The send time keeps its low 16 bits only: 70000 becomes 4464.
        EXPECT_EQ(70000u & 0xFFFF, stamp->timeStamp);
        apuFree(unit);
    }
    EXPECT_EQ(3u, g_recorded.egress);

    // This unit never passes the sending monitor, so it arrives without a stamp. The receiver logs
    // that and returns 0, yet still counts the arrival.
    apu_t* plain = open(&m_b, close(&m_a, makeUnit(&m_a, Bytes{4, 5})));
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(0, netmonProcessIngressRx(&m_rx, &m_b, plain, 10));
    EXPECT_TRUE(m_log.contains("failed to deserialize netmon attribute"));
    EXPECT_EQ(1u, g_recorded.ingress);
    apuFree(plain);
}

// Runs the monitors against the real statistics service instead of the recording table. Each side
// has its own statistics instance, so a figure of the sender that shows up in m_statsB must have
// travelled in a report.
class NetmonStatsTest : public NetmonTest {
protected:
    void SetUp() override
    {
        NetmonTest::SetUp();
        m_api = static_cast<stats_api_t*>(selectApiProvider(API_STATS, 1, STATS_API_VERSION));
        ASSERT_NE(nullptr, m_api);
        m_api->createInstance(&m_statsA);
        m_api->createInstance(&m_statsB);
        // Clearing both monitors removes the pointers to the recording table set by the parent
        // fixture before the real service is attached.
        m_tx = {};
        m_rx = {};
        m_tx.stats = m_rx.stats = m_api;
        m_tx.flowStats = m_statsA;
        m_rx.flowStats = m_statsB;
    }
    void TearDown() override
    {
        // The instances go back to the service that created them, while the fixture below is still
        // up.
        m_api->destroyInstance(m_statsA);
        m_api->destroyInstance(m_statsB);
        NetmonTest::TearDown();
    }
    stats_api_t* m_api = nullptr;
    statsInstance_t* m_statsA = nullptr;
    statsInstance_t* m_statsB = nullptr;
};

TEST_F(NetmonStatsTest, ReportBlockCarriesOneSidesFiguresToTheOther)
{
    // Stamping alone raises the egress count, so the seven units are freed without being sent.
    for (int i = 0; i < 7; ++i) {
        apu_t* unit = makeUnit(&m_a, Bytes{1});
        netmonStampEgress(&m_tx, unit, 100 + i);
        apuFree(unit);
    }
    // The buffer is four bytes larger than a report, which shows that the returned length is the
    // report's own 48 bytes and not the space offered. With one byte too few the fill returns 0.
    uint8_t block[NETMON_REPORT_BYTES + 4] = {};
    EXPECT_EQ(0u, netmonFillNewReport(&m_tx, 123456, block, NETMON_REPORT_BYTES - 1));
    ASSERT_EQ(48u, netmonFillNewReport(&m_tx, 123456, block, sizeof(block)));
    statsReport_t sent{};
    statsReportDecode(block, &sent);
    EXPECT_EQ(7u, sent.egressNetPackets);
    EXPECT_EQ(123456u, sent.timeStamp);

    // A length other than 48 is refused and logged before the good report is accepted. The
    // receiver stamped nothing itself, so the 7 found afterwards can only come from the block.
    EXPECT_EQ(0, netmonProcessPeerReport(&m_rx, 200000, block, 47));
    EXPECT_TRUE(m_log.contains("is not the 48 bytes of a report"));
    ASSERT_EQ(1, netmonProcessPeerReport(&m_rx, 200000, block, 48));
    EXPECT_EQ(7u, m_statsB->latestPeerReport.egressNetPackets);
    EXPECT_EQ(123456u, m_statsB->latestPeerReport.timeStamp);
}

const auto setGlobal = VessaTesting::setGlobalU32;

// The period range includes both ends, 5 and 600. The order of the rows matters: 600 is the last
// accepted period and is what the read-back below expects.
TEST_F(NetmonStatsTest, GlobalSettingsAreValidatedAppliedAndReadBack)
{
    netmonRegisterGlobalConfig();
    struct {
        const char* name;
        tkeyMnode_t* node;
        uint32_t value;
        bool accepted;
    } cases[] = {
        {"period 4 is below the range", &dtreeGcfgNetmon[2], 4, false},
        {"period 601 is above it", &dtreeGcfgNetmon[2], 601, false},
        {"period 5", &dtreeGcfgNetmon[2], 5, true},
        {"period 600", &dtreeGcfgNetmon[2], 600, true},
        {"periodic logging on", &dtreeGcfgNetmon[1], 1, true},
        {"clear", &dtreeGcfgNetmon[3], 1, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.accepted, setGlobal(c.node, c.value)) << c.name;

    dtreeContext_t get;
    dtreeConstructor(&get, DTREE_GLOBAL_CONFIG, DTREE_GET);
    dtreeAddGetU32Node(&get, &dtreeGcfgNetmon[1]);
    dtreeAddGetU32Node(&get, &dtreeGcfgNetmon[2]);
    // A fetch returns 1 when the nodes deliver values; the clear node, which can only be set,
    // makes it return 0 further down.
    EXPECT_EQ(1, dtreeFetch(&get));
    uint32_t periodic = 0, period = 0;
    EXPECT_EQ(0, dtreeFindU32Value(&get, &dtreeGcfgNetmon[1], &periodic));
    EXPECT_EQ(0, dtreeFindU32Value(&get, &dtreeGcfgNetmon[2], &period));
    EXPECT_EQ(1u, periodic);
    EXPECT_EQ(600u, period);
    dtreeDestructor(&get);
    // These settings are global and outlive the fixture, so they are put back while the nodes are
    // still registered; TearDown removes the registration.
    setGlobal(&dtreeGcfgNetmon[1], 0);
    setGlobal(&dtreeGcfgNetmon[2], 5);

    dtreeContext_t clearGet;
    dtreeConstructor(&clearGet, DTREE_GLOBAL_CONFIG, DTREE_GET);
    dtreeAddGetU32Node(&clearGet, &dtreeGcfgNetmon[3]);
    EXPECT_EQ(0, dtreeFetch(&clearGet)) << "the clear node has no value to read";
    dtreeDestructor(&clearGet);
}

TEST_F(NetmonStatsTest, StatisticsNodesHandOutTheWholeInstance)
{
    netmonRegisterGlobalStats();
    netmonRegisterFlowStats();
    // Static because the accessor and the lookup are lambdas without captures and have no other
    // way to reach the instance.
    static netmonInstance_t* s_instance;
    s_instance = &m_rx;
    netmonSetInstanceAccessor([](void*) { return s_instance; });
    static const dtreeFeatureLookup_t lookup = {[](void*, uint8_t, const void** featureClass) -> void* {
                                                    *featureClass = nullptr;
                                                    return &s_instance;
                                                },
                                                nullptr};
    dtreeSetFeatureLookup(&lookup);
    // A value that is not zero makes the comparison of the whole block below tell this instance
    // from an empty one.
    m_statsB->current.egressNetPackets = 4242;

    dtreeContext_t context;
    ASSERT_EQ(0, dtreeConstructor(&context, DTREE_FLOW_STATS, DTREE_GET));
    // Flow statistics are looked up for a flow, so the context needs one before the fetch. The
    // global query below sets none.
    context.flow = &m_b;
    ASSERT_EQ(0, dtreeAddGetExternalDataNode(&context, &dtreeFstatsNetmon[1]));
    EXPECT_EQ(1, dtreeFetch(&context));
    const void* data = nullptr;
    uint64_t length = 0;
    ASSERT_EQ(0, dtreeFindExternalData(&context, &dtreeFstatsNetmon[1], &data, &length));
    // Asserted, not just expected, because the comparison that follows reads 568 bytes from the
    // returned pointer.
    ASSERT_EQ(568u, length);
    EXPECT_EQ(0, memcmp(data, m_statsB, 568));
    dtreeDestructor(&context);
    dtreeSetFeatureLookup(nullptr);

    ASSERT_EQ(0, dtreeConstructor(&context, DTREE_GLOBAL_STATS, DTREE_GET));
    ASSERT_EQ(0, dtreeAddGetExternalDataNode(&context, &dtreeGstatsNetmon[1]));
    EXPECT_EQ(1, dtreeFetch(&context));
    ASSERT_EQ(0, dtreeFindExternalData(&context, &dtreeGstatsNetmon[1], &data, &length));
    EXPECT_EQ(568u, length);
    dtreeDestructor(&context);
}

} // namespace
