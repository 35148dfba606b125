// A reconnect to a sender whose process was killed and started again on its ports: the dead
// connection is found by the health query (which also keeps the old context's close from reaching
// the new sender), and the reconnect thread waits for the new instance, has the program's trust
// check judge the certificate it presents now (a handshake of its own through the certificate
// verifier and store, over real TLS), and only then connects to it and reports the session
// reconnected.
#include "receiver/session/tests/SessionTestSupport.h"

#include "core/LegacyProtocol/Factory/LegacyProtocolFactory.h"
#include "core/LegacyProtocol/Network/IceNetwork.h"
#include "core/LegacyProtocol/Session/testing/SimulatorPki.h"
#include "core/LegacyProtocol/Session/testing/SimulatorProcess.h"
#include "receiver/connection/IceFacade.h"
#include "receiver/connection/SenderProxy.h"
#include "receiver/connection/contract/testing/NullConnection.h"
#include "receiver/security/CertificateStore.h"
#include "receiver/security/CertificateVerifier.h"
#include "receiver/security/ReceiverSecurityContext.h"
#include "receiver/security/SignatureVerifier.h"
#include "receiver/session/SessionEvents.h"
#include "receiver/session/testing/IceSenderIds.h"
#include "utilities/Log/testing/LogCapture.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace SessionTesting {
namespace {

using LegacyProtocol::Testing::TestPki;
using Receiver::IReceiverSession;
using Receiver::ReceiverSession;
using SenderSimulator::SimulatorProcess;

constexpr std::uint32_t kTimeout = 7000;

// Answers every certificate prompt alike and keeps the leaf's common name of each chain asked about.
class AnsweringPrompt : public Security::IUIPrompt {
public:
    explicit AnsweringPrompt(bool accept) : m_accept(accept) {}
    std::pair<bool, bool> promptForResponse(const Security::CertificateChain& chain) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_asked.push_back(chain.certificates.empty() ? std::string()
                                                     : chain.certificates.front().attributes.at("CommonName"));
        return {m_accept, false};
    }
    std::vector<std::string> asked() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_asked;
    }

private:
    const bool m_accept;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_asked;
};

// What the restarted sender presents, what the user answers if asked, and what follows.
struct RestartCase {
    const char* name;
    bool replacedCertificate;
    bool userAccepts;
    bool reconnects;
};

class ReconnectProcessTest : public ::testing::TestWithParam<RestartCase>, public SessionHarness {
protected:
    static void SetUpTestSuite()
    {
        s_pki = new SenderSimulator::SimulatorPki();
        s_replacement = new TestPki::Credential(
            s_pki->pki.makeSelfSigned("replacement", "replacement.test", {"IP:127.0.0.1"}, TestPki::KeyType::EcP256));
    }
    static void TearDownTestSuite()
    {
        delete s_replacement;
        s_replacement = nullptr;
        delete s_pki;
        s_pki = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_knownSenders.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_knownSenders.path());
        Ice::InitializationData init;
        init.properties = TestPki::tlsProperties(s_pki->ca, &s_pki->receiver);
        // As in the program: a refused handshake is not tried again behind the caller's back.
        init.properties->setProperty("Ice.RetryIntervals", "-1");
        // As in the program: every handshake of the session's communicator is judged by the store.
        m_communicator = Ice::initialize(init);
        m_store = std::make_shared<Security::CertificateStore>(std::make_shared<Security::SignatureVerifier>());
        m_prompt = std::make_shared<AnsweringPrompt>(GetParam().userAccepts);
        m_store->setUIPrompt(m_prompt);
        Security::CertificateVerifier::install(m_communicator, m_store);
        // The sender ids come over a communicator without the verifier, so that the restarted
        // sender is found whatever it presents and the trust check alone decides.
        Ice::InitializationData plain;
        plain.properties = TestPki::tlsProperties(s_pki->ca, &s_pki->receiver);
        m_idCommunicator = Ice::initialize(plain);
        setUpSession();
        Receiver::IceFacade::destroy();
        Receiver::IceFacade::Instance()->init(m_communicator, m_store);
        m_collaborators.senderIds = std::make_shared<Receiver::Testing::IceSenderIds>(m_idCommunicator);
        // The session makes the program's trust check itself.
        m_collaborators.trust = nullptr;
    }
    void TearDown() override
    {
        tearDownSession();
        m_receiverSystems.clear();
        m_networks.clear();
        m_process.kill();
        Receiver::IceFacade::destroy();
        m_idCommunicator->destroy();
        m_communicator->destroy();
    }

    std::vector<std::string> options(const std::string& senderId, const TestPki::Credential& credential) const
    {
        std::vector<std::string> words{"--ca",  s_pki->ca.certFile, "--cert",      credential.certFile,
                                       "--key", credential.keyFile, "--sender-id", senderId};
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
    static TestPki::Credential* s_replacement;
    QTemporaryDir m_knownSenders;
    Ice::CommunicatorPtr m_communicator;
    Ice::CommunicatorPtr m_idCommunicator;
    std::shared_ptr<Security::CertificateStore> m_store;
    std::shared_ptr<AnsweringPrompt> m_prompt;
    SimulatorProcess m_process{SENDER_SIMULATOR_PROCESS};
    int m_tcpPort = 0;
    int m_sslPort = 0;
    std::vector<std::unique_ptr<NullConnection>> m_networks;
    std::vector<std::shared_ptr<IReceiverSystem>> m_receiverSystems;
};

