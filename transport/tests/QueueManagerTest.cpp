// The packet queue manager over the real bridge packet queue and real packet units: signals of
// each queue, back-pressure, item decoding and the draining of a destroyed queue.
#include "transport/src/bridge/queueManager.h"
#include "transport/src/apu/apu.h"
#include "transport/src/bridge/bridgePacketQueue.h"
#include "transport/src/core/apiRegistry.h"
#include "transport/tests/testing/FakeNpu.h"
#include "transport/tests/testing/TransportFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

const struct timeval kNow = {0, 0};

packetQueue_t* g_egress;
packetQueue_t* g_receive;
packetQueue_t* egressOf(void*)
{
    return g_egress;
}
packetQueue_t* receiveOf(void*)
{
    return g_receive;
}
const queueManagerRoutes_t kRoutes = {egressOf, receiveOf};

class QueueManagerTest : public VessaTesting::TransportTest {
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        ASSERT_EQ(registerApiProvider(API_NPU, "fake_npu", VessaTesting::fakeNpuProvider(), nullptr), 0);
        ASSERT_EQ(init_module_apu(&m_module), 0);
        openCategory(QUEUE_MANAGER_CATEGORY);
        ASSERT_TRUE(initializeQueueManager());
        m_provider = static_cast<packet_queue_api_t*>(getApiProvider(API_PACKET_QUEUE));
        ASSERT_NE(m_provider, nullptr);
        g_egress = createQueue(QUEUE_KIND_TRANSMIT, &m_descriptor, QUEUE_FLAVOUR_DESCRIPTOR);
        g_receive = createQueue(QUEUE_KIND_RECEIVE, nullptr, QUEUE_FLAVOUR_SOCKET);
        ASSERT_NE(g_egress, nullptr);
        ASSERT_NE(g_receive, nullptr);
        queueManagerSetRoutes(&kRoutes);
    }
    void TearDown() override
    {
        EXPECT_TRUE(destroyQueue(QUEUE_KIND_TRANSMIT, g_egress));
        EXPECT_TRUE(destroyQueue(QUEUE_KIND_RECEIVE, g_receive));
        queueManagerSetRoutes(nullptr);
        EXPECT_TRUE(shutdownQueueManager());
        uninit_module_apu(&m_module);
        TransportTest::TearDown();
        EXPECT_EQ(VessaTesting::fakeNpuLiveBuffers(), 0) << "every unit a queue held was freed";
    }
    apu_t* unit(const std::string& bytes = "payload")
    {
        apu_t* u = apuAlloc(QUEUE_PAYLOAD_LAYER);
        EXPECT_NE(u, nullptr);
        EXPECT_EQ(apuInsertPayload(u, QUEUE_PAYLOAD_LAYER, 0, bytes.size()), 1);
        uint64_t protocol = 0, length = 0;
        std::memcpy(apuGetPayload(u, QUEUE_PAYLOAD_LAYER, &protocol, &length), bytes.data(), bytes.size());
        return u;
    }
    queueItem_t* take(packetQueue_t* q, uint32_t kind, uint32_t flags)
    {
        void* item = nullptr;
        EXPECT_EQ(pktQueueImpl.dequeue(kind, q, &item, flags, nullptr), 0);
        return static_cast<queueItem_t*>(item);
    }

    module_api_t m_module{"module_apu"};
    packet_queue_api_t* m_provider = nullptr;
    int m_descriptor = 0;
    int m_flow = 0;
};

