// A real session on its real connect sequence against the sender simulator's security service
// over TLS: connect, the post-authentication steps in order with their trackers, monitoring, a
// restarted sender found by its new id, and the undo of the connection's steps, last first.
#include "receiver/connection/tests/ConnectFixture.h"
#include "receiver/session/tests/SessionTestSupport.h"

#include "receiver/commands/CommandFactory.h"
#include "receiver/connection/IceFacade.h"
#include "receiver/connection/ReceiverConnection.h"
#include "receiver/extensions/ExtensionObject.h"
#include "receiver/extensions/Features.h"
#include "receiver/extensions/IRemoteClient.h"
#include "platform/AppServices/AppServices.h"
#include "receiver/session/SessionConnectSequence.h"
#include "utilities/testing/LogCapture.h"

namespace SessionTesting {
namespace {

using Receiver::IReceiverSession;
using Receiver::ReceiverSession;
using Utilities::Testing::LogCapture;

const char kCookie[] = "cookie-road-77";

// An extension's client for the connection: answers connect with a fixed result and records
// its calls in a shared list.
class FixedClient : public ExtensionObject, public IRemoteClient {
public:
    FixedClient(IConnection* connection, std::string id, ClientConnectResult result,
                std::shared_ptr<std::vector<std::string>> calls)
        : ExtensionObject(connection), m_id(std::move(id)), m_result(result), m_calls(std::move(calls))
    {
    }
    std::string getId() const override { return m_id; }
    unsigned features() override { return Features::RemoteClient; }
    unsigned mode() override { return 1; }
    ClientConnectResult connect() override
    {
        m_calls->push_back("connect " + m_id);
        return m_result;
    }
    void disconnect() override { m_calls->push_back("disconnect " + m_id); }

private:
    std::string m_id;
    ClientConnectResult m_result;
    std::shared_ptr<std::vector<std::string>> m_calls;
};

class SessionRoadTest : public ConnectTesting::ConnectFixture {
protected:
    void SetUp() override
    {
        ConnectFixture::SetUp();
        installSettings({{"Network.TavixSwiftlane.Enabled", "0"},
                         {"Network.Timeout.Error", "5000"},
                         {"Network.Timeout.Warning", "2000"},
                         {"Decoder.ThreadPoolSize", "2"},
                         {"ImageCodec.IsH264Enabled", "0"},
                         {"ImageCodec.UseGPU", "0"},
                         {"ImageCodec.Quality", "65"}});
        Receiver::IceFacade::destroy();
        Receiver::IceFacade::Instance()->init(m_communicator);
        m_store->setUIPrompt(std::make_shared<ConnectTesting::CountingPrompt>(false));
        // A sender of the legacy image updates only.
        m_simulator->senderMain().setTexts("getCapabilities", {"enctype:NC2;"});
        Receiver::PostAuthenticationHooks hooks;
        hooks.startStatisticsCollection = [this] { record("startStatisticsCollection"); };
        hooks.connectDeviceFactory = [this] { record("connectDeviceFactory"); };
        hooks.initCodec = [this] { record("initCodec"); };
        hooks.requestImageUpdate = [this] { record("requestImageUpdate"); };
        m_collaborators.sequences = std::make_shared<Receiver::SessionConnectSequenceFactory>(hooks);
        m_collaborators.trust = std::make_shared<Receiver::Testing::FixedTrustCheck>(true);
        m_collaborators.displayView = m_displayView;
        m_collaborators.mediaControl = std::make_shared<Receiver::Testing::RecordingMediaControl>();
    }
    void TearDown() override
    {
        m_session.reset();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Receiver::IceFacade::destroy();
        ConnectFixture::TearDown();
    }

    void record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
    }
    std::vector<std::string> calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

    ReceiverSession& makeSession()
    {
        m_session = std::make_unique<ReceiverSession>(nullptr, "ReceiverSession", m_collaborators);
        m_session->setSocketAddress(std::make_shared<Utilities::SocketAddress>("127.0.0.1", sslPort(), true));
        m_session->setConnectionStatusPeriod(50ms);
        QObject::connect(m_session.get(),
                         qOverload<IReceiverSession&, bool&, std::string&, std::string&>(
                             &IReceiverSession::signalGetUsernamePassword),
                         [this](IReceiverSession&, bool& result, std::string& user, std::string& password) {
                             result = m_answerPrompt;
                             user = "user";
                             password = "Pw-road-2b";
                         });
        return *m_session;
    }

    // The UI director's connect: the command on the UI thread, the connector's half on its own.
    void connect(ReceiverSession& session)
    {
        session.connectAsync();
        ASSERT_TRUE(onWorker([&] { return session.connectToSender(); }));
        session.finishConnection();
        ASSERT_TRUE(pumpUntil([&] {
            const auto connection = session.connection();
            return connection && connection->networkStatus() == NetworkStatus::Connected && !session.isConnecting();
        }));
    }

