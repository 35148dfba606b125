// The feature pipeline and the flow context's dispatch over the real flow table, packet units and
// timer service. Features are small test classes registered under the library's numbers, names,
// weights and flags; each records what its hooks saw. The packet-queue boundary is a capture.
#include "transport/src/pipeline/pipeline.h"
#include "transport/src/bridge/queueManager.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/flow/flowTable.h"
#include "transport/tests/testing/PipelineUnits.h"
#include "transport/tests/testing/TransportFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

using VessaTesting::clearFeatures;

struct Recorder {
    std::vector<std::string> calls;
    std::vector<std::pair<uint32_t, apu_t*>> enqueued; // direction, unit
    std::vector<std::pair<uint32_t, uint64_t>> notices;
    int full = 0;
    int isFullAsked = 0;
    int refuse = 0;
    int stopAt = 0;          // feature number whose event hooks answer 0
    uint64_t timerFired = 0; // flow number seen by the timer hook + 1
    std::mutex mutex;
    std::condition_variable fired;
};

Recorder* g_rec;

std::string nameOf(eventContext_t* c)
{
    return c->current->featureClass->name;
}

uint8_t tagOf(eventContext_t* c)
{
    return static_cast<uint8_t>(c->current->featureClass->number);
}

// Each egress hook appends its number to the payload and hands the unit on; ingress hooks do the same.
int egressHook(eventContext_t* c, apu_t* unit)
{
    g_rec->calls.push_back("egress " + nameOf(c));
    uint64_t length = 0;
    apuGetPayload(unit, 6, nullptr, &length);
    apuInsertPayload(unit, 6, length, 1);
    apuGetPayload(unit, 6, nullptr, &length)[length - 1] = tagOf(c);
    pipelineAdvanceApuEgress(c, unit);
    return 1;
}

int ingressHook(eventContext_t* c, apu_t* unit)
{
    g_rec->calls.push_back("ingress " + nameOf(c));
    uint64_t length = 0;
    apuGetPayload(unit, 6, nullptr, &length);
    apuInsertPayload(unit, 6, length, 1);
    apuGetPayload(unit, 6, nullptr, &length)[length - 1] = tagOf(c);
    // The endpoint answers every received unit with an acknowledgement queued at its own egress
    // queue: the reverse walk takes it on from there.
    featureInstance_t* self = c->current;
    if (self->featureClass->number == FEATURE_VESSAEP) {
        apu_t* ack = apuAlloc(6);
        apuInsertPayload(ack, 6, 0, 1);
        apuGetPayload(ack, 6, nullptr, &length)[0] = 0xAC;
        ack->queueNext = nullptr;
        if (self->egressLast != nullptr) {
            self->egressLast->queueNext = ack;
        } else {
            self->egressFirst = ack;
        }
        self->egressLast = ack;
    }
    pipelineAdvanceApuIngress(c, unit);
    return 1;
}

int eventHook(eventContext_t* c, void*, void*)
{
    g_rec->calls.push_back("event " + nameOf(c));
    return c->current->featureClass->number == static_cast<uint64_t>(g_rec->stopAt) ? 0 : 1;
}

int defaultHook(eventContext_t* c, void*, void*)
{
    g_rec->calls.push_back("default " + nameOf(c));
    return 1;
}

int ioctlHook(eventContext_t* c, void* input, void* output)
{
    static const uint64_t overhead[7] = {0, 21, 15, 6, 10, 0, 0};
    auto* query = static_cast<featureIoctl_t*>(output);
    auto* announce = static_cast<featureIoctl_t*>(input);
    if (query != nullptr && query->id == FEATURE_IOCTL_MTU) {
        query->value += overhead[c->current->featureClass->number];
    }
    if (announce != nullptr) {
        g_rec->calls.push_back("mtu " + nameOf(c) + " " + std::to_string(announce->value));
    }
    return c->current->featureClass->number == static_cast<uint64_t>(g_rec->stopAt) ? 0 : 1;
}

