// The reliable endpoint as the data pipeline's feature: two flows of the real flow table, each with
// its pipeline, joined in memory through the packet-queue boundary by a seeded link that loses,
// duplicates and reorders datagrams. Timers are the library's own, on its "Timer" thread.
#include "transport/src/bridge/queueManager.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/flow/flowTable.h"
#include "transport/src/npu/bufferNpu.h"
#include "transport/src/pipeline/pipeline.h"
#include "transport/src/vessaep/vessaepContext.h"
#include "transport/tests/testing/GlobalSetting.h"
#include "transport/tests/testing/PipelineUnits.h"
#include "transport/tests/testing/TransportFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Link {
    std::mutex mutex;
    std::condition_variable arrived;
    std::mt19937 rng{1};
    uint32_t lossBasisPoints = 0;
    uint32_t duplicateBasisPoints = 0;
    uint32_t reorderBasisPoints = 0;
    int32_t flows[2] = {-1, -1};
    std::deque<Bytes> wire[2]; // datagrams on their way to flow index i
    Bytes delivered[2];
    uint64_t datagrams = 0;
};

Link* g_link;

int indexOf(int32_t flowId)
{
    return flowId == g_link->flows[0] ? 0 : 1;
}

int isFull(uint32_t, int32_t, void*)
{
    return 0;
}

// Runs under the sending flow's lock, on the test thread or the timer thread.
int enqueue(uint32_t direction, int32_t flowId, void*, apu_t* unit)
{
    Bytes bytes = VessaTesting::payloadBytes(unit);
    apuFree(unit);
    std::lock_guard<std::mutex> lock(g_link->mutex);
    int from = indexOf(flowId);
    if (direction == FLOW_INGRESS) {
        g_link->delivered[from].insert(g_link->delivered[from].end(), bytes.begin(), bytes.end());
        return 0;
    }
    g_link->datagrams++;
    if (g_link->rng() % 10000 < g_link->lossBasisPoints) {
        return 0;
    }
    int copies = g_link->rng() % 10000 < g_link->duplicateBasisPoints ? 2 : 1;
    auto& queue = g_link->wire[1 - from];
    for (int i = 0; i < copies; ++i) {
        if (!queue.empty() && g_link->rng() % 10000 < g_link->reorderBasisPoints) {
            queue.insert(queue.end() - 1, bytes);
        } else {
            queue.push_back(bytes);
        }
    }
    g_link->arrived.notify_all();
    return 0;
}

const auto pattern = VessaTesting::seededBytes;