    static std::vector<std::string> taskLines(const LogCapture& log, const std::string& prefix)
    {
        std::vector<std::string> lines;
        for (const std::string& line : log.linesWith(prefix)) {
            const std::string rest = line.substr(line.find(prefix));
            const auto bracket = rest.find(" [");
            lines.push_back(bracket == std::string::npos ? rest : rest.substr(0, bracket));
        }
        return lines;
    }

    Receiver::SessionCollaborators m_collaborators;
    std::shared_ptr<Receiver::Testing::RecordingDisplayView> m_displayView =
        std::make_shared<Receiver::Testing::RecordingDisplayView>();
    std::unique_ptr<ReceiverSession> m_session;
    std::mutex m_mutex;
    std::vector<std::string> m_calls;
    bool m_answerPrompt = true;
};

TEST_F(SessionRoadTest, AnExtensionClientThatDoesNotConnectFailsTheConnectAndEveryClientIsDisconnected)
{
    auto calls = std::make_shared<std::vector<std::string>>();
    Receiver::PostAuthenticationHooks hooks;
    hooks.createExtensionObjects = [calls](IConnection* connection, unsigned modeBits) {
        EXPECT_EQ(modeBits, 1u);
        Receiver::PostAuthenticationHooks::ExtensionObjects objects;
        objects["a"] = std::make_shared<FixedClient>(connection, "VideoClientA", ClientConnectResult::ConnectFailed, calls);
        objects["b"] = std::make_shared<FixedClient>(connection, "VideoClientB", ClientConnectResult::Connected, calls);
        return objects;
    };
    m_collaborators.sequences = std::make_shared<Receiver::SessionConnectSequenceFactory>(hooks);
    LogCapture log(Utilities::Log::INFO);
    ReceiverSession& session = makeSession();
    session.connectAsync();
    ASSERT_TRUE(onWorker([&] { return session.connectToSender(); }));
    session.finishConnection();
    ASSERT_TRUE(pumpUntil([&] { return !session.isConnecting(); }));
    EXPECT_FALSE(session.isConnected());
    EXPECT_EQ(taskLines(log, "[Connect Task]").back().rfind(
                  "[Connect Task] Establishing Extension Connections failed with error: Failed to connect VideoClientA, "
                  "result=ConnectFailed",
                  0),
              0u);
    EXPECT_EQ(log.linesWith("Connection Failure: Failed to connect VideoClientA, result=ConnectFailed[").size(), 1u);
    m_session.reset();
    EXPECT_EQ(*calls, (std::vector<std::string>{"connect VideoClientA", "disconnect VideoClientA", "disconnect VideoClientB"}));
}

TEST_F(SessionRoadTest, ACancelledAuthenticationStopsAtTheFirstStepAndItsUndosFindNothingToEnd)
{
    m_answerPrompt = false;
    LogCapture log(Utilities::Log::DEBUG);
    ReceiverSession& session = makeSession();
    std::atomic<int> cancelled{0};
    QObject::connect(&session, &IReceiverSession::signalAuthenticationCancelled,
                     [&](IReceiverSession&) { ++cancelled; });
    session.connectAsync();
    EXPECT_FALSE(onWorker([&] { return session.connectToSender(); }));
    session.finishConnection();
    ASSERT_TRUE(pumpUntil([&] { return cancelled.load() == 1 && !session.isConnecting(); }));
    EXPECT_EQ(taskLines(log, "[Connect Task]").back(),
              "[Connect Task] Verifying Authentication Status failed with error: "
              "PostAuthenticationTasks::verifyAuthenticationStatus - Authentication failed");
    m_session.reset();
    EXPECT_EQ(taskLines(log, "[Disconnect Task]"),
              (std::vector<std::string>{"[Disconnect Task] Preventing macOS Receiver from sleeping Started",
                                        "[Disconnect Task] Preventing macOS Receiver from sleeping Finished",
                                        "[Disconnect Task] Establishing Extension Connections Started",
                                        "[Disconnect Task] Establishing Extension Connections Finished",
                                        "[Disconnect Task] Loading Connection Extensions Started",
                                        "[Disconnect Task] Loading Connection Extensions Finished"}));
    for (const std::string& line : log.linesWith("ERROR")) {
        EXPECT_EQ(line.find("activity"), std::string::npos) << line;
    }
}

TEST_F(SessionRoadTest, ConnectsThroughEveryStepInOrderThenUndoesTheThreeLastFirst)
{
    LogCapture log(Utilities::Log::INFO);
    ReceiverSession& session = makeSession();
    connect(session);

    std::vector<std::string> expected;
    for (const std::string& name : ConnectSequence::postAuthenticationTaskNames()) {
        expected.push_back("[Connect Task] " + name + " Started");
        expected.push_back("[Connect Task] " + name + " Finished");
    }
    std::vector<std::string> setUp = taskLines(log, "[Connect Task]");
    ASSERT_GE(setUp.size(), 10u);
    setUp.erase(setUp.begin(), setUp.begin() + 10); // the authentication steps
    EXPECT_EQ(setUp, expected);
    EXPECT_TRUE(session.isConnected());
    EXPECT_EQ(session.getSenderId(), "scripted-sender");
    EXPECT_EQ(calls(), (std::vector<std::string>{"startStatisticsCollection", "connectDeviceFactory", "initCodec",
                                                 "requestImageUpdate"}));
    ASSERT_TRUE(m_simulator->senderMain().main().waitForCall("connectionComplete"));
    EXPECT_EQ(Utilities::activityReason("127.0.0.1"), "Connecting to Remote Machine 127.0.0.1");
    const auto* sequence = dynamic_cast<Receiver::SessionConnectSequence*>(session.connection()->connectSequence());
    ASSERT_NE(sequence, nullptr);
    EXPECT_NO_THROW(const_cast<Receiver::SessionConnectSequence*>(sequence)->sequence().connectionTime().getDataTracker(26));

    session.disconnect(EmbeddedDisconnectReason::ClosedByReceiver);
    EXPECT_EQ(taskLines(log, "[Disconnect Task]"),
              (std::vector<std::string>{"[Disconnect Task] Preventing macOS Receiver from sleeping Started",
                                        "[Disconnect Task] Preventing macOS Receiver from sleeping Finished",
                                        "[Disconnect Task] Establishing Extension Connections Started",
                                        "[Disconnect Task] Establishing Extension Connections Finished",
                                        "[Disconnect Task] Loading Connection Extensions Started",
                                        "[Disconnect Task] Loading Connection Extensions Finished"}));
    EXPECT_EQ(Utilities::activityReason("127.0.0.1"), "");
    EXPECT_TRUE(log.linesWith("ERROR").empty()) << log.linesWith("ERROR").front();
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find("Pw-road-2b"), std::string::npos) << line;
    }
}