int timerHook(eventContext_t* c, void* input, void*)
{
    auto* record = static_cast<pipelineTimer_t*>(input);
    std::lock_guard<std::mutex> lock(g_rec->mutex);
    g_rec->calls.push_back("timer " + nameOf(c) + " " + std::to_string(record->argument));
    // A unit queued by the timer at its own instance travels on only when the walk switch is set.
    apu_t* unit = apuAlloc(6);
    apuInsertPayload(unit, 6, 0, 1);
    uint64_t length = 0;
    apuGetPayload(unit, 6, nullptr, &length)[0] = 0x77;
    pipelineAdvanceApuEgress(c, unit);
    g_rec->timerFired = c->flow->number + 1;
    g_rec->fired.notify_all();
    return 1;
}

void* construct(eventContext_t* c)
{
    g_rec->calls.push_back("construct " + nameOf(c));
    return c->current; // any non-null private data
}

void destruct(eventContext_t* c)
{
    g_rec->calls.push_back("destruct " + nameOf(c));
}

int isFull(uint32_t, int32_t, void*)
{
    g_rec->isFullAsked++;
    return g_rec->full;
}

int enqueue(uint32_t direction, int32_t, void*, apu_t* unit)
{
    if (g_rec->refuse) {
        return -1;
    }
    g_rec->enqueued.emplace_back(direction, unit);
    return 0;
}

void notify(uint32_t, void*, uint32_t code, const flowNotifyInfo_t* info)
{
    g_rec->notices.emplace_back(code, info != nullptr ? info->reason : 99);
}

struct FeatureRow {
    uint64_t number;
    const char* name;
    uint64_t weight;
    uint32_t publicId;
    uint64_t flags;
};

const FeatureRow kFeatures[] = {
    {FEATURE_VESSAEP, "vessaep", 5, FEATURE_ID_VESSAEP, 58}, {FEATURE_BLOCKFEC, "blockfec", 6, FEATURE_ID_BLOCKFEC, 42},
    {FEATURE_PBENC, "pbenc", 6, FEATURE_ID_PBENC, 14},       {FEATURE_NETMON, "netmon", 99, FEATURE_ID_NETMON, 6},
    {FEATURE_TEST1, "test1", 10, FEATURE_ID_TEST1, 15},      {FEATURE_TEST2, "test2", 20, FEATURE_ID_TEST2, 15},
};

class PipelineTest : public VessaTesting::TransportTest {
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        g_rec = &m_rec;
        apuSetAttributeCatalogue(ipqSchemaCatalogue(), IPQ_SCHEMA_CATALOGUE_SIZE);
        ASSERT_EQ(init_module_apu(&m_apuModule), 0);
        ASSERT_EQ(init_module_pipeline(&m_module), 0);
        clearFeatures();
        openCategory(PIPELINE_CATEGORY);
        for (size_t i = 0; i < 6; ++i) {
            const FeatureRow& r = kFeatures[i];
            m_classes[i] = featureClass_t{};
            m_classes[i].publicId = r.publicId;
            m_classes[i].flags = r.flags;
            m_classes[i].construct = construct;
            m_classes[i].destruct = destruct;
            m_classes[i].egress = egressHook;
            m_classes[i].ingress = ingressHook;
            m_classes[i].disconnect = eventHook;
            m_classes[i].ingressCheck = eventHook;
            m_classes[i].ioctl = ioctlHook;
            m_classes[i].timer = timerHook;
            ASSERT_EQ(registerPipelineFeature(r.number, r.name, r.weight, &m_classes[i]), 0);
        }
        m_savedQueues = cachedApiProviders[CACHED_API_PACKET_QUEUE];
        cachedApiProviders[CACHED_API_PACKET_QUEUE] = &m_queues;
        m_flows = static_cast<flow_api_t*>(cachedApiProviders[CACHED_API_FLOW]);
        void* context = nullptr;
        ASSERT_GE(m_flows->createLockedFlow("test", &context), 0);
        m_flow = static_cast<flowContext_t*>(context);
        m_flow->notify = notify;
        ASSERT_EQ(initializeFlowContext(m_flow, nullptr), 0);
        m_flows->unlockFlow(m_flow);
        m_rec.calls.clear();
    }

    void TearDown() override
    {
        if (m_flow != nullptr) {
            ASSERT_EQ(m_flows->lockFlow(static_cast<int32_t>(m_flow->number)), m_flow);
            m_flows->deleteFlow(static_cast<int32_t>(m_flow->number), flowContextRelease);
        }
        for (auto& e : m_rec.enqueued) {
            apuFree(e.second);
        }
        cachedApiProviders[CACHED_API_PACKET_QUEUE] = m_savedQueues;
        uninit_module_pipeline(&m_module);
        uninit_module_apu(&m_apuModule);
        apuSetAttributeCatalogue(nullptr, 0);
        g_rec = nullptr;
        TransportTest::TearDown();
    }

    std::vector<std::string> order() const
    {
        std::vector<std::string> names;
        for (featureInstance_t* i = m_flow->pipeline->first; i != nullptr; i = i->next) {
            names.emplace_back(i->featureClass->name);
        }
        return names;
    }

    featureInstance_t* instance(uint32_t publicId) { return getPipelineFeature(m_flow, publicId); }

    static apu_t* unitWith(uint8_t byte)
    {
        apu_t* unit = apuAlloc(6);
        apuInsertPayload(unit, 6, 0, 1);
        uint64_t length = 0;
        apuGetPayload(unit, 6, nullptr, &length)[0] = byte;
        return unit;
    }

    static std::vector<uint8_t> bytesOf(apu_t* unit)
    {
        uint64_t length = 0;
        uint8_t* p = apuGetPayload(unit, 6, nullptr, &length);
        return std::vector<uint8_t>(p, p + length);
    }

    void rebuild(uint64_t required, uint64_t optional)
    {
        ASSERT_EQ(pipelineInitializePipeline(m_flow, required, 0, optional), 0);
    }

    Recorder m_rec;
    module_api_t m_module{"module_pipeline"};
    module_api_t m_apuModule{"module_apu"};
    featureClass_t m_classes[6]{};
    packet_queue_api_t m_queues{isFull, enqueue};
    void* m_savedQueues = nullptr;
    flow_api_t* m_flows = nullptr;
    flowContext_t* m_flow = nullptr;
};