SenderSimulator::SimulatorPki* ReconnectProcessTest::s_pki = nullptr;
TestPki::Credential* ReconnectProcessTest::s_replacement = nullptr;

TEST_P(ReconnectProcessTest, AfterTheSenderIsKilledAndRestartedOnItsPortsTheTrustCheckDecidesTheReconnect)
{
    const RestartCase& c = GetParam();
    m_process.start(options("sender-1", s_pki->sender));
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
    // The first sender's certificate, signed by the authority the receiver trusts, needed no one.
    EXPECT_TRUE(m_prompt->asked().empty());

    m_process.kill();
    EXPECT_FALSE(session.isConnectionAlive());

    // A connection of another test may take the freed port as its own for a moment (the simulator
    // then ends with "Address already in use"): the restart is tried again for a few seconds; a
    // restart that cannot work fails every time.
    for (int attempt = 1;; ++attempt) {
        try {
            m_process.start(options("sender-2", c.replacedCertificate ? *s_replacement : s_pki->sender));
            break;
        } catch (const std::runtime_error&) {
            if (attempt == 20) {
                throw;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    }
    ASSERT_EQ(SimulatorProcess::port(m_process.value("ssl")), m_sslPort);
    QSignalSpy reconnected(&session, &IReceiverSession::signalReconnected);
    QSignalSpy disconnected(&session, &IReceiverSession::signalDisconnected);
    QSignalSpy refused(&session, &IReceiverSession::signalCertificateVerificationFailed);
    Utilities::Testing::LogCapture log(Utilities::Log::WARN);
    session.reconnect(session.getReconnectCookie());
    ASSERT_TRUE(pumpUntil([&] { return reconnected.count() + disconnected.count() > 0 && !session.isConnecting(); }));

    // The user is asked about the new certificate only, and only when there is a new one (the
    // heartbeat, still running until the reconnect stops it, may reach the new sender first and
    // have the user asked as well).
    const std::vector<std::string> asked = m_prompt->asked();
    EXPECT_EQ(asked.empty(), !c.replacedCertificate);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "replacement.test"), static_cast<long>(asked.size()));
    // A refusal is the trust check's own handshake refused by the store.
    EXPECT_EQ(log.linesWith("the certificate of the sender at 127.0.0.1:" + std::to_string(m_sslPort) + " was refused")
                  .size(),
              c.reconnects ? 0U : 1U);
    EXPECT_EQ(reconnected.count(), c.reconnects ? 1 : 0);
    EXPECT_EQ(disconnected.count(), c.reconnects ? 0 : 1);
    EXPECT_EQ(refused.count(), c.reconnects ? 0 : 1);
    EXPECT_EQ(m_sequences->script->reconnects.load(), c.reconnects ? 1 : 0);
    EXPECT_EQ(session.isConnected(), c.reconnects);
    EXPECT_FALSE(session.isReconnecting());
    // The reconnect asked the new instance for its id; the dead one's context was not closed on it.
    EXPECT_TRUE(printed("call getId"));
    EXPECT_FALSE(printed("call CloseContext"));
    if (c.reconnects) {
        EXPECT_EQ(session.getSenderId(), "sender-2");
        EXPECT_EQ(session.getReconnectCookie(), "cookie-1");
        EXPECT_TRUE(session.isConnectionAlive());
    }
}

INSTANTIATE_TEST_SUITE_P(Restarts, ReconnectProcessTest,
                         ::testing::Values(RestartCase{"SameCertificate", false, false, true},
                                           RestartCase{"NewCertificateTheUserAccepts", true, true, true},
                                           RestartCase{"NewCertificateTheUserRefuses", true, false, false}),
                         [](const ::testing::TestParamInfo<RestartCase>& info) { return info.param.name; });

} // namespace
} // namespace SessionTesting
