// A reconnect to a sender whose process was killed and started again on its ports: the dead
// connection is found by the health query (which also keeps the old context's close from reaching
// the new sender), and the reconnect thread waits for the new instance, has the program's trust
// check judge the certificate it presents now (a handshake of its own through the certificate
// verifier and store, over real TLS), and only then connects to it and reports the session
// reconnected. And a reconnect stopped while it dials a sender whose process is stopped.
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
#include "receiver/session/IceFacadeSenderIds.h"
#include "receiver/session/SessionEvents.h"
#include "receiver/session/testing/IceSenderIds.h"
#include "utilities/Log/testing/LogCapture.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <ostream>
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

// A session with every collaborator a double but the sender: the simulator's process, dialled over
// real TLS through the process's Ice facade, whose handshakes the certificate store judges.
class ProcessSenderHarness : public SessionHarness {
protected:
    static void setUpPki()
    {
        s_pki = new SenderSimulator::SimulatorPki();
        s_replacement = new TestPki::Credential(
            s_pki->pki.makeSelfSigned("replacement", "replacement.test", {"IP:127.0.0.1"}, TestPki::KeyType::EcP256));
    }
    static void tearDownPki()
    {
        delete s_replacement;
        s_replacement = nullptr;
        delete s_pki;
        s_pki = nullptr;
    }

    // userAccepts answers every certificate prompt.
    void setUpProcessSender(bool userAccepts)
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
        m_prompt = std::make_shared<AnsweringPrompt>(userAccepts);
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
    void tearDownProcessSender()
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

    // Starts the first sender ("sender-1") and makes a session that dials it, whose connect
    // attaches to it; the ports are kept for the restarted sender.
    ReceiverSession& sessionOnFirstSender()
    {
        m_process.start(options("sender-1", s_pki->sender));
        m_tcpPort = SimulatorProcess::port(m_process.value("tcp"));
        m_sslPort = SimulatorProcess::port(m_process.value("ssl"));
        EXPECT_NE(m_sslPort, 0);
        ReceiverSession& session = makeSession();
        session.setSocketAddress(std::make_shared<Utilities::SocketAddress>("127.0.0.1", m_sslPort, true));
        m_sequences->script->connect = [this, &session] {
            attach(session);
            return true;
        };
        return session;
    }

