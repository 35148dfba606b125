// The check that names a two-way call the UI thread waited for, against a real Ice server on
// 127.0.0.1 whose answers come 60 ms late: which ways of calling it names, and which it leaves.
#include "utilities/UiThreadCallObserver.h"

#include "utilities/ThreadChecker.h"
#include "utilities/testing/ProcessEventsUntil.h"

#include <Ice/Ice.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Utilities::UiThreadCallObserver;

const std::vector<Ice::Byte> kNothing;

// Answers every request after a pause, as a sender a round trip or more away does.
class LateServant : public Ice::Blobject {
public:
    bool ice_invoke(const std::vector<Ice::Byte>&, std::vector<Ice::Byte>&, const Ice::Current&) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        return true;
    }
};

struct CallCase {
    const char* name;
    // Makes the call named "answer" on the proxy.
    std::function<void(const Ice::ObjectPrx&)> call;
    bool named;
};

void PrintTo(const CallCase& row, std::ostream* out)
{
    *out << row.name;
}

class UiThreadCallObserverTest : public ::testing::TestWithParam<CallCase> {
protected:
    void SetUp() override
    {
        m_server = Ice::initialize();
        m_adapter = m_server->createObjectAdapterWithEndpoints("Late", "tcp -h 127.0.0.1 -p 0");
        const Ice::ObjectPrx served = m_adapter->add(new LateServant, Ice::stringToIdentity("late"));
        m_adapter->activate();
        Ice::InitializationData data;
        data.observer = new UiThreadCallObserver();
        m_client = Ice::initialize(data);
        m_proxy = m_client->stringToProxy(m_server->proxyToString(served));
        // The connection is there before the case: its set-up is not what is looked at.
        m_proxy->ice_getConnection();
        UiThreadCallObserver::takeFindings();
    }
    void TearDown() override
    {
        m_client->destroy();
        m_server->destroy();
    }

    Ice::CommunicatorPtr m_server;
    Ice::ObjectAdapterPtr m_adapter;
    Ice::CommunicatorPtr m_client;
    Ice::ObjectPrx m_proxy;
};

void invokeAndWait(const Ice::ObjectPrx& proxy)
{
    std::vector<Ice::Byte> out;
    proxy->ice_invoke("answer", Ice::Normal, kNothing, out);
}

TEST_P(UiThreadCallObserverTest, NamesTheCallsTheUiThreadWaitedFor)
{
    GetParam().call(m_proxy);
    // Answers that come on another thread are judged there; the case's own calls are all done.
    QCoreApplication::processEvents();
    const std::vector<UiThreadCallObserver::Finding> findings = UiThreadCallObserver::takeFindings();
    if (GetParam().named) {
        ASSERT_EQ(findings.size(), 1u) << UiThreadCallObserver::describe(findings);
        EXPECT_EQ(findings[0].operation, "answer");
        EXPECT_EQ(findings[0].proxy, "late");
        EXPECT_GE(findings[0].waitedMs, 50);
    } else {
        EXPECT_TRUE(findings.empty()) << UiThreadCallObserver::describe(findings);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, UiThreadCallObserverTest,
    ::testing::Values(CallCase{"synchronousOnTheUiThread", invokeAndWait, true},
                      // Begun without waiting, but then waited for: the UI thread is held all the same.
                      CallCase{"beginThenEndOnTheUiThread",
                               [](const Ice::ObjectPrx& proxy) {
                                   std::vector<Ice::Byte> out;
                                   const Ice::AsyncResultPtr asked =
                                       proxy->begin_ice_invoke("answer", Ice::Normal, kNothing);
                                   proxy->end_ice_invoke(out, asked);
                               },
                               true},
                      // The answer comes while the UI thread runs its event loop (as the program's does).
                      CallCase{"beginThenTheEventLoop",
                               [](const Ice::ObjectPrx& proxy) {
                                   const Ice::AsyncResultPtr asked =
                                       proxy->begin_ice_invoke("answer", Ice::Normal, kNothing);
                                   QEventLoop loop;
                                   QTimer poll;
                                   QObject::connect(&poll, &QTimer::timeout, [&] {
                                       if (asked->isCompleted()) {
                                           loop.quit();
                                       }
                                   });
                                   poll.start(5);
                                   loop.exec();
                                   std::vector<Ice::Byte> out;
                                   proxy->end_ice_invoke(out, asked);
                               },
                               false},
                      // Or while it polls for events between sleeps, as the tests' waits do.
                      CallCase{"beginThenPolling",
                               [](const Ice::ObjectPrx& proxy) {
                                   const Ice::AsyncResultPtr asked =
                                       proxy->begin_ice_invoke("answer", Ice::Normal, kNothing);
                                   Utilities::Testing::processEventsUntil([&] { return asked->isCompleted(); });
                                   std::vector<Ice::Byte> out;
                                   proxy->end_ice_invoke(out, asked);
                               },
                               false},
                      // A call marked as asked without waiting is not watched, whatever the thread does after.
                      CallCase{"markedNotWaiting",
                               [](const Ice::ObjectPrx& proxy) {
                                   Ice::AsyncResultPtr asked;
                                   {
                                       const UiThreadCallObserver::NotWaiting marked;
                                       asked = proxy->begin_ice_invoke("answer", Ice::Normal, kNothing);
                                   }
                                   std::vector<Ice::Byte> out;
                                   proxy->end_ice_invoke(out, asked);
                               },
                               false},
                      CallCase{"synchronousOnAnotherThread",
                               [](const Ice::ObjectPrx& proxy) {
                                   std::thread other([&] { invokeAndWait(proxy); });
                                   other.join();
                               },
                               false},
                      CallCase{"onewayOnTheUiThread",
                               [](const Ice::ObjectPrx& proxy) { invokeAndWait(proxy->ice_oneway()); }, false}),
    [](const ::testing::TestParamInfo<CallCase>& info) { return info.param.name; });

} // namespace

namespace {

TEST(UiThreadCallObserverInstall, ChecksInTheCheckedBuildsOnly)
{
    Ice::InitializationData data;
    Utilities::UiThreadCallObserver::install(data);
    EXPECT_EQ(static_cast<bool>(data.observer), TELVANE_THREAD_CHECKS == 1);
}

} // namespace