class EndpointFeatureTest : public VessaTesting::TransportTest {
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        g_link = &m_link;
        apuSetAttributeCatalogue(ipqSchemaCatalogue(), IPQ_SCHEMA_CATALOGUE_SIZE);
        ASSERT_EQ(init_module_apu(&m_apuModule), 0);
        ASSERT_EQ(init_module_pipeline(&m_module), 0);
        openCategory(VESSAEP_CATEGORY);
        m_savedQueues = cachedApiProviders[CACHED_API_PACKET_QUEUE];
        cachedApiProviders[CACHED_API_PACKET_QUEUE] = &m_queues;
        m_flows = static_cast<flow_api_t*>(cachedApiProviders[CACHED_API_FLOW]);
        for (int i = 0; i < 2; ++i) {
            void* context = nullptr;
            int32_t number = m_flows->createLockedFlow("test", &context);
            ASSERT_GE(number, 0);
            m_flow[i] = static_cast<flowContext_t*>(context);
            m_link.flows[i] = number;
            ASSERT_EQ(initializeFlowContext(m_flow[i], nullptr), 0);
            m_flows->unlockFlow(m_flow[i]);
        }
        pairSecrets();
    }

    // The secrets a handshake would have exchanged.
    void pairSecrets()
    {
        vessaFlow_t* a = m_flow[0]->wire;
        vessaFlow_t* b = m_flow[1]->wire;
        a->cc.ownSecret = a->cc.altOwnSecret = 0x13572468;
        b->cc.ownSecret = b->cc.altOwnSecret = 0x24681357;
        a->cc.peerSecret = b->cc.ownSecret;
        b->cc.peerSecret = a->cc.ownSecret;
    }

    void TearDown() override
    {
        // No alarm of the endpoint should meet a flow on its way out.
        for (int i = 0; i < 2; ++i) {
            if (m_flow[i] != nullptr && endpoint(i) != nullptr && endpoint(i)->data != nullptr) {
                m_flows->lockFlow(m_link.flows[i]);
                pepStopAllTimers(context(i));
                m_flows->unlockFlow(m_flow[i]);
            }
        }
        for (flowContext_t* f : m_flow) {
            if (f != nullptr) {
                ASSERT_EQ(m_flows->lockFlow(static_cast<int32_t>(f->number)), f);
                m_flows->deleteFlow(static_cast<int32_t>(f->number), flowContextRelease);
            }
        }
        cachedApiProviders[CACHED_API_PACKET_QUEUE] = m_savedQueues;
        uninit_module_pipeline(&m_module);
        uninit_module_apu(&m_apuModule);
        apuSetAttributeCatalogue(nullptr, 0);
        g_link = nullptr;
        TransportTest::TearDown();
    }

    featureInstance_t* endpoint(int i) { return getPipelineFeature(m_flow[i], FEATURE_ID_VESSAEP); }

    vessaepContext_t* context(int i) { return static_cast<vessaepContext_t*>(endpoint(i)->data); }

    // Offers application units to a flow while its endpoint does not hold the application back.
    void offer(int i, std::deque<Bytes>& pending)
    {
        flowContext_t* f = static_cast<flowContext_t*>(m_flows->lockFlow(m_link.flows[i]));
        while (!pending.empty() && endpoint(i)->noAdvanceEgress == 0) {
            apu_t* unit = flowContextCreateApu(f);
            ASSERT_NE(unit, nullptr);
            ASSERT_TRUE(f->wire->cc.header->openHeader(f->wire, unit));
            ASSERT_EQ(apuInsertPayload(unit, 6, 0, pending.front().size()), 1);
            uint64_t length = 0;
            memcpy(apuGetPayload(unit, 6, nullptr, &length), pending.front().data(), pending.front().size());
            pending.pop_front();
            eventContext_t c;
            prepareContext(&c, f);
            dispatchEgressApu(&c, unit);
        }
        m_flows->unlockFlow(f);
    }

    void receive(int i, const Bytes& datagram)
    {
        flowContext_t* f = static_cast<flowContext_t*>(m_flows->lockFlow(m_link.flows[i]));
        npuDataDescriptor_t d{datagram.size(), 0, datagram.data()};
        apu_t* unit = apuFromNative(&d);
        int mismatch = 0;
        if (unit != nullptr && f->wire->cc.protocol->isIpqHeader(f->wire, unit, &mismatch) && !mismatch) {
            eventContext_t c;
            prepareContext(&c, f);
            dispatchIngressApu(&c, unit);
        } else if (unit != nullptr) {
            apuFree(unit);
        }
        m_flows->unlockFlow(f);
    }

    // Carries both directions until each flow's application got what the other wrote, or the
    // bound passes.
    bool transfer(const Bytes& forward, const Bytes& backward, size_t unitBytes, std::chrono::seconds bound)
    {
        std::deque<Bytes> pending[2];
        const Bytes* data[2] = {&forward, &backward};
        for (int i = 0; i < 2; ++i) {
            for (size_t o = 0; o < data[i]->size(); o += unitBytes) {
                size_t n = std::min(unitBytes, data[i]->size() - o);
                pending[i].emplace_back(data[i]->begin() + o, data[i]->begin() + o + n);
            }
        }
        return pump(
            [&] {
                offer(0, pending[0]);
                offer(1, pending[1]);
                std::lock_guard<std::mutex> lock(m_link.mutex);
                return m_link.delivered[1].size() >= forward.size() && m_link.delivered[0].size() >= backward.size();
            },
            bound);
    }

    // Carries datagrams between the flows until done() holds or the bound passes.
    template <typename Done> bool pump(Done done, std::chrono::seconds bound)
    {
        auto deadline = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) {
                return true;
            }
            Bytes datagram;
            int to = -1;
            {
                std::unique_lock<std::mutex> lock(m_link.mutex);
                m_link.arrived.wait_for(lock, std::chrono::milliseconds(5),
                                        [&] { return !m_link.wire[0].empty() || !m_link.wire[1].empty(); });
                for (int i = 0; i < 2 && to < 0; ++i) {
                    if (!m_link.wire[i].empty()) {
                        datagram = std::move(m_link.wire[i].front());
                        m_link.wire[i].pop_front();
                        to = i;
                    }
                }
            }
            if (to >= 0) {
                receive(to, datagram);
            }
        }
        return done();
    }

    Link m_link;
    module_api_t m_module{"module_pipeline"};
    module_api_t m_apuModule{"module_apu"};
    packet_queue_api_t m_queues{isFull, enqueue};
    void* m_savedQueues = nullptr;
    flow_api_t* m_flows = nullptr;
    flowContext_t* m_flow[2] = {nullptr, nullptr};
};

