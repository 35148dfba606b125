/*
 * Checks how work handed to CustomEventInvoker reaches the UI thread: run at once when invoked
 * there, posted when invoked from a worker, and waited for with wait(). The thread running the
 * tests plays the UI thread, so an application object must already exist on it. The events count
 * their own destruction and the work records where it ran, which lets the cases check ownership
 * and thread together. The last group checks the log lines written when a hand-over goes wrong.
 */
#include "utilities/CustomEventInvoker.h"
#include "utilities/CustomEvent.h"
#include "utilities/CustomEventObject.h"
#include "utilities/Log/testing/LogCapture.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

using Utilities::CustomEventInvoker;
using Utilities::CustomEventObject;

namespace {

// Set back to zero by CustomEventInvokerTest::SetUp, so each of those cases counts from its own
// start.
std::atomic<int> g_eventsFreed{0};

class WorkEvent : public Utilities::CustomEvent<WorkEvent> {
public:
    ~WorkEvent() override { ++g_eventsFreed; }
};

// Records on which thread its work ran; throws instead when asked.
class Work : public CustomEventObject {
public:
    explicit Work(bool throws = false) : m_throws(throws) {}
    void customEvent_(QEvent* event) override
    {
        // Both records are made before the throw, so work that fails still shows where it ran; the
        // throwing wait case needs that.
        ranOn = QThread::currentThread();
        sawType = event->type();
        if (m_throws) {
            throw std::runtime_error("work failed");
        }
    }
    // Atomic because the work may run on the UI thread while a worker owns the object and reads
    // the result.
    std::atomic<QThread*> ranOn{nullptr};
    std::atomic<int> sawType{0};

private:
    bool m_throws;
};

// Delivers the UI thread's events until done says so.
template <typename Done> void serveUntil(Done done)
{
    // There is no overall time limit: done must be something the other thread is sure to set, or
    // the test hangs.
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
}

class CustomEventInvokerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CustomEventInvoker::initMainThreadId();
        g_eventsFreed = 0;
    }
};

} // namespace

TEST_F(CustomEventInvokerTest, OnTheUiThreadTheWorkRunsBeforeInvokeReturns)
{
    ASSERT_TRUE(CustomEventInvoker::isMainThread());
    Work work;
    CustomEventInvoker::invoke(&work, new WorkEvent);
    // No turn of the event loop is needed before these checks, which is why a Work on the stack is
    // enough here.
    EXPECT_TRUE(work.isDone());
    EXPECT_EQ(work.ranOn.load(), QThread::currentThread());
    EXPECT_EQ(work.sawType.load(), Utilities::CustomEvent<WorkEvent>::_eventId);
    EXPECT_EQ(g_eventsFreed.load(), 1);
    EXPECT_TRUE(work.wait());
}

TEST_F(CustomEventInvokerTest, APlainObjectOnTheUiThreadReceivesNothingAndTheEventIsFreed)
{
    struct Listener : QObject {
        int received = 0;
        void customEvent(QEvent*) override { ++received; }
    } listener;
    CustomEventInvoker::invoke(&listener, new WorkEvent);
    // Serving the queue shows that the event was not merely put off for later delivery.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(listener.received, 0);
    EXPECT_EQ(g_eventsFreed.load(), 1);

    // invoke owns the event even without a target: the count goes from 1 to 2.
    CustomEventInvoker::invoke(nullptr, new WorkEvent);
    EXPECT_EQ(g_eventsFreed.load(), 2);
}

TEST_F(CustomEventInvokerTest, FromAWorkerThreadInvokeOnlyPostsAndTheWorkRunsOnTheUiThread)
{
    Work* work = nullptr;
    std::thread worker([&] {
        EXPECT_FALSE(CustomEventInvoker::isMainThread());
        // Made on the worker so that its thread affinity starts there; otherwise the check of
        // thread() below would prove nothing.
        work = new Work;
        CustomEventInvoker::invoke(work, new WorkEvent);
    });
    // Joining before work is read makes the pointer visible here, and shows that invoke returned
    // without the UI thread serving any event.
    worker.join();
    ASSERT_NE(work, nullptr);
    EXPECT_FALSE(work->isDone()) << "the UI thread has not served events yet";
    EXPECT_EQ(work->thread(), QCoreApplication::instance()->thread()) << "moved to the UI thread";
    QCoreApplication::sendPostedEvents(work);
    EXPECT_TRUE(work->isDone());
    EXPECT_EQ(work->ranOn.load(), QThread::currentThread());
    EXPECT_EQ(g_eventsFreed.load(), 1);
    delete work;
}

