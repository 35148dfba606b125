// The core booted as the library boots it, with two flows of its own that talk through a harness
// at the packet-queue boundary (the bridge's sockets are BridgeUdpTest's). The core runs once per process,
// so the suite boots it once and shuts it down at its end.
#include "transport/src/core/core.h"
#include "transport/src/bridge/queueManager.h"
#include "transport/src/core/apiRegistry.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/flow/flowTable.h"
#include "transport/src/ipq/controlChannel.h"
#include "transport/src/npu/bufferNpu.h"
#include "transport/src/pipeline/pipeline.h"
#include "transport/tests/testing/PipelineUnits.h"
#include "transport/tests/testing/TransportFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
const auto bytesOf = VessaTesting::payloadBytes;

// One side of a conversation, handed to the core as the flow's owner pointer, which enqueue and
// notify cast back. The core keeps that address, so an End has to stay where it is while its flow
// exists. Timer threads write to the containers too, hence g_mutex.
struct End {
    uint32_t flow = FLOW_NONE;
    std::deque<Bytes> outbox;
    std::vector<Bytes> delivered;
    std::vector<uint32_t> codes;
};

// Answering 0 for each call means the harness queue has room at all times, so no test is held back
// by a full queue.
int isFull(uint32_t, int32_t, void*)
{
    return 0;
}

// The channels' timers send from the timer thread.
std::mutex g_mutex;

// Takes ownership of the unit: its payload is copied out and the unit freed here. Direction 0 is
// traffic bound for the peer and lands in the outbox for pump to carry; anything else is data that
// arrived for this end.
int enqueue(uint32_t direction, int32_t, void* owner, apu_t* unit)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    End* end = static_cast<End*>(owner);
    (direction == 0 ? end->outbox.emplace_back(bytesOf(unit)) : end->delivered.emplace_back(bytesOf(unit)));
    apuFree(unit);
    return 0;
}

// Codes are appended in order of arrival, so codes.back() is the latest thing the core reported
// for this flow.
void notify(uint32_t, void* owner, uint32_t code, const flowNotifyInfo_t*)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    static_cast<End*>(owner)->codes.push_back(code);
}

std::unique_ptr<VessaTesting::LogCapture> g_log;

class CoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The capture has to exist before the table is filled in, because the log function copied
        // into the table below is the one it put in place.
        g_log.reset(new VessaTesting::LogCapture());
        core_osif_t table;
        ASSERT_EQ(vessa_install_osfuncs(&table, nullptr), 0);
        table.core_log_message = boostrapped_osif.core_log_message; // the capture
        ASSERT_EQ(coreInitialize(&table), 0);
        ASSERT_TRUE(g_log->contains("Initialize: Version: 2.6.4, revision 26633"));
    }

    static void TearDownTestSuite()
    {
        EXPECT_EQ(coreShutdown(), 0);
        // Shutdown does its work once: the first call answers 0, a repeated one 1.
        EXPECT_EQ(coreShutdown(), 1) << "once";
        // Released after the shutdown, since the core logs through the capture until then.
        g_log.reset();
    }

    void SetUp() override
    {
        // The packet queues are the bridge's; the harness stands in for them.
        m_queues = static_cast<packet_queue_api_t*>(getApiProvider(API_PACKET_QUEUE));
        ASSERT_NE(m_queues, nullptr);
        // The provider's table is overwritten in place, so code already holding a pointer to it
        // reaches the harness too. The copy lets TearDown put the bridge's functions back.
        m_saved = *m_queues;
        *m_queues = packet_queue_api_t{isFull, enqueue};
        // Drops what start-up and earlier cases logged, so a test that looks for a line, or for
        // none, sees its own.
        g_log->clear();
    }

    void TearDown() override
    {
        // Flows go before the bridge's queue functions come back; otherwise a last datagram would
        // reach the bridge with an End as its owner. An End whose flow is FLOW_NONE was not used,
        // or was reset by its test after a deletion by hand.
        for (End* e : {&m_a, &m_b}) {
            if (e->flow != FLOW_NONE) {
                releaseALeftLock(*e);
                EXPECT_EQ(coreDeleteFlow(e->flow), 0);
            }
        }
        *m_queues = m_saved;
    }

    // A call that left its flow locked would make the deletion wait for good, and every case after
    // it with it: the case fails instead, and the lock the call left (on this thread, since a
    // timer holds it only for moments) is let go.
    static void releaseALeftLock(const End& e)
    {
        // Polls about once a millisecond for up to two seconds, which outlasts a timer callback's
        // brief hold on the lock.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!unlocked(e)) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "flow " << e.flow << " was left locked";
                boostrapped_osif.core_lock_unlock(static_cast<coreLock_t*>(context(e)->lock));
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // A failed ASSERT leaves this helper but not the test that called it; the flow is then still
    // FLOW_NONE and TearDown skips it.
    static void create(End& e, dtreeContext_t* configuration = nullptr)
    {
        e.flow = coreCreateFlow(configuration, &e, notify);
        ASSERT_NE(e.flow, FLOW_NONE);
    }

    // Feeds one datagram to a flow as if it had come from the network. A gate call that answers 0
    // has locked the flow, and the 1 passed to the process call tells it so, which makes it
    // release the lock.
    static void deliver(End& to, const Bytes& bytes)
    {
        npuDataDescriptor_t d{bytes.size(), 0, bytes.data()};
        apu_t* unit = apuFromNative(&d);
        ASSERT_NE(unit, nullptr);
        ASSERT_EQ(coreCanProcessIngress(to.flow, 0, nullptr), 0);
        EXPECT_EQ(coreProcessIngressAPU(to.flow, 1, unit), 0);
    }

    // Moves datagrams until the sender's outbox is empty. Replies collect in the receiver's
    // outbox, so a full exchange needs a pump in each direction.
    static void pump(End& from, End& to)
    {
        for (;;) {
            Bytes b;
            {
                // The mutex covers just the pop. Delivering under it would deadlock, because the
                // core calls enqueue and notify on this same thread and both take g_mutex.
                std::lock_guard<std::mutex> lock(g_mutex);
                if (from.outbox.empty()) {
                    return;
                }
                b = from.outbox.front();
                from.outbox.pop_front();
            }
            deliver(to, b);
        }
    }

    // Keeps the heartbeat out of the exchanges a test counts: the report timers wait.
    static void quiet(const End& e)
    {
        auto* flows = static_cast<flow_api_t*>(cachedApiProviders[CACHED_API_FLOW]);
        auto* f = static_cast<flowContext_t*>(flows->lockFlow(static_cast<int32_t>(e.flow)));
        ASSERT_NE(f, nullptr);
        controlChannel_t* cc = f->controlChannel;
        // Disarmed under the flow's lock and before the outbox is cleared; in the opposite order a
        // report could slip in after the clearing and upset a test's count.
        cc->timers->disarmTimer(cc->timer[CC_TIMER_REPORT]);
        flows->unlockFlow(f);
        // Taken after the flow is unlocked. The core may call enqueue with a flow locked, so
        // holding g_mutex while waiting for a flow could deadlock with the timer thread.
        std::lock_guard<std::mutex> lock(g_mutex);
        const_cast<End&>(e).outbox.clear();
    }

    // Returns the context without keeping the flow locked, so unlocked() can try the lock right
    // after.
    static flowContext_t* context(const End& e)
    {
        auto* flows = static_cast<flow_api_t*>(cachedApiProviders[CACHED_API_FLOW]);
        return static_cast<flowContext_t*>(flows->getFlowContext(static_cast<int32_t>(e.flow), 0));
    }

    // True when nobody holds the flow's lock (taken and given back at once).
    static bool unlocked(const End& e)
    {
        coreLock_t* lock = static_cast<coreLock_t*>(context(e)->lock);
        // The try fails without waiting, even when the holder is this very thread; the tests use
        // that to see that the gate kept the flow. A timer may also hold it for a moment, so false
        // does not by itself prove a leak.
        if (osRwlockTryLock(lock, 0) != 0) {
            return false;
        }
        boostrapped_osif.core_lock_unlock(lock);
        return true;
    }

    // Brings both flows up in three one-way trips: a's opening, b's answer, a's closing reply.
    // Afterwards both outboxes are empty and the report timers off, so tests can count datagrams
    // exactly.
    void connect()
    {
        create(m_a);
        create(m_b);
        ASSERT_EQ(coreConnectFlow(m_a.flow, 0), 0);
        pump(m_a, m_b);
        pump(m_b, m_a);
        pump(m_a, m_b);
        ASSERT_FALSE(coreFlowIsUnestablished(m_a.flow));
        ASSERT_FALSE(coreFlowIsUnestablished(m_b.flow));
        quiet(m_a);
        quiet(m_b);
    }

    packet_queue_api_t* m_queues = nullptr;
    // Copy of the bridge's functions, valid from SetUp to TearDown.
    packet_queue_api_t m_saved{};
    End m_a;
    End m_b;
};

