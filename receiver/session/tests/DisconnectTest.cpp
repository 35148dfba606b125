// The session's tear-downs against the sender simulator over TLS on 127.0.0.1, with a security
// context opened on the simulator's scripted security service: the order of a disconnect's steps
// as its listeners see them, when releasing the context still closes it on the sender, the
// reconnect's own tear-down and the health query, with the session's device factory paired with
// the simulator's.
#include "receiver/session/tests/SenderSessionFixture.h"

#include "crestal/CrestalRegistry.h"
#include "receiver/connection/ConnectExceptions.h"
#include "receiver/connection/IceFacade.h"
#include "receiver/connection/ReceiverConnection.h"
#include "receiver/security/ReceiverSecurityContext.h"
#include "receiver/security/testing/ScriptedSenderSecurity.h"
#include "receiver/session/ConnectReconnectThread.h"
#include "receiver/session/ConnectionStatusThread.h"
#include "receiver/session/SessionSyncPulseThread.h"
#include "utilities/Log/testing/LogCapture.h"

#include <QSignalSpy>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>

namespace SessionTesting {
namespace {

using Receiver::IReceiverSession;
using Receiver::ReceiverSession;
using Utilities::Testing::LogCapture;

class ReasonRecorder : public OrvUtils::CSlotBase<EmbeddedDisconnectReason> {
public:
    explicit ReasonRecorder(std::function<void(EmbeddedDisconnectReason)> onReason) : m_onReason(std::move(onReason)) {}
    ~ReasonRecorder() override { disconnectAll(); }
    void operator()(EmbeddedDisconnectReason reason) override { m_onReason(reason); }

private:
    std::function<void(EmbeddedDisconnectReason)> m_onReason;
};

int countOf(const std::vector<std::string>& calls, const std::string& name)
{
    return static_cast<int>(std::count(calls.begin(), calls.end(), name));
}

class DisconnectTest : public SenderSessionFixture {
protected:
    DisconnectTest() { m_withIceFacade = true; }
    void SetUp() override
    {
        SenderSessionFixture::SetUp();
        m_security = new Security::Testing::ScriptedSenderSecurity;
        m_simulator->serveSecurity(m_security);
    }

    // A session with the sender's proxies and its device factory paired with the sender's; with
    // its connection made first, as the connector does, or without one.
    ReceiverSession& pairedSession(bool withConnection = true)
    {
        ReceiverSession& session = makeSession();
        if (withConnection) {
            EXPECT_TRUE(session.connectToSender());
        }
        reachSender(session);
        pairDeviceFactory(session);
        return session;
    }

    // A session as the connect road leaves it: a connection in the given status, the sender's
    // proxies, the paired device factory, an open security context, the heartbeat running.
    ReceiverSession& connectedSession(NetworkStatus status)
    {
        ReceiverSession& session = pairedSession();
        openSecurityContext(session);
        session.connected({800, 600});
        session.createSyncPulseThread();
        session.connection()->updateNetworkStatus(status);
        return session;
    }

    // A security context opened on the sender and held by the session, as an admission leaves it.
    void openSecurityContext(ReceiverSession& session)
    {
        auto context = std::make_shared<SecurityNS::ReceiverSecurityContext>(
            "127.0.0.1", SecurityNS::ISenderSecurityIntfPrx::uncheckedCast(
                             m_communicator->stringToProxy(m_simulator->securityProxy("ssl"))));
        context->openContext();
        session.setSecurityContext(context);
    }

    int closeContexts() const { return countOf(m_security->calls(), "CloseContext"); }

    // The program's own warning time: the sender's courtesy is then the tear-down's own (well below
    // it), which a shorter warning time would stand in for.
    static constexpr int kWarningMs = 2000;
    // The longest a tear-down may wait for a sender that answers nothing: the courtesy and a loaded
    // machine's margin. A courtesy of a few seconds fails here.
    static constexpr std::chrono::milliseconds kCourtesyLimit{1500};
    // The least a tear-down that gives the sender its courtesy waits (the courtesy less a timer's
    // slack): one that waits no courtesy at all cuts off a sender that answers in a round trip.
    static constexpr std::chrono::milliseconds kCourtesyAtLeast{350};

    static std::chrono::milliseconds since(std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    }

