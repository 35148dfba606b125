// The library's own pipeline features end to end: two flows of the real pipeline, flow table,
// packet units, header service, statistics and timer service, the egress of one handed to the
// ingress of the other through a seeded lossy link. The packet-queue boundary is a capture.
#include "transport/src/blockfec/blockfecFeature.h"
#include "transport/src/bridge/queueManager.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/dtree/dtree.h"
#include "transport/src/flow/flowContext.h"
#include "transport/src/flow/flowTable.h"
#include "transport/src/ipq/featureHandshake.h"
#include "transport/src/ipq/serviceMessage.h"
#include "transport/src/netmon/netmon.h"
#include "transport/src/npu/bufferNpu.h"
#include "transport/src/piggyback/pbenc.h"
#include "transport/src/testfeat/testFeatures.h"
#include "transport/tests/testing/GlobalSetting.h"
#include "transport/tests/testing/PipelineUnits.h"
#include "transport/tests/testing/RecoveryModels.h"
#include "transport/tests/testing/TransportFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// What the pipelines handed to the packet queues, per flow number and direction. Timer walks add
// from the timer thread.
struct Capture {
    // Guards both maps. The test thread adds units while it sends and receives, the timer thread
    // when a timer fires, and the helpers of the fixture read under the same lock.
    std::mutex mutex;
    // Signalled for each unit added, in either direction; the wait helpers therefore look at their
    // own count again after waking.
    std::condition_variable changed;
    // Units in both maps belong to the capture. Those in egress are freed when datagrams takes
    // them, the others in TearDown.
    std::map<int32_t, std::vector<apu_t*>> egress;
    std::map<int32_t, std::vector<apu_t*>> ingress;
};
// The queue callbacks are plain functions without a link to the fixture, so they find the running
// test's capture through this pointer. SetUp sets it before a flow exists and TearDown clears it
// after the flows are gone.
Capture* g_capture;

// Reports room at all times, so the pipelines are not held back by the queue.
int isFull(uint32_t, int32_t, void*)
{
    return 0;
}

// Takes the unit over from the pipeline and keeps it under its flow number; the answer 0 tells the
// caller that it was accepted.
int enqueue(uint32_t direction, int32_t flow, void*, apu_t* unit)
{
    std::lock_guard<std::mutex> lock(g_capture->mutex);
    (direction == FLOW_EGRESS ? g_capture->egress : g_capture->ingress)[flow].push_back(unit);
    g_capture->changed.notify_all();
    return 0;
}

const auto payloadOf = VessaTesting::payloadBytes;

// Payload of the n-th application unit: its number, then bytes that differ per unit.
Bytes appUnit(unsigned n, size_t size)
{
    // Two bytes are the minimum, because the unit's number has to fit: a requested size of 1 gives
    // 2 bytes.
    Bytes b(size < 2 ? 2 : size);
    // The content depends on number and position, so a payload put together from the wrong unit is
    // noticed. For n = 3 the byte at index 2 is 3 * 31 + 2 * 7 = 107; the first two bytes are then
    // replaced by 0 and 3.
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(n * 31 + i * 7);
    b[0] = static_cast<uint8_t>(n >> 8);
    b[1] = static_cast<uint8_t>(n);
    return b;
}

// Reads back the number appUnit stored, high byte first. A payload too short to hold one gives
// 0xFFFF, which none of the tests uses as a number.
unsigned numberOf(const Bytes& b)
{
    return b.size() >= 2 ? (b[0] << 8 | b[1]) : 0xFFFFu;
}

uint64_t bit(uint64_t number)
{
    return FEATURE_BIT(number);
}

