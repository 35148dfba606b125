// Signal handles: raise, clear and wait of every type, on one thread and across threads.
#include "transport/src/bridge/signalHandler.h"
#include "transport/tests/testing/TransportFixture.h"

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

namespace {

const struct timeval kNow = {0, 0};
const struct timeval kShort = {0, 20000};
const struct timeval kBound = {20, 0};

class SignalHandlerTest : public VessaTesting::TransportTest {
protected:
    signalHandler_t* make(uint32_t type, void* object = nullptr)
    {
        signalHandler_t* h = allocSignalHandlerForObj(object, type, nullptr);
        EXPECT_NE(h, nullptr);
        m_handles.push_back(h);
        return h;
    }
    void TearDown() override
    {
        for (signalHandler_t* h : m_handles) {
            EXPECT_EQ(freeSignalHandlerFor(h), 0);
        }
        TransportTest::TearDown();
    }
    std::vector<signalHandler_t*> m_handles;
};

TEST_F(SignalHandlerTest, startupCheckOfTheTwoStateSignalPasses)
{
    EXPECT_TRUE(initSignalHandler());
    EXPECT_EQ(shutdownSignalHandler(), 0);
}

struct CountingCase {
    const char* name;
    uint32_t type;
};

class CountingSignalTest : public SignalHandlerTest, public ::testing::WithParamInterface<CountingCase> {};

TEST_P(CountingSignalTest, eachRaiseWakesOneWaitAndCarriesItsValue)
{
    signalHandler_t* h = make(GetParam().type);
    EXPECT_EQ(signalFor(h, SIGNAL_VALUE_EVENT), 1);
    EXPECT_EQ(signalFor(h, SIGNAL_VALUE_ABORT), 1);
    int value = -5;
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, &value), 1);
    EXPECT_EQ(value, SIGNAL_VALUE_EVENT);
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, &value), 1);
    EXPECT_EQ(value, SIGNAL_VALUE_ABORT);
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, &value), 0) << "two raises wake two waits, not three";
}

TEST_P(CountingSignalTest, clearingAQuietHandleFailsWithoutALogLine)
{
    signalHandler_t* h = make(GetParam().type);
    m_log.clear();
    EXPECT_EQ(clearSignal(h), -1);
    EXPECT_FALSE(m_log.contains("already cleared"));
}

TEST_P(CountingSignalTest, hundredRaisesNeedAHundredTakes)
{
    signalHandler_t* h = make(GetParam().type);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(signalFor(h, SIGNAL_VALUE_EVENT), 1);
    }
    int taken = 0;
    while (waitForSingleReadHandle(h, &kNow, nullptr) == 1) {
        ++taken;
    }
    EXPECT_EQ(taken, 100);
}

INSTANTIATE_TEST_SUITE_P(Types, CountingSignalTest,
                         ::testing::Values(CountingCase{"pulse", SIGNAL_TYPE_PULSE},
                                           CountingCase{"control", SIGNAL_TYPE_CONTROL}),
                         [](const ::testing::TestParamInfo<CountingCase>& info) { return info.param.name; });

TEST_F(SignalHandlerTest, levelSignalStaysRaisedForEveryWaitUntilCleared)
{
    signalHandler_t* h = make(SIGNAL_TYPE_LEVEL);
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 0);
    EXPECT_EQ(signalFor(h, SIGNAL_VALUE_EVENT), 1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 1);
    }
    EXPECT_EQ(clearSignal(h), SIGNAL_VALUE_EVENT);
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 0);
}

TEST_F(SignalHandlerTest, twoStateSignalStartsLoweredAndOneClearUndoesManyRaises)
{
    signalHandler_t* h = make(SIGNAL_TYPE_BINARY);
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 0);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(signalFor(h, SIGNAL_VALUE_EVENT), 1);
    }
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 1);
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 1) << "waiting consumes nothing";
    EXPECT_EQ(clearSignal(h), 0);
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 0);
    EXPECT_EQ(clearSignal(h), 0) << "clearing a lowered flag is harmless";
}

TEST_F(SignalHandlerTest, waitOnAQuietHandleTimesOut)
{
    signalHandler_t* h = make(SIGNAL_TYPE_CONTROL);
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 0);
    EXPECT_EQ(waitForSingleReadHandle(h, &kShort, nullptr), 0);
    const struct timeval invalid = {0, 2000000};
    EXPECT_EQ(waitForSingleReadHandle(h, &invalid, nullptr), -1);
}

