// The session's connect road with its collaborators as doubles: the connect gate, the connect
// and reconnect threads and their failure branches, the wait for a restarted sender, destroying
// a session mid-connect, and the legacy sender's disconnect callback.
#include "receiver/session/tests/SessionTestSupport.h"

#include "receiver/security/SecurityTypes.h"
#include "receiver/session/ConnectGate.h"
#include "receiver/session/ConnectThread.h"
#include "receiver/session/ReconnectThread.h"
#include "receiver/session/SessionExceptions.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/TransportProtocolMismatchException.h"

#include <Ice/LocalException.h>
#include <QSignalSpy>

#include <atomic>
#include <thread>
#include <vector>

namespace SessionTesting {
namespace {

using Receiver::ConnectGate;
using Receiver::IReceiverSession;
using Receiver::ReceiverSession;
using Utilities::Testing::LogCapture;

TEST(ConnectGateTest, OnePostReleasesExactlyOneWaiterAndAnEarlyPostIsKept)
{
    ConnectGate gate;
    gate.post();
    EXPECT_EQ(gate.wait(nullptr), ConnectGate::Outcome::Passed);
    EXPECT_EQ(gate.count(), 0);

    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    std::atomic<bool> stop{false};
    for (int i = 0; i < 2; ++i) {
        waiters.emplace_back([&] {
            if (gate.wait([&] { return stop.load(); }) == ConnectGate::Outcome::Passed) {
                ++passed;
            }
        });
    }
    gate.post();
    while (passed.load() == 0) {
        std::this_thread::yield();
    }
    stop.store(true);
    gate.wake();
    for (auto& waiter : waiters) {
        waiter.join();
    }
    EXPECT_EQ(passed.load(), 1);
}

TEST(ConnectGateTest, AWaitEndsWhenStopped)
{
    ConnectGate gate;
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        stop.store(true);
        gate.wake();
    });
    // Without the stop this would wait for good.
    EXPECT_EQ(gate.wait([&] { return stop.load(); }), ConnectGate::Outcome::Stopped);
    stopper.join();
}

using ConnectRoadTest = SessionFixture;

TEST_F(ConnectRoadTest, AConnectPassesTheGateOnlyAfterTheConnectorRunsAndThenSetsUpOnce)
{
    ReceiverSession& session = makeSession();
    std::atomic<int> connecting{0};
    struct Counter : OrvUtils::CSlotBase<> {
        explicit Counter(std::atomic<int>& n) : count(n) {}
        ~Counter() override { disconnectAll(); }
        void operator()() override { ++count; }
        std::atomic<int>& count;
    } counter(connecting);
    session.connectingSignal.connect(counter);

    session.connectAsync();
    EXPECT_TRUE(session.isConnecting());
    // A second request while connecting makes no thread and no signal.
    const auto thread = session.connectReconnectThread();
    session.connectAsync();
    EXPECT_EQ(session.connectReconnectThread(), thread);
    EXPECT_EQ(connecting.load(), 1);
    EXPECT_EQ(m_sequences->script->setups.load(), 0);

    connectorRuns();
    ASSERT_TRUE(pumpUntil([&] { return !session.isConnecting(); }));
    EXPECT_EQ(m_sequences->script->setups.load(), 1);
    EXPECT_FALSE(session.isFirstConnectAttempt());
    // The thread object stays, but it no longer counts as connecting.
    EXPECT_TRUE(session.connectReconnectThread());
}

TEST_F(ConnectRoadTest, DestroyingASessionWaitingAtTheGateEnds)
{
    makeSession().connectAsync();
    ASSERT_TRUE(m_session->isConnecting());
    // No connector ever opens the gate; the destructor must not wait for it.
    m_session.reset();
}

TEST_F(ConnectRoadTest, DestroyingASessionWhoseConnectThreadWaitsForTheUiThreadEnds)
{
    ReceiverSession& session = makeSession();
    std::promise<void> posting;
    m_sequences->script->setupConnection = [&] {
        posting.set_value();
        // The UI thread is not running its queue: only the stop can end this wait.
        session.handleAuthenticationException(SecurityNS::AuthNotAuthenticated, 0);
    };
    QSignalSpy notAuthenticated(&session, &IReceiverSession::signalNotAuthenticatedException);
    session.connectAsync();
    connectorRuns();
    posting.get_future().wait();
    m_session.reset();
    // The event still queued reaches a receiver whose session is gone, and is dropped.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(notAuthenticated.count(), 0);
}