    IceUtil::Handle<Security::Testing::ScriptedSenderSecurity> m_security;
};

TEST_F(DisconnectTest, TheStepsRunInOrderAndTheSenderHearsTheCloseLast)
{
    ReceiverSession& session = connectedSession(NetworkStatus::Connected);
    session.setReconnectCookie("cookie");
    session.setLensViewport({{0, 0, 10, 10}});
    session.enableLens();
    const auto connection = session.connection();
    const auto pulse = session.syncPulseThread();
    std::vector<std::string> order;

    QObject::connect(&session, &IReceiverSession::signalDisconnecting, [&] {
        order.push_back("disconnecting");
        EXPECT_FALSE(session.isConnected());
        EXPECT_EQ(connection->networkStatus(), NetworkStatus::Disconnecting_Graceful);
        // The threads are still running when the listeners hear of it.
        EXPECT_TRUE(pulse->isAlive());
    });
    QObject::connect(&session, &IReceiverSession::signalLensModified, [&] {
        order.push_back("lens reset");
        EXPECT_FALSE(session.isLensEnabled());
        EXPECT_TRUE(session.getLensViewport().empty());
    });
    QObject::connect(&session, &IReceiverSession::signalDisconnected, [&] {
        order.push_back("disconnected");
        EXPECT_FALSE(pulse->isAlive());
        const auto journal = m_displayModel->journal.entries();
        EXPECT_NE(std::find(journal.begin(), journal.end(), "floor.reset"), journal.end());
        EXPECT_TRUE(session.getProxies());
        EXPECT_EQ(closeContexts(), 0);
    });
    ReasonRecorder reasons([&](EmbeddedDisconnectReason reason) {
        order.push_back("disconnectedSignal " + std::to_string(static_cast<int>(reason)));
    });
    session.disconnectedSignal.connect(reasons);
    const OrvCore::ReceiverSessionIcePtr factory = session.deviceFactory();
    ASSERT_TRUE(factory);
    QObject::connect(&session, &IReceiverSession::signalDisconnected, [&] {
        // The channels and the factory end after the listeners heard of it.
        EXPECT_TRUE(factory->isConnected());
    });

    session.disconnect(EmbeddedDisconnectReason::ClosedByUser);

    EXPECT_EQ(order, (std::vector<std::string>{"disconnecting", "lens reset", "disconnected", "disconnectedSignal 2"}));
    // The factory told the sender before the context was closed there.
    EXPECT_FALSE(factory->isConnected());
    EXPECT_TRUE(m_simulator->factory().waitForCall("disconnectRemoteSession"));
    EXPECT_EQ(closeContexts(), 1);
    EXPECT_FALSE(session.getProxies());
    EXPECT_FALSE(session.connection());
    EXPECT_FALSE(session.securityContext());
    EXPECT_FALSE(session.getDeviceFactory());
    EXPECT_EQ(m_displayView->cursorPositions.load(), 1);
    // What outlives a connection.
    EXPECT_TRUE(session.isReconnectCookieSet());
    EXPECT_FALSE(session.isVessaUdpActive());

    // A second disconnect only notes the cursor.
    order.clear();
    session.disconnect(EmbeddedDisconnectReason::ClosedByUser);
    EXPECT_TRUE(order.empty());
    EXPECT_FALSE(session.getDeviceFactory());
    EXPECT_EQ(m_displayView->cursorPositions.load(), 2);
}

struct CloseCase {
    const char* name;
    EmbeddedDisconnectReason reason;
    NetworkStatus before;
    NetworkStatus after;
    int closes;
};
void PrintTo(const CloseCase& row, std::ostream* out)
{
    *out << row.name;
}

class CloseOnReleaseTest : public DisconnectTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseOnReleaseTest, OnlyAHealthyConnectionClosesTheContextOnTheSender)
{
    const CloseCase& row = GetParam();
    ReceiverSession& session = connectedSession(row.before);
    const auto connection = session.connection();
    session.disconnect(row.reason);
    EXPECT_EQ(connection->networkStatus(), row.after);
    EXPECT_EQ(closeContexts(), row.closes);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, CloseOnReleaseTest,
    ::testing::Values(CloseCase{"ByUserWhileHealthy", EmbeddedDisconnectReason::ClosedByUser, NetworkStatus::Connected,
                                NetworkStatus::Disconnecting_Graceful, 1},
                      CloseCase{"OnTimeoutWhileHealthy", EmbeddedDisconnectReason::ConnectionTimeout,
                                NetworkStatus::Connected, NetworkStatus::Disconnecting_Graceful, 1},
                      CloseCase{"BySender", EmbeddedDisconnectReason::ClosedBySender, NetworkStatus::Connected,
                                NetworkStatus::Disconnecting_Forceful, 0},
                      CloseCase{"ByUserWhileWarning", EmbeddedDisconnectReason::ClosedByUser, NetworkStatus::Warning,
                                NetworkStatus::Disconnecting_Forceful, 0},
                      CloseCase{"ByReceiverWhileForceful", EmbeddedDisconnectReason::ClosedByReceiver,
                                NetworkStatus::Disconnecting_Forceful, NetworkStatus::Disconnecting_Forceful, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisconnectTest, AFailedPingBeforeThePulseSuppressesTheLaterClose)
{
    ReceiverSession& session = connectedSession(NetworkStatus::Connected);
    EXPECT_TRUE(session.isConnectionAlive());

    m_simulator->stop();
    LogCapture log;
    EXPECT_FALSE(session.isConnectionAlive());
    m_simulator->start();
    session.disconnect(EmbeddedDisconnectReason::ClosedByUser);
    EXPECT_EQ(closeContexts(), 0);
}

TEST_F(DisconnectTest, APulseDecidesWithoutAPingAndAPairedFactoryIsAsked)
{
    ReceiverSession& session = connectedSession(NetworkStatus::Connected);
    session.setErrorTimeout(60000);
    session.sync();
    // A recent pulse is the answer: a ping would fail against a sender that has gone.
    m_simulator->stop();
    EXPECT_TRUE(session.isConnectionAlive());
    m_simulator->start();

    // A paired factory whose channels answer keeps the connection alive.
    const OrvCore::DeviceSessionIntfPtr clipboard = session.deviceFactory()->createClipboardDevice();
    ASSERT_TRUE(clipboard && clipboard->isConnected());
    EXPECT_TRUE(session.isConnectionAlive());
    // Without a device factory only the pulse counts.
    session.destroyDeviceFactory();
    EXPECT_TRUE(session.isConnectionAlive());
    session.disconnect(EmbeddedDisconnectReason::ClosedByUser);
    // Every health query passed: the sender is told.
    EXPECT_EQ(closeContexts(), 1);
}

// A sender that stops answering (its process stopped, its sockets open) holds up no tear-down:
// the disconnect of a session whose monitor waits for a ping, and the end of a connect thread
// whose set-up waits for the sender.
TEST_F(DisconnectTest, ASenderThatStopsAnsweringHoldsUpNeitherTheDisconnectNorTheConnectThreadsEnd)
{
    {
        ReceiverSession& session = connectedSession(NetworkStatus::Connected);
        session.setConnectionStatusPeriod(25ms);
        session.createConnectionStatusThread();
        HeldPings held(sender());
        ASSERT_TRUE(sender().waitForHeldPing(5000));
        const auto start = std::chrono::steady_clock::now();
        session.disconnect(EmbeddedDisconnectReason::ClosedByUser);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "the disconnect waited for the sender";
        EXPECT_EQ(closeContexts(), 1) << "a graceful disconnect still closes the context";
    }
    ReceiverSession& session = makeSession();
    session.setWarnTimeout(kWarningMs);
    m_sequences->script->setupConnection = [&] {
        reachSender(session);
        session.getProxies()->senderIntf()->ice_ping();
    };
    HeldPings held(sender());
    session.connectAsync();
    connectorRuns();
    ASSERT_TRUE(sender().waitForHeldPing(5000));
    const auto start = std::chrono::steady_clock::now();
    session.destroyConnectReconnectThread();
    const auto took = since(start);
    EXPECT_LT(took, kCourtesyLimit) << "the thread's end waited " << took.count() << " ms for the sender";
    EXPECT_GE(took, kCourtesyAtLeast) << "the thread's end gave the sender no courtesy";
    RecordProperty("thread_end_ms", static_cast<int>(took.count()));
    EXPECT_FALSE(session.isConnecting());
}

// Before the session has its typed proxies (a connect's first set-up steps, a whole reconnect),
// the road talks to the sender through the connection's own sender proxy: a sender that stops
// answering there holds up the thread's end no longer than the warning time either.
struct EarlyCall {
    const char* name;
    bool reconnect;
};

class EarlyStoppedSenderTest : public DisconnectTest, public ::testing::WithParamInterface<EarlyCall> {};

TEST_P(EarlyStoppedSenderTest, TheThreadsEndClosesTheConnectionsOwnSenderConnection)
{
    const bool reconnect = GetParam().reconnect;
    ReceiverSession& session = reconnect ? connectedSession(NetworkStatus::Connected) : makeSession();
    session.setWarnTimeout(kWarningMs);
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    sender().main().failWith("getTransportCapabilities", [answered] { answered.wait(); });
    // A time-out far beyond the test's patience: only the stop may end the call.
    const auto step = [&] {
        const auto proxy =
            std::make_shared<SenderProxy>(mainProxy(sender().proxy("ssl")), "127.0.0.1", sslPort(), 600000);
        session.connection()->setSenderProxy(proxy);
        proxy->getTransportCapabilities();
    };
    if (reconnect) {
        // The sender ids answer another id: a restarted sender.
        session.setSenderId("sender-1");
        m_sequences->script->reconnect = step;
        session.reconnect("cookie");
    } else {
        m_sequences->script->setupConnection = step;
        session.connectAsync();
        connectorRuns();
    }
    // The reconnect's way to its sequence passes the UI thread.
    ASSERT_TRUE(pumpUntil([&] { return countOf(sender().main().calls(), "getTransportCapabilities") > 0; }));
    const auto start = std::chrono::steady_clock::now();
    auto stopping = std::async(std::launch::async, [&] { session.destroyConnectReconnectThread(); });
    const bool ended = stopping.wait_until(start + kCourtesyLimit) == std::future_status::ready;
    const auto took = since(start);
    answer.set_value();
    stopping.get();
    EXPECT_TRUE(ended) << "the thread's end waited " << took.count() << " ms for the stopped sender";
    EXPECT_GE(took, kCourtesyAtLeast) << "the thread's end gave the sender no courtesy";
    RecordProperty("thread_end_ms", static_cast<int>(took.count()));
    EXPECT_FALSE(session.isConnecting());
}

// A road that fails releases the security context it opened, and the sender, as often as not gone
// quiet, is asked to close it: the thread waits for that answer only as a disconnect would.
TEST_P(EarlyStoppedSenderTest, AFailedRoadWaitsForTheContextsCloseOnlyAMoment)
{
    const bool reconnect = GetParam().reconnect;
    ReceiverSession& session = reconnect ? connectedSession(NetworkStatus::Connected) : makeSession();
    session.setWarnTimeout(kWarningMs);
    const auto failingStep = [&] {
        openSecurityContext(session);
        m_security->holdCloseContext(true);
        throw Utilities::Exception("the sender stopped answering");
    };
    const auto start = std::chrono::steady_clock::now();
    if (reconnect) {
        // The sender ids answer another id: a restarted sender.
        session.setSenderId("sender-1");
        m_sequences->script->reconnect = failingStep;
        session.reconnect("cookie");
    } else {
        m_sequences->script->setupConnection = failingStep;
        session.connectAsync();
        connectorRuns();
    }
    // The sender would hold the answer for 10 s.
    const bool ended = pumpUntil([&] { return !session.isConnecting(); }, kCourtesyLimit - since(start));
    const auto took = since(start);
    m_security->holdCloseContext(false);
    EXPECT_TRUE(ended) << "the failed road waited " << took.count()
                       << " ms for the sender's answer to the context's close";
    EXPECT_GE(took, kCourtesyAtLeast) << "the failed road gave the sender no courtesy to answer the close";
    RecordProperty("road_end_ms", static_cast<int>(took.count()));
    EXPECT_TRUE(pumpUntil([&] { return !session.isConnecting(); }));
    EXPECT_EQ(closeContexts(), reconnect ? 2 : 1) << "the sender was not asked to close the context";
    EXPECT_FALSE(session.securityContext());
}

INSTANTIATE_TEST_SUITE_P(Roads, EarlyStoppedSenderTest,
                         ::testing::Values(EarlyCall{"Connect", false}, EarlyCall{"Reconnect", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Later on the road the calls go out through the sender's service proxies, and the connection's
// own sender proxy may have forgotten their connection after a call of its own failed (an
// invocation time-out, here a cancelled ping). A stop while such a call waits on a sender that
// answers nothing (the context's close included) cuts the call off after the sender's courtesy and
// ends the road quietly: no connect failure reported for the person's own action, the sender not
// asked again for the codec or the context's close, which it would leave unanswered too.
TEST_F(DisconnectTest, AStoppedRoadWaitingOnAServiceProxyIsCutOffAndEndsQuietly)
{
    ReceiverSession& session = makeSession();
    session.setWarnTimeout(kWarningMs);
    QSignalSpy unable(&session, &IReceiverSession::signalUnableToConnect);
    QSignalSpy timedOut(&session, &IReceiverSession::signalConnectTimeout);
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    sender().codec().failWith("getSupportedCodecs", [answered] { answered.wait(); });
    bool forgotten = false;
    m_sequences->script->setupConnection = [&] {
        // A time-out far beyond the test's patience: only the stop may end the call.
        const auto proxy =
            std::make_shared<SenderProxy>(mainProxy(sender().proxy("ssl")), "127.0.0.1", sslPort(), 600000);
        session.connection()->setSenderProxy(proxy);
        m_receiverSystem = LegacyProtocolFactory::createReceiverSystem(&m_network);
        m_receiverSystem->initializeRemoteProxies(proxy);
        session.createProxyContainer(m_receiverSystem, proxy);
        openSecurityContext(session);
        m_security->holdCloseContext(true);
        {
            HeldPings held(sender());
            const Ice::AsyncResultPtr ping = proxy->rawTwowayProxy()->begin_ice_ping();
            sender().waitForHeldPing(5000);
            ping->cancel();
        }
        forgotten = !proxy->rawTwowayProxy()->ice_getCachedConnection();
        session.initCodec();
        // As the connect sequence ends a stopped road before its next step.
        throw Utilities::ConnectionFailureException("the thread was stopped before its next step");
    };
    session.connectAsync();
    connectorRuns();
    ASSERT_TRUE(pumpUntil([&] { return countOf(sender().codec().calls(), "getSupportedCodecs") > 0; }));
    const auto start = std::chrono::steady_clock::now();
    auto stopping = std::async(std::launch::async, [&] { session.destroyConnectReconnectThread(); });
    // The courtesy, once: the context's close is not given another.
    const bool ended =
        pumpUntil([&] { return stopping.wait_for(0s) == std::future_status::ready; }, kCourtesyLimit - since(start));
    const auto took = since(start);
    EXPECT_GE(took, kCourtesyAtLeast) << "the stop gave the sender no courtesy";
    RecordProperty("thread_end_ms", static_cast<int>(took.count()));
    answer.set_value();
    ASSERT_TRUE(pumpUntil([&] { return stopping.wait_for(0s) == std::future_status::ready; }));
    m_security->holdCloseContext(false);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(forgotten) << "the connection's own sender proxy still held its connection";
    EXPECT_TRUE(ended) << "the thread's end waited " << took.count() << " ms for the call on the service proxy";
    EXPECT_FALSE(session.isConnecting());
    EXPECT_EQ(unable.count() + timedOut.count(), 0) << "the stopped road was reported as a failed connect";
    EXPECT_EQ(countOf(sender().codec().calls(), "setCodec"), 0) << "the stopped road went on asking the sender";
    EXPECT_EQ(closeContexts(), 0) << "the sender that let the courtesy pass was asked to close the context";
    EXPECT_FALSE(session.securityContext());
}

// A sender that stops answering while a call of the receiver's is outstanding on it (a display
// request here): the disconnect ends at once whether the sender was already found late or not yet.
struct OutstandingCall {
    const char* name;
    NetworkStatus status;
    // A sender not yet found late is given the courtesy to answer the call before its connection
    // is closed.
    bool courtesy;
};

class OutstandingCallTest : public DisconnectTest, public ::testing::WithParamInterface<OutstandingCall> {};

TEST_P(OutstandingCallTest, TheDisconnectWaitsForNeitherTheCallNorItsConnection)
{
    ReceiverSession& session = connectedSession(GetParam().status);
    session.setConnectionStatusPeriod(25ms);
    session.createConnectionStatusThread();
    HeldPings held(sender(), 20s);
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    sender().display().failWith("getDisplayProperties", [answered] { answered.wait(); });
    const Sender::ISenderDisplayIntfPrx display = session.getProxies()->displayIntf();
    auto request = std::async(std::launch::async, [display] {
        try {
            display->getDisplayProperties();
        } catch (const Ice::Exception&) {
            // The disconnect ends it.
        }
    });
    ASSERT_TRUE(sender().display().waitForCall("getDisplayProperties"));
    const auto start = std::chrono::steady_clock::now();
    auto disconnecting =
        std::async(std::launch::async, [&] { session.disconnect(EmbeddedDisconnectReason::ClosedByUser); });
    const bool ended = pumpUntil([&] { return disconnecting.wait_for(0s) == std::future_status::ready; },
                                 kCourtesyLimit - since(start));
    const auto took = since(start);
    answer.set_value();
    ASSERT_TRUE(pumpUntil([&] { return disconnecting.wait_for(0s) == std::future_status::ready; }));
    EXPECT_TRUE(ended) << "the disconnect waited " << took.count() << " ms for the stopped sender";
    if (GetParam().courtesy) {
        EXPECT_GE(took, kCourtesyAtLeast) << "the disconnect gave the sender no courtesy";
    }
    RecordProperty("disconnect_ms", static_cast<int>(took.count()));
    request.get();
    EXPECT_FALSE(session.connection());
}

INSTANTIATE_TEST_SUITE_P(Statuses, OutstandingCallTest,
                         ::testing::Values(OutstandingCall{"NotYetLate", NetworkStatus::Connected, true},
                                           OutstandingCall{"Late", NetworkStatus::Warning, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A layout question of the session's own still unanswered when the session ends, whoever ends
// it: the person, the sender's own request or a reconnect. The sender's connection closes within
// the courtesy, and the question ends with its session: no single size follows it to the sender
// on a connection opened anew, and its caller hears no refusal.
struct SessionEnd {
    const char* name;
    std::function<void(ReceiverSession&)> end;
};
void PrintTo(const SessionEnd& row, std::ostream* out)
{
    *out << row.name;
}

class QuestionInFlightTest : public DisconnectTest, public ::testing::WithParamInterface<SessionEnd> {};

TEST_P(QuestionInFlightTest, TheEndWaitsOnlyTheCourtesyAndNoSingleSizeFollows)
{
    ReceiverSession& session = connectedSession(NetworkStatus::Connected);
    session.setWarnTimeout(kWarningMs);
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    sender().display().failWith("setDisplays", [answered] { answered.wait(); });
    std::promise<std::exception_ptr> layout;
    std::future<std::exception_ptr> layoutEnded = layout.get_future();
    OrvDisplayInt::DisplayProperties display;
    display.width = 1024;
    display.height = 768;
    display.active = true;
    session.requestDisplayResolution({display}, [&layout](std::exception_ptr refusal) { layout.set_value(refusal); });
    ASSERT_TRUE(sender().display().waitForCall("setDisplays"));

    const auto start = std::chrono::steady_clock::now();
    auto ending = std::async(std::launch::async, [&] { GetParam().end(session); });
    const auto over = [&] { return ending.wait_for(0s) == std::future_status::ready; };
    const bool ended = pumpUntil(over, kCourtesyLimit - since(start));
    const auto took = since(start);
    answer.set_value();
    ASSERT_TRUE(pumpUntil(over));
    ASSERT_TRUE(pumpUntil([&] { return !session.isConnecting(); }));
    EXPECT_TRUE(ended) << "the session's end waited " << took.count() << " ms for the question in flight";
    EXPECT_GE(took, kCourtesyAtLeast) << "the session's end gave the sender no courtesy";
    RecordProperty("end_ms", static_cast<int>(took.count()));

    ASSERT_EQ(layoutEnded.wait_for(10s), std::future_status::ready) << "the layout question never ended";
    EXPECT_FALSE(layoutEnded.get()) << "the ended session's question came back refused";
    EXPECT_EQ(countOf(sender().display().calls(), "setDisplayProperties"), 0)
        << "a single size followed the question of an ended session";
    EXPECT_FALSE(session.getProxies());
}

INSTANTIATE_TEST_SUITE_P(
    Ends, QuestionInFlightTest,
    ::testing::Values(
        SessionEnd{"Person", [](ReceiverSession& s) { s.disconnect(EmbeddedDisconnectReason::ClosedByUser); }},
        SessionEnd{"Sender", [](ReceiverSession& s) { s.disconnect(EmbeddedDisconnectReason::ClosedBySender); }},
        SessionEnd{"Reconnect", [](ReceiverSession& s) { s.reconnect("cookie"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A sender that stops answering just before a disconnect is not yet judged late: it is still
// asked to close the context, and the user waits only a moment for an answer that never comes.
TEST_F(DisconnectTest, ASenderThatStopsAnsweringJustBeforeTheDisconnectHoldsItUpOnlyAMoment)
{
    ReceiverSession& session = connectedSession(NetworkStatus::Connected);
    session.setWarnTimeout(kWarningMs);
    m_security->holdCloseContext(true);
    const auto start = std::chrono::steady_clock::now();
    session.disconnect(EmbeddedDisconnectReason::ClosedByUser);
    const auto took = since(start);
    m_security->holdCloseContext(false);
    EXPECT_LT(took, 1s) << "the disconnect waited " << took.count() << " ms for the sender's answer to the close";
    EXPECT_GE(took, kCourtesyAtLeast) << "the disconnect gave the sender no courtesy to answer the close";
    RecordProperty("disconnect_ms", static_cast<int>(took.count()));
    EXPECT_EQ(closeContexts(), 1) << "the sender was not asked to close the context";
    EXPECT_FALSE(session.connection());
}

// The tear-down gives the sender one courtesy: once the sender has let the context's close go
// unanswered, the disconnect turns forceful before the extensions are told of it (they skip their
// own calls to the sender then), and the sender connection is closed at once. A sender that
// answers the close leaves the disconnect graceful to its end.
TEST_F(DisconnectTest, ASenderThatLetsTheCloseGoUnansweredIsNotWaitedForAgain)
{
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "answering");
        ReceiverSession& session = connectedSession(NetworkStatus::Connected);
        session.setWarnTimeout(2000);
        const int closes = closeContexts();
        m_security->holdCloseContext(stopped);
        LogCapture log;
        session.disconnect(EmbeddedDisconnectReason::ClosedByUser);
        m_security->holdCloseContext(false);
        const std::vector<std::string> lines = log.lines();
        const auto at = [&](const std::string& text) {
            return std::find_if(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.find(text) != std::string::npos; });
        };
        const auto forceful = at("Updated to state: Disconnecting_Forceful");
        const auto extensions = at("calling ReceiverImpl->prepareForDisconnect");
        ASSERT_NE(extensions, lines.end());
        if (stopped) {
            EXPECT_LT(forceful, extensions) << "the extensions were told of a graceful disconnect";
            EXPECT_TRUE(log.anyLineHolds("the sender connection of a forceful disconnect is closed at once"));
        } else {
            EXPECT_EQ(forceful, lines.end());
        }
        EXPECT_EQ(closeContexts(), closes + 1) << "the sender was not asked to close the context";
        EXPECT_FALSE(session.connection());
    }
}

// The device channels' calls (a clipboard push or fetch) go over the device factory's connection,
// not the sender connection: one still outstanding on a sender that stopped reading would keep
// that connection open, and the program's end with it, for the call's whole time-out. A forceful
// disconnect closes it at once as well.
TEST_F(DisconnectTest, AForcefulDisconnectEndsTheCallsStillOutstandingOnTheDeviceChannels)
{
    ReceiverSession& session = connectedSession(NetworkStatus::Warning);
    const OrvCore::ReceiverSessionIcePtr factory = session.deviceFactory();
    ASSERT_TRUE(factory);
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    auto arrived = std::make_shared<std::promise<void>>();
    std::future<void> taken = arrived->get_future();
    auto first = std::make_shared<std::atomic<bool>>(true);
    m_simulator->factory().onGetSessionId([answered, arrived, first] {
        if (first->exchange(false)) {
            arrived->set_value();
            answered.wait_for(20s);
        }
    });
    // A two-way call on the device channels' connection, which the sender takes and never answers.
    auto outstanding = std::async(std::launch::async, [factory] {
        try {
            factory->getRemoteSessionId();
        } catch (const Ice::Exception&) {
            // The disconnect ends it.
        }
    });
    ASSERT_EQ(taken.wait_for(10s), std::future_status::ready);
    LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    session.disconnect(EmbeddedDisconnectReason::ClosedByUser);
    // A forceful disconnect gives no courtesy: the call ends with the disconnect.
    const bool ended =
        pumpUntil([&] { return outstanding.wait_for(0s) == std::future_status::ready; }, kCourtesyLimit - since(start));
    const auto took = since(start);
    answer.set_value();
    outstanding.get();
    EXPECT_TRUE(ended) << "the call on the device channels' connection outlived the disconnect by " << took.count()
                       << " ms";
    RecordProperty("call_end_ms", static_cast<int>(took.count()));
    EXPECT_TRUE(log.anyLineHolds("so is the device channels' connection"));
}

TEST_F(DisconnectTest, ANotConnectedSessionIsNotTornDown)
{
    ReceiverSession& session = pairedSession(false);
    QSignalSpy disconnecting(&session, &IReceiverSession::signalDisconnecting);
    QSignalSpy disconnected(&session, &IReceiverSession::signalDisconnected);
    QSignalSpy lens(&session, &IReceiverSession::signalLensModified);
    session.disconnect(EmbeddedDisconnectReason::ClosedByUser);
    EXPECT_EQ(disconnecting.count() + disconnected.count() + lens.count(), 0);
    ASSERT_TRUE(session.getDeviceFactory());
    EXPECT_TRUE(session.getDeviceFactory()->isConnected());
    EXPECT_EQ(m_displayView->cursorPositions.load(), 1);

    LogCapture log;
    session.reconnect("cookie");
    EXPECT_TRUE(log.anyLineHolds("!isConnected() && !isConnecting()"));
    EXPECT_FALSE(session.isConnecting());
    EXPECT_FALSE(session.isReconnecting());
}

TEST_F(DisconnectTest, AReconnectTearsDownQuietlyAndStartsItsThread)
{
    ReceiverSession& session = connectedSession(NetworkStatus::Connected);
    // No consumer factory here: the streams are not made, the connection type is set.
    EXPECT_ANY_THROW(session.enableMediaStream());
    session.setSenderId("sender-1");
    const auto connection = session.connection();
    const std::string factoryKey = Crestal::CrestalRegistry::getIdName(session.getId(), "ConsumerFactoryBase");
    Crestal::CrestalRegistry::instance()->add(factoryKey, std::make_shared<Crestal::CrestalObject>());

    std::promise<void> releaseReconnect;
    std::shared_future<void> released = releaseReconnect.get_future().share();
    m_sequences->script->reconnect = [&] { released.wait(); };
    QSignalSpy disconnecting(&session, &IReceiverSession::signalDisconnecting);
    QSignalSpy disconnected(&session, &IReceiverSession::signalDisconnected);
    QSignalSpy lens(&session, &IReceiverSession::signalLensModified);

    session.reconnect("cookie-2");

    EXPECT_EQ(connection->networkStatus(), NetworkStatus::Reconnecting);
    EXPECT_FALSE(session.isConnected());
    EXPECT_TRUE(session.isReconnecting());
    EXPECT_TRUE(session.isConnecting());
    EXPECT_EQ(disconnecting.count() + disconnected.count(), 0);
    EXPECT_EQ(lens.count(), 1);
    EXPECT_FALSE(Crestal::CrestalRegistry::instance()->contains(factoryKey));
    EXPECT_EQ(m_mediaControl->calls(), (std::vector<std::string>{"destroyLocal " + std::to_string(session.getId())}));
    EXPECT_FALSE(session.getDeviceFactory());
    EXPECT_FALSE(session.getProxies());
    // The status was Reconnecting when the context went: the sender is told.
    EXPECT_EQ(closeContexts(), 1);
    // The floor is left alone.
    const auto journal = m_displayModel->journal.entries();
    EXPECT_EQ(std::find(journal.begin(), journal.end(), "floor.reset"), journal.end());

    // A second request while the thread runs starts nothing.
    const auto thread = session.connectReconnectThread();
    session.reconnectAsync("cookie-3");
    EXPECT_EQ(session.connectReconnectThread(), thread);

    releaseReconnect.set_value();
    ASSERT_TRUE(pumpUntil([&] { return !session.isConnecting(); }));
    EXPECT_EQ(m_sequences->script->reconnects.load(), 1);
    EXPECT_EQ(session.getReconnectCookie(), "cookie-2");
    EXPECT_FALSE(session.isReconnecting());
}

TEST_F(DisconnectTest, AFailedReconnectClearsTheStoredCredentialsAndEndsDisconnected)
{
    ReceiverSession& session = connectedSession(NetworkStatus::Connected);
    session.setSenderId("sender-1");
    m_sequences->script->reconnect = [&] {
        session.setSecurityContext(std::make_shared<SecurityNS::ReceiverSecurityContext>(
            "127.0.0.1", SecurityNS::ISenderSecurityIntfPrx::uncheckedCast(
                             m_communicator->stringToProxy(m_simulator->securityProxy("ssl")))));
        throw Utilities::Exception("the cookie was refused");
    };
    QSignalSpy reconnectError(&session, &IReceiverSession::signalReconnectError);
    QSignalSpy disconnected(&session, &IReceiverSession::signalDisconnected);
    session.reconnect("cookie");
    ASSERT_TRUE(pumpUntil([&] { return disconnected.count() == 1 && !session.isConnecting(); }));
    EXPECT_EQ(reconnectError.count(), 1);
    EXPECT_FALSE(session.securityContext());
    EXPECT_FALSE(session.getProxies());
    EXPECT_FALSE(session.isConnected());
    EXPECT_FALSE(session.isReconnecting());
}

// How far a set-up got before it failed: what each failure road must end or release.
struct FailureRoad {
    const char* name;
    bool reconnect;
};

class FailedSetUpTest : public DisconnectTest, public ::testing::WithParamInterface<FailureRoad> {};

TEST_P(FailedSetUpTest, LeavesTheSameCleanStateOnEitherRoad)
{
    // The reconnect road starts from a connected session, the connect road from a new one.
    ReceiverSession& session = GetParam().reconnect ? connectedSession(NetworkStatus::Connected) : makeSession();
    const std::string factoryKey = Crestal::CrestalRegistry::getIdName(session.getId(), "ConsumerFactoryBase");
    std::shared_ptr<SecurityNS::ReceiverSecurityContext> context;
    // Runs on the connect or reconnect thread: everything a set-up starts, then the failure.
    const auto setUpThenFail = [&] {
        reachSender(session);
        pairDeviceFactory(session);
        context = std::make_shared<SecurityNS::ReceiverSecurityContext>(
            "127.0.0.1", SecurityNS::ISenderSecurityIntfPrx::uncheckedCast(
                             m_communicator->stringToProxy(m_simulator->securityProxy("ssl"))));
        context->enableStoredCredentials();
        session.setSecurityContext(context);
        Crestal::CrestalRegistry::instance()->add(factoryKey, std::make_shared<Crestal::CrestalObject>());
        session.createSyncPulseThread();
        session.createConnectionStatusThread();
        session.startImageUpdates();
        throw Utilities::Exception("the sender refused the set-up");
    };
    if (GetParam().reconnect) {
        m_sequences->script->reconnect = setUpThenFail;
        int disconnected = 0;
        QObject::connect(&session, &IReceiverSession::signalDisconnected, [&] { ++disconnected; });
        session.reconnect("cookie");
        ASSERT_TRUE(pumpUntil([&] { return disconnected == 1 && !session.isConnecting(); }));
    } else {
        m_sequences->script->setupConnection = setUpThenFail;
        int unable = 0;
        QObject::connect(&session, &IReceiverSession::signalUnableToConnect, [&] { ++unable; });
        session.connectAsync();
        connectorRuns();
        ASSERT_TRUE(pumpUntil([&] { return unable == 1 && !session.isConnecting(); }));
    }
    ASSERT_TRUE(context);
    EXPECT_FALSE(session.isConnected());
    EXPECT_FALSE(session.isReconnecting());
    const auto pulse = session.syncPulseThread();
    const auto monitor = session.connectionStatusThread();
    EXPECT_FALSE(pulse && pulse->isAlive());
    EXPECT_FALSE(monitor && monitor->isRunning());
    EXPECT_FALSE(session.getDeviceFactory());
    // Every pairing of the device factory was ended at the sender too.
    const std::size_t pairings = GetParam().reconnect ? 2 : 1;
    EXPECT_TRUE(m_simulator->factory().waitForCall("connectRemoteSession", pairings));
    EXPECT_TRUE(m_simulator->factory().waitForCall("disconnectRemoteSession", pairings));
    EXPECT_FALSE(Crestal::CrestalRegistry::instance()->contains(factoryKey));
    EXPECT_FALSE(context->useStoredCredentials());
    EXPECT_FALSE(session.securityContext());
    EXPECT_FALSE(session.getProxies());
}

INSTANTIATE_TEST_SUITE_P(Roads, FailedSetUpTest,
                         ::testing::Values(FailureRoad{"connect", false}, FailureRoad{"reconnect", true}),
                         [](const ::testing::TestParamInfo<FailureRoad>& info) { return info.param.name; });

} // namespace
} // namespace SessionTesting