TEST_F(CoreTest, ASecondInitializationIsRefusedWithoutALine)
{
    core_osif_t table;
    vessa_install_osfuncs(&table, nullptr);
    // With the capture in this table as well, a line logged through either table would show up in
    // the check below.
    table.core_log_message = boostrapped_osif.core_log_message;
    EXPECT_EQ(coreInitialize(&table), 1);
    EXPECT_TRUE(g_log->lines().empty());
}

TEST_F(CoreTest, FlowOperationsCheckTheIdentifierFirst)
{
    struct Case {
        const char* name;
        int result;
        int expected;
    };
    // The calls run while the array is built; the loop merely compares. This case creates no flow,
    // so 150 is unknown, and so is 3: a missing unit is answered with 3 before the unknown flow
    // could give 1.
    const Case cases[] = {
        {"connect none", coreConnectFlow(FLOW_NONE, 0), 1},
        {"connect unknown", coreConnectFlow(150, 0), 1},
        {"disconnect none", coreDisconnectFlow(FLOW_NONE, 0), 1},
        {"disconnect unknown", coreDisconnectFlow(150, 0), 1},
        {"can egress none", coreCanProcessEgress(FLOW_NONE, 0, nullptr), 1},
        {"can ingress unknown", coreCanProcessIngress(150, 0, nullptr), 1},
        {"process without unit", coreProcessEgressAPU(3, 0, nullptr), 3},
        {"process unknown", coreProcessIngressAPU(150, 0, apuAlloc(6)), 1},
        {"find and lock", static_cast<int>(coreFindAndLockFlow(1, nullptr, nullptr)), -1},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.result, k.expected) << k.name;
    }
    // A flow that does not exist also counts as unestablished, so true here does not mean there is
    // a flow to connect.
    EXPECT_TRUE(coreFlowIsUnestablished(FLOW_NONE));
    EXPECT_TRUE(coreFlowIsUnestablished(150));
}

TEST_F(CoreTest, TwoFlowsConnectThroughTheCoreAndCarryData)
{
    connect();
    EXPECT_EQ(m_a.codes.back(), FLOW_NOTIFY_ESTABLISHED);
    EXPECT_EQ(m_b.codes.back(), FLOW_NOTIFY_ESTABLISHED);
    EXPECT_EQ(coreConnectFlow(m_a.flow, 0), 0) << "an established flow is left alone";
    // A repeated connect starts no new handshake; quiet() emptied the outbox, so anything in it
    // now would come from that call.
    EXPECT_TRUE(m_a.outbox.empty());
    apu_t* unit = apuAlloc(6);
    // Makes room for three bytes at offset 0; the text is then written through the pointer
    // apuGetPayload returns.
    apuInsertPayload(unit, 6, 0, 3);
    uint64_t length = 0;
    memcpy(apuGetPayload(unit, 6, nullptr, &length), "abc", 3);
    ASSERT_EQ(coreCanProcessEgress(m_a.flow, 0, nullptr), 0);
    EXPECT_FALSE(unlocked(m_a)) << "the check keeps the flow for the process call";
    EXPECT_EQ(coreProcessEgressAPU(m_a.flow, 1, unit), 0);
    EXPECT_TRUE(unlocked(m_a));
    pump(m_a, m_b);
    ASSERT_FALSE(m_b.delivered.empty());
    EXPECT_EQ(m_b.delivered.back(), (Bytes{'a', 'b', 'c'}));
}

// A send whose unit could not be built (out of memory after the gate locked the flow) still
// hands the flow back: the next send must find it free.
TEST_F(CoreTest, AProcessCallWithoutAUnitReleasesTheFlowTheGateLocked)
{
    connect();
    ASSERT_EQ(coreCanProcessEgress(m_a.flow, 0, nullptr), 0);
    ASSERT_FALSE(unlocked(m_a));
    // The missing unit is reported as 3, yet the lock is still released because the 1 says the
    // gate took it. With 0, as in the ingress call below, the lock is not touched.
    EXPECT_EQ(coreProcessEgressAPU(m_a.flow, 1, nullptr), 3);
    EXPECT_TRUE(unlocked(m_a));
    EXPECT_EQ(coreProcessIngressAPU(m_a.flow, 0, nullptr), 3);
    EXPECT_TRUE(unlocked(m_a)) << "a call that did not lock the flow leaves it alone";
}