TEST_F(QueueManagerTest, signalTypeFollowsKindAndFlavour)
{
    struct {
        uint32_t kind, flavour, type;
    } cases[] = {{QUEUE_KIND_TRANSMIT, QUEUE_FLAVOUR_DESCRIPTOR, SIGNAL_TYPE_BINARY},
                 {QUEUE_KIND_RECEIVE, QUEUE_FLAVOUR_FLOW, SIGNAL_TYPE_BINARY},
                 {QUEUE_KIND_RECEIVE, QUEUE_FLAVOUR_SOCKET, SIGNAL_TYPE_LEVEL},
                 {QUEUE_KIND_TRANSMIT, QUEUE_FLAVOUR_SOCKET, SIGNAL_TYPE_PULSE}};
    for (const auto& c : cases) {
        packetQueue_t* q = createQueue(c.kind, &m_flow, c.flavour);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(getHandlerType(q->signal), c.type);
        EXPECT_EQ(getHandlerObject(q->signal), q);
        EXPECT_EQ(q->owner, &m_flow);
        destroyQueue(c.kind, q);
    }
    EXPECT_EQ(createQueue(5, nullptr, 0), nullptr);
    EXPECT_TRUE(m_log.contains("Failed to create ITX queue"));
}

// The sender's queue is drained in batches: a burst raises its signal once, a take that leaves
// items raises it again, and an item queued after a take that emptied it raises it anew.
TEST_F(QueueManagerTest, egressBurstWakesTheSenderOnceAndBatchesKeepOrder)
{
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) {
        names.push_back("packet" + std::to_string(i));
        ASSERT_EQ(m_provider->bridge_enqueue(QUEUE_DIRECTION_EGRESS, 3, &m_flow, unit(names.back())), 0);
    }
    std::vector<std::string> seen;
    int wakes = 0;
    while (waitForSingleReadHandle(g_egress->signal, &kNow, nullptr) == 1) {
        ++wakes;
        queueItem_t* items[4] = {};
        uint32_t count = queueTakeBatch(QUEUE_KIND_TRANSMIT, g_egress, items, 4);
        ASSERT_GT(count, 0u) << "a raised signal always finds items";
        for (uint32_t i = 0; i < count; ++i) {
            EXPECT_EQ(items[i]->flow, &m_flow);
            char text[32] = {};
            size_t copied = 0;
            decodeQueueItem(items[i], nullptr, text, sizeof(text) - 1, &copied, 0);
            seen.emplace_back(text, copied);
            freeQueueItem(&items[i]);
        }
    }
    EXPECT_EQ(wakes, 3) << "batches of 4, 4 and 2";
    EXPECT_EQ(seen, names);

    ASSERT_EQ(m_provider->bridge_enqueue(QUEUE_DIRECTION_EGRESS, 3, &m_flow, unit()), 0);
    EXPECT_EQ(waitForSingleReadHandle(g_egress->signal, &kNow, nullptr), 1) << "raised again once empty";
    queueItem_t* last = nullptr;
    EXPECT_EQ(queueTakeBatch(QUEUE_KIND_TRANSMIT, g_egress, &last, 1), 1u);
    freeQueueItem(&last);
    EXPECT_EQ(waitForSingleReadHandle(g_egress->signal, &kNow, nullptr), 0);
}

TEST_F(QueueManagerTest, receiveQueueSignalIsRaisedOnceAndClearedByTheTakeThatEmptiesIt)
{
    ASSERT_EQ(m_provider->bridge_enqueue(QUEUE_DIRECTION_INGRESS, 3, &m_flow, unit("a")), 0);
    ASSERT_EQ(m_provider->bridge_enqueue(QUEUE_DIRECTION_INGRESS, 3, &m_flow, unit("b")), 0);
    EXPECT_EQ(waitForSingleReadHandle(g_receive->signal, &kNow, nullptr), 1);
    EXPECT_EQ(waitForSingleReadHandle(g_receive->signal, &kNow, nullptr), 1) << "a level signal stays raised";
    queueItem_t* first = take(g_receive, QUEUE_KIND_RECEIVE, PKTQ_FLAG_NOWAIT | PKTQ_FLAG_EDGE);
    EXPECT_EQ(waitForSingleReadHandle(g_receive->signal, &kNow, nullptr), 1);
    queueItem_t* second = take(g_receive, QUEUE_KIND_RECEIVE, PKTQ_FLAG_NOWAIT | PKTQ_FLAG_EDGE);
    EXPECT_EQ(waitForSingleReadHandle(g_receive->signal, &kNow, nullptr), 0);
    EXPECT_EQ(m_log.count("Clearing signal data ready for queue"), 1u);
    EXPECT_EQ(clearSignal(g_receive->signal), -1) << "raised exactly once";
    freeQueueItem(&first);
    freeQueueItem(&second);
}