TEST_F(PipelineTest, DefaultPipelineIsInWeightOrderWithItsBlockers)
{
    EXPECT_EQ(order(), (std::vector<std::string>{"vessaep", "blockfec", "pbenc", "test1", "test2", "netmon"}));
    EXPECT_EQ(m_flow->pipeline->egressBlocker, instance(FEATURE_ID_VESSAEP));
    EXPECT_EQ(m_flow->pipeline->ingressBlocker, instance(FEATURE_ID_BLOCKFEC));
    EXPECT_EQ(m_flow->pipeline->required, 0x7Eu);
    for (featureInstance_t* i = m_flow->pipeline->first; i != nullptr; i = i->next) {
        EXPECT_EQ(i->negotiatedVersion, 0xFF);
        EXPECT_EQ(i->required, 1);
    }
    uint64_t required = 0, preferred = 1, optional = 1;
    pipelineGetDefaultPipeline(&required, &preferred, &optional);
    EXPECT_EQ(required, 0x7Eu);
    EXPECT_EQ(preferred | optional, 0u);
}

TEST_F(PipelineTest, ASecondFeatureUnderATakenNumberIsRefused)
{
    featureClass_t other{};
    EXPECT_EQ(registerPipelineFeature(FEATURE_VESSAEP, "impostor", 1, &other), 7);
    EXPECT_TRUE(m_log.contains("already occupied by 'vessaep'"));
    EXPECT_EQ(getPipelineFeatureClass(FEATURE_ID_VESSAEP), &m_classes[0]);
    EXPECT_EQ(unregisterPipelineFeature(42), 7);
}

