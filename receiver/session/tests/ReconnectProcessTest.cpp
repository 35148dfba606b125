// A reconnect to a sender whose process was killed and started again on its ports: the dead
// connection is found by the health query (which also keeps the old context's close from reaching
// the new sender), and the reconnect thread waits for the new instance, connects to it and
// reports the session reconnected.
#include "receiver/session/tests/SessionTestSupport.h"

#include "core/LegacyProtocol/LegacyProtocolFactory.h"
#include "core/LegacyProtocol/Network/IceNetwork.h"
#include "core/LegacyProtocol/Session/testing/SimulatorPki.h"
#include "core/LegacyProtocol/Session/testing/SimulatorProcess.h"
#include "receiver/connection/SenderProxy.h"
#include "receiver/connection/testing/NullConnection.h"
#include "receiver/security/ReceiverSecurityContext.h"
#include "receiver/session/SessionEvents.h"
#include "receiver/session/testing/IceSenderIds.h"

#include <QSignalSpy>

#include <algorithm>

namespace SessionTesting {
namespace {

using LegacyProtocol::Testing::TestPki;
using Receiver::IReceiverSession;
using Receiver::ReceiverSession;
using SenderSimulator::SimulatorProcess;

constexpr std::uint32_t kTimeout = 7000;

class ReconnectProcessTest : public ::testing::Test, public SessionHarness {
protected:
    static void SetUpTestSuite() { s_pki = new SenderSimulator::SimulatorPki(); }
    static void TearDownTestSuite()
    {
        delete s_pki;
        s_pki = nullptr;
    }

    void SetUp() override
    {
        Ice::InitializationData init;
        init.properties = TestPki::tlsProperties(s_pki->ca, &s_pki->receiver);
        m_communicator = Ice::initialize(init);
        setUpSession();
        m_collaborators.senderIds = std::make_shared<Receiver::Testing::IceSenderIds>(m_communicator);
    }
    void TearDown() override
    {
        tearDownSession();
        m_receiverSystems.clear();
        m_networks.clear();
        m_process.kill();
        m_communicator->destroy();
    }

    std::vector<std::string> options(const std::string& senderId) const
    {
        std::vector<std::string> words{"--ca",  s_pki->ca.certFile,    "--cert",      s_pki->sender.certFile,
                                       "--key", s_pki->sender.keyFile, "--sender-id", senderId};
        if (m_sslPort != 0) {
            words.insert(words.end(), {"--ports", std::to_string(m_tcpPort), std::to_string(m_sslPort)});
        }
        return words;
    }

    // What the connect sequence's authentication leaves: the sender's proxies over a network of
    // this connection's own, and the id of the sender instance that answered.
    void attach(ReceiverSession& session)
    {
        const std::string main = m_process.value("main");
        auto senderProxy =
            std::make_shared<SenderProxy>(Sender::ISenderIntfPrx::uncheckedCast(m_communicator->stringToProxy(main)),
                                          "127.0.0.1", static_cast<unsigned int>(m_sslPort), kTimeout);
        auto network = std::make_unique<NullConnection>();
        network->net = std::make_shared<IceNetwork>(
            INetwork::AdapterList{{NetworkMode::ssl, m_communicator->createObjectAdapter("")}}, NetworkMode::ssl,
            kTimeout, std::map<std::string, Ice::ObjectPrx>());
        auto system = LegacyProtocolFactory::createReceiverSystem(network.get());
        system->initializeRemoteProxies(senderProxy);
        session.createProxyContainer(system, senderProxy);
        session.setSenderId(
            m_collaborators.senderIds->getIdOfSender("127.0.0.1", static_cast<unsigned int>(m_sslPort)));
        m_networks.push_back(std::move(network));
        m_receiverSystems.push_back(system);
    }

    bool printed(const std::string& line) const
    {
        const auto lines = m_process.lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    static SenderSimulator::SimulatorPki* s_pki;
    Ice::CommunicatorPtr m_communicator;
    SimulatorProcess m_process{SENDER_SIMULATOR_PROCESS};
    int m_tcpPort = 0;
    int m_sslPort = 0;
    std::vector<std::unique_ptr<NullConnection>> m_networks;
    std::vector<std::shared_ptr<IReceiverSystem>> m_receiverSystems;
};

SenderSimulator::SimulatorPki* ReconnectProcessTest::s_pki = nullptr;

TEST_F(ReconnectProcessTest, AfterTheSenderIsKilledAndRestartedOnItsPortsTheSessionReconnectsToTheNewOne)
{
    m_process.start(options("sender-1"));
    m_tcpPort = SimulatorProcess::port(m_process.value("tcp"));
    m_sslPort = SimulatorProcess::port(m_process.value("ssl"));
    ASSERT_NE(m_sslPort, 0);

    ReceiverSession& session = makeSession();
    session.setSocketAddress(std::make_shared<Utilities::SocketAddress>("127.0.0.1", m_sslPort, true));
    m_sequences->script->connect = [&] {
        attach(session);
        return true;
    };
    m_sequences->script->reconnect = [&] {
        attach(session);
        session.postCustomEvent(new Receiver::ReconnectedEvent({800, 600}));
    };
    ASSERT_TRUE(session.connectToSender());
    auto context = std::make_shared<SecurityNS::ReceiverSecurityContext>(
        "127.0.0.1",
        SecurityNS::ISenderSecurityIntfPrx::uncheckedCast(m_communicator->stringToProxy(m_process.value("security"))));
    context->openContext();
    session.setSecurityContext(context);
    context.reset();
    session.connected({800, 600});
    session.createSyncPulseThread();
    session.setReconnectCookie("cookie-1");
    EXPECT_EQ(session.getSenderId(), "sender-1");
    EXPECT_TRUE(session.isConnectionAlive());

    m_process.kill();
    EXPECT_FALSE(session.isConnectionAlive());

    m_process.start(options("sender-2"));
    ASSERT_EQ(SimulatorProcess::port(m_process.value("ssl")), m_sslPort);
    QSignalSpy reconnected(&session, &IReceiverSession::signalReconnected);
    QSignalSpy disconnected(&session, &IReceiverSession::signalDisconnected);
    session.reconnect(session.getReconnectCookie());
    ASSERT_TRUE(pumpUntil([&] { return reconnected.count() == 1 && !session.isConnecting(); }));

    EXPECT_EQ(disconnected.count(), 0);
    EXPECT_TRUE(session.isConnected());
    EXPECT_FALSE(session.isReconnecting());
    EXPECT_EQ(session.getSenderId(), "sender-2");
    EXPECT_EQ(session.getReconnectCookie(), "cookie-1");
    EXPECT_EQ(m_sequences->script->reconnects.load(), 1);
    EXPECT_TRUE(session.isConnectionAlive());
    // The reconnect asked the new instance for its id; the dead one's context was not closed on it.
    EXPECT_TRUE(printed("call getId"));
    EXPECT_FALSE(printed("call CloseContext"));
}

} // namespace
} // namespace SessionTesting
