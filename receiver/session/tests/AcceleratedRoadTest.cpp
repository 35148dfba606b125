// The whole road of a session against the sender simulator's process: a real session connects
// over TLS, moves to the accelerated transport ("vessassl", the reliable-UDP plug-in), is
// watched, finds the sender restarted (the process killed and started again on its ports as
// another instance), reconnects with its cookie over the accelerated transport again, and
// disconnects.
#include "receiver/connection/tests/ConnectFixture.h"
#include "receiver/session/tests/SessionTestSupport.h"

#include "core/LegacyProtocol/Session/testing/SimulatorProcess.h"
#include "receiver/commands/CommandFactory.h"
#include "receiver/connection/IceFacade.h"
#include "receiver/connection/ReceiverConnection.h"
#include "receiver/connection/contract/ISenderProxy.h"
#include "receiver/session/SessionConnectSequence.h"
#include "utilities/Log/testing/LogCapture.h"
#include "vessasocket/src/IceVessaSocket.h"
#include "vessasocket/src/tests/testing/TransportKeeper.h"

#include <Ice/Connection.h>
#include <Ice/Endpoint.h>

#include <algorithm>

namespace SessionTesting {
namespace {

using Receiver::IReceiverSession;
using Receiver::ReceiverSession;
using SenderSimulator::SimulatorProcess;
using Utilities::Testing::LogCapture;

// Distinctive on purpose: the test searches the whole captured log for this text at the end, so it
// must not occur in ordinary log lines.
const char kCookie[] = "cookie-accelerated-31";

class AcceleratedRoadTest : public ConnectTesting::ConnectFixture {
protected:
    void SetUp() override
    {
        // A fatal assertion here leaves SetUp at once, and GoogleTest then skips the test body but
        // still runs TearDown.
        ASSERT_EQ(VessaSocketTesting::keepTransportRunning(), "");
        ConnectFixture::SetUp();
        installSettings({{"Network.TavixSwiftlane.Enabled", "1"},
                         {"Network.Timeout.Error", "5000"},
                         {"Network.Timeout.Warning", "2000"},
                         {"Decoder.ThreadPoolSize", "2"},
                         {"ImageCodec.IsH264Enabled", "0"},
                         {"ImageCodec.UseGPU", "0"},
                         {"ImageCodec.Quality", "65"}});
        // The receiver's communicator with the transport plug-in, as the program makes it.
        m_communicator->destroy();
        // Ice loads its plug-ins while a communicator is being initialized, so the transport has
        // to be registered before the new communicator is made below.
        Ice::registerIceVessaSocket(false);
        const Ice::PropertiesPtr extra = Ice::createProperties();
        extra->setProperty("Ice.Plugin.IceVessaSocket", "1");
        extra->setProperty("Ice.Warn.Connections", "0");
        m_communicator = receiverCommunicator(extra);
        // The facade is a singleton, so it is dropped and initialized again to work with the new
        // communicator instead of the one destroyed above.
        Receiver::IceFacade::destroy();
        Receiver::IceFacade::Instance()->init(m_communicator);
        m_store->setUIPrompt(std::make_shared<ConnectTesting::CountingPrompt>(false));
        m_collaborators.sequences = std::make_shared<Receiver::SessionConnectSequenceFactory>();
        m_collaborators.trust = std::make_shared<Receiver::Testing::FixedTrustCheck>(true);
        m_collaborators.displayView = m_displayView;
        m_collaborators.mediaControl = std::make_shared<Receiver::Testing::RecordingMediaControl>();
    }
    void TearDown() override
    {
        // The session goes first, while the facade and the sender process still exist. The events
        // it left are then delivered by hand; deferred deletes are asked for by type, because Qt
        // does not run them in a plain sendPostedEvents() outside an event loop.
        m_session.reset();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Receiver::IceFacade::destroy();
        m_process.kill();
        ConnectFixture::TearDown();
    }

    // Builds the simulator's command line. On the first start m_sslPort is still 0 and no ports
    // are passed; once the test has read the ports, a later start passes both, so the restarted
    // sender is found at the address the session already has.
    std::vector<std::string> options(const std::string& senderId) const
    {
        std::vector<std::string> words{"--ca",         s_pki->ca.certFile,    "--cert",      s_pki->sender.certFile,
                                       "--key",        s_pki->sender.keyFile, "--sender-id", senderId,
                                       "--accelerated"};
        if (m_sslPort != 0) {
            words.insert(words.end(), {"--ports", std::to_string(m_tcpPort), std::to_string(m_sslPort)});
        }
        return words;
    }

    // Call it only after the process has started and m_sslPort is read, since the address is built
    // from that port here. The fixture owns the session; a second call would replace it and leave
    // the earlier reference dangling.
    ReceiverSession& makeSession()
    {
        m_session = std::make_unique<ReceiverSession>(nullptr, "ReceiverSession", m_collaborators);
        m_session->setSocketAddress(std::make_shared<Utilities::SocketAddress>("127.0.0.1", m_sslPort, true));
        m_session->setConnectionStatusPeriod(50ms);
        // The signal's arguments are references that the slot fills in. A lambda connected without
        // a context object runs directly inside the emit, so the answers are there when the emit
        // returns.
        QObject::connect(m_session.get(),
                         qOverload<IReceiverSession&, bool&, std::string&, std::string&>(
                             &IReceiverSession::signalGetUsernamePassword),
                         [](IReceiverSession&, bool& result, std::string& user, std::string& password) {
                             result = true;
                             user = "user";
                             password = "Pw-accel-9c";
                         });
        return *m_session;
    }