// The connect thread waits at the gate for as long as the connector takes (a person may sit at a
// credential prompt); only a stop ends the wait, and then without a set-up.
TEST_F(ConnectRoadTest, AConnectorThatNeverOpensTheGateLeavesTheConnectWaitingUntilItIsStopped)
{
    ReceiverSession& session = makeSession();
    session.connectAsync();
    EXPECT_TRUE(session.isConnecting());
    session.destroyConnectReconnectThread();
    EXPECT_FALSE(session.isConnecting());
    EXPECT_FALSE(session.isConnected());
    EXPECT_EQ(m_sequences->script->setups.load(), 0);
}

// The gate has no time limit: a person may sit at a credential prompt for as long as they like.
// Opened three seconds after the connect began, longer than any limit a wait for the connector
// could be given without cutting off a person who answers, the gate lets the connect go on to its
// set-up, and nothing reports a failed connect.
TEST_F(ConnectRoadTest, AGateOpenedLongAfterTheConnectBeganLetsTheConnectGoOn)
{
    ReceiverSession& session = makeSession();
    QSignalSpy unable(&session, &IReceiverSession::signalUnableToConnect);
    QSignalSpy timedOut(&session, &IReceiverSession::signalConnectTimeout);
    QSignalSpy disconnected(&session, &IReceiverSession::signalDisconnected);
    session.connectAsync();
    // The time the connector takes: nothing is awaited here, the time itself is the point.
    EXPECT_FALSE(pumpUntil([&] { return !session.isConnecting() || m_sequences->script->setups.load() > 0; }, 3s))
        << "the connect did not wait at the gate for the connector";
    ASSERT_TRUE(session.isConnecting()) << "the connect gave up waiting at the gate";
    connectorRuns();
    ASSERT_TRUE(pumpUntil([&] { return !session.isConnecting(); }));
    EXPECT_EQ(m_sequences->script->setups.load(), 1) << "the connect did not go on after the gate opened";
    EXPECT_EQ(unable.count() + timedOut.count() + disconnected.count(), 0);
}