// The whole road: connect, watched; the sender is killed and restarted on its port as another
// instance; the monitor finds the new id and signals a reconnect with the stored cookie, the
// reconnect command reconnects with it, and the disconnect command ends the session.
TEST_F(SessionRoadTest, AMonitoredSessionFollowsARestartedSenderWithItsCookieAndDisconnects)
{
    LogCapture log(Utilities::Log::DEBUG);
    ReceiverSession& session = makeSession();
    std::promise<std::string> reconnect;
    std::atomic<bool> reconnectSignalled{false};
    QObject::connect(&session, &IReceiverSession::signalReconnect,
                     [&](IReceiverSession&, const std::string& cookie) {
                         if (!reconnectSignalled.exchange(true)) {
                             reconnect.set_value(cookie);
                         }
                     });
    std::atomic<int> reconnected{0};
    QObject::connect(&session, &IReceiverSession::signalReconnected, [&](IReceiverSession&) { ++reconnected; });
    connect(session);
    session.setWarnTimeout(100);
    session.setReconnectCookie(kCookie);
    session.sync();

    // The sender goes and comes back as another instance on the same port.
    m_simulator->stop();
    m_security->setId("restarted-sender");
    m_simulator->start();
    auto cookie = reconnect.get_future();
    ASSERT_TRUE(pumpUntil([&] { return cookie.wait_for(0s) == std::future_status::ready; }));
    const std::string stored = cookie.get();
    EXPECT_EQ(stored, kCookie);

    Receiver::CommandFactory(session).createReconnectCommand(stored)->dispatch();
    ASSERT_TRUE(pumpUntil([&] { return reconnected.load() == 1 && !session.isConnecting(); }));
    EXPECT_TRUE(session.isConnected());
    EXPECT_EQ(session.getSenderId(), "restarted-sender");
    const auto detailed = m_security->detailedCalls();
    EXPECT_TRUE(std::any_of(detailed.begin(), detailed.end(), [](const std::string& call) {
        return call.rfind("AuthenticateUsingReconnectInfo|", 0) == 0 && call.find(kCookie) != std::string::npos;
    })) << "the reconnect presented the stored cookie";

    Receiver::CommandFactory(session).createDisconnectCommand(EmbeddedDisconnectReason::ClosedByUser)->dispatch();
    EXPECT_FALSE(session.isConnected());
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find(kCookie), std::string::npos) << line;
    }
}

} // namespace
} // namespace SessionTesting