// A burst of one flow's datagrams goes through the core under one take of the flow's lock and
// comes out in order, as unit-by-unit processing would hand it on.
TEST_F(CoreTest, ABurstOfIngressUnitsComesOutInOrderAndLeavesTheFlowUnlocked)
{
    connect();
    const std::vector<Bytes> sent = {{'o', 'n', 'e'}, {'t', 'w', 'o'}, {'t', 'h', 'r', 'e', 'e'}};
    for (const Bytes& bytes : sent) {
        apu_t* unit = apuAlloc(6);
        ASSERT_EQ(apuInsertPayload(unit, 6, 0, bytes.size()), 1);
        uint64_t length = 0;
        memcpy(apuGetPayload(unit, 6, nullptr, &length), bytes.data(), bytes.size());
        ASSERT_EQ(coreCanProcessEgress(m_a.flow, 0, nullptr), 0);
        ASSERT_EQ(coreProcessEgressAPU(m_a.flow, 1, unit), 0);
    }
    std::vector<apu_t*> units;
    {
        // Each send left one datagram in the outbox, so three units are built in sending order for
        // a single batch call.
        std::lock_guard<std::mutex> lock(g_mutex);
        for (const Bytes& datagram : m_a.outbox) {
            npuDataDescriptor_t d{datagram.size(), 0, datagram.data()};
            units.push_back(apuFromNative(&d));
            ASSERT_NE(units.back(), nullptr);
        }
        m_a.outbox.clear();
    }
    ASSERT_EQ(units.size(), sent.size());
    // Filled with 99 so that a result the batch did not write cannot pass for a 0.
    std::vector<uint32_t> results(units.size(), 99);
    size_t before = m_b.delivered.size();
    ASSERT_EQ(coreProcessIngressBatch(m_b.flow, units.data(), static_cast<uint32_t>(units.size()), results.data()), 0);
    EXPECT_EQ(results, std::vector<uint32_t>(units.size(), 0u));
    EXPECT_TRUE(unlocked(m_b));
    ASSERT_EQ(m_b.delivered.size(), before + sent.size());
    EXPECT_EQ(std::vector<Bytes>(m_b.delivered.begin() + static_cast<std::ptrdiff_t>(before), m_b.delivered.end()),
              sent);

    apu_t* stray = apuAlloc(6);
    EXPECT_EQ(coreProcessIngressBatch(150, &stray, 1, results.data()), 1) << "an unknown flow takes nothing";
    EXPECT_EQ(coreProcessIngressBatch(FLOW_NONE, &stray, 1, results.data()), 1);
    // Both refusals left the unit with the caller, which is why it could be offered twice and is
    // freed here.
    EXPECT_EQ(apuFree(stray), 1);
}

// While a feature holds ingress back every unit of the burst is left to the caller, and the flow
// is let go.
TEST_F(CoreTest, ABlockedIngressLeavesEveryUnitOfABurstToTheCaller)
{
    featureClass_t holder{};
    holder.flags = FEATURE_FLAG_BLOCKS_INGRESS | FEATURE_FLAG_NO_HANDSHAKE;
    holder.publicId = 41;
    // Registered before the flow is created, since the pipeline is put together at creation. The
    // class is a local variable, so it must be unregistered before the test returns.
    ASSERT_EQ(registerPipelineFeature(41, "ingress holder", 0, &holder), 0);
    create(m_a);
    featureInstance_t* blocker = context(m_a)->pipeline->ingressBlocker;
    ASSERT_NE(blocker, nullptr);
    blocker->noAdvanceIngress = 1;
    apu_t* units[2] = {apuAlloc(6), apuAlloc(6)};
    uint32_t results[2] = {0, 0};
    // The call itself succeeds; the refusal shows in the per-unit results. A caller that checks
    // the return value alone would lose track of units it still has to free.
    EXPECT_EQ(coreProcessIngressBatch(m_a.flow, units, 2, results), 0);
    EXPECT_EQ(results[0], static_cast<uint32_t>(CORE_BLOCKED));
    EXPECT_EQ(results[1], static_cast<uint32_t>(CORE_BLOCKED));
    EXPECT_TRUE(unlocked(m_a));
    for (apu_t* unit : units)
        EXPECT_EQ(apuFree(unit), 1) << "still the caller's";
    // The flow's pipeline uses the local feature class, so the flow goes first and the
    // registration after it. Resetting m_a keeps TearDown from deleting the same flow again.
    coreDeleteFlow(m_a.flow);
    m_a = End();
    EXPECT_EQ(unregisterPipelineFeature(41), 0);
}

