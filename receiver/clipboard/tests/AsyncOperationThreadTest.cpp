/*
 * Drives AsyncOperationThread with operations built from lambdas and checks order, error handling,
 * stopping and release. Operations run on the worker while the test body waits on promises, so the
 * results are settled by events rather than by sleeping. Executed operations leave numbers in a
 * vector shared under a mutex; queued ones that are dropped show up through a callback in their
 * destructor.
 */
#include "receiver/clipboard/AsyncOperationThread.h"
#include "receiver/clipboard/NullCpb.h"

#include "utilities/Log/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using OrvClipboard::AsyncOperationThread;
using OrvClipboard::IAsyncOperation;

// The release callback runs in the destructor, so a test sees when the last reference to an
// operation goes, whether or not it was executed.
class Call : public IAsyncOperation {
public:
    explicit Call(std::function<void()> body, std::function<void()> onRelease = nullptr)
        : m_body(std::move(body)), m_onRelease(std::move(onRelease))
    {
    }
    ~Call() override
    {
        if (m_onRelease) {
            m_onRelease();
        }
    }
    void execute() override { m_body(); }

private:
    std::function<void()> m_body;
    std::function<void()> m_onRelease;
};

class AsyncOperationThreadTest : public ::testing::Test {
protected:
    OrvClipboard::NullCpb m_owner;
    std::mutex m_mutex;
    std::vector<int> m_order;

    // Only execution records the number; an operation dropped from the queue leaves no trace in
    // m_order.
    std::shared_ptr<IAsyncOperation> note(int n)
    {
        return std::make_shared<Call>([this, n] {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_order.push_back(n);
        });
    }
    std::vector<int> order()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_order;
    }
};

TEST_F(AsyncOperationThreadTest, OperationsRunOneAtATimeInScheduleOrderAndAThrowDoesNotStopTheWorker)
{
    Utilities::Testing::LogCapture log;
    std::promise<void> done;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    {
        AsyncOperationThread thread(m_owner);
        for (int i = 0; i < 50; ++i) {
            thread.schedule(std::make_shared<Call>([&, i] {
                // An operation starting while another is still inside its body would see a count
                // of 2.
                if (++running > 1) {
                    overlapped = true;
                }
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_order.push_back(i);
                }
                // Counted down before the throw: otherwise a failed operation would stay counted
                // and the next would look like an overlap.
                --running;
                // True for 3, 13, 23, 33 and 43, hence the five error lines expected below.
                if (i % 10 == 3) {
                    throw std::runtime_error("operation failed");
                }
            }));
        }
        // Scheduled last, so with order kept its run means the fifty before it have finished.
        thread.schedule(std::make_shared<Call>([&] { done.set_value(); }));
        ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    }
    std::vector<int> expected(50);
    for (int i = 0; i < 50; ++i) {
        expected[i] = i;
    }
    EXPECT_EQ(order(), expected);
    EXPECT_FALSE(overlapped);
    // The whole text after the level word, with no method name stamped before it.
    EXPECT_EQ(log.linesWith("ERROR - AsyncOperationThread::run() caught exception").size(), 5u);
}

TEST_F(AsyncOperationThreadTest, StopWaitsForTheRunningOperationAndReleasesWhatIsQueuedUnrun)
{
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> releasedOps{0};
    auto thread = std::make_unique<AsyncOperationThread>(m_owner);
    thread->schedule(std::make_shared<Call>([&] {
        started.set_value();
        released.wait();
    }));
    thread->schedule(note(1));
    thread->schedule(std::make_shared<Call>([] {}, [&] { ++releasedOps; }));
    // Without this wait, stop could come before the first operation had begun, and there would be
    // no running one to wait for.
    started.get_future().wait();
    auto stopping = std::async(std::launch::async, [&] { thread->stop(); });
    // Still blocked after 50 ms, because the worker sits in released.wait() until the promise
    // below is set.
    EXPECT_EQ(stopping.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    release.set_value();
    stopping.get();
    // The third operation's body is empty, so this counts its destruction, which must have
    // happened by the time stop returned.
    EXPECT_EQ(releasedOps.load(), 1);
    // After stop, an operation is released within the schedule call's own statement, taking the
    // count from 1 to 2.
    thread->schedule(std::make_shared<Call>([] {}, [&] { ++releasedOps; }));
    EXPECT_EQ(releasedOps.load(), 2);
    thread->stop();
    thread.reset();
    EXPECT_TRUE(order().empty());
}

TEST_F(AsyncOperationThreadTest, AnOperationMaySchedulesOnItsOwnThreadAndDestructionJoins)
{
    std::promise<void> done;
    {
        AsyncOperationThread thread(m_owner);
        thread.schedule(std::make_shared<Call>([&] {
            // Scheduled while the outer operation still runs, so 2 is recorded after 1 even though
            // this line precedes note(1); running it inline would give 2, 1.
            thread.schedule(std::make_shared<Call>([&] {
                note(2)->execute();
                done.set_value();
            }));
            note(1)->execute();
        }));
        ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    }
    EXPECT_EQ(order(), (std::vector<int>{1, 2}));
}

// An endpoint whose last reference goes with an operation run on its own worker.
struct SelfOwned {
    // Declared before thread and so destroyed after it: the worker object refers to owner until
    // its own destructor is done.
    OrvClipboard::NullCpb owner;
    std::unique_ptr<AsyncOperationThread> thread{new AsyncOperationThread(owner)};
};

TEST_F(AsyncOperationThreadTest, TheLastReferenceReleasedOnTheWorkerEndsItWithoutJoiningItself)
{
    auto endpoint = std::make_shared<SelfOwned>();
    std::promise<void> destroyed;
    std::weak_ptr<SelfOwned> watch = endpoint;
    {
        // The local copy ends with this block; the one captured by the release callback keeps the
        // endpoint alive after endpoint.reset().
        std::shared_ptr<SelfOwned> held = endpoint;
        endpoint->thread->schedule(std::make_shared<Call>([] {},
                                                          [held, &destroyed]() mutable {
                                                              // Reset before the promise is set, so the test
                                                              // cannot check watch while the callback still holds
                                                              // its reference.
                                                              held.reset();
                                                              destroyed.set_value();
                                                          }));
    }
    endpoint.reset();
    ASSERT_EQ(destroyed.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // The worker ran the destruction itself; it leaves on its own, and the object is gone.
    EXPECT_TRUE(watch.expired());
}

TEST_F(AsyncOperationThreadTest, StopTwiceAndThenDestructionJoinOnce)
{
    AsyncOperationThread thread(m_owner);
    thread.stop();
    thread.stop();
    // Scheduled on a stopped worker, so it must not run; the destructor then follows two stops at
    // the end of the body.
    thread.schedule(note(1));
    EXPECT_TRUE(order().empty());
}

} // namespace