    // The session's calls to the sender go over the accelerated transport.
    static void expectAccelerated(ReceiverSession& session)
    {
        // The ASSERTs return from this helper only; the calling test carries on after a failure.
        const auto connection = session.connection();
        ASSERT_TRUE(connection);
        EXPECT_TRUE(session.isVessaUdpActive());
        EXPECT_EQ(connection->network()->networkMode(), NetworkMode::vessassl);
        const Ice::ConnectionPtr transport = connection->senderProxy()->connection();
        ASSERT_TRUE(transport);
        // rfind with position 0 matches only at the start of the string, so this checks that the
        // endpoint's text begins with the transport's name.
        EXPECT_EQ(transport->getEndpoint()->toString().rfind("vessassl ", 0), 0u)
            << transport->getEndpoint()->toString();
    }

    // Looks for a whole line among those printed so far; it does not wait for one to come.
    bool printed(const std::string& line) const
    {
        const auto lines = m_process.lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    SimulatorProcess m_process{SENDER_SIMULATOR_PROCESS};
    // Both ports are 0 until the first start has reported them, and options() relies on that.
    int m_tcpPort = 0;
    int m_sslPort = 0;
    Receiver::SessionCollaborators m_collaborators;
    std::shared_ptr<Receiver::Testing::RecordingDisplayView> m_displayView =
        std::make_shared<Receiver::Testing::RecordingDisplayView>();
    std::unique_ptr<ReceiverSession> m_session;
};

TEST_F(AcceleratedRoadTest, ConnectsSwitchesToTheAcceleratedTransportFollowsARestartedSenderAndDisconnects)
{
    m_process.start(options("sender-1"));
    m_tcpPort = SimulatorProcess::port(m_process.value("tcp"));
    m_sslPort = SimulatorProcess::port(m_process.value("ssl"));
    // The accelerated transport runs over UDP, so it can share its port number with the TLS
    // listener on TCP.
    ASSERT_EQ(SimulatorProcess::port(m_process.value("vessassl")), m_sslPort);

    // Capture starts before the session exists, so the search for secrets at the end covers the
    // session's whole life.
    LogCapture log(Utilities::Log::DEBUG);
    ReceiverSession& session = makeSession();
    // Attached before connecting, so no reconnect request can come before the watch.
    ReconnectWatch watch(session);

    connectAsTheDirectorDoes(session);
    ASSERT_TRUE(session.isConnected());
    expectAccelerated(session);
    EXPECT_EQ(session.getSenderId(), "sender-1");
    ASSERT_TRUE(session.deviceFactory());
    EXPECT_TRUE(session.deviceFactory()->isConnected());

    session.setWarnTimeout(100);
    // The cookie has to be in place before the sender is killed, because the reconnect request
    // must hand back this same value.
    session.setReconnectCookie(kCookie);
    session.sync();

    // The sender crashes and comes back on its ports as another instance.
    m_process.kill();
    m_process.start(options("sender-2"));
    ASSERT_EQ(SimulatorProcess::port(m_process.value("ssl")), m_sslPort);
    auto cookie = watch.firstCookie();
    // Polls the future with a zero wait and keeps pumping events in between; blocking on it would
    // stop this thread from delivering the events that the session needs to get there.
    ASSERT_TRUE(pumpUntil([&] { return cookie.wait_for(0s) == std::future_status::ready; }, 60s));
    const std::string stored = cookie.get();
    EXPECT_EQ(stored, kCookie);

    Receiver::CommandFactory(session).createReconnectCommand(stored)->dispatch();
    ASSERT_TRUE(pumpUntil([&] { return watch.reconnected() == 1 && !session.isConnecting(); }, 60s));
    EXPECT_TRUE(session.isConnected());
    // The id changed from sender-1 to sender-2, so the session asked the new instance and did not
    // keep the old answer.
    EXPECT_EQ(session.getSenderId(), "sender-2");
    EXPECT_TRUE(printed("call AuthenticateUsingReconnectInfo")) << "the reconnect presented the stored cookie";
    expectAccelerated(session);

    // The checks follow without pumping, so the disconnect must be complete by the time dispatch()
    // returns.
    Receiver::CommandFactory(session).createDisconnectCommand(EmbeddedDisconnectReason::ClosedByUser)->dispatch();
    EXPECT_FALSE(session.isConnected());
    EXPECT_FALSE(session.deviceFactory());
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find(kCookie), std::string::npos) << line;
        EXPECT_EQ(line.find("Pw-accel-9c"), std::string::npos) << line;
    }
}

} // namespace
} // namespace SessionTesting
