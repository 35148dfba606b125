#include "transport/src/flow/flowTable.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/metrics/endpointMetrics.h"
#include "transport/tests/testing/TransportFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

namespace {

class FlowTableTest : public VessaTesting::TransportTest {
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        m_api = static_cast<flow_api_t*>(cachedApiProviders[CACHED_API_FLOW]);
        ASSERT_NE(m_api, nullptr);
    }

    int32_t numberOf(void* context)
    {
        int32_t n;
        std::memcpy(&n, context, sizeof(n));
        return n;
    }

    flow_api_t* m_api = nullptr;
};

int g_released = 0;
void countRelease(void*)
{
    ++g_released;
}

TEST_F(FlowTableTest, FlowsAreNumberedRoundRobinAndComeBackLocked)
{
    void* first = nullptr;
    void* second = nullptr;
    EXPECT_EQ(m_api->createLockedFlow("test", &first), 1);
    EXPECT_EQ(m_api->createLockedFlow("test", &second), 2);
    EXPECT_EQ(numberOf(first), 1);
    EXPECT_EQ(numberOf(second), 2);
    EXPECT_EQ(m_api->unlockFlow(first), 1);
    void* again = m_api->lockFlow(1);
    EXPECT_EQ(again, first);
    m_api->unlockFlow(again);
    EXPECT_EQ(m_api->getFlowContext(2, 0), second) << "looked up without its lock, which the creator still holds";
    // A flow is deleted by the holder of its lock.
    EXPECT_EQ(m_api->lockFlow(1), first);
    EXPECT_EQ(m_api->deleteFlow(1, nullptr), 1);
    EXPECT_EQ(m_api->deleteFlow(2, nullptr), 1);
}

TEST_F(FlowTableTest, AbsentAndOutOfRangeNumbersGiveNothing)
{
    EXPECT_EQ(m_api->lockFlow(200), nullptr);
    EXPECT_EQ(m_api->lockFlow(5), nullptr);
    EXPECT_EQ(m_api->lockFlow(-1), nullptr);
    EXPECT_EQ(m_api->getFlowContext(300, 1), nullptr);
    EXPECT_EQ(m_api->deleteFlow(7, countRelease), 1);
    EXPECT_EQ(g_released, 0);
}

TEST_F(FlowTableTest, DeletingAHeldFlowReleasesItOnceAndFreesItsNumber)
{
    g_released = 0;
    void* flow = nullptr;
    int32_t number = m_api->createLockedFlow("delete", &flow);
    ASSERT_GE(number, 0);
    EXPECT_EQ(m_api->deleteFlow(number, countRelease), 1);
    EXPECT_EQ(g_released, 1);
    EXPECT_EQ(m_api->lockFlow(number), nullptr);
}

TEST_F(FlowTableTest, The201stFlowGetsMinusOneAndNothingLeaks)
{
    std::vector<int32_t> numbers;
    for (int i = 0; i < FLOW_TABLE_CAPACITY; ++i) {
        void* flow = nullptr;
        int32_t n = m_api->createLockedFlow("fill", &flow);
        ASSERT_GE(n, 0);
        m_api->unlockFlow(flow);
        numbers.push_back(n);
    }
    void* extra = reinterpret_cast<void*>(1);
    EXPECT_EQ(m_api->createLockedFlow("one too many", &extra), -1);
    EXPECT_EQ(extra, nullptr) << "the table keeps nothing for a flow it cannot number";
    for (int32_t n : numbers) {
        ASSERT_NE(m_api->lockFlow(n), nullptr);
        m_api->deleteFlow(n, nullptr);
    }
}

TEST_F(FlowTableTest, WaitingForABusyFlowDoesNotBlockTheTable)
{
    void* busy = nullptr;
    int32_t busyNumber = m_api->createLockedFlow("busy", &busy);
    void* other = nullptr;
    int32_t otherNumber = m_api->createLockedFlow("other", &other);

    // Another thread waits for the busy flow while its holder creates and deletes flows; a waiter
    // that kept the table locked would deadlock the holder here.
    std::promise<void*> got;
    std::thread waiter([&] {
        void* context = m_api->lockFlow(busyNumber);
        got.set_value(context);
        m_api->unlockFlow(context);
    });
    for (int i = 0; i < 20; ++i) {
        void* extra = nullptr;
        int32_t n = m_api->createLockedFlow("extra", &extra);
        ASSERT_GE(n, 0);
        m_api->deleteFlow(n, nullptr);
    }
    m_api->deleteFlow(otherNumber, nullptr);
    m_api->unlockFlow(busy);
    auto result = got.get_future();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(result.get(), busy);
    waiter.join();
    ASSERT_EQ(m_api->lockFlow(busyNumber), busy);
    m_api->deleteFlow(busyNumber, nullptr);
}

TEST_F(FlowTableTest, DeletionWaitsForAThreadThatFoundTheFlowFirst)
{
    void* flow = nullptr;
    int32_t number = m_api->createLockedFlow("shared", &flow);
    m_api->unlockFlow(flow);
    std::vector<std::thread> users;
    for (int t = 0; t < 4; ++t) {
        users.emplace_back([this, number] {
            for (int i = 0; i < 200; ++i) {
                void* context = m_api->lockFlow(number);
                if (context == nullptr) {
                    return;
                }
                static_cast<char*>(context)[40]++;
                m_api->unlockFlow(context);
            }
        });
    }
    void* held = m_api->lockFlow(number);
    ASSERT_NE(held, nullptr);
    m_api->deleteFlow(number, nullptr);
    for (auto& user : users) {
        user.join();
    }
    EXPECT_EQ(m_api->lockFlow(number), nullptr);
}

TEST_F(FlowTableTest, EndpointMetricsReportThatNoneAreAvailable)
{
    auto* metrics = static_cast<endpoint_metrics_api_t*>(cachedApiProviders[CACHED_API_ENDPOINT_METRICS]);
    ASSERT_NE(metrics, nullptr);
    EXPECT_EQ(metrics->getLocalId(nullptr), 0u);
    EXPECT_EQ(metrics->isLocalEnabled(nullptr), 0);
    EXPECT_EQ(metrics->getLocal(nullptr), nullptr);
    EXPECT_EQ(metrics->acquireLocal(nullptr), 1);
    EXPECT_EQ(metrics->releaseLocal(nullptr), 1);
    EXPECT_EQ(metrics->updateLocal(nullptr, nullptr), 1);
    EXPECT_EQ(metrics->isRemoteEnabled(nullptr), 0);
    EXPECT_EQ(metrics->getRemote(nullptr), nullptr);
    EXPECT_EQ(metrics->acquireRemote(nullptr), 1);
    EXPECT_EQ(metrics->releaseRemote(nullptr), 1);
    EXPECT_EQ(metrics->updateRemote(nullptr, nullptr), 1);
}

} // namespace