TEST_F(EndpointFeatureTest, RegisteredWithItsNumberWeightAndFlags)
{
    featureClass_t* c = getPipelineFeatureClass(FEATURE_ID_VESSAEP);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->name, "vessaep");
    EXPECT_EQ(c->number, static_cast<uint64_t>(FEATURE_VESSAEP));
    EXPECT_EQ(c->flags, 0x3Au);
    EXPECT_EQ(c->handshake, nullptr);
    EXPECT_EQ(c->service, nullptr);
    ASSERT_NE(endpoint(0), nullptr);
    EXPECT_EQ(m_flow[0]->pipeline->egressBlocker, endpoint(0));
    EXPECT_TRUE(context(0)->active);
}

TEST_F(EndpointFeatureTest, OverheadAndMtuAnnouncement)
{
    flowContext_t* f = static_cast<flowContext_t*>(m_flows->lockFlow(m_link.flows[0]));
    eventContext_t c;
    prepareContext(&c, f);
    featureIoctl_t record{};
    EXPECT_EQ(featureIoctlEventGet(&c, FEATURE_IOCTL_MTU, &record), 1);
    EXPECT_EQ(record.value, 21u + 6u) << "the endpoint's sub-header and the base header";
    featureIoctl_t announce{FEATURE_IOCTL_MTU, 1300};
    prepareContext(&c, f);
    featureIoctlEventSet(&c, FEATURE_IOCTL_MTU, &announce);
    EXPECT_EQ(context(0)->egressMss, getvessaepMtu(nullptr) - 100u) << "the global MTU less 100, not the request";
    EXPECT_EQ(context(0)->ingressMss, context(0)->egressMss);
    m_flows->unlockFlow(f);
}

TEST_F(EndpointFeatureTest, EveryByteInOrderThroughBothPipelines)
{
    struct {
        const char* name;
        uint32_t loss, duplicate, reorder;
    } cases[] = {{"clean", 0, 0, 0}, {"5% loss, duplicates, reordering", 500, 300, 500}, {"10% loss", 1000, 300, 500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> lock(m_link.mutex);
            m_link.lossBasisPoints = c.loss;
            m_link.duplicateBasisPoints = c.duplicate;
            m_link.reorderBasisPoints = c.reorder;
            m_link.delivered[0].clear();
            m_link.delivered[1].clear();
        }
        Bytes forward = pattern(200000, 7), backward = pattern(30000, 8);
        ASSERT_TRUE(transfer(forward, backward, 1800, std::chrono::seconds(60)))
            << m_link.delivered[1].size() << " of " << forward.size();
        std::lock_guard<std::mutex> lock(m_link.mutex);
        EXPECT_TRUE(m_link.delivered[1] == forward);
        EXPECT_TRUE(m_link.delivered[0] == backward);
    }
}

TEST_F(EndpointFeatureTest, IngressDataCheckAnswersPerFlow)
{
    ASSERT_TRUE(transfer(pattern(5000, 1), pattern(1000, 2), 1000, std::chrono::seconds(30)));
    for (int i : {1, 0}) {
        flowContext_t* f = static_cast<flowContext_t*>(m_flows->lockFlow(m_link.flows[i]));
        eventContext_t c;
        prepareContext(&c, f);
        EXPECT_EQ(dispatchEvent(&c, FLOW_EVENT_INGRESS_CHECK, FLOW_SKIP_INGRESS_CHECK, nullptr, nullptr, nullptr), 1)
            << "flow " << i;
        prepareContext(&c, f);
        EXPECT_EQ(dispatchEvent(&c, FLOW_EVENT_INGRESS_CHECK, FLOW_SKIP_INGRESS_CHECK, nullptr, nullptr, nullptr), 0)
            << "flow " << i << ": nothing new";
        m_flows->unlockFlow(f);
    }
}

} // namespace