TEST_F(CoreTest, AFullSegmentFitsThePathMtu)
{
    connect();
    uint64_t mtu = context(m_a)->mtu;
    ASSERT_GT(mtu, 0u);
    // The flow's MTU counts payload alone and must stay below the unit's limit, leaving room for
    // the bytes the library adds.
    ASSERT_LT(mtu, apuGetMtu(6));
    apu_t* unit = apuAlloc(6);
    ASSERT_EQ(apuInsertPayload(unit, 6, 0, mtu), 1);
    ASSERT_EQ(coreCanProcessEgress(m_a.flow, 0, nullptr), 0);
    ASSERT_EQ(coreProcessEgressAPU(m_a.flow, 1, unit), 0);
    // Exactly one datagram: a payload of the full MTU is not split.
    ASSERT_EQ(m_a.outbox.size(), 1u);
    EXPECT_LE(m_a.outbox.front().size(), apuGetMtu(6)) << "payload MTU " << mtu << " plus the library's own bytes";
    pump(m_a, m_b);
    ASSERT_EQ(m_b.delivered.size(), 1u);
    EXPECT_EQ(m_b.delivered[0].size(), mtu);
}

TEST_F(CoreTest, GlobalConfigurationTakesOnlyItsKind)
{
    dtreeContext_t flowKind;
    ASSERT_EQ(dtreeConstructor(&flowKind, DTREE_FLOW_CONFIG, DTREE_SET), 0);
    // A tree of the wrong kind is turned away with 7 by both the setter and the statistics call.
    EXPECT_EQ(coreSetGlobalConfiguration(&flowKind), 7);
    EXPECT_EQ(coreGetGlobalStatistics(&flowKind), 7);
    dtreeDestructor(&flowKind);
    dtreeContext_t global;
    ASSERT_EQ(dtreeConstructor(&global, DTREE_GLOBAL_CONFIG, DTREE_GET), 0);
    EXPECT_EQ(coreGetGlobalConfiguration(&global), 0);
    dtreeDestructor(&global);
}

TEST_F(CoreTest, ABlockedDirectionIsReportedAndLeavesTheFlowUnlocked)
{
    // A feature that may hold egress back, first in every pipeline.
    featureClass_t holder{};
    holder.flags = FEATURE_FLAG_BLOCKS_EGRESS | FEATURE_FLAG_NO_HANDSHAKE;
    holder.publicId = 40;
    ASSERT_EQ(registerPipelineFeature(40, "holder", 0, &holder), 0);
    create(m_a);
    featureInstance_t* blocker = context(m_a)->pipeline->egressBlocker;
    ASSERT_NE(blocker, nullptr);
    EXPECT_EQ(blocker->featureClass, &holder);
    blocker->noAdvanceEgress = 1;
    // A blocked gate gives the lock back itself, so no process call may follow. Once the hold is
    // lifted, the gate answers 0 and keeps the lock until the process call.
    EXPECT_EQ(coreCanProcessEgress(m_a.flow, 0, nullptr), CORE_BLOCKED);
    EXPECT_TRUE(unlocked(m_a));
    blocker->noAdvanceEgress = 0;
    EXPECT_EQ(coreCanProcessEgress(m_a.flow, 0, nullptr), 0);
    EXPECT_EQ(coreProcessEgressAPU(m_a.flow, 1, apuAlloc(6)), 0);
    EXPECT_TRUE(unlocked(m_a));
    coreDeleteFlow(m_a.flow);
    m_a = End();
    EXPECT_EQ(unregisterPipelineFeature(40), 0);
}