TEST_F(PipelineTest, RebuildKeepsTheInstancesThatStayAndStickyTestFeatures)
{
    rebuild(FEATURE_BIT(FEATURE_VESSAEP) | FEATURE_BIT(FEATURE_NETMON), FEATURE_BIT(FEATURE_BLOCKFEC));
    // The sticky test features stay, now optional; pbenc goes.
    EXPECT_EQ(order(), (std::vector<std::string>{"vessaep", "blockfec", "test1", "test2", "netmon"}));
    EXPECT_EQ(m_flow->pipeline->optional,
              FEATURE_BIT(FEATURE_BLOCKFEC) | FEATURE_BIT(FEATURE_TEST1) | FEATURE_BIT(FEATURE_TEST2));
    EXPECT_EQ(m_flow->pipeline->required, FEATURE_BIT(FEATURE_VESSAEP) | FEATURE_BIT(FEATURE_NETMON));
    featureInstance_t* netmon = instance(FEATURE_ID_NETMON);
    m_rec.calls.clear();
    rebuild(FEATURE_BIT(FEATURE_NETMON), 0);
    EXPECT_EQ(order(), (std::vector<std::string>{"test1", "test2", "netmon"}));
    EXPECT_EQ(instance(FEATURE_ID_NETMON), netmon) << "a feature that stays keeps its instance";
    EXPECT_EQ(m_rec.calls, (std::vector<std::string>{"destruct vessaep", "destruct blockfec"}));
    // A feature added back in front of kept ones goes to its place by weight.
    rebuild(FEATURE_BIT(FEATURE_VESSAEP) | FEATURE_BIT(FEATURE_NETMON), 0);
    EXPECT_EQ(order(), (std::vector<std::string>{"vessaep", "test1", "test2", "netmon"}));
    EXPECT_EQ(m_flow->pipeline->egressBlocker, instance(FEATURE_ID_VESSAEP));
    EXPECT_EQ(m_flow->pipeline->ingressBlocker, instance(FEATURE_ID_VESSAEP));
}

TEST_F(PipelineTest, UnitsWalkEgressForwardAndIngressBackward)
{
    rebuild(FEATURE_BIT(FEATURE_VESSAEP) | FEATURE_BIT(FEATURE_BLOCKFEC) | FEATURE_BIT(FEATURE_NETMON), 0);
    ASSERT_EQ(order().size(), 5u); // the sticky test features were there from the default build
    eventContext_t c;
    prepareContext(&c, m_flow);
    dispatchEgressApu(&c, unitWith(0xE0));
    ASSERT_EQ(m_rec.enqueued.size(), 1u);
    EXPECT_EQ(m_rec.enqueued[0].first, 0u);
    EXPECT_EQ(bytesOf(m_rec.enqueued[0].second), (std::vector<uint8_t>{0xE0, 1, 2, 5, 6, 4}));
    prepareContext(&c, m_flow);
    dispatchIngressApu(&c, unitWith(0x10));
    ASSERT_EQ(m_rec.enqueued.size(), 3u);
    EXPECT_EQ(m_rec.enqueued[1].first, 1u);
    EXPECT_EQ(bytesOf(m_rec.enqueued[1].second), (std::vector<uint8_t>{0x10, 4, 6, 5, 2, 1}));
    // The endpoint's acknowledgement went out in the reverse walk, through the features after it.
    EXPECT_EQ(m_rec.enqueued[2].first, 0u);
    EXPECT_EQ(bytesOf(m_rec.enqueued[2].second), (std::vector<uint8_t>{0xAC, 1, 2, 5, 6, 4}));
}

TEST_F(PipelineTest, AnEmptyPipelineHandsUnitsStraightToThePacketQueues)
{
    pipelineUninitializePipeline(m_flow);
    for (const FeatureRow& r : kFeatures) {
        ASSERT_EQ(unregisterPipelineFeature(r.number), 0);
    }
    ASSERT_EQ(pipelineInitializePipeline(m_flow, 0, 0, 0), 0);
    ASSERT_EQ(m_flow->pipeline->first, nullptr);
    eventContext_t c;
    prepareContext(&c, m_flow);
    dispatchEgressApu(&c, unitWith(1));
    ASSERT_EQ(m_rec.enqueued.size(), 1u);
    EXPECT_EQ(m_rec.enqueued[0].first, 0u);
    EXPECT_EQ(bytesOf(m_rec.enqueued[0].second), (std::vector<uint8_t>{1}));
}

TEST_F(PipelineTest, RefusedUnitsAreFreedAndCounted)
{
    m_rec.refuse = 1;
    uint64_t before = flowContextRefusedUnits();
    eventContext_t c;
    prepareContext(&c, m_flow);
    dispatchEgressApu(&c, unitWith(1));
    EXPECT_EQ(flowContextRefusedUnits(), before + 1);
    EXPECT_TRUE(m_log.contains("enqueueIntoPacketQueue: failed to enqueue the APU"));
}