namespace {

const auto setGlobal = VessaTesting::setGlobalU32;

TEST_F(EndpointFeatureTest, GlobalSettingsThroughTheTreeAreValidated)
{
    struct {
        tkeyMnode_t* node;
        uint32_t value;
        bool applied;
        uint32_t mtuAfter, modeAfter;
        const char* log;
    } cases[] = {
        {&dtreeGcfgVessaep[2], 2000, false, 1500, 1, "mtu validation failed 2000"},
        {&dtreeGcfgVessaep[2], 100, false, 1500, 1, "mtu validation failed 100"},
        {&dtreeGcfgVessaep[2], 1200, true, 1200, 1, "set global VessaUDP MTU : 1200"},
        {&dtreeGcfgVessaep[1], 3, false, 1200, 1, "CCTUNE validation failed 3"},
        {&dtreeGcfgVessaep[1], 2, true, 1200, 2, "set global VessaUDP CC Mode : 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        EXPECT_EQ(setGlobal(c.node, c.value), c.applied);
        EXPECT_EQ(getvessaepMtu(nullptr), c.mtuAfter);
        EXPECT_EQ(getvessaepCcTuneMode(nullptr), c.modeAfter);
        EXPECT_TRUE(m_log.contains(c.log));
    }
    setvessaepMtu(1500);
    setvessaepCcTuneMode(1);
    dtreeContext_t context;
    ASSERT_EQ(dtreeConstructor(&context, DTREE_GLOBAL_CONFIG, DTREE_GET), 0);
    ASSERT_EQ(dtreeAddGetBranchNode(&context, &dtreeGcfgVessaep[0]), 0);
    EXPECT_EQ(dtreeFetch(&context), 1);
    uint32_t mtu = 0, mode = 0;
    EXPECT_EQ(dtreeFindU32Value(&context, &dtreeGcfgVessaep[2], &mtu), 0);
    EXPECT_EQ(dtreeFindU32Value(&context, &dtreeGcfgVessaep[1], &mode), 0);
    EXPECT_EQ(mtu, 1500u);
    EXPECT_EQ(mode, 1u);
    dtreeDestructor(&context);
}

TEST_F(EndpointFeatureTest, FlowSettingsReachTheFlowsEndpointOnly)
{
    struct {
        tkeyMnode_t* node;
        uint32_t value;
        int status;
        uint32_t mss;
        uint8_t mode;
    } cases[] = {
        {&dtreeFcfgVessaep[2], 1500, 0, 1500, 1}, // stored as given, no 100 taken off
        {&dtreeFcfgVessaep[2], 0, 7, 1500, 1},    // no segment size of 0
        {&dtreeFcfgVessaep[2], 1600, 7, 1500, 1}, {&dtreeFcfgVessaep[1], 2, 0, 1500, 2},
        {&dtreeFcfgVessaep[1], 5, 7, 1500, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        flowContext_t* f = static_cast<flowContext_t*>(m_flows->lockFlow(m_link.flows[0]));
        dtreeContext_t settings;
        ASSERT_EQ(dtreeConstructor(&settings, DTREE_FLOW_CONFIG, DTREE_SET), 0);
        settings.flow = f;
        ASSERT_EQ(dtreeAddSetU32Value(&settings, c.node, c.value), 0);
        EXPECT_EQ(setFlowContextConfiguration(f, &settings), c.status);
        dtreeDestructor(&settings);
        EXPECT_EQ(context(0)->egressMss, c.mss);
        EXPECT_EQ(context(0)->ingressMss, c.mss);
        EXPECT_EQ(context(0)->ccTuneMode, c.mode);
        EXPECT_EQ(context(1)->egressMss, 1500u) << "the other flow keeps its own";
        m_flows->unlockFlow(f);
    }
}

} // namespace

namespace {

// Without a control channel the cleanup has nobody to wait for; the hook's answers and the one
// report of the drained buffer are the endpoint's own.
TEST_F(EndpointFeatureTest, DisconnectWaitsForTheEgressBufferToDrain)
{
    auto disconnect = [&](uint8_t* status) {
        flowContext_t* f = static_cast<flowContext_t*>(m_flows->lockFlow(m_link.flows[0]));
        eventContext_t c;
        prepareContext(&c, f);
        int result = dispatchEvent(&c, FLOW_EVENT_DISCONNECT, FLOW_SKIP_DISCONNECT, nullptr, status, nullptr);
        m_flows->unlockFlow(f);
        return result;
    };
    uint8_t status = 0;
    EXPECT_EQ(disconnect(&status), 1) << "nothing buffered: ready at once";
    {
        std::lock_guard<std::mutex> lock(m_link.mutex);
        m_link.lossBasisPoints = 10000;
    }
    std::deque<Bytes> pending{pattern(1400, 1), pattern(1400, 2), pattern(1400, 3)};
    offer(0, pending);
    EXPECT_EQ(disconnect(nullptr), 0) << "data buffered and no status to report into";
    EXPECT_EQ(disconnect(&status), 0) << "the cleanup waits for the buffer";
    EXPECT_TRUE(m_log.contains("disconnect_event ebm progress - 100 ebm bytes - 4200"));
    uint8_t givenUp = 1;
    EXPECT_EQ(disconnect(&givenUp), 1) << "a feature the cleanup gave up on lets it pass";
    {
        std::lock_guard<std::mutex> lock(m_link.mutex);
        m_link.lossBasisPoints = 0;
    }
    // The lost segments come again when the retransmission timer expires, on the timer thread.
    ASSERT_TRUE(pump([&] { return m_log.contains("ebm just got empty"); }, std::chrono::seconds(30)));
    EXPECT_EQ(m_log.count("ebm just got empty, let core continue cleanup!"), 1u);
    EXPECT_EQ(disconnect(&status), 1);
}

} // namespace