TEST_F(CoreTest, DisconnectNeedsAnEstablishedFlowAndEndsBothEnds)
{
    create(m_a);
    // Refused with 3 before a handshake. The flow survives the refusal, so it is deleted by hand
    // before connect() fills m_a anew.
    EXPECT_EQ(coreDisconnectFlow(m_a.flow, 0), 3);
    coreDeleteFlow(m_a.flow);
    m_a = End();
    connect();
    EXPECT_EQ(coreDisconnectFlow(m_a.flow, 0), 0);
    // Surplus rounds cost nothing, as pump returns at once on an empty outbox.
    for (int round = 0; round < 3; ++round) {
        pump(m_a, m_b);
        pump(m_b, m_a);
    }
    EXPECT_EQ(context(m_a)->controlChannel->fsm->fsmGetState(context(m_a)->controlChannel->instance), CC_TERMINATED);
    EXPECT_EQ(m_a.codes.back(), FLOW_NOTIFY_TERMINATED);
    EXPECT_EQ(m_b.codes.back(), FLOW_NOTIFY_TERMINATED);
}

// The pipeline features value of a flow's creation request, by its bytes.
TEST_F(CoreTest, PipelineFeaturesAreCheckedAtCreationAndFixedAfterwards)
{
    struct Case {
        const char* name;
        Bytes value;
        bool created;
    };
    // Three 64-bit masks, 24 bytes in all: required features first, optional ones last. Sixteen
    // bytes would cut off the optional mask, and a feature in both masks contradicts itself;
    // either way no flow is created.
    uint64_t good[3] = {FEATURE_BIT(FEATURE_VESSAEP), 0, FEATURE_BIT(FEATURE_NETMON)};
    uint64_t both[3] = {FEATURE_BIT(FEATURE_VESSAEP), 0, FEATURE_BIT(FEATURE_VESSAEP)};
    const Case cases[] = {
        {"24 bytes", Bytes(reinterpret_cast<uint8_t*>(good), reinterpret_cast<uint8_t*>(good) + 24), true},
        {"16 bytes", Bytes(reinterpret_cast<uint8_t*>(good), reinterpret_cast<uint8_t*>(good) + 16), false},
        {"required and optional", Bytes(reinterpret_cast<uint8_t*>(both), reinterpret_cast<uint8_t*>(both) + 24),
         false},
    };
    for (const Case& k : cases) {
        dtreeContext_t configuration;
        ASSERT_EQ(dtreeConstructor(&configuration, DTREE_FLOW_CONFIG, DTREE_SET), 0);
        ASSERT_EQ(dtreeAddSetExternalData(&configuration, &dtreeFcfgCore[1], k.value.data(), k.value.size()), 0);
        uint32_t flow = coreCreateFlow(&configuration, &m_a, notify);
        EXPECT_EQ(flow != FLOW_NONE, k.created) << k.name;
        if (flow != FLOW_NONE) {
            // Stored so that context() finds the flow and TearDown deletes it; one case of the
            // three gets this far.
            m_a.flow = flow;
            flowContext_t* f = context(m_a);
            uint64_t registered = 0, none = 0;
            pipelineGetDefaultPipeline(&registered, &none, &none);
            // Requested bits are cut down to the registered ones: a feature asked for but not
            // registered drops out of the mask without failing the creation.
            EXPECT_EQ(f->pipeline->required, good[0] & registered) << k.name;
            EXPECT_EQ(f->pipeline->optional, good[2] & registered) << k.name;
            // The pipeline of an existing flow cannot be changed.
            EXPECT_EQ(coreSetFlowConfiguration(flow, &configuration), 7) << k.name;
            dtreeContext_t get;
            ASSERT_EQ(dtreeConstructor(&get, DTREE_FLOW_CONFIG, DTREE_GET), 0);
            ASSERT_EQ(dtreeAddGetExternalDataNode(&get, &dtreeFcfgCore[1]), 0);
            EXPECT_EQ(coreGetFlowConfiguration(flow, &get), 0);
            const void* data = nullptr;
            uint64_t length = 0;
            ASSERT_EQ(dtreeFindExternalData(&get, &dtreeFcfgCore[1], &data, &length), 0);
            ASSERT_EQ(length, 24u);
            uint64_t masks[3];
            // Copied out rather than read through a cast, as the returned pointer carries no
            // promise of alignment.
            memcpy(masks, data, 24);
            EXPECT_EQ(masks[0], f->pipeline->required);
            dtreeDestructor(&get);
        }
        dtreeDestructor(&configuration);
    }
    EXPECT_TRUE(g_log->contains("Invalid pipeline features"));
    EXPECT_EQ(coreSetFlowConfiguration(m_a.flow, nullptr), 7);
}

} // namespace