    // Starts the restarted sender ("sender-2") on the first one's ports. The killed process's ports
    // stay held until the restart is ready, so that neither the heartbeat nor the reconnect meets a
    // listener of another test there. Should a socket of another test have taken one in the instant
    // before the hold (the simulator then ends with "Address already in use"), the start is tried
    // again for a few seconds; a start that cannot work fails every time.
    void restartSender(const TestPki::Credential& credential)
    {
        for (int attempt = 1;; ++attempt) {
            try {
                m_process.start(options("sender-2", credential));
                break;
            } catch (const std::runtime_error&) {
                if (attempt == 20) {
                    throw;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
            }
        }
        ASSERT_EQ(SimulatorProcess::port(m_process.value("ssl")), m_sslPort);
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

SenderSimulator::SimulatorPki* ProcessSenderHarness::s_pki = nullptr;
TestPki::Credential* ProcessSenderHarness::s_replacement = nullptr;

class ReconnectProcessTest : public ::testing::TestWithParam<RestartCase>, public ProcessSenderHarness {
protected:
    static void SetUpTestSuite() { setUpPki(); }
    static void TearDownTestSuite() { tearDownPki(); }
    void SetUp() override { setUpProcessSender(GetParam().userAccepts); }
    void TearDown() override { tearDownProcessSender(); }
};

TEST_P(ReconnectProcessTest, AfterTheSenderIsKilledAndRestartedOnItsPortsTheTrustCheckDecidesTheReconnect)
{
    const RestartCase& c = GetParam();
    ReceiverSession& session = sessionOnFirstSender();
    ASSERT_FALSE(HasFailure());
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

    restartSender(c.replacedCertificate ? *s_replacement : s_pki->sender);
    ASSERT_FALSE(HasFailure());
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
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "replacement.test"), static_cast<long>(asked.size()))
        << ::testing::PrintToString(asked);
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

// Passes the id questions on and counts them, begun and ended. Any thread.
class CountingSenderIds : public Receiver::ISenderIdSource {
public:
    explicit CountingSenderIds(std::shared_ptr<Receiver::ISenderIdSource> inner) : m_inner(std::move(inner)) {}
    std::string getIdOfSender(const std::string& host, unsigned int port,
                              const std::shared_ptr<Receiver::DialStop>& stop = nullptr) override
    {
        ++m_begun;
        struct Ended {
            std::atomic<int>& count;
            ~Ended() { ++count; }
        } ended{m_ended};
        return m_inner->getIdOfSender(host, port, stop);
    }
    int begun() const { return m_begun.load(); }
    int ended() const { return m_ended.load(); }

private:
    const std::shared_ptr<Receiver::ISenderIdSource> m_inner;
    std::atomic<int> m_begun{0};
    std::atomic<int> m_ended{0};
};

// Where the reconnect dials the stopped sender, and how it is stopped.
enum class ReconnectDial {
    // The look for a restarted sender: the program's short dial for its id, again and again.
    IdQuestion,
    // The sign-in with the cookie: the security set-up's dial of the dial time, stopped through
    // the connection's dial stop.
    SignIn
};
enum class ReconnectStop {
    // As Disconnect and the display window's close do: the thread's end, then the session's.
    ThreadEnd,
    // As the director's removal of a session does: the session's destruction alone.
    Destruction
};
struct StoppedReconnect {
    const char* name;
    ReconnectDial dial;
    ReconnectStop stop;
    // The longest the stop may take, with a loaded machine's margin: the rest of the id dial's
    // own bound of a second, or the sender's courtesy before the stop cuts the sign-in's dial off.
    std::chrono::milliseconds limit;
};
inline void PrintTo(const StoppedReconnect& row, std::ostream* out)
{
    *out << row.name;
}

// A sender process that a test stops (SIGSTOP) and resumes: it is resumed before it is ended.
template <class Row> class StoppableSenderTest : public ::testing::TestWithParam<Row>, public ProcessSenderHarness {
protected:
    static void SetUpTestSuite() { setUpPki(); }
    static void TearDownTestSuite() { tearDownPki(); }
    void TearDown() override
    {
        m_process.resume();
        tearDownProcessSender();
    }

    std::shared_ptr<CountingSenderIds> m_ids;
};

class StoppedReconnectTest : public StoppableSenderTest<StoppedReconnect> {
protected:
    void SetUp() override
    {
        setUpProcessSender(false);
        // The id row asks the sender as the program does; the sign-in's row finds it restarted
        // (another id after the first) before it stops.
        const std::shared_ptr<Receiver::ISenderIdSource> ids =
            GetParam().dial == ReconnectDial::IdQuestion
                ? std::shared_ptr<Receiver::ISenderIdSource>(std::make_shared<Receiver::IceFacadeSenderIds>())
                : std::make_shared<Receiver::Testing::ScriptedSenderIds>(
                      [](int query) { return std::string(query == 0 ? "sender-1" : "sender-2"); });
        m_ids = std::make_shared<CountingSenderIds>(ids);
        m_collaborators.senderIds = m_ids;
        m_collaborators.trust = m_trust;
    }
};

// The sender's process stops (its sockets open, nothing answered) after it asked the session to
// reconnect, while the reconnect dials it. The stop ends the reconnect promptly, well short of the
// dial's time, and once the session is gone nothing of the reconnect runs on: no id question, no
// sign-in, no event for the session (the sanitizers would report a call on the destroyed session).
TEST_P(StoppedReconnectTest, TheStopEndsTheDialAndNothingCallsTheDestroyedSession)
{
    const StoppedReconnect& row = GetParam();
    ReceiverSession& session = sessionOnFirstSender();
    ASSERT_FALSE(HasFailure());
    // The program's own pause between two looks for the restarted sender.
    session.setNewSenderPause(std::chrono::seconds(1));
    std::promise<void> signingIn;
    std::future<void> signInDialled = signingIn.get_future();
    auto signInResult = std::make_shared<std::atomic<int>>(-1);
    m_sequences->script->reconnect = [&session, &signingIn, signInResult, port = m_sslPort] {
        signingIn.set_value();
        const auto connection = session.connection();
        const SecurityNS::SecurityContextResult result = Receiver::IceFacade::Instance()->initializeSecurityContext(
            "127.0.0.1", static_cast<unsigned int>(port), "", session.getReconnectCookie(),
            connection ? connection->dialStop() : nullptr);
        signInResult->store(static_cast<int>(result.result));
        throw Utilities::Exception("the sign-in with the cookie did not get through");
    };
    ASSERT_TRUE(session.connectToSender());
    session.connected({800, 600});
    session.setReconnectCookie("cookie-1");
    const int idQuestionsBefore = m_ids->begun();

    m_process.pause();
    session.reconnect(session.getReconnectCookie());
    if (row.dial == ReconnectDial::IdQuestion) {
        ASSERT_TRUE(pumpUntil([&] { return m_ids->begun() > idQuestionsBefore; }));
    } else {
        // The reconnect's way to its sequence passes the UI thread.
        ASSERT_TRUE(pumpUntil([&] { return signInDialled.wait_for(0s) == std::future_status::ready; }))
            << "the sign-in never dialled";
    }
    // Into the dial, which a stopped sender holds for its whole time.
    std::this_thread::sleep_for(200ms);

    const auto start = std::chrono::steady_clock::now();
    if (row.stop == ReconnectStop::ThreadEnd) {
        session.destroyConnectReconnectThread();
        EXPECT_FALSE(session.isConnecting());
        EXPECT_FALSE(session.isReconnecting());
    }
    m_session.reset();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    RecordProperty("stop_ms", static_cast<int>(took.count()));
    // The sign-in's dial alone takes five seconds, the look for the restarted sender ten dials.
    EXPECT_LT(took, row.limit) << "the stop waited " << took.count() << " ms for the reconnect's dial";

    const int idQuestions = m_ids->begun();
    EXPECT_EQ(m_ids->ended(), idQuestions) << "an id question outlived the session";
    // What the ended reconnect left for the UI thread finds no session.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m_ids->begun(), idQuestions) << "the sender was asked for its id after the session's end";
    if (row.dial == ReconnectDial::IdQuestion) {
        EXPECT_EQ(m_sequences->script->reconnects.load(), 0) << "the reconnect signed in to a sender it never found";
    } else {
        EXPECT_EQ(signInResult->load(), static_cast<int>(SecurityNS::AuthCancelled))
            << "the sign-in's dial was not stopped";
    }
}

INSTANTIATE_TEST_SUITE_P(
    StoppedSender, StoppedReconnectTest,
    ::testing::Values(
        StoppedReconnect{"IdQuestionThreadEnd", ReconnectDial::IdQuestion, ReconnectStop::ThreadEnd, 2500ms},
        StoppedReconnect{"IdQuestionDestruction", ReconnectDial::IdQuestion, ReconnectStop::Destruction, 2500ms},
        StoppedReconnect{"SignInThreadEnd", ReconnectDial::SignIn, ReconnectStop::ThreadEnd, 1500ms},
        StoppedReconnect{"SignInDestruction", ReconnectDial::SignIn, ReconnectStop::Destruction, 1500ms}),
    [](const ::testing::TestParamInfo<StoppedReconnect>& info) { return info.param.name; });

// Whether the restarted sender stops at the reconnect's id question: once the dial for it has
// connected, before the question is answered, for longer than the question's own time-out; it goes
// on after that.
struct HeldIdQuestion {
    const char* name;
    bool held;
};
inline void PrintTo(const HeldIdQuestion& row, std::ostream* out)
{
    *out << row.name;
}

class HeldIdQuestionTest : public StoppableSenderTest<HeldIdQuestion> {
protected:
    void SetUp() override
    {
        setUpProcessSender(false);
        // The id questions go as the program's own do, through the Ice facade.
        m_ids = std::make_shared<CountingSenderIds>(std::make_shared<Receiver::IceFacadeSenderIds>());
        m_collaborators.senderIds = m_ids;
    }
};

// A question that got no answer in its time says nothing of which sender runs there: the look for
// the restarted sender asks again within its own limit and reconnects to it, as to a sender that
// answers at once, rather than giving up as if no new sender had started.
TEST_P(HeldIdQuestionTest, TheReconnectFindsTheRestartedSenderWhenItsIdQuestionTimedOut)
{
    const HeldIdQuestion& row = GetParam();
    ReceiverSession& session = sessionOnFirstSender();
    ASSERT_FALSE(HasFailure());
    // The program's own pause between two looks for the restarted sender.
    session.setNewSenderPause(std::chrono::seconds(1));
    m_sequences->script->reconnect = [&] {
        attach(session);
        session.postCustomEvent(new Receiver::ReconnectedEvent({800, 600}));
    };
    ASSERT_TRUE(session.connectToSender());
    session.connected({800, 600});
    session.setReconnectCookie("cookie-1");
    ASSERT_EQ(session.getSenderId(), "sender-1");

    m_process.kill();
    restartSender(s_pki->sender);
    ASSERT_FALSE(HasFailure());
    if (row.held) {
        m_process.tell("hold getId");
        ASSERT_TRUE(m_process.waitForLine("holding getId"));
    }
    const int questionsBefore = m_ids->begun();
    QSignalSpy reconnected(&session, &IReceiverSession::signalReconnected);
    QSignalSpy disconnected(&session, &IReceiverSession::signalDisconnected);
    Utilities::Testing::LogCapture log(Utilities::Log::DEBUG);
    session.reconnect(session.getReconnectCookie());
    if (row.held) {
        // The first question is given up on while the sender is stopped at it.
        ASSERT_TRUE(pumpUntil([&] { return m_ids->ended() > questionsBefore; }));
        EXPECT_TRUE(m_process.waitForLine("held getId", 5s)) << "the sender was not stopped at the id question";
        m_process.resume();
    }
    ASSERT_TRUE(pumpUntil([&] { return reconnected.count() + disconnected.count() > 0 && !session.isConnecting(); }));

    EXPECT_EQ(reconnected.count(), 1);
    EXPECT_EQ(disconnected.count(), 0);
    EXPECT_TRUE(log.linesWith("ReconnectThread::run(): New sender not started!").empty());
    EXPECT_EQ(m_sequences->script->reconnects.load(), 1);
    EXPECT_TRUE(session.isConnected());
    EXPECT_EQ(session.getSenderId(), "sender-2");
    // The look's questions and the sign-in's own: one look when answered at once, more after a
    // question that timed out.
    const int questions = m_ids->begun() - questionsBefore;
    if (row.held) {
        EXPECT_GE(questions, 3) << "the look did not ask again after the time-out";
    } else {
        EXPECT_EQ(questions, 2);
    }
}

INSTANTIATE_TEST_SUITE_P(IdQuestion, HeldIdQuestionTest,
                         ::testing::Values(HeldIdQuestion{"AnsweredAtOnce", false},
                                           HeldIdQuestion{"HeldPastItsTimeOut", true}),
                         [](const ::testing::TestParamInfo<HeldIdQuestion>& info) { return info.param.name; });

} // namespace
} // namespace SessionTesting
