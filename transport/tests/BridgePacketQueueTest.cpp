#include "transport/src/bridge/bridgePacketQueue.h"

#include <gtest/gtest.h>

#include <ostream>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string>* g_events;

void recordReady(uint32_t group, void*)
{
    g_events->push_back("ready" + std::to_string(group));
}

void recordDequeued(uint32_t group, void*)
{
    g_events->push_back("dequeued" + std::to_string(group));
}

void recordWait(uint32_t group, void*)
{
    g_events->push_back("wait" + std::to_string(group));
}

class BridgePacketQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_events = &m_events;
        callbackFns = {recordReady, recordDequeued, recordWait};
        ASSERT_EQ(pktQueueImpl.initialize(), 0);
        ASSERT_EQ(pktQueueImpl.queueCreate(0, &m_key), 0);
        ASSERT_EQ(pktQueueImpl.queueCreate(1, &m_other), 0);
    }

    void TearDown() override
    {
        pktQueueImpl.shutdown_();
        callbackFns = {};
    }

    uint64_t sizeOf(void* key, uint32_t group = 0)
    {
        uint64_t count = 99;
        EXPECT_EQ(pktQueueImpl.size(group, key, &count), 0);
        return count;
    }

    int m_key = 0;
    int m_other = 0;
    int m_packets[8] = {};
    std::vector<std::string> m_events;
};

TEST_F(BridgePacketQueueTest, BlockingDequeueWaitsForDataFirst)
{
    ASSERT_EQ(pktQueueImpl.enqueue(0, &m_key, &m_packets[0], 0), 0);
    m_events.clear();
    void* packet = nullptr;
    uint64_t count = 0;
    ASSERT_EQ(pktQueueImpl.dequeue(0, &m_key, &packet, 0, &count), 0);
    EXPECT_EQ(packet, &m_packets[0]);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(m_events, (std::vector<std::string>{"wait0", "dequeued0"}));

    m_events.clear();
    ASSERT_EQ(pktQueueImpl.dequeue(0, &m_key, &packet, PKTQ_FLAG_NOWAIT, nullptr), 0);
    EXPECT_EQ(packet, nullptr) << "an empty queue gives no packet";
    EXPECT_EQ(m_events, (std::vector<std::string>{"dequeued0"})) << "level signalling even when empty";
}

TEST_F(BridgePacketQueueTest, PeekLeavesTheItemInPlace)
{
    pktQueueImpl.enqueue(0, &m_key, &m_packets[1], 0);
    pktQueueImpl.enqueue(0, &m_key, &m_packets[2], 0);
    m_events.clear();
    void* packet = nullptr;
    uint64_t count = 0;
    ASSERT_EQ(pktQueueImpl.dequeue(0, &m_key, &packet, PKTQ_FLAG_NOWAIT | PKTQ_FLAG_PEEK, &count), 0);
    EXPECT_EQ(packet, &m_packets[1]);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(sizeOf(&m_key), 2u);
    EXPECT_TRUE(m_events.empty());
}

TEST_F(BridgePacketQueueTest, EdgeSignallingFiresOnEmptyToNonEmptyAndBack)
{
    for (int i = 0; i < 3; ++i) {
        pktQueueImpl.enqueue(0, &m_key, &m_packets[i], PKTQ_FLAG_EDGE);
    }
    EXPECT_EQ(m_events, (std::vector<std::string>{"ready0"}));
    m_events.clear();
    void* packet = nullptr;
    for (int i = 0; i < 3; ++i) {
        pktQueueImpl.dequeue(0, &m_key, &packet, PKTQ_FLAG_NOWAIT | PKTQ_FLAG_EDGE, nullptr);
        EXPECT_EQ(packet, &m_packets[i]);
    }
    EXPECT_EQ(m_events, (std::vector<std::string>{"dequeued0"}));
}

TEST_F(BridgePacketQueueTest, LevelSignallingFiresOnEveryEnqueue)
{
    for (int i = 0; i < 3; ++i) {
        pktQueueImpl.enqueue(0, &m_key, &m_packets[i], 0);
    }
    EXPECT_EQ(m_events, (std::vector<std::string>(3, "ready0")));
}