class FeaturePipelineTest : public VessaTesting::TransportTest {
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        g_capture = &m_capture;
        apuSetAttributeCatalogue(ipqSchemaCatalogue(), IPQ_SCHEMA_CATALOGUE_SIZE);
        ASSERT_EQ(init_module_apu(&m_apuModule), 0);
        ASSERT_EQ(init_module_pipeline(&m_module), 0);
        // The queue provider is replaced after the pipeline module has started and before a flow
        // is made. The flow provider is left as it is, so locks, timers and flow contexts are the
        // real ones.
        m_savedQueues = cachedApiProviders[CACHED_API_PACKET_QUEUE];
        cachedApiProviders[CACHED_API_PACKET_QUEUE] = &m_queues;
        m_flows = static_cast<flow_api_t*>(cachedApiProviders[CACHED_API_FLOW]);
        ASSERT_NE(nullptr, m_flows);
    }

    void TearDown() override
    {
        // Flows go first, while the capture and its queue provider are still in place, so a unit
        // put out by a late timer has somewhere to go. deleteFlow is given a flow that the caller
        // has locked, and flowContextRelease releases its context.
        for (flowContext_t* flow : m_made) {
            ASSERT_EQ(m_flows->lockFlow(static_cast<int32_t>(flow->number)), flow);
            m_flows->deleteFlow(static_cast<int32_t>(flow->number), flowContextRelease);
        }
        {
            // Frees what the tests left behind: egress units that were not taken and all units
            // passed up. The inner block gives the lock back before the modules stop.
            std::lock_guard<std::mutex> lock(m_capture.mutex);
            for (auto* side : {&m_capture.egress, &m_capture.ingress})
                for (auto& flow : *side)
                    for (apu_t* unit : flow.second)
                        apuFree(unit);
        }
        cachedApiProviders[CACHED_API_PACKET_QUEUE] = m_savedQueues;
        uninit_module_pipeline(&m_module);
        uninit_module_apu(&m_apuModule);
        apuSetAttributeCatalogue(nullptr, 0);
        // The settings test changes these globals, and new flows copy them, so they are put back
        // for the tests that follow.
        set_global_tlr(BLOCKFEC_DEFAULT_TLR);
        set_global_fecOperatingMode(FEC_MODE_PROTECT);
        g_capture = nullptr;
        TransportTest::TearDown();
    }

    // A flow whose pipeline holds the features of the mask, all required.
    flowContext_t* makeFlow(uint64_t features)
    {
        void* context = nullptr;
        // The flow comes back locked and stays so until its pipeline is built; a negative result
        // would mean that none was created.
        EXPECT_GE(m_flows->createLockedFlow("feature test", &context), 0);
        auto* flow = static_cast<flowContext_t*>(context);
        dtreeContext_t configuration;
        dtreeConstructor(&configuration, DTREE_FLOW_CONFIG, DTREE_SET);
        // The first mask is the required one; the other two stay empty. They reach the flow
        // through a configuration tree, so initializeFlowContext builds the pipeline from them.
        const uint64_t masks[3] = {features, 0, 0};
        EXPECT_EQ(0, dtreeAddSetExternalData(&configuration, &dtreeFcfgCore[1], masks, sizeof(masks)));
        EXPECT_EQ(0, initializeFlowContext(flow, &configuration));
        dtreeDestructor(&configuration);
        m_flows->unlockFlow(flow);
        // Remembered so that TearDown deletes it; a test does not delete its flows itself.
        m_made.push_back(flow);
        return flow;
    }

    // Gives two flows each other's secrets.
    static void pair(flowContext_t* a, flowContext_t* b)
    {
        // Each flow's peer secret must equal the other's own secret, or the trailer check in
        // receive reports a mismatch. The two values differ, so mixing up own and peer would show.
        // Call this before the first send.
        a->wire->cc.ownSecret = a->wire->cc.altOwnSecret = 0x13572468;
        b->wire->cc.ownSecret = b->wire->cc.altOwnSecret = 0x24681357;
        a->wire->cc.peerSecret = b->wire->cc.ownSecret;
        b->wire->cc.peerSecret = a->wire->cc.ownSecret;
    }

    std::vector<std::string> order(flowContext_t* flow)
    {
        // Walks the instances from the first to the last, so the names come out in pipeline order
        // and not in the order of the mask bits.
        std::vector<std::string> names;
        for (featureInstance_t* i = flow->pipeline->first; i != nullptr; i = i->next)
            names.emplace_back(i->featureClass->name);
        return names;
    }

    // Sends one application unit through the flow's egress, as the core does, with the flow locked.
    void send(flowContext_t* flow, const Bytes& data, void (*attach)(apu_t*) = nullptr)
    {
        // The flow stays locked until the dispatch has returned, which keeps the timer thread out
        // of it meanwhile.
        ASSERT_EQ(flow, m_flows->lockFlow(static_cast<int32_t>(flow->number)));
        apu_t* unit = flowContextCreateApu(flow);
        ASSERT_NE(nullptr, unit);
        ASSERT_EQ(1, apuInsertPayload(unit, 6, 0, data.size()));
        uint64_t length = 0;
        memcpy(apuGetPayload(unit, 6, nullptr, &length), data.data(), data.size());
        // The header is opened before attach runs, and attach runs before the dispatch, so a test
        // can plant an attribute that the features then see on their way.
        flow->wire->cc.header->openHeader(flow->wire, unit);
        if (attach != nullptr)
            attach(unit);
        eventContext_t context;
        prepareContext(&context, flow);
        // From here on the unit belongs to the pipeline; it reaches the capture through enqueue,
        // which is why it is not freed here.
        dispatchEgressApu(&context, unit);
        m_flows->unlockFlow(flow);
    }

    // The datagrams the flow has put out so far (taken from the capture).
    std::vector<Bytes> datagrams(flowContext_t* flow)
    {
        // Copies the bytes out, frees the units and empties the list, so the next call returns
        // just what was sent since.
        std::lock_guard<std::mutex> lock(m_capture.mutex);
        std::vector<Bytes> out;
        for (apu_t* unit : m_capture.egress[static_cast<int32_t>(flow->number)]) {
            out.push_back(payloadOf(unit));
            apuFree(unit);
        }
        m_capture.egress[static_cast<int32_t>(flow->number)].clear();
        return out;
    }

    // Receives a datagram as the receive path does: trailer check, then the flow's ingress.
    void receive(flowContext_t* flow, const Bytes& datagram)
    {
        ASSERT_EQ(flow, m_flows->lockFlow(static_cast<int32_t>(flow->number)));
        npuDataDescriptor_t d{datagram.size(), 0, datagram.data()};
        apu_t* unit = apuFromNative(&d);
        ASSERT_NE(nullptr, unit);
        // The check needs the peer secret that pair sets. Its result and the mismatch flag are
        // looked at before the dispatch, so a datagram with a bad trailer ends the helper and does
        // not reach the features.
        int mismatch = 0;
        ASSERT_TRUE(flow->wire->cc.protocol->isIpqHeader(flow->wire, unit, &mismatch));
        ASSERT_EQ(0, mismatch);
        eventContext_t context;
        prepareContext(&context, flow);
        dispatchIngressApu(&context, unit);
        m_flows->unlockFlow(flow);
    }

    // The application payloads the flow has passed up so far.
    std::vector<Bytes> delivered(flowContext_t* flow)
    {
        // Leaves the units in the capture, unlike datagrams: a second call returns the earlier
        // payloads again, and TearDown frees them.
        std::lock_guard<std::mutex> lock(m_capture.mutex);
        std::vector<Bytes> out;
        for (apu_t* unit : m_capture.ingress[static_cast<int32_t>(flow->number)])
            out.push_back(payloadOf(unit));
        return out;
    }

    // Waits, bounded, until the flow has passed up count units (a timer may have to fire first).
    bool waitDelivered(flowContext_t* flow, size_t count)
    {
        // The count is checked before sleeping and after each wake-up, so a unit that arrived
        // earlier is not missed. After 20 seconds the result is false. More units than asked for
        // also end the wait, so callers compare the exact list afterwards.
        std::unique_lock<std::mutex> lock(m_capture.mutex);
        return m_capture.changed.wait_for(lock, std::chrono::seconds(20), [&] {
            return m_capture.ingress[static_cast<int32_t>(flow->number)].size() >= count;
        });
    }

    // Counts the datagrams still in the capture, that is, those put out since the last call of
    // datagrams.
    bool waitDatagrams(flowContext_t* flow, size_t count)
    {
        std::unique_lock<std::mutex> lock(m_capture.mutex);
        return m_capture.changed.wait_for(lock, std::chrono::seconds(20), [&] {
            return m_capture.egress[static_cast<int32_t>(flow->number)].size() >= count;
        });
    }

    // The peer's report as the statistics service would hold it after a service report.
    void peerReports(flowContext_t* flow, uint16_t networkLoss, uint16_t burstLoss)
    {
        // Writes the report straight into the flow's statistics, so no service message has to
        // travel. The values are hundredths of a percent: 300 is 3 %. Set them before sending,
        // since the encoder decides on protection from them.
        flow->statistics->latestPeerReport.networkLoss = networkLoss;
        flow->statistics->latestPeerReport.burstLoss = burstLoss;
    }

    Capture m_capture;
    packet_queue_api_t m_queues{isFull, enqueue};
    void* m_savedQueues = nullptr;
    flow_api_t* m_flows = nullptr;
    std::vector<flowContext_t*> m_made;
    module_api_t m_module{"module_pipeline"};
    module_api_t m_apuModule{"module_apu"};
};