TEST_F(QueueManagerTest, backPressureFromThe300thReceivedUnit)
{
    for (int i = 0; i < 299; ++i) {
        ASSERT_EQ(m_provider->bridge_enqueue(QUEUE_DIRECTION_INGRESS, 3, &m_flow, unit()), 0);
    }
    EXPECT_FALSE(m_provider->bridge_is_full(QUEUE_DIRECTION_INGRESS, 3, &m_flow));
    ASSERT_EQ(m_provider->bridge_enqueue(QUEUE_DIRECTION_INGRESS, 3, &m_flow, unit()), 0);
    EXPECT_TRUE(m_provider->bridge_is_full(QUEUE_DIRECTION_INGRESS, 3, &m_flow));
    EXPECT_FALSE(m_provider->bridge_is_full(QUEUE_DIRECTION_EGRESS, 3, &m_flow)) << "egress never holds back";
    EXPECT_FALSE(m_log.contains("failed to get queue size"));
}

TEST_F(QueueManagerTest, destroyingAQueueFreesTheUnitsItHolds)
{
    packetQueue_t* q = createQueue(QUEUE_KIND_RECEIVE, &m_flow, QUEUE_FLAVOUR_FLOW);
    for (int i = 0; i < 5; ++i) {
        queueItem_t* item = encodeQueueItemFromApu(&m_flow, unit());
        ASSERT_EQ(pktQueueImpl.enqueue(QUEUE_KIND_RECEIVE, q, item, 0), 0);
    }
    EXPECT_TRUE(destroyQueue(QUEUE_KIND_RECEIVE, q));
    EXPECT_FALSE(m_log.contains("Failed to destroy"));
}

TEST_F(QueueManagerTest, decodingCopiesFromTheOffsetWithinTheSpace)
{
    const char text[] = "hello world";
    queueItem_t* item = encodeQueueItem(&m_flow, text, 11);
    ASSERT_NE(item, nullptr);
    char out[32] = {0};
    void* flow = nullptr;
    size_t copied = 99;
    EXPECT_EQ(decodeQueueItem(item, &flow, out, sizeof(out), &copied, 6), 0);
    EXPECT_EQ(flow, &m_flow);
    EXPECT_EQ(copied, 5u);
    EXPECT_EQ(std::string(out, copied), "world");
    EXPECT_EQ(decodeQueueItem(item, nullptr, out, 3, &copied, 0), 0);
    EXPECT_EQ(std::string(out, copied), "hel");
    EXPECT_EQ(decodeQueueItem(item, nullptr, out, sizeof(out), &copied, 11), 0);
    EXPECT_EQ(copied, 0u) << "an offset at the end copies nothing";
    EXPECT_EQ(decodeQueueItem(item, nullptr, out, sizeof(out), &copied, 500), 0);
    EXPECT_EQ(copied, 0u);
    freeQueueItem(&item);
    EXPECT_EQ(freeQueueItem(&item), 0) << "a cleared pointer is accepted";
}

// An attribute that counts its records.
int g_liveRecords = 0;
int g_freedRecords = 0;
uint64_t createCounted(apu_t*)
{
    ++g_liveRecords;
    return reinterpret_cast<uint64_t>(new int(7));
}
uint64_t copyCounted(apu_t*, uint64_t value)
{
    ++g_liveRecords;
    return reinterpret_cast<uint64_t>(new int(*reinterpret_cast<int*>(value)));
}
void freeCounted(apu_t*, uint64_t value)
{
    --g_liveRecords;
    ++g_freedRecords;
    delete reinterpret_cast<int*>(value);
}