TEST_F(BridgePacketQueueTest, DrainingWithoutCallbacksAndWithoutAPlaceForThePacket)
{
    pktQueueImpl.enqueue(0, &m_key, &m_packets[0], 0);
    pktQueueImpl.enqueue(0, &m_key, &m_packets[1], 0);
    m_events.clear();
    ASSERT_EQ(pktQueueImpl.dequeue(0, &m_key, nullptr, PKTQ_FLAG_NOWAIT | PKTQ_FLAG_NO_DEQUEUED_CALLBACK, nullptr), 0);
    EXPECT_EQ(sizeOf(&m_key), 1u) << "the first item is removed even without a place for it";
    EXPECT_TRUE(m_events.empty());
    int empty = 0;
    ASSERT_EQ(pktQueueImpl.isEmpty(0, &m_key, &empty), 0);
    EXPECT_EQ(empty, 0);
    void* packet = nullptr;
    pktQueueImpl.dequeue(0, &m_key, &packet, PKTQ_FLAG_NOWAIT | PKTQ_FLAG_NO_DEQUEUED_CALLBACK, nullptr);
    EXPECT_EQ(packet, &m_packets[1]);
    ASSERT_EQ(pktQueueImpl.isEmpty(0, &m_key, &empty), 0);
    EXPECT_EQ(empty, 1);
}

TEST_F(BridgePacketQueueTest, ReleaseRemovesTheFirstItemOrReportsEmpty)
{
    EXPECT_EQ(pktQueueImpl.release(0, &m_key, nullptr, 0), 1);
    pktQueueImpl.enqueue(0, &m_key, &m_packets[0], 0);
    m_events.clear();
    EXPECT_EQ(pktQueueImpl.release(0, &m_key, nullptr, 0), 0);
    EXPECT_EQ(m_events, (std::vector<std::string>{"dequeued0"}));
    EXPECT_EQ(sizeOf(&m_key), 0u);
    pktQueueImpl.enqueue(0, &m_key, &m_packets[0], 0);
    m_events.clear();
    EXPECT_EQ(pktQueueImpl.release(0, &m_key, nullptr, PKTQ_FLAG_EDGE), 0);
    EXPECT_EQ(m_events, (std::vector<std::string>{"dequeued0"}));
}

struct BadTarget {
    const char* name;
    uint32_t group;
    bool knownKey;
};

// Test names carry the case name; the listing shows nothing more.
void PrintTo(const BadTarget& c, std::ostream* os)
{
    *os << c.name;
}

class BridgePacketQueueBadTargetTest : public BridgePacketQueueTest, public ::testing::WithParamInterface<BadTarget> {};

TEST_P(BridgePacketQueueBadTargetTest, EveryPerQueueOperationRefusesWith7)
{
    int stranger = 0;
    void* key = GetParam().knownKey ? static_cast<void*>(&m_key) : static_cast<void*>(&stranger);
    uint32_t group = GetParam().group;
    void* packet = nullptr;
    uint64_t count = 0;
    int empty = 0;
    EXPECT_EQ(pktQueueImpl.enqueue(group, key, &m_packets[0], 0), 7);
    EXPECT_EQ(pktQueueImpl.dequeue(group, key, &packet, PKTQ_FLAG_NOWAIT, &count), 7);
    EXPECT_EQ(pktQueueImpl.release(group, key, nullptr, 0), 7);
    EXPECT_EQ(pktQueueImpl.isEmpty(group, key, &empty), 7);
    EXPECT_EQ(pktQueueImpl.size(group, key, &count), 7);
    uint32_t taken = 99;
    EXPECT_EQ(pktQueueImpl.dequeueBatch(group, key, &packet, 1, &taken, &count), 7);
    EXPECT_EQ(taken, 0u);
    EXPECT_EQ(pktQueueImpl.queueDestroy(group, key), 7);
    EXPECT_EQ(pktQueueImpl.validateParams(group, key), 7);
}

INSTANTIATE_TEST_SUITE_P(Targets, BridgePacketQueueBadTargetTest,
                         ::testing::Values(BadTarget{"groupTwo", 2, true}, BadTarget{"unknownKey", 0, false},
                                           BadTarget{"keyOfTheOtherGroup", 1, true}),
                         [](const ::testing::TestParamInfo<BadTarget>& info) { return info.param.name; });