struct CrossThreadCase {
    const char* name;
    uint32_t type;
};

class CrossThreadSignalTest : public SignalHandlerTest, public ::testing::WithParamInterface<CrossThreadCase> {};

TEST_P(CrossThreadSignalTest, raiseOnOneThreadWakesAWaiterOnAnother)
{
    signalHandler_t* h = make(GetParam().type);
    signalHandler_t* back = make(SIGNAL_TYPE_CONTROL);
    int result = -2;
    std::thread waiter([&] {
        result = waitForSingleReadHandle(h, nullptr, nullptr);
        signalFor(back, SIGNAL_VALUE_EVENT);
    });
    EXPECT_EQ(signalFor(h, SIGNAL_VALUE_EVENT), 1);
    EXPECT_EQ(waitForSingleReadHandle(back, &kBound, nullptr), 1);
    waiter.join();
    EXPECT_EQ(result, 1);
}

TEST_P(CrossThreadSignalTest, clearOnAnotherThreadLowersTheHandle)
{
    signalHandler_t* h = make(GetParam().type);
    signalFor(h, SIGNAL_VALUE_EVENT);
    std::thread clearer([&] { clearSignal(h); });
    clearer.join();
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 0);
}

INSTANTIATE_TEST_SUITE_P(Types, CrossThreadSignalTest,
                         ::testing::Values(CrossThreadCase{"pulse", SIGNAL_TYPE_PULSE},
                                           CrossThreadCase{"control", SIGNAL_TYPE_CONTROL},
                                           CrossThreadCase{"level", SIGNAL_TYPE_LEVEL},
                                           CrossThreadCase{"twoState", SIGNAL_TYPE_BINARY}),
                         [](const ::testing::TestParamInfo<CrossThreadCase>& info) { return info.param.name; });

TEST_F(SignalHandlerTest, manyWaitersOnALevelSignalAllWake)
{
    signalHandler_t* h = make(SIGNAL_TYPE_BINARY);
    std::vector<std::thread> waiters;
    std::vector<int> results(8, -2);
    for (size_t i = 0; i < results.size(); ++i) {
        waiters.emplace_back([&, i] { results[i] = waitForSingleReadHandle(h, &kBound, nullptr); });
    }
    signalFor(h, SIGNAL_VALUE_EVENT);
    for (std::thread& t : waiters) {
        t.join();
    }
    for (int r : results) {
        EXPECT_EQ(r, 1);
    }
}

struct DescriptorObject {
    int fd;
};

TEST_F(SignalHandlerTest, descriptorSignalWatchesTheObjectsDescriptor)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    DescriptorObject object{fds[0]};
    signalHandler_t* h = make(SIGNAL_TYPE_DESCRIPTOR, &object);
    EXPECT_EQ(getHandlerWaitDescriptor(h), fds[0]);
    EXPECT_EQ(getHandlerObject(h), &object);
    EXPECT_EQ(signalFor(h, SIGNAL_VALUE_EVENT), -1) << "a descriptor cannot be raised";
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 0);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 1);
    EXPECT_EQ(clearSignal(h), 0);
    EXPECT_EQ(waitForSingleReadHandle(h, &kNow, nullptr), 1) << "the data is the caller's to read";
    close(fds[0]);
    close(fds[1]);
}

TEST_F(SignalHandlerTest, accessorsOfNullAndBadTypes)
{
    EXPECT_EQ(getHandlerType(nullptr), UINT32_MAX);
    EXPECT_EQ(getHandlerObject(nullptr), nullptr);
    EXPECT_EQ(getHandlerWaitDescriptor(nullptr), -1);
    EXPECT_EQ(allocSignalHandlerForObj(nullptr, 9, nullptr), nullptr);
    EXPECT_EQ(allocSignalHandlerForObj(nullptr, SIGNAL_TYPE_DESCRIPTOR, nullptr), nullptr);
    EXPECT_EQ(freeSignalHandlerFor(nullptr), 0);
    int object = 0;
    signalHandler_t* h = make(SIGNAL_TYPE_LEVEL, &object);
    EXPECT_EQ(getHandlerType(h), static_cast<uint32_t>(SIGNAL_TYPE_LEVEL));
    EXPECT_EQ(getHandlerObject(h), &object);
}

} // namespace