TEST_F(FeaturePipelineTest, FeaturesTakeTheirPlacesAndOverhead)
{
    // The overhead is written as a sum: the features' own bytes, 10 for the monitor and 6 that
    // each case has. Video comes to 31, audio to 22 and the test features to 24.
    struct {
        const char* name;
        uint64_t features;
        std::vector<std::string> order;
        uint64_t overhead;
    } cases[] = {
        {"video", bit(FEATURE_BLOCKFEC) | bit(FEATURE_NETMON), {"blockfec", "netmon"}, 15 + 10 + 6},
        {"audio", bit(FEATURE_PBENC) | bit(FEATURE_NETMON), {"pbenc", "netmon"}, 6 + 10 + 6},
        {"test features",
         bit(FEATURE_TEST1) | bit(FEATURE_TEST2) | bit(FEATURE_NETMON),
         {"test1", "test2", "netmon"},
         4 + 4 + 10 + 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        flowContext_t* flow = makeFlow(c.features);
        EXPECT_EQ(c.order, order(flow));
        eventContext_t context;
        prepareContext(&context, flow);
        featureIoctl_t query{};
        // The query goes through the features of the pipeline, which add up their bytes in
        // query.value. The flow's MTU must then be the base layer's less this sum.
        EXPECT_EQ(1, featureIoctlEventGet(&context, FEATURE_IOCTL_MTU, &query));
        EXPECT_EQ(c.overhead, query.value);
        updateFlowContextMTU(flow);
        EXPECT_EQ(apuGetMtu(flow->baseLayer) - c.overhead, flow->mtu);
    }
}

// What the random-family code of k data and m parity units can give back for one block.
unsigned recoverable(unsigned k, unsigned m, unsigned lostData, unsigned lostParity)
{
    // The masks have one bit per unit, bit i for data or parity unit i of the block. The result is
    // a mask of the lost data units that can be restored.
    fecCode_t code{FEC_FAMILY_RANDOM, static_cast<uint8_t>(k), static_cast<uint8_t>(m)};
    return VessaTesting::fecRecoverable(code, lostData, lostParity);
}

// Latency timers long enough that a slow, loaded test machine never closes a block early; the
// decoder's still closes the last blocks of a run, after its two seconds.
void patientTimers(flowContext_t* flow)
{
    // Reaches into the feature's private state, so it must run after makeFlow and before the first
    // unit is sent. With 10000 ms for the encoder, a block of ten closes by count and not by time.
    auto* fec = static_cast<blockfecInstance_t*>(getPipelineFeature(flow, FEATURE_ID_BLOCKFEC)->data);
    fec->encoder->latencyTimeout = 10000;
    fec->decoder->latencyTimeout = 2000;
}

// A video flow at 3 % reported loss sends blocks of ten data units and six parity units; over a
// seeded link that loses, repeats and swaps neighbouring datagrams, the receiver passes up, in order
// and once each, every unit that arrived or that the code restores; the rest are lost.
TEST_F(FeaturePipelineTest, BlockFecRestoresWhatTheCodeAllowsOverALossyLink)
{
    struct {
        const char* name;
        double loss, duplicate, swap;
        unsigned seed;
    } cases[] = {{"no loss", 0.0, 0.0, 0.0, 1},
                 {"1 %", 0.01, 0.0, 0.0, 2},
                 {"5 %", 0.05, 0.0, 0.0, 3},
                 {"10 %", 0.10, 0.0, 0.0, 4},
                 {"5 % with repeats and swaps", 0.05, 0.05, 0.05, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        flowContext_t* a = makeFlow(bit(FEATURE_BLOCKFEC) | bit(FEATURE_NETMON));
        flowContext_t* b = makeFlow(bit(FEATURE_BLOCKFEC) | bit(FEATURE_NETMON));
        pair(a, b);
        patientTimers(a);
        patientTimers(b);
        peerReports(a, 300, 0);
        const unsigned units = 300;
        // Sizes run over 1 to 700 so that blocks mix short and long units: unit 10 has 1 + 530 =
        // 531 bytes. Unit 0 asks for 1 byte and gets 2, which the comparison below repeats because
        // it calls appUnit with the same size.
        for (unsigned n = 0; n < units; ++n)
            send(a, appUnit(n, 1 + (n * 53) % 700));
        std::vector<Bytes> wire = datagrams(a);
        // 300 units make 30 blocks and 480 datagrams. The code below finds a datagram as block *
        // 16 + i, so another number must stop the test here.
        ASSERT_EQ(units / 10 * 16, wire.size()) << "ten data and six parity units per block";

        // All three distributions draw from one seeded generator, so the order of the draws is
        // part of the case: adding or moving one changes which datagrams are lost.
        std::mt19937 random(c.seed);
        std::bernoulli_distribution drop(c.loss), repeat(c.duplicate), swap(c.swap);
        std::vector<unsigned> expected;
        std::vector<size_t> arrivals;
        for (unsigned block = 0; block < units / 10; ++block) {
            unsigned lostData = 0, lostParity = 0;
            for (unsigned i = 0; i < 16; ++i) {
                // Positions 0 to 9 of a block are data and 10 to 15 parity, so i = 12 sets bit 2
                // of lostParity. A lost datagram skips the draw for repeating.
                if (drop(random)) {
                    (i < 10 ? lostData |= 1u << i : lostParity |= 1u << (i - 10));
                    continue;
                }
                arrivals.push_back(block * 16 + i);
                if (repeat(random))
                    arrivals.push_back(block * 16 + i);
            }
            // Expected are the data units that arrived and those the model can restore. With data
            // unit 4 of block 2 lost, number 24 is expected just when bit 4 of back is set.
            unsigned back = recoverable(10, 6, lostData, lostParity);
            for (unsigned i = 0; i < 10; ++i)
                if (!(lostData & (1u << i)) || (back & (1u << i)))
                    expected.push_back(block * 10 + i);
        }
        // Runs over the finished list once, after the repeats were added. A datagram moved back by
        // one swap can be moved again by the next, so it may end up several places late.
        for (size_t i = 0; i + 1 < arrivals.size(); ++i)
            if (swap(random))
                std::swap(arrivals[i], arrivals[i + 1]);
        for (size_t i : arrivals)
            receive(b, wire[i]);
        // A block left with a gap is given up on when the decoder's latency timer fires.
        ASSERT_TRUE(waitDelivered(b, expected.size()));
        // The wait above ends as soon as the number of units is right; this comparison then checks
        // order, repeats and gaps.
        std::vector<Bytes> up = delivered(b);
        std::vector<unsigned> got;
        for (const Bytes& p : up)
            got.push_back(numberOf(p));
        EXPECT_EQ(expected, got);
        // EXPECT_EQ above does not stop the test, so the loop is bounded by the shorter list.
        for (size_t i = 0; i < up.size() && i < expected.size(); ++i)
            EXPECT_EQ(appUnit(got[i], 1 + (got[i] * 53) % 700), up[i]) << "unit " << got[i];
        EXPECT_EQ(units, a->statistics->current.egressProtectedPackets) << "every data unit counted as protected";
    }
}

TEST_F(FeaturePipelineTest, BlockFecSendsUnprotectedWhileTheLossIsLowOrBursty)
{
    // A loss of 4 equals the default target of a flow, and reaching it does not start protection.
    // In the last case 450 of 500 is burst loss, which marks the flow as bursty and leaves a
    // random part of 50.
    struct {
        const char* name;
        uint16_t network, burst;
    } cases[] = {{"no loss", 0, 0}, {"loss at the target", 4, 0}, {"mostly bursts", 500, 450}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        flowContext_t* a = makeFlow(bit(FEATURE_BLOCKFEC) | bit(FEATURE_NETMON));
        flowContext_t* b = makeFlow(bit(FEATURE_BLOCKFEC) | bit(FEATURE_NETMON));
        pair(a, b);
        peerReports(a, c.network, c.burst);
        // Twelve units are more than one block of ten, so parity would have shown up in the
        // datagram count if protection were on.
        for (unsigned n = 0; n < 12; ++n)
            send(a, appUnit(n, 40));
        std::vector<Bytes> wire = datagrams(a);
        ASSERT_EQ(12u, wire.size()) << "no parity";
        // Drops the sixth datagram. No wait follows: the later units have to come up during
        // receive, so up[5] is already unit 6.
        for (size_t i = 0; i < wire.size(); ++i)
            if (i != 5)
                receive(b, wire[i]);
        std::vector<Bytes> up = delivered(b);
        ASSERT_EQ(11u, up.size());
        EXPECT_EQ(appUnit(6, 40), up[5]) << "a lost unprotected unit holds nothing back";
    }
}

TEST_F(FeaturePipelineTest, BlockFecEncoderTimerClosesAShortBlock)
{
    flowContext_t* a = makeFlow(bit(FEATURE_BLOCKFEC) | bit(FEATURE_NETMON));
    flowContext_t* b = makeFlow(bit(FEATURE_BLOCKFEC) | bit(FEATURE_NETMON));
    pair(a, b);
    // The latency timers keep their own values here, without patientTimers, because the encoder's
    // timer is what has to close the block.
    peerReports(a, 300, 0);
    // Three units leave the block of ten open, so no parity is due until the timer fires.
    for (unsigned n = 0; n < 3; ++n)
        send(a, appUnit(n, 100));
    ASSERT_TRUE(waitDatagrams(a, 6)) << "three data units, then three parity units when the timer fires";
    std::vector<Bytes> wire = datagrams(a);
    ASSERT_EQ(6u, wire.size());
    // Loses the second data unit. Five of the six datagrams arrive, and the missing unit is
    // restored while they are received, so delivered is read without waiting.
    for (size_t i = 0; i < wire.size(); ++i)
        if (i != 1)
            receive(b, wire[i]);
    std::vector<Bytes> up = delivered(b);
    ASSERT_EQ(3u, up.size());
    EXPECT_EQ(appUnit(1, 100), up[1]) << "restored from the short block's parity";
}

// Sets one value, globally when flow is null and otherwise on that flow, and answers whether it
// was accepted. Adding the value to the tree is checked apart, so false stands for a refusal by
// the setting's handlers.
bool setConfig(flowContext_t* flow, tkeyMnode_t* node, uint32_t value)
{
    if (flow == nullptr)
        return VessaTesting::setGlobalU32(node, value);
    dtreeContext_t context;
    dtreeConstructor(&context, DTREE_FLOW_CONFIG, DTREE_SET);
    EXPECT_EQ(0, dtreeAddSetU32Value(&context, node, value));
    bool applied = setFlowContextConfiguration(flow, &context) == 0;
    dtreeDestructor(&context);
    return applied;
}

// Puts the node into a get tree, lets the flow or the global tree fill it in and then looks the
// value up. A null flow asks for the global setting.
uint32_t getConfig(flowContext_t* flow, tkeyMnode_t* node)
{
    dtreeContext_t context;
    dtreeConstructor(&context, flow != nullptr ? DTREE_FLOW_CONFIG : DTREE_GLOBAL_CONFIG, DTREE_GET);
    dtreeAddGetU32Node(&context, node);
    if (flow != nullptr)
        getFlowContextConfiguration(flow, &context);
    else
        dtreeFetch(&context);
    // Stays as the result when the node is not found, so a missing value fails the comparison and
    // is not taken for 0.
    uint32_t value = 0xDEAD;
    dtreeFindU32Value(&context, node, &value);
    dtreeDestructor(&context);
    return value;
}

TEST_F(FeaturePipelineTest, BlockFecSettingsAreValidatedAndNewFlowsTakeTheGlobalOnes)
{
    // Made before the globals change, to show that a flow copies them when it is made and does not
    // follow them later.
    flowContext_t* before = makeFlow(bit(FEATURE_BLOCKFEC));
    struct {
        const char* name;
        tkeyMnode_t* node;
        uint32_t value;
        bool accepted;
    } cases[] = {
        {"tlr 3 is below the range", &dtreeGcfgBlockfec[1], 3, false},
        {"tlr 10000 is above it", &dtreeGcfgBlockfec[1], 10000, false},
        {"tlr 9999", &dtreeGcfgBlockfec[1], 9999, true},
        {"mode 0", &dtreeGcfgBlockfec[2], 0, false},
        {"mode 4", &dtreeGcfgBlockfec[2], 4, false},
        {"mode 3", &dtreeGcfgBlockfec[2], 3, true},
        {"tlr 20", &dtreeGcfgBlockfec[1], 20, true},
    };
    // The order of the table matters: 9999 is accepted first and 20 last, and the refused values
    // leave the setting alone, so 20 and mode 3 remain for the checks below.
    for (const auto& c : cases)
        EXPECT_EQ(c.accepted, setConfig(nullptr, c.node, c.value)) << c.name;
    EXPECT_EQ(20u, getConfig(nullptr, &dtreeGcfgBlockfec[1]));
    EXPECT_EQ(3u, getConfig(nullptr, &dtreeGcfgBlockfec[2]));

    flowContext_t* after = makeFlow(bit(FEATURE_BLOCKFEC));
    EXPECT_EQ(20u, getConfig(after, &dtreeFcfgBlockfec[1])) << "a new flow takes the changed value";
    EXPECT_EQ(3u, getConfig(after, &dtreeFcfgBlockfec[2]));
    EXPECT_EQ(4u, getConfig(before, &dtreeFcfgBlockfec[1])) << "an existing flow keeps its own";

    // A flow's own setting has the same lower limit. The refused 3 is followed by an accepted 50,
    // which is then read back.
    EXPECT_FALSE(setConfig(before, &dtreeFcfgBlockfec[1], 3));
    EXPECT_TRUE(setConfig(before, &dtreeFcfgBlockfec[1], 50));
    EXPECT_EQ(50u, getConfig(before, &dtreeFcfgBlockfec[1]));

    // The setter goes past the handlers that refuse 3 in the tree. TearDown puts the default back,
    // so this value does not reach other tests.
    set_global_tlr(3);
    EXPECT_EQ(3u, get_global_tlr()) << "the direct setter stores any value";
}

TEST(BlockFecLossPicture, BurstyFlagHasADeadBand)
{
    // The burst share moves the flag: 450 of 500 sets it, 90 of 500 clears it, and 300 of 500 lies
    // between and keeps what was there. Without loss the flag also stays as it was. The random
    // part is loss less burst, 500 - 300 = 200, and 0 when the burst value is the larger.
    struct {
        const char* name;
        uint16_t network, burst;
        uint8_t wasBursty, bursty;
        uint32_t random;
    } cases[] = {
        {"burst 450 of 500 sets it", 500, 450, 0, 1, 50},
        {"burst 300 of 500 keeps it set", 500, 300, 1, 1, 200},
        {"burst 300 of 500 keeps it clear", 500, 300, 0, 0, 200},
        {"burst 90 of 500 clears it", 500, 90, 1, 0, 410},
        {"burst above the loss has no random part", 100, 150, 0, 1, 0},
        {"no loss", 0, 0, 1, 1, 0},
    };
    for (const auto& c : cases) {
        // Works on a bare, zeroed encoder without a flow, so the old flag and the two loss values
        // are the only input that differs from case to case.
        fecEncoder_t encoder{};
        encoder.bursty = c.wasBursty;
        blockfecUpdateLossPicture(&encoder, c.network, c.burst);
        EXPECT_EQ(c.bursty, encoder.bursty) << c.name;
        EXPECT_EQ(c.random, encoder.randomLoss) << c.name;
        EXPECT_EQ(c.network, encoder.percentNetworkLoss) << c.name;
    }
}

// An audio flow: every packet also carries up to three earlier ones; over a seeded link that loses,
// repeats and swaps neighbouring datagrams a packet comes up when it or one of the three after it
// arrived, in order and once.
TEST_F(FeaturePipelineTest, PiggybackCoversShortLossesOfAnAudioFlow)
{
    struct {
        const char* name;
        double loss;
        unsigned seed;
        double duplicate, swap;
    } cases[] = {{"no loss", 0.0, 21, 0, 0},
                 {"1 %", 0.01, 22, 0, 0},
                 {"5 %", 0.05, 23, 0, 0},
                 {"10 %", 0.10, 24, 0, 0},
                 {"5 % with repeats and swaps", 0.05, 25, 0.05, 0.05}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        flowContext_t* a = makeFlow(bit(FEATURE_PBENC) | bit(FEATURE_NETMON));
        flowContext_t* b = makeFlow(bit(FEATURE_PBENC) | bit(FEATURE_NETMON));
        pair(a, b);
        updateFlowContextMTU(a);
        std::mt19937 random(c.seed);
        std::bernoulli_distribution drop(c.loss), repeat(c.duplicate), swap(c.swap);
        const unsigned n = 400;
        std::vector<bool> arrived(n);
        std::vector<Bytes> link;
        for (unsigned id = 0; id < n; ++id) {
            send(a, appUnit(id, 20 + id % 40));
            // Taken after each unit, which shows that one unit makes exactly one datagram: the
            // earlier packets ride along and are not sent separately.
            std::vector<Bytes> wire = datagrams(a);
            ASSERT_EQ(1u, wire.size());
            arrived[id] = !drop(random);
            if (arrived[id])
                link.push_back(wire[0]);
            // The repeat is drawn just for datagrams that arrived, so the random sequence, and
            // with it the case, depends on this order of the conditions.
            if (arrived[id] && repeat(random))
                link.push_back(wire[0]);
        }
        for (size_t i = 0; i + 1 < link.size(); ++i)
            if (swap(random))
                std::swap(link[i], link[i + 1]);
        for (const Bytes& d : link)
            receive(b, d);
        // The model looks at arrivals alone, since repeats and swaps must not change the result.
        // If packets 7, 8 and 9 are lost and 10 arrives, 10 brings all three; if 10 is lost as
        // well, 7 is gone and 11 still brings 8, 9 and 10.
        const std::vector<unsigned> expected = VessaTesting::piggybackDelivered(arrived);
        // Read without waiting: what can be recovered has to be passed up by the time the last
        // datagram is received.
        std::vector<Bytes> up = delivered(b);
        std::vector<unsigned> got;
        for (const Bytes& p : up)
            got.push_back(numberOf(p));
        EXPECT_EQ(expected, got);
        for (size_t i = 0; i < up.size(); ++i)
            EXPECT_EQ(appUnit(got[i], 20 + got[i] % 40), up[i]);
    }
}

// The piggyback feature keeps no settings or statistics: each of its handlers names itself and the
// key it does not know; the global ones refuse the request, the flow ones let it pass.
TEST_F(FeaturePipelineTest, PiggybackHandlersNameThemselvesAndTheKeyTheyDoNotKnow)
{
    openCategory(5);
    openCategory(18);
    openCategory(20);
    tkeyMnode_t leafNode{};
    leafNode.key = 7;
    leafNode.type = TKEY_U32;
    // One row per handler. The offset picks the get, validate or set entry out of the branch
    // node's handler table, so one loop can run all eight.
    struct HandlerCase {
        const char* name;
        tkeyMnode_t* branchNode;
        size_t offset;
        int result;
        const char* line;
    };
    const HandlerCase cases[] = {
        {"global get", &dtreeGcfgPbenc[0], offsetof(dtreeHandlers_t, getHandler), 0,
         "getHandler_gcfg_top: Unhandled setting 7"},
        {"global validate", &dtreeGcfgPbenc[0], offsetof(dtreeHandlers_t, validateHandler), 0,
         "validateHandler_gcfg_top: Unhandled setting 7"},
        {"global set", &dtreeGcfgPbenc[0], offsetof(dtreeHandlers_t, setHandler), 0,
         "setHandler_gcfg_top: Unhandled setting 7"},
        {"flow get", &dtreeFcfgPbenc[0], offsetof(dtreeHandlers_t, getHandler), 1, " Unhandled flow setting 7"},
        {"flow validate", &dtreeFcfgPbenc[0], offsetof(dtreeHandlers_t, validateHandler), 1,
         "validateHandler_fcfg_top: Unhandled setting 7"},
        {"flow set", &dtreeFcfgPbenc[0], offsetof(dtreeHandlers_t, setHandler), 1,
         "setHandler_fcfg_top: Unhandled setting 7"},
        {"global stats", &dtreeGstatsPbenc[0], offsetof(dtreeHandlers_t, getHandler), 0,
         "getHandler_gstats_top: Unhandled stats 7"},
        {"flow stats", &dtreeFstatsPbenc[0], offsetof(dtreeHandlers_t, getHandler), 1,
         "getHandler_fstats_top: Unhandled stats 7"},
    };
    for (const HandlerCase& c : cases) {
        ASSERT_NE(c.branchNode->handlers, nullptr) << c.name;
        tkeyBranchFn_t handler = nullptr;
        // The table is reached as raw memory plus offset, so the function pointer is copied out
        // with memcpy and not read through a cast pointer.
        std::memcpy(&handler, static_cast<const char*>(c.branchNode->handlers) + c.offset, sizeof(handler));
        ASSERT_NE(handler, nullptr) << c.name;
        // Builds the smallest request by hand: a branch whose one child is the leaf with key 7.
        // Head, tail and leafCount have to agree, because the handler finds the leaf through them.
        tkeyTnode_t leaf{};
        leaf.mnode = &leafNode;
        tkeyTnode_t branch{};
        branch.mnode = c.branchNode;
        branch.childHead = branch.childTail = &leaf;
        branch.leafCount = 1;
        // Several lines look alike, so the log is emptied to make sure that the line found comes
        // from this handler.
        m_log.clear();
        EXPECT_EQ(handler(&branch, nullptr, nullptr), c.result) << c.name;
        EXPECT_TRUE(m_log.contains(c.line)) << c.name;
        // A branch without leaves gets 1 from the global handlers too, so their 0 above comes from
        // the unknown key and not from the call itself.
        tkeyTnode_t empty{};
        empty.mnode = c.branchNode;
        EXPECT_EQ(handler(&empty, nullptr, nullptr), 1) << c.name << ": no key, nothing to refuse";
    }
}

TEST_F(FeaturePipelineTest, TestFeaturesPassUnitsUnchangedBothWays)
{
    flowContext_t* a = makeFlow(bit(FEATURE_TEST1) | bit(FEATURE_TEST2));
    flowContext_t* b = makeFlow(bit(FEATURE_TEST1) | bit(FEATURE_TEST2));
    pair(a, b);
    // The flows hold the two test features alone, so no other feature can alter, hold back or
    // repeat a unit on the way.
    for (unsigned n = 0; n < 5; ++n)
        send(a, appUnit(n, 30));
    for (const Bytes& d : datagrams(a))
        receive(b, d);
    std::vector<Bytes> up = delivered(b);
    ASSERT_EQ(5u, up.size());
    for (unsigned n = 0; n < 5; ++n)
        EXPECT_EQ(appUnit(n, 30), up[n]);
}

// This and evenNumber replace the random source, so the test decides which way the feature's odd
// or even choice goes.
uint32_t oddNumber()
{
    return 7;
}

uint32_t evenNumber()
{
    return 8;
}

// test1 keeps a timer in its class's group; test2 a group of its own, whose timer holds the
// disconnect cleanup back and extends the delay while the random numbers are odd.
TEST_F(FeaturePipelineTest, TestFeatureTwoDelaysTheDisconnectCleanupOnItsOwnTimer)
{
    openCategory(TESTFEAT_CATEGORY);
    flowContext_t* flow = makeFlow(bit(FEATURE_TEST1) | bit(FEATURE_TEST2));
    featureInstance_t* one = getPipelineFeature(flow, FEATURE_ID_TEST1);
    featureInstance_t* two = getPipelineFeature(flow, FEATURE_ID_TEST2);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    auto* first = static_cast<testInstance_t*>(one->data);
    auto* second = static_cast<testInstance_t*>(two->data);
    EXPECT_NE(first->timer, nullptr);
    EXPECT_EQ(first->group, nullptr) << "test1's timer is in its class's group";
    EXPECT_NE(second->group, nullptr);
    EXPECT_NE(second->timer, nullptr);

    // The random function is shared by the whole process, so it is kept here and put back at the
    // end.
    uint32_t (*const savedRand)(void) = boostrapped_osif.core_rand;
    // Calls test2's disconnect handler directly, with the flow locked and context.current set to
    // its instance, as the handler needs to find its own state. The answer 1 lets the cleanup go
    // on, 0 holds it back.
    auto disconnect = [&](uint8_t status) -> int {
        EXPECT_EQ(m_flows->lockFlow(static_cast<int32_t>(flow->number)), flow);
        eventContext_t context;
        prepareContext(&context, flow);
        context.current = two;
        const int answer = two->featureClass->disconnect(&context, &status, nullptr);
        m_flows->unlockFlow(flow);
        return answer;
    };
    boostrapped_osif.core_rand = evenNumber;
    EXPECT_EQ(disconnect(0), 1) << "an even number: the cleanup goes on at once";
    boostrapped_osif.core_rand = oddNumber;
    EXPECT_EQ(disconnect(0), 0) << "an odd number: the cleanup waits for the timer";
    // The timer fires after 1 ms and, the numbers staying odd, extends the delay by 20 ms each time.
    for (int i = 0; i < 10000 && m_log.count("DEBUG_DEBUG_DEBUG extending the delay for cleanup...") < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(m_log.count("DEBUG_DEBUG_DEBUG extending the delay for cleanup..."), 2u);
    // Even numbers come first, so that the next firing has no reason to extend the delay again and
    // the timer thread can be drained. The saved function returns after that, when the timer no
    // longer asks for numbers.
    boostrapped_osif.core_rand = evenNumber;
    drainTimerThread();
    boostrapped_osif.core_rand = savedRand;
}

TEST_F(FeaturePipelineTest, TestFeatureSettingsAreValidated)
{
    flowContext_t* flow = makeFlow(bit(FEATURE_TEST1));
    struct {
        const char* name;
        flowContext_t* flow;
        tkeyMnode_t* node;
        uint32_t value;
        bool accepted;
    } cases[] = {
        {"global setting1 10", nullptr, &dtreeGcfgTest[2], 10, true},
        {"global setting1 11", nullptr, &dtreeGcfgTest[2], 11, false},
        {"flow br1 setting1", flow, &dtreeFcfgTest[4], 77, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.accepted, setConfig(c.flow, c.node, c.value)) << c.name;
    // Still 10 after the attempt with 11, so a refused value leaves the stored setting untouched.
    EXPECT_EQ(10u, testFeatureGlobalSettings()->setting1);
    EXPECT_EQ(77u, getConfig(flow, &dtreeFcfgTest[4]));

    // This setting is 16 bits wide and setConfig adds 32-bit values, so the tree is built here.
    struct {
        const char* name;
        uint16_t value;
        bool accepted;
    } setting0[] = {{"500", 500, true}, {"501", 501, false}};
    for (const auto& c : setting0) {
        dtreeContext_t context;
        dtreeConstructor(&context, DTREE_GLOBAL_CONFIG, DTREE_SET);
        dtreeAddSetU16Value(&context, &dtreeGcfgTest[7], c.value);
        // The check comes before the apply, and && skips the apply when the check refuses, so 501
        // does not reach the settings and 500 is still there below.
        EXPECT_EQ(c.accepted, dtreeCheck(&context) == 1 && dtreeApply(&context) == 1) << c.name;
        dtreeDestructor(&context);
    }
    EXPECT_EQ(500u, testFeatureGlobalSettings()->setting0);

    // One byte short of the required six. The tree is checked and then dropped without being
    // applied.
    const uint8_t five[5] = {1, 2, 3, 4, 5};
    dtreeContext_t context;
    dtreeConstructor(&context, DTREE_GLOBAL_CONFIG, DTREE_SET);
    dtreeAddSetExternalData(&context, &dtreeGcfgTest[6], five, sizeof(five));
    EXPECT_EQ(0, dtreeCheck(&context)) << "setting3 takes exactly six bytes";
    dtreeDestructor(&context);
}

// The service report between two flows: the monitor's block carries one side's statistics to the
// other, where the statistics service takes it as the peer's report.
TEST_F(FeaturePipelineTest, ServiceReportCarriesTheMonitorsBlock)
{
    flowContext_t* a = makeFlow(bit(FEATURE_BLOCKFEC) | bit(FEATURE_NETMON));
    flowContext_t* b = makeFlow(bit(FEATURE_BLOCKFEC) | bit(FEATURE_NETMON));
    pair(a, b);
    // No loss is reported to the sender, so it adds no parity and seven units make seven
    // datagrams.
    for (unsigned n = 0; n < 7; ++n)
        send(a, appUnit(n, 10));
    // Takes the datagrams out of the capture and drops them. The second flow receives none of
    // them, so the 7 it shows at the end can come just from the report.
    datagrams(a);

    ipq_service_message_t outgoing{};
    outgoing.type = SERVICE_REPORT;
    eventContext_t context;
    prepareContext(&context, a);
    // The message points to this context, so the context has to live until the message has been
    // serialized and its requests are freed.
    outgoing.origin = &context;
    EXPECT_EQ(1, initiatePipelineServiceEvent(&context, &outgoing));
    EXPECT_EQ(1u, outgoing.requestCount) << "only the monitor adds a block";
    Bytes payload(serviceMessageGetPayloadSize(&context, &outgoing));
    // 6 bytes of message header, 3 for the entry's length and id, then the monitor's block.
    ASSERT_EQ(6u + 3 + NETMON_REPORT_BYTES, payload.size());
    ASSERT_EQ(1, serviceMessageSerialize(&context, &outgoing, payload.data(), payload.size()));
    serviceMessageFreeRequests(&outgoing);

    // A unit of the receiving flow carries the parsed message; freeing it at the end releases
    // both.
    apu_t* unit = flowContextCreateApu(b);
    eventContext_t receiving;
    prepareContext(&receiving, b);
    ipq_service_message_t* incoming = nullptr;
    ASSERT_EQ(1, serviceMessageDeserialize(&receiving, unit, payload.data(), payload.size(), &incoming));
    EXPECT_EQ(1, handlePipelineServiceEvent(&receiving, incoming));
    EXPECT_EQ(7u, b->statistics->latestPeerReport.egressNetPackets);
    apuFree(unit);
}

// The test features' own handshake and service blocks, when a dispatch includes them: the handshake
// block read back on the other side logs its bytes, the service block is the fixed pattern.
TEST_F(FeaturePipelineTest, TestFeatureBlocksWhenADispatchIncludesThem)
{
    flowContext_t* a = makeFlow(bit(FEATURE_TEST1) | bit(FEATURE_TEST2));
    openCategory(TESTFEAT_CATEGORY);
    eventContext_t context;
    prepareContext(&context, a);
    featureHandshakeList_t local;
    featureHandshakeInit(&local);
    // The last argument is the list to write to, and the features add their elements there. The
    // second dispatch passes the same list one place earlier, with no output, and so makes them
    // read it.
    EXPECT_EQ(1, dispatchEvent(&context, FLOW_EVENT_HANDSHAKE, 0, nullptr, nullptr, &local));
    ASSERT_NE(nullptr, local.first);
    // Seven bytes: four, two and one, the same three groups that the log line below shows after
    // reading.
    EXPECT_EQ(Bytes({0x12, 0x34, 0x56, 0x78, 0xAB, 0xCD, 0xA5}),
              Bytes(local.first->data, local.first->data + local.first->dataLength));
    EXPECT_EQ(1, dispatchEvent(&context, FLOW_EVENT_HANDSHAKE, 0, nullptr, &local, nullptr));
    EXPECT_TRUE(m_log.contains("7 bytes 12345678 ABCD A5"));
    featureHandshakeCleanup(&local);

    ipq_service_message_t outgoing{};
    outgoing.type = SERVICE_REPORT;
    outgoing.origin = &context;
    EXPECT_EQ(1, dispatchEvent(&context, FLOW_EVENT_SERVICE, 0, nullptr, nullptr, &outgoing));
    ASSERT_EQ(2u, outgoing.requestCount);
    Bytes payload(serviceMessageGetPayloadSize(&context, &outgoing));
    ASSERT_EQ(1, serviceMessageSerialize(&context, &outgoing, payload.data(), payload.size()));
    serviceMessageFreeRequests(&outgoing);
    // The comparison starts behind the 6 header bytes. The length 0x13 is 19, 3 for length and id
    // plus a body of 16. The id appears twice because the body itself begins with it, and the
    // first eight body bytes are compared.
    EXPECT_EQ(Bytes({0x00, 0x13, FEATURE_ID_TEST1, FEATURE_ID_TEST1, 0xED, 0xAB, 0xBA, 0xFE, 0xED, 0xAB, 0xBA}),
              Bytes(payload.begin() + 6, payload.begin() + 17));
    apu_t* unit = flowContextCreateApu(a);
    ipq_service_message_t* incoming = nullptr;
    ASSERT_EQ(1, serviceMessageDeserialize(&context, unit, payload.data(), payload.size(), &incoming));
    EXPECT_EQ(1, dispatchEvent(&context, FLOW_EVENT_SERVICE, 0, nullptr, incoming, nullptr));
    // The line is expected twice, once for each of the two features that find their block in the
    // message.
    EXPECT_EQ(2u, m_log.count("reading SERVICE_REPORT block for feature"));
    apuFree(unit);
}

// A receiver with block FEC passes on what a sender without it sent; the monitor's flow statistics
// node hands out that flow's whole statistics instance.
TEST_F(FeaturePipelineTest, UnitsWithoutFecHeaderPassAndFlowStatisticsAreReadable)
{
    // The sender has no block FEC and the receiver does, so the receiver's decoder meets units
    // without its header.
    flowContext_t* a = makeFlow(bit(FEATURE_NETMON));
    flowContext_t* b = makeFlow(bit(FEATURE_BLOCKFEC) | bit(FEATURE_NETMON));
    pair(a, b);
    for (unsigned n = 0; n < 4; ++n)
        send(a, appUnit(n, 25));
    std::vector<Bytes> wire = datagrams(a);
    ASSERT_EQ(4u, wire.size());
    receive(b, wire[0]);
    receive(b, wire[3]); // two lost in a row: a burst for the statistics
    // Headers a sender without the feature could not have meant: a length that is not the
    // payload's, and a data index that fits no block. Both units still go up as they are.
    send(a, appUnit(4, 25), [](apu_t* unit) {
        auto* h =
            reinterpret_cast<blockfec_header_t*>(static_cast<uintptr_t>(apuCreateAttribute(unit, IPQ_ATTR_BLOCKFEC)));
        // The payload has 25 bytes, so the planted header contradicts the unit it sits on.
        h->payloadLength = 999;
    });
    send(a, appUnit(5, 25), [](apu_t* unit) {
        auto* h =
            reinterpret_cast<blockfec_header_t*>(static_cast<uintptr_t>(apuCreateAttribute(unit, IPQ_ATTR_BLOCKFEC)));
        h->payloadLength = 25;
        h->index = 12;
    });
    for (const Bytes& d : datagrams(a))
        receive(b, d);
    std::vector<Bytes> up = delivered(b);
    ASSERT_EQ(3u, up.size());
    EXPECT_EQ(appUnit(3, 25), up[1]);
    EXPECT_EQ(appUnit(4, 25), up[2]) << "a wrong length passes unprotected";
    // Datagrams 1 and 2 are missing in one gap, so this counts as one loss event with two packets.
    EXPECT_EQ(1u, b->statistics->current.lossEvents);
    EXPECT_EQ(2u, b->statistics->current.lostPacketSum);

    dtreeContext_t context;
    ASSERT_EQ(0, dtreeConstructor(&context, DTREE_FLOW_STATS, DTREE_GET));
    ASSERT_EQ(0, dtreeAddGetExternalDataNode(&context, &dtreeFstatsNetmon[1]));
    ASSERT_EQ(0, getFlowContextConfiguration(b, &context));
    const void* data = nullptr;
    uint64_t length = 0;
    ASSERT_EQ(0, dtreeFindExternalData(&context, &dtreeFstatsNetmon[1], &data, &length));
    // The length is checked before the comparison, so memcmp stays within what the tree handed
    // out. The node covers the statistics instance as a whole, not single counters.
    ASSERT_EQ(568u, length);
    EXPECT_EQ(0, memcmp(data, b->statistics, 568));
    dtreeDestructor(&context);
}

// A feature instance without its private state (a failed construction kept in place) must not
// cost the units passing it: they go on unchanged in both directions.
TEST_F(FeaturePipelineTest, FeaturesWithoutStatePassUnitsOn)
{
    for (uint64_t feature : {FEATURE_BLOCKFEC, FEATURE_PBENC}) {
        SCOPED_TRACE(feature);
        flowContext_t* a = makeFlow(bit(feature) | bit(FEATURE_NETMON));
        flowContext_t* b = makeFlow(bit(feature) | bit(FEATURE_NETMON));
        pair(a, b);
        // The mask that makes the flow uses feature numbers, while getPipelineFeature looks up
        // public ids, so the number has to be translated.
        uint32_t id = feature == FEATURE_BLOCKFEC ? FEATURE_ID_BLOCKFEC : FEATURE_ID_PBENC;
        featureInstance_t* sender = getPipelineFeature(a, id);
        featureInstance_t* receiver = getPipelineFeature(b, id);
        void* saved[2] = {sender->data, receiver->data};
        // Takes the private state away from both ends, so the send below runs the egress and the
        // receive runs the ingress without it.
        sender->data = receiver->data = nullptr;
        send(a, appUnit(9, 33));
        std::vector<Bytes> wire = datagrams(a);
        ASSERT_EQ(1u, wire.size());
        receive(b, wire[0]);
        // The pointers go back before the flows are deleted, so that the deletion finds the
        // private state and can release it.
        sender->data = saved[0];
        receiver->data = saved[1];
        std::vector<Bytes> up = delivered(b);
        ASSERT_EQ(1u, up.size());
        EXPECT_EQ(appUnit(9, 33), up[0]);
    }
}

} // namespace