TEST_F(BridgePacketQueueTest, FillDrainAndRefillKeepsOrderAndSize)
{
    std::vector<int> items(1000);
    for (int round = 0; round < 3; ++round) {
        for (auto& item : items) {
            ASSERT_EQ(pktQueueImpl.enqueue(0, &m_key, &item, PKTQ_FLAG_EDGE), 0);
        }
        EXPECT_EQ(sizeOf(&m_key), items.size());
        // Interleave: take half, add the half back, so the list's head and tail move past each other.
        for (size_t i = 0; i < items.size() / 2; ++i) {
            void* packet = nullptr;
            pktQueueImpl.dequeue(0, &m_key, &packet, PKTQ_FLAG_NOWAIT | PKTQ_FLAG_EDGE, nullptr);
            ASSERT_EQ(packet, &items[i]);
            pktQueueImpl.enqueue(0, &m_key, &items[i], PKTQ_FLAG_EDGE);
        }
        for (size_t i = 0; i < items.size(); ++i) {
            void* packet = nullptr;
            pktQueueImpl.dequeue(0, &m_key, &packet, PKTQ_FLAG_NOWAIT | PKTQ_FLAG_EDGE, nullptr);
            ASSERT_EQ(packet, &items[(i + items.size() / 2) % items.size()]) << "round " << round << " item " << i;
        }
        EXPECT_EQ(sizeOf(&m_key), 0u);
    }
    EXPECT_EQ(sizeOf(&m_other, 1), 0u) << "queues of the other group are separate";
}

TEST_F(BridgePacketQueueTest, BatchTakeKeepsOrderReportsTheRestAndRunsNoCallback)
{
    for (int round = 0; round < 2; ++round) {
        for (auto& packet : m_packets) {
            ASSERT_EQ(pktQueueImpl.enqueue(0, &m_key, &packet, PKTQ_FLAG_EDGE), 0);
        }
        m_events.clear();
        void* taken[8] = {};
        uint32_t count = 0;
        uint64_t remaining = 0;
        ASSERT_EQ(pktQueueImpl.dequeueBatch(0, &m_key, taken, 5, &count, &remaining), 0);
        ASSERT_EQ(count, 5u);
        EXPECT_EQ(remaining, 3u);
        ASSERT_EQ(pktQueueImpl.dequeueBatch(0, &m_key, taken + 5, 5, &count, &remaining), 0);
        ASSERT_EQ(count, 3u);
        EXPECT_EQ(remaining, 0u);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(taken[i], &m_packets[i]) << "round " << round << " item " << i;
        }
        EXPECT_TRUE(m_events.empty());
        EXPECT_EQ(sizeOf(&m_key), 0u);
        int empty = 0;
        ASSERT_EQ(pktQueueImpl.isEmpty(0, &m_key, &empty), 0);
        EXPECT_EQ(empty, 1);
    }
}

TEST_F(BridgePacketQueueTest, DestroyedQueueIsGoneAndOthersStay)
{
    int third = 0;
    ASSERT_EQ(pktQueueImpl.queueCreate(0, &third), 0);
    ASSERT_EQ(pktQueueImpl.queueDestroy(0, &m_key), 0);
    EXPECT_EQ(pktQueueImpl.validateParams(0, &m_key), 7);
    EXPECT_EQ(pktQueueImpl.enqueue(0, &third, &m_packets[0], 0), 0);
    EXPECT_EQ(sizeOf(&third), 1u);
    EXPECT_EQ(pktQueueImpl.queueCreate(2, &third), 7);
}

TEST_F(BridgePacketQueueTest, ProducersAndConsumersOnManyThreadsLoseNothing)
{
    callbackFns = {};
    constexpr int kPerProducer = 20000;
    std::atomic<long> taken{0};
    std::atomic<long> sum{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < 2; ++p) {
        threads.emplace_back([this, p] {
            for (long i = 1; i <= kPerProducer; ++i) {
                pktQueueImpl.enqueue(0, &m_key, reinterpret_cast<void*>(i + p * kPerProducer), PKTQ_FLAG_EDGE);
            }
        });
    }
    for (int c = 0; c < 2; ++c) {
        threads.emplace_back([this, &taken, &sum] {
            while (taken.load() < 2 * kPerProducer) {
                void* packet = nullptr;
                pktQueueImpl.dequeue(0, &m_key, &packet, PKTQ_FLAG_NOWAIT | PKTQ_FLAG_EDGE, nullptr);
                if (packet != nullptr) {
                    sum += reinterpret_cast<long>(packet);
                    ++taken;
                } else {
                    std::this_thread::yield();
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    long n = 2 * kPerProducer;
    EXPECT_EQ(sum.load(), n * (n + 1) / 2);
    EXPECT_EQ(sizeOf(&m_key), 0u);
}

} // namespace