struct WaitCase {
    const char* name;
    bool throws;
};

class CustomEventWaitTest : public CustomEventInvokerTest, public ::testing::WithParamInterface<WaitCase> {};

// The result of wait() tells whether the work was run, not whether it succeeded: both rows expect
// true, also the one whose work throws.
TEST_P(CustomEventWaitTest, AWaitingWorkerIsReleasedOnceTheUiThreadRanTheWork)
{
    std::atomic<bool> finished{false};
    std::atomic<bool> result{false};
    std::atomic<bool> ran{false};
    std::thread worker([&] {
        Work work(GetParam().throws);
        CustomEventInvoker::invoke(&work, new WorkEvent);
        result = work.wait();
        ran = work.ranOn.load() == QCoreApplication::instance()->thread();
        // Set last, since it ends the serving loop; result and ran are filled by then.
        finished = true;
    });
    // Events must be served before the join: joining first would block the UI thread while the
    // worker waits for that very thread.
    serveUntil([&] { return finished.load(); });
    worker.join();
    EXPECT_TRUE(result.load());
    EXPECT_TRUE(ran.load());
}

INSTANTIATE_TEST_SUITE_P(Work, CustomEventWaitTest,
                         ::testing::Values(WaitCase{"Succeeds", false}, WaitCase{"Throws", true}),
                         [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

TEST_F(CustomEventInvokerTest, AWaitGivesUpWhenTheUiEventLoopEnds)
{
    std::promise<Work*> posted;
    std::atomic<bool> finished{false};
    // Starts as true so that the expected false can only come from wait().
    std::atomic<bool> result{true};
    std::thread worker([&] {
        Work work;
        CustomEventInvoker::invoke(&work, new WorkEvent);
        // Handed over only after invoke has posted, so that removePostedEvents finds the event to
        // take back.
        posted.set_value(&work);
        result = work.wait();
        finished = true;
    });
    // The event never runs: it is taken back before the UI thread serves it, as when the loop has
    // ended with events still queued.
    Work* work = posted.get_future().get();
    QCoreApplication::removePostedEvents(work);
    // Each round runs the event loop and quits it after about 10 ms. Rounds repeat because the
    // worker may enter wait() only after an earlier loop has already ended.
    while (!finished.load()) {
        QTimer::singleShot(10, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
    }
    worker.join();
    EXPECT_FALSE(result.load());
}

namespace {

// What goes wrong in the hand-over is logged as ERROR (the capture takes no lower level), stamped
// with the function it happens in.
struct ErrorLineCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture and must build what
    // they need themselves.
    void (*act)();
    const char* line;
};

class CustomEventErrorLineTest : public ::testing::TestWithParam<ErrorLineCase> {
protected:
    void SetUp() override { CustomEventInvoker::initMainThreadId(); }
};

} // namespace

TEST_P(CustomEventErrorLineTest, TheLineNamesItsFunctionAndWhatHappened)
{
    Utilities::Testing::LogCapture capture(Utilities::Log::ERROR);
    GetParam().act();
    EXPECT_TRUE(capture.anyLineHolds(GetParam().line)) << "no line holds: " << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    HandOver, CustomEventErrorLineTest,
    ::testing::Values(ErrorLineCase{"NoTarget", [] { CustomEventInvoker::invoke(nullptr, new WorkEvent); },
                                    "Utilities::CustomEventInvoker::invoke - no target or event; the event is dropped"},
                      ErrorLineCase{"WorkThrows",
                                    [] {
                                        // On the UI thread the work runs inside invoke, so the
                                        // error is logged before this object goes and before the
                                        // capture is searched.
                                        Work work(true);
                                        CustomEventInvoker::invoke(&work, new WorkEvent);
                                    },
                                    "Utilities::CustomEventObject::customEvent - exception in the UI-thread work: "
                                    "work failed"}),
    [](const ::testing::TestParamInfo<ErrorLineCase>& info) { return std::string(info.param.name); });