TEST_F(PipelineTest, DispatchStopsAtTheFirstZeroAndSkippedClassesGetTheDefault)
{
    struct Case {
        const char* name;
        uint32_t direction;
        uint64_t skip;
        int stopAt;
        std::vector<std::string> calls;
        int result;
        uint64_t current;
    };
    const Case cases[] = {
        {"all go on",
         FLOW_EGRESS,
         0,
         0,
         {"event vessaep", "event blockfec", "event pbenc", "event test1", "event test2", "event netmon"},
         1,
         FEATURE_NETMON},
        {"stop at blockfec",
         FLOW_EGRESS,
         0,
         FEATURE_BLOCKFEC,
         {"event vessaep", "event blockfec"},
         0,
         FEATURE_BLOCKFEC},
        {"ingress order",
         FLOW_INGRESS,
         0,
         FEATURE_TEST1,
         {"event netmon", "event test2", "event test1"},
         0,
         FEATURE_TEST1},
        {"disconnect skip mask",
         FLOW_EGRESS,
         FLOW_SKIP_DISCONNECT,
         FEATURE_NETMON,
         {"event vessaep", "event blockfec", "default pbenc", "default test1", "default test2", "default netmon"},
         1,
         FEATURE_NETMON},
    };
    for (const Case& k : cases) {
        m_rec.calls.clear();
        m_rec.stopAt = k.stopAt;
        eventContext_t c;
        prepareContext(&c, m_flow);
        c.direction = k.direction;
        EXPECT_EQ(dispatchEvent(&c, FLOW_EVENT_DISCONNECT, k.skip, defaultHook, nullptr, nullptr), k.result) << k.name;
        EXPECT_EQ(m_rec.calls, k.calls) << k.name;
        ASSERT_NE(c.current, nullptr) << k.name;
        EXPECT_EQ(c.current->featureClass->number, k.current) << k.name;
    }
}

TEST_F(PipelineTest, MtuLeavesRoomForEveryFeaturesOverhead)
{
    rebuild(FEATURE_BIT(FEATURE_VESSAEP) | FEATURE_BIT(FEATURE_BLOCKFEC) | FEATURE_BIT(FEATURE_NETMON), 0);
    eventContext_t c;
    prepareContext(&c, m_flow);
    featureIoctl_t q{};
    EXPECT_EQ(featureIoctlEventGet(&c, FEATURE_IOCTL_MTU, &q), 1);
    EXPECT_EQ(q.value, 52u) << "21 + 15 + 10 + the base header's 6";
    updateFlowContextMTU(m_flow);
    EXPECT_EQ(m_flow->mtu, apuGetMtu(6) - 52);
    EXPECT_NE(std::find(m_rec.calls.begin(), m_rec.calls.end(), "mtu netmon " + std::to_string(apuGetMtu(6) - 52)),
              m_rec.calls.end());
    // A feature that stops the query must not make the library forget the others' overhead.
    m_rec.stopAt = FEATURE_BLOCKFEC;
    updateFlowContextMTU(m_flow);
    EXPECT_LE(m_flow->mtu, apuGetMtu(6) - 42);
}

TEST_F(PipelineTest, NoAdvanceFlagsAreCheckedAndTheOwnerHearsOfTheBlocker)
{
    eventContext_t c;
    prepareContext(&c, m_flow);
    c.current = instance(FEATURE_ID_NETMON);
    EXPECT_EQ(pipelineSetNoAdvanceForCurrent(&c, FLOW_INGRESS, 1), 0);
    EXPECT_TRUE(
        m_log.contains("setNoAdvance: attempting to set INGRESS 'no-advance' flag on unsupported feature 'netmon'"));
    c.current = instance(FEATURE_ID_VESSAEP);
    EXPECT_EQ(pipelineSetNoAdvanceForCurrent(&c, FLOW_EGRESS, 1), 1);
    EXPECT_EQ(pipelineSetNoAdvanceForCurrent(&c, FLOW_EGRESS, 1), 0);
    ASSERT_EQ(m_rec.notices.size(), 1u);
    EXPECT_EQ(m_rec.notices[0], (std::pair<uint32_t, uint64_t>{FLOW_NOTIFY_BLOCKED, FLOW_EGRESS}));
    EXPECT_EQ(pipelineSetNoAdvanceForCurrent(&c, FLOW_EGRESS, 0), 1);
    EXPECT_EQ(m_rec.notices.back(), (std::pair<uint32_t, uint64_t>{FLOW_NOTIFY_UNBLOCKED, FLOW_EGRESS}));
}

