#include "receiver/extensionhost/CustomInvokerT.h"
#include "receiver/extensionhost/testing/WorkerThread.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using ExtensionHostTesting::onWorker;

namespace {

class Invoker : public CustomInvokerT<QObject> {};

// Records the type of every event that reaches the invoker.
class EventTypes : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        types.push_back(event->type());
        return false;
    }
    std::vector<int> types;
};

QThread* uiThread()
{
    return QCoreApplication::instance()->thread();
}

} // namespace

TEST(CustomInvokerTest, OnTheUiThreadTheWorkHasRunInOrderWhenExecuteReturns)
{
    Invoker invoker;
    std::vector<int> order;
    auto first = invoker.execute<int>(0, [&] {
        order.push_back(1);
        return 7;
    });
    order.push_back(2);
    auto second = invoker.execute<void>(0, [&] { order.push_back(3); });
    EXPECT_EQ(first.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(second.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(first.get(), 7);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(CustomInvokerTest, FromAWorkerTheWorkRunsOnTheUiThreadAsAnEventOfType1000)
{
    Invoker invoker;
    EventTypes types;
    invoker.installEventFilter(&types);
    const std::string result = onWorker([&] {
        auto future = invoker.execute<std::string>(
            0, [] { return QThread::currentThread() == uiThread() ? std::string("ui") : std::string("elsewhere"); });
        return future.get();
    });
    EXPECT_EQ(result, "ui");
    EXPECT_EQ(types.types, (std::vector<int>{1000}));
}

struct FailureCase {
    std::string name;
    std::function<void()> work;
    std::string expected;
};

void PrintTo(const FailureCase& failure, std::ostream* out)
{
    *out << failure.name;
}

class CustomInvokerFailureTest : public ::testing::TestWithParam<FailureCase> {};

// The caller meets the work's own failure, not the event's end after it.
TEST_P(CustomInvokerFailureTest, TheCallerMeetsTheWorksOwnFailure)
{
    Invoker invoker;
    const std::string caught = onWorker([&] {
        auto future = invoker.execute<void>(0, GetParam().work);
        try {
            future.get();
        } catch (const std::bad_function_call&) {
            return std::string("bad_function_call");
        } catch (const std::exception& exception) {
            return std::string(exception.what());
        }
        return std::string("no failure");
    });
    EXPECT_EQ(caught, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Failures, CustomInvokerFailureTest,
                         ::testing::Values(FailureCase{"throws", [] { throw std::logic_error("the work broke"); },
                                                       "the work broke"},
                                           FailureCase{"empty", std::function<void()>(), "bad_function_call"}),
                         [](const auto& info) { return info.param.name; });

TEST(CustomInvokerTest, AnInvokerDestroyedWithQueuedWorkFailsEachPendingFuture)
{
    auto invoker = std::make_unique<Invoker>();
    bool ran = false;
    std::vector<std::future<int>> pending;
    // The worker only posts; no event loop runs before the invoker goes.
    std::thread worker([&] {
        for (int i = 0; i < 2; ++i) {
            pending.push_back(invoker->execute<int>(0, [&ran] {
                ran = true;
                return 1;
            }));
        }
    });
    worker.join();
    invoker.reset();
    QCoreApplication::processEvents();
    ASSERT_EQ(pending.size(), 2u);
    for (auto& future : pending) {
        try {
            future.get();
            ADD_FAILURE() << "a future of discarded work became ready with a value";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Event destroyed before completion");
        }
    }
    EXPECT_FALSE(ran);
}