// The threads on the other side of the queues read a unit's bytes alone: its attribute records are
// freed once, by the enqueuing thread, and the bytes arrive whole.
TEST_F(QueueManagerTest, handedOverUnitsKeepTheirBytesAndFreeTheirRecordsOnce)
{
    const apuAttributeDefinition_t counted = {0,           "counted",   0,       0,      createCounted,
                                              copyCounted, freeCounted, nullptr, nullptr};
    ASSERT_EQ(registerApuAttribute(4, &counted), 0);
    struct {
        const char* name;
        uint32_t direction, kind;
        packetQueue_t* queue;
    } cases[] = {{"to the sender", QUEUE_DIRECTION_EGRESS, QUEUE_KIND_TRANSMIT, g_egress},
                 {"to the reader", QUEUE_DIRECTION_INGRESS, QUEUE_KIND_RECEIVE, g_receive}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_freedRecords = 0;
        apu_t* u = unit("bytes");
        ASSERT_NE(apuCreateAttribute(u, 4), 0u);
        ASSERT_EQ(g_liveRecords, 1);
        ASSERT_EQ(m_provider->bridge_enqueue(c.direction, 3, &m_flow, u), 0);
        EXPECT_EQ(g_liveRecords, 0) << "freed by the enqueuing thread";
        queueItem_t* item = take(c.queue, c.kind, PKTQ_FLAG_NOWAIT);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(apuGetAttribute(item->apu, 4), 0u);
        char out[8] = {};
        size_t copied = 0;
        decodeQueueItem(item, nullptr, out, sizeof(out), &copied, 0);
        EXPECT_EQ(std::string(out, copied), "bytes");
        freeQueueItem(&item);
        EXPECT_EQ(g_freedRecords, 1) << "and only once";

        // A unit another owner still holds keeps its records for that owner.
        g_freedRecords = 0;
        apu_t* shared = unit("held");
        ASSERT_NE(apuCreateAttribute(shared, 4), 0u);
        ASSERT_EQ(apuHold(shared), 1);
        ASSERT_EQ(m_provider->bridge_enqueue(c.direction, 3, &m_flow, shared), 0);
        EXPECT_EQ(g_liveRecords, 1);
        EXPECT_NE(apuGetAttribute(shared, 4), 0u) << "the holder's view";
        item = take(c.queue, c.kind, PKTQ_FLAG_NOWAIT);
        ASSERT_NE(item, nullptr);
        freeQueueItem(&item);
        EXPECT_EQ(g_liveRecords, 1) << "the holder's reference remains";
        EXPECT_EQ(apuFree(shared), 1);
        EXPECT_EQ(g_liveRecords, 0);
        EXPECT_EQ(g_freedRecords, 1);
    }
}

TEST_F(QueueManagerTest, failedEnqueueLeavesTheUnitWithTheCaller)
{
    apu_t* u = unit();
    EXPECT_EQ(m_provider->bridge_enqueue(7, 3, &m_flow, u), -1);
    EXPECT_TRUE(m_log.contains("bridge_enqueue: Unknown queue type."));
    EXPECT_TRUE(m_log.contains("failed to enqueue, flowid :3"));
    queueManagerSetRoutes(nullptr);
    EXPECT_EQ(m_provider->bridge_enqueue(QUEUE_DIRECTION_EGRESS, 4, &m_flow, u), -1);
    EXPECT_FALSE(m_provider->bridge_is_full(QUEUE_DIRECTION_INGRESS, 4, &m_flow));
    EXPECT_TRUE(m_log.contains("failed to get queue size, flowid :4"));
    EXPECT_EQ(apuFree(u), 1);
}

TEST_F(QueueManagerTest, aWaitingReaderWakesWhenDataArrives)
{
    queueItem_t* got = nullptr;
    std::thread reader([&] { got = take(g_receive, QUEUE_KIND_RECEIVE, PKTQ_FLAG_EDGE); });
    ASSERT_EQ(m_provider->bridge_enqueue(QUEUE_DIRECTION_INGRESS, 3, &m_flow, unit("late")), 0);
    reader.join();
    ASSERT_NE(got, nullptr);
    char out[8];
    size_t copied = 0;
    decodeQueueItem(got, nullptr, out, sizeof(out), &copied, 0);
    EXPECT_EQ(std::string(out, copied), "late");
    freeQueueItem(&got);
}

} // namespace