TEST_F(PipelineTest, CanAdvanceFollowsTheNextBlockerOrAsksThePacketQueueAtTheEnd)
{
    eventContext_t c;
    prepareContext(&c, m_flow);
    featureInstance_t* endpoint = instance(FEATURE_ID_VESSAEP);
    featureInstance_t* fec = instance(FEATURE_ID_BLOCKFEC);
    // Ingress from the network monitor: the next blocker is block FEC.
    c.current = instance(FEATURE_ID_NETMON);
    EXPECT_EQ(pipelineCanAdvanceBeyondCurrent(&c, FLOW_INGRESS), 1);
    fec->noAdvanceIngress = 1;
    EXPECT_EQ(pipelineCanAdvanceBeyondCurrent(&c, FLOW_INGRESS), 0);
    // Egress from the last instance: no blocker after it, so the packet queue decides.
    EXPECT_EQ(m_rec.isFullAsked, 0);
    m_rec.full = 1;
    EXPECT_EQ(pipelineCanAdvanceBeyondCurrent(&c, FLOW_EGRESS), 0);
    EXPECT_EQ(m_rec.isFullAsked, 1);
    c.current = endpoint;
    EXPECT_EQ(pipelineCanAdvanceBeyondCurrent(&c, FLOW_EGRESS), 1) << "a successor and no blocker after it";
}

TEST_F(PipelineTest, TimerEventsRunTheHookAndWalkOnlyWhenAsked)
{
    eventContext_t c;
    prepareContext(&c, m_flow);
    c.current = instance(FEATURE_ID_BLOCKFEC);
    pipelineTimer_t record{};
    record.instance = c.current;
    record.argument = 7;
    record.direction = FLOW_EGRESS;
    for (uint8_t walk : {0, 1}) {
        m_rec.calls.clear();
        record.walk = walk;
        prepareContext(&c, m_flow);
        c.current = record.instance;
        dispatchTimerEvent(&c, &record);
        EXPECT_EQ(m_rec.calls.front(), "timer blockfec 7");
    }
    // With walk 0 the unit waited at pbenc; the walk of the second run took both on to the end.
    ASSERT_EQ(m_rec.enqueued.size(), 2u);
    EXPECT_EQ(bytesOf(m_rec.enqueued[0].second), (std::vector<uint8_t>{0x77, 3, 5, 6, 4}));
}

TEST_F(PipelineTest, ATimerFiresOnTheTimerThreadWithItsFlowLocked)
{
    eventContext_t c;
    prepareContext(&c, m_flow);
    c.current = instance(FEATURE_ID_NETMON);
    group_t* group = pipelineCreateTimerGroup(&c, TIMER_UNIT_MILLISECONDS);
    ASSERT_NE(group, nullptr);
    pipelineTimer_t* timer = pipelineCreateTimer(&c, group, 0);
    ASSERT_NE(timer, nullptr);
    pipelineArmTimer(&c, timer, FLOW_EGRESS, 1, 1, 5);
    {
        std::unique_lock<std::mutex> lock(m_rec.mutex);
        ASSERT_TRUE(m_rec.fired.wait_for(lock, std::chrono::seconds(20), [&] { return m_rec.timerFired != 0; }));
    }
    EXPECT_EQ(m_rec.timerFired, m_flow->number + 1u);
    // The flow is ours again once the callback is done: taking it does not wait forever.
    void* again = m_flows->lockFlow(static_cast<int32_t>(m_flow->number));
    EXPECT_EQ(again, m_flow);
    m_flows->unlockFlow(again);
    EXPECT_EQ(pipelineDestroyTimer(&c, timer), 1);
    pipelineDestroyTimerGroup(&c, group);
    EXPECT_EQ(pipelineDestroyTimer(&c, nullptr), 0);
    EXPECT_TRUE(m_log.contains("pipelineDestroyTimer: failed to destroy pipeline timer"));
}

TEST_F(PipelineTest, AFailingConstructorStopsTheBuildAndKeepsWhatWasMade)
{
    m_classes[1].construct = [](eventContext_t*) -> void* { return nullptr; };
    pipelineUninitializePipeline(m_flow);
    EXPECT_EQ(pipelineInitializeDefaultPipeline(m_flow), 1);
    EXPECT_EQ(order(), (std::vector<std::string>{"vessaep"}));
    EXPECT_TRUE(m_log.contains("new_feature creation blockfec failed"));
}

} // namespace