// A connect stopped at the gate, whose connector then opens it all the same (the person answered
// the prompt late): the next connect still runs its set-up only after its own authentication.
TEST_F(ConnectRoadTest, AnOpeningLeftByAnAbandonedConnectDoesNotLetTheNextOneThrough)
{
    ReceiverSession& session = makeSession();
    std::atomic<int> authenticated{0};
    std::atomic<int> authenticatedAtSetUp{-1};
    m_sequences->script->connect = [&] {
        // The second authentication gives a set-up that does not wait for it a moment to start.
        const auto deadline = std::chrono::steady_clock::now() + 500ms;
        while (authenticated.load() == 1 && m_sequences->script->setups.load() == 0 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
        ++authenticated;
        return true;
    };
    m_sequences->script->setupConnection = [&] { authenticatedAtSetUp = authenticated.load(); };
    session.connectAsync();
    session.destroyConnectReconnectThread();
    connectorRuns();
    session.connectAsync();
    connectorRuns();
    ASSERT_TRUE(pumpUntil([&] { return m_sequences->script->setups.load() == 1 && !session.isConnecting(); }));
    EXPECT_EQ(authenticatedAtSetUp.load(), 2) << "the set-up ran before the connect's own authentication";
}

TEST_F(ConnectRoadTest, ATransportMismatchGivesDisconnectedThenCodecMismatchAndCleansUp)
{
    ReceiverSession& session = makeSession();
    m_sequences->script->setupConnection = [] { throw Utilities::TransportProtocolMismatchException(); };
    std::vector<std::string> order;
    QObject::connect(&session, &IReceiverSession::signalDisconnected, [&] { order.push_back("disconnected"); });
    QObject::connect(&session, &IReceiverSession::signalCodecTypeMismatch, [&] { order.push_back("codec"); });
    QSignalSpy codecMismatch(&session, &IReceiverSession::signalCodecTypeMismatch);

    session.connectAsync();
    connectorRuns();
    ASSERT_TRUE(pumpUntil([&] { return !session.isConnecting(); }));
    EXPECT_EQ(order, (std::vector<std::string>{"disconnected", "codec"}));
    EXPECT_EQ(codecMismatch.count(), 1);
    EXPECT_FALSE(session.isConnected());
    EXPECT_FALSE(session.isReconnecting());
    EXPECT_FALSE(session.isFirstConnectAttempt());
    EXPECT_FALSE(session.getProxies());
}

// What the connect thread does after the sender went away during the connect.
struct IceFailureCase {
    const char* name;
    std::function<std::string(int)> ids;
    bool trusted;
    int setups;
    const char* signal; // the one failure signal expected, or "" for none
};
inline void PrintTo(const IceFailureCase& row, std::ostream* out)
{
    *out << row.name;
}

class ConnectThreadIceFailureTest : public SessionFixture, public ::testing::WithParamInterface<IceFailureCase> {};

TEST_P(ConnectThreadIceFailureTest, WaitsForARestartedSenderAndRetriesOnce)
{
    m_senderIds = std::make_shared<Receiver::Testing::ScriptedSenderIds>(GetParam().ids);
    m_collaborators.senderIds = m_senderIds;
    m_trust->setTrusted(GetParam().trusted);
    ReceiverSession& session = makeSession();
    session.setSenderId("sender-1");
    m_sequences->script->setupConnection = [this] {
        if (m_sequences->script->setups.load() == 1) {
            throw Ice::ConnectionLostException(__FILE__, __LINE__);
        }
    };
    QSignalSpy timeout(&session, &IReceiverSession::signalConnectTimeout);
    QSignalSpy certificate(&session, &IReceiverSession::signalCertificateVerificationFailed);

    session.connectAsync();
    connectorRuns();
    ASSERT_TRUE(pumpUntil([&] { return !session.isConnecting(); }));
    EXPECT_EQ(m_sequences->script->setups.load(), GetParam().setups);
    EXPECT_EQ(timeout.count(), std::string(GetParam().signal) == "timeout" ? 1 : 0);
    EXPECT_EQ(certificate.count(), std::string(GetParam().signal) == "certificate" ? 1 : 0);
    // The stored credentials are resent only to a sender that passed the trust check again.
    EXPECT_EQ(m_trust->checks(), std::string(GetParam().signal) == "timeout" ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Branches, ConnectThreadIceFailureTest,
    ::testing::Values(IceFailureCase{"NewSenderRetries", [](int) { return std::string("sender-2"); }, true, 2, ""},
                      IceFailureCase{"SameSenderTimesOut", [](int) { return std::string("sender-1"); }, true, 1,
                                     "timeout"},
                      IceFailureCase{"UntrustedNewSenderGetsNoCredentials", [](int) { return std::string("sender-2"); },
                                     false, 1, "certificate"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectRoadTest, AuthenticationAndUnexpectedFailuresEndTheConnectAsTheirBranchSays)
{
    ReceiverSession& session = makeSession();
    QSignalSpy unable(&session, &IReceiverSession::signalUnableToConnect);
    m_sequences->script->setupConnection = [] { throw Receiver::AuthenticationException("denied"); };
    session.connectAsync();
    connectorRuns();
    ASSERT_TRUE(pumpUntil([&] { return !session.isConnecting(); }));
    EXPECT_EQ(unable.count(), 0);

    m_sequences->script->setupConnection = [] { throw std::runtime_error("odd"); };
    session.connectAsync();
    connectorRuns();
    ASSERT_TRUE(pumpUntil([&] { return unable.count() == 1 && !session.isConnecting(); }));
}

// The wait for a restarted sender, with the pause between passes shortened or stopped.
struct WaitCase {
    const char* name;
    int tries;
    std::function<std::string(int)> ids;
    bool answer;
    int queries;
};
inline void PrintTo(const WaitCase& row, std::ostream* out)
{
    *out << row.name;
}

class NewSenderWaitTest : public SessionFixture, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(NewSenderWaitTest, AnswersByTheIdThatAnswersNow)
{
    m_senderIds = std::make_shared<Receiver::Testing::ScriptedSenderIds>(GetParam().ids);
    m_collaborators.senderIds = m_senderIds;
    ReceiverSession& session = makeSession();
    session.setSenderId("sender-1");
    IceUtil::Handle<ReceiverSession::ConnectThread> thread = new ReceiverSession::ConnectThread(session);
    EXPECT_EQ(thread->waitForNewSenderToStart(GetParam().tries), GetParam().answer);
    EXPECT_EQ(m_senderIds->queries(), GetParam().queries);
    EXPECT_EQ(m_senderIds->host(), GetParam().queries > 0 ? "127.0.0.1" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, NewSenderWaitTest,
    ::testing::Values(WaitCase{"IdChanges", 10, [](int q) { return std::string(q < 2 ? "sender-1" : "sender-2"); },
                               true, 3},
                      WaitCase{"IdStays", 4, [](int) { return std::string("sender-1"); }, false, 4},
                      WaitCase{"EmptyIdAtOnce", 10, [](int) { return std::string(); }, false, 1},
                      WaitCase{"NoAnswerThenNewId", 10,
                               [](int q) {
                                   if (q == 0) {
                                       throw Utilities::Exception("unreachable");
                                   }
                                   return std::string("sender-2");
                               },
                               true, 2},
                      WaitCase{"NoTries", 0, [](int) { return std::string("sender-2"); }, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectRoadTest, AStopEndsTheNewSenderWaitDuringItsPause)
{
    m_senderIds = std::make_shared<Receiver::Testing::ScriptedSenderIds>([](int) { return std::string("sender-1"); });
    m_collaborators.senderIds = m_senderIds;
    ReceiverSession& session = makeSession();
    session.setSenderId("sender-1");
    // An hour between passes: only a stop-aware pause lets this test end.
    session.setNewSenderPause(std::chrono::hours(1));
    IceUtil::Handle<ReceiverSession::ConnectThread> thread = new ReceiverSession::ConnectThread(session);
    std::thread stopper([&] {
        while (m_senderIds->queries() == 0) {
            std::this_thread::yield();
        }
        thread->stop();
    });
    EXPECT_FALSE(thread->waitForNewSenderToStart(10));
    stopper.join();
    EXPECT_EQ(m_senderIds->queries(), 1);
}

TEST_F(ConnectRoadTest, AReconnectRunsOnlyForARestartedSenderThatIsStillTrusted)
{
    ReceiverSession& session = makeSession();
    session.setSenderId("sender-1");
    session.reconnectAsync("cookie-1");
    ASSERT_TRUE(pumpUntil([&] { return !session.isConnecting(); }));
    EXPECT_EQ(m_sequences->script->reconnects.load(), 1);
    EXPECT_EQ(session.getReconnectCookie(), "cookie-1");
    EXPECT_FALSE(session.isReconnecting());

    m_trust->setTrusted(false);
    QSignalSpy disconnected(&session, &IReceiverSession::signalDisconnected);
    QSignalSpy certificate(&session, &IReceiverSession::signalCertificateVerificationFailed);
    session.reconnectAsync("cookie-2");
    ASSERT_TRUE(pumpUntil([&] { return !session.isConnecting(); }));
    EXPECT_EQ(m_sequences->script->reconnects.load(), 1);
    EXPECT_EQ(certificate.count(), 1);
    EXPECT_EQ(disconnected.count(), 1);
    EXPECT_FALSE(session.isReconnecting());
}

TEST_F(ConnectRoadTest, AReconnectWithoutARestartedSenderDisconnects)
{
    m_senderIds = std::make_shared<Receiver::Testing::ScriptedSenderIds>([](int) { return std::string(); });
    m_collaborators.senderIds = m_senderIds;
    ReceiverSession& session = makeSession();
    QSignalSpy disconnected(&session, &IReceiverSession::signalDisconnected);
    session.reconnectAsync("cookie");
    ASSERT_TRUE(pumpUntil([&] { return disconnected.count() == 1 && !session.isConnecting(); }));
    EXPECT_EQ(m_sequences->script->reconnects.load(), 0);
    EXPECT_FALSE(session.isReconnecting());
}

TEST_F(ConnectRoadTest, AnOlderSenderWithoutADeviceFactoryCannotGetLegacyDisconnectCallbacks)
{
    ReceiverSession& session = makeSession();
    session.setSenderVersion(Version(7, 6, 0, 0));
    EXPECT_THROW(session.setDisconnectCallbacks(), IceUtil::NullHandleException);
}

TEST_F(ConnectRoadTest, DetectConnectionTypeBeforeTheCodecSelectorIsARuntimeError)
{
    ReceiverSession& session = makeSession();
    try {
        session.detectConnectionType();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Codec Selector can't be null. Need to call detectIfSenderIsH264Only first.");
    }
    EXPECT_EQ(session.connectionType(), Receiver::ConnectionType::Legacy);
}

TEST_F(ConnectRoadTest, PropertiesBeforeAnyConnectAreTheProcessWideOnes)
{
    ReceiverSession& session = makeSession();
    EXPECT_EQ(session.getConnectionProperties(), m_properties);
    EXPECT_EQ(session.getMaxNumberOfThreads(), 6);
    EXPECT_TRUE(session.isMatchReceiverPhysicalDisplaysEnabled());
    session.setReconnectCookie("");
    EXPECT_FALSE(session.isReconnectCookieSet());
    EXPECT_EQ(ReceiverSession::connectionTypeToString(static_cast<Receiver::ConnectionType>(2)), "Unknown");
}

} // namespace
} // namespace SessionTesting
