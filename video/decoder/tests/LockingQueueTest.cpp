// The job queue template: order, the unfinished-task count that join waits on, time-outs,
// interruption and the capacity that makes a producer wait.
#include "video/decoder/locking_queue.h"

#include <boost/thread/thread.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>

using Queue = boost::locking_queue<int>;

namespace {
// Long enough that a call which should be blocked has had every chance to return.
constexpr auto kStillBlocked = std::chrono::milliseconds(100);
} // namespace

TEST(LockingQueueTest, PopsInPushOrder)
{
    Queue queue;
    for (int i = 0; i < 5; ++i)
        queue.push(i);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(queue.pop(false, 0), i);
    EXPECT_TRUE(queue.empty());
}

TEST(LockingQueueTest, EmptyQueueThrowsWithoutBlockingAndAfterATimedWait)
{
    Queue queue;
    EXPECT_THROW(queue.pop(false, 0), Queue::queue_empty);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(queue.pop(true, 1), Queue::queue_empty);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
}

TEST(LockingQueueTest, TaskDoneBeyondThePushesIsACallerBug)
{
    Queue queue;
    queue.push(1);
    queue.task_done();
    try {
        queue.task_done();
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Task done reported more times than the number of elements in the queue");
    }
}

TEST(LockingQueueTest, JoinWaitsForTheLastTaskDone)
{
    Queue queue;
    queue.join();
    queue.push(1);
    queue.push(2);
    queue.pop(false, 0);
    queue.task_done();
    auto joined = std::async(std::launch::async, [&queue] { queue.join(); });
    EXPECT_EQ(joined.wait_for(kStillBlocked), std::future_status::timeout);
    queue.pop(false, 0);
    queue.task_done();
    joined.get();
}

TEST(LockingQueueTest, BlockedPopWakesOnPushAndOnInterruption)
{
    Queue queue;
    std::promise<int> popped;
    boost::thread consumer([&] { popped.set_value(queue.pop(true, 0)); });
    queue.push(42);
    EXPECT_EQ(popped.get_future().get(), 42);
    consumer.join();

    bool interrupted = false;
    boost::thread waiter([&] {
        try {
            queue.pop(true, 0);
        } catch (const boost::thread_interrupted&) {
            interrupted = true;
        }
    });
    waiter.interrupt();
    waiter.join();
    EXPECT_TRUE(interrupted);
}

TEST(LockingQueueTest, FullQueueMakesThePushWaitUntilAPop)
{
    Queue queue(2);
    queue.push(1);
    queue.push(2);
    auto pushed = std::async(std::launch::async, [&queue] { queue.push(3); });
    EXPECT_EQ(pushed.wait_for(kStillBlocked), std::future_status::timeout);
    EXPECT_EQ(queue.pop(false, 0), 1);
    pushed.get();
    EXPECT_EQ(queue.size(), 2u);
    // Control elements get in past the capacity.
    queue.push_now(4);
    EXPECT_EQ(queue.size(), 3u);
}
