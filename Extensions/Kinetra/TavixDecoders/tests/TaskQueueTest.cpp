// The worker pool's queue and size: every future is answered (at shut-down, after it, after a
// job that threw), and the thread-count table.
#include "Extensions/Kinetra/TavixDecoders/TaskQueue.h"
#include "Extensions/Kinetra/TavixDecoders/ThreadedDecoder.h"
#include "utilities/Log/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace {

// Long enough for a slow machine, and finite so that a future nobody answers fails its test
// instead of hanging it. A check that expects no answer waits the whole ten seconds.
constexpr auto kBound = std::chrono::seconds(10);

bool answered(std::future<void>& future)
{
    return future.wait_for(kBound) == std::future_status::ready;
}

// get() blocks without a bound and uses up the future, so check answered() first and ask only once
// per future.
bool holdsError(std::future<void>& future)
{
    try {
        future.get();
        return false;
    } catch (const std::exception&) {
        return true;
    }
}

} // namespace

TEST(ThreadUsageTest, WorkerCountTable)
{
    struct Case {
        ThreadUsage usage;
        std::uint32_t hardware;
        std::uint32_t workers;
    };
    // Each usage lists threads, maxAutoThreads, maxThreads. In the last row min(7, 0) is 0, which
    // the floor raises to 1.
    const Case cases[] = {
        {{0, 16, 32}, 8, 8},
        {{0, 16, 32}, 24, 16},
        {{40, 16, 32}, 8, 32},
        {{5, 16, 32}, 64, 5},
        // A count of 0 from the settings or an unknown processor count still gives a worker.
        {{0, 0, 32}, 8, 1},
        {{0, 16, 32}, 0, 1},
        {{7, 16, 0}, 8, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.usage.workerCount(c.hardware), c.workers)
            << c.usage.threads << "/" << c.usage.maxAutoThreads << "/" << c.usage.maxThreads << " on " << c.hardware;
}

TEST(TaskQueueTest, QueuedJobsAreAnsweredAtShutdownAndLaterOnesAtOnce)
{
    TaskQueue<int> queue;
    std::future<void> first = queue.addTask(1);
    std::future<void> second = queue.addTask(2);
    queue.shutdownQueue();
    ASSERT_TRUE(answered(first));
    ASSERT_TRUE(answered(second));
    EXPECT_FALSE(holdsError(first));
    // addTask does not throw after shut-down; the refusal arrives through a future that is ready
    // at once.
    std::future<void> late = queue.addTask(3);
    ASSERT_TRUE(answered(late));
    EXPECT_THROW(late.get(), QueueShutdownException);
    EXPECT_THROW(queue.getTask(), QueueShutdownException);
}

TEST(TaskQueueTest, ABatchComesOutInOrderAndIsAnsweredAfterShutdownToo)
{
    TaskQueue<int> queue;
    std::vector<std::future<void>> batch = queue.addTasks({1, 2, 3});
    ASSERT_EQ(batch.size(), 3u);
    TaskTracker<int> first = queue.getTask();
    EXPECT_EQ(first.task, 1);
    first.promise.set_value();
    ASSERT_TRUE(answered(batch[0]));
    EXPECT_FALSE(answered(batch[1]));
    // The tracker is a temporary: its promise is destroyed unanswered at the end of this
    // statement, which sets up the std::future_error expected below.
    EXPECT_EQ(queue.getTask().task, 2);
    queue.shutdownQueue();
    // The job taken and dropped unanswered breaks its promise; the queued one is answered plainly.
    ASSERT_TRUE(answered(batch[1]));
    EXPECT_THROW(batch[1].get(), std::future_error);
    ASSERT_TRUE(answered(batch[2]));
    EXPECT_FALSE(holdsError(batch[2]));
    std::vector<std::future<void>> late = queue.addTasks({4, 5});
    ASSERT_EQ(late.size(), 2u);
    for (auto& future : late) {
        ASSERT_TRUE(answered(future));
        EXPECT_THROW(future.get(), QueueShutdownException);
    }
}

TEST(TaskQueueTest, JobsComeOutInOrderAndAWaitThatGivesUpTimesOut)
{
    TaskQueue<int> queue;
    queue.addTask(1);
    queue.addTask(2);
    EXPECT_EQ(queue.getTask().task, 1);
    EXPECT_EQ(queue.getTask().task, 2);
    // The queue is empty by now, so there is no job to return, and the callable's true makes
    // getTask give up instead of waiting on.
    EXPECT_THROW(queue.getTask([](std::unique_lock<std::mutex>&) { return true; }), JobTimeoutExeception);
}

TEST(TaskQueueTest, DestroyingTheQueueAnswersItsJobs)
{
    // Declared outside the block so that it outlives the queue; the check accepts a value or an
    // exception, as long as the future is ready.
    std::future<void> job;
    {
        TaskQueue<int> queue;
        job = queue.addTask(1);
    }
    EXPECT_TRUE(answered(job));
}

TEST(ThreadedDecoderTest, AJobThatThrowsLeavesAWorkerForTheNext)
{
    Utilities::Testing::LogCapture log(Utilities::Log::ERROR);
    // With a single worker, the second job can only be answered by the thread that handled the
    // throwing one; a second worker would hide its loss.
    ThreadUsage one{1, 1, 1};
    ThreadedDecoder pool(one, ImageCodec::RAW);
    ASSERT_EQ(pool.workerCount(), 1u);
    // A job without a frame throws inside the worker.
    std::future<void> broken = pool.submitJob({TavixDecoderData{}, nullptr});
    ASSERT_TRUE(answered(broken));
    EXPECT_TRUE(holdsError(broken));
    // This job has no frame either and fails the same way; what counts is that it is answered at
    // all.
    std::future<void> next = pool.submitJob({TavixDecoderData{}, nullptr});
    EXPECT_TRUE(answered(next));
    EXPECT_FALSE(log.linesWith("job without a frame").empty());
}

TEST(ThreadedDecoderTest, JobAfterShutdownIsRefused)
{
    ThreadedDecoder pool(ThreadUsage{2, 16, 32}, ImageCodec::Tavix3);
    pool.shutdown();
    std::future<void> late = pool.submitJob({TavixDecoderData{}, nullptr});
    ASSERT_TRUE(answered(late));
    // The exception type shows that the queue refused the job: had a worker taken it, the missing
    // frame would have given std::invalid_argument.
    EXPECT_THROW(late.get(), QueueShutdownException);
}
