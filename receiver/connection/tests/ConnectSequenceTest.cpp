#include "receiver/connection/ConnectSequence.h"
#include "receiver/connection/IceFacade.h"
#include "receiver/connection/ReceiverConnection.h"
#include "receiver/connection/testing/FakeConnectSequenceSession.h"
#include "receiver/connection/tests/ConnectFixture.h"

#include "core/LegacyProtocol/Network/IceNetwork.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/Statistics/Statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using ConnectTesting::ConnectFixture;
using ConnectTesting::CountingPrompt;
using ConnectTesting::kAbsent;
using Receiver::IceFacade;
using Utilities::Testing::LogCapture;

const char kPassword[] = "Pw-7f3a9-secret";

const std::vector<std::string> kAuthenticationTasks = {"Initialize Connection Properties", "Network Initialization",
                                                       "Legacy Protocol Layer", "Legacy Receiver Hooks Initialization",
                                                       "Authenticated to sender"};

// The connect road of one session against the simulator's security service: a real connection,
// its real sequence, the process-wide facade over the fixture's receiver communicator.
class ConnectSequenceTest : public ConnectFixture {
protected:
    void SetUp() override
    {
        ConnectFixture::SetUp();
        m_session.password = kPassword;
        IceFacade::destroy();
        IceFacade::Instance()->init(m_communicator);
    }
    void TearDown() override
    {
        m_connection.reset();
        IceFacade::destroy();
        ConnectFixture::TearDown();
    }

    ConnectSequence& connectTo(unsigned int port)
    {
        m_connection = std::make_unique<ReceiverConnection>("127.0.0.1", port, m_session);
        return *m_session.lastSequence;
    }

    // The task lines of the log, without time and duration: "[Connect Task] <name> Started".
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

    static bool anyLineHolds(const LogCapture& log, const std::string& text) { return !log.linesWith(text).empty(); }

    FakeConnectSequenceSession m_session;
    std::unique_ptr<ReceiverConnection> m_connection;
};

TEST_F(ConnectSequenceTest, PasswordAuthenticationOverTlsLeavesTheSenderWithTheSessionAndNoPasswordInTheLog)
{
    const auto prompt = std::make_shared<CountingPrompt>(false);
    m_store->setUIPrompt(prompt);
    LogCapture log(Utilities::Log::DEBUG);
    ConnectSequence& sequence = connectTo(sslPort());
    EXPECT_EQ(sequence.authenticationResult().result, SecurityNS::AuthNotAuthenticated);

    sequence.connect();

    EXPECT_EQ(sequence.authenticationResult().result, SecurityNS::AuthSuccess);
    EXPECT_EQ(sequence.authenticationResult().status, SecurityNS::Success);
    EXPECT_EQ(sequence.authenticationFailure(), "");
    // The certificate of the suite's CA was judged by the program's verifier and needed no prompt.
    EXPECT_EQ(prompt->asked, 0);
    ASSERT_TRUE(m_connection->senderProxy());
    EXPECT_EQ(m_connection->senderProxy()->getTransportCapabilities(), "ssl:vessassl");
    EXPECT_EQ(m_session.senderId, "scripted-sender");
    EXPECT_TRUE(m_session.securityContext);
    const auto detailed = m_security->detailedCalls();
    EXPECT_TRUE(std::any_of(detailed.begin(), detailed.end(), [](const std::string& call) {
        return call.rfind("AuthenticateUserDomainPassword|", 0) == 0 && call.find(kPassword) != std::string::npos;
    })) << "the prompted password reached the sender";
    const auto calls = m_session.calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "slotStatusAuthorized"), calls.end());

    std::vector<std::string> expected;
    for (const std::string& name : kAuthenticationTasks) {
        expected.push_back("[Connect Task] " + name + " Started");
        expected.push_back("[Connect Task] " + name + " Finished");
    }
    EXPECT_EQ(taskLines(log, "[Connect Task]"), expected);
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
    }
}

TEST_F(ConnectSequenceTest, TheTrackersOfTheSequenceAndItsTasksLiveUnderConnectionTime)
{
    ConnectSequence& sequence = connectTo(sslPort());
    Utilities::DataTrackerHelper& time = sequence.connectionTime();
    EXPECT_EQ(time.getDataTracker(0)->getId(), "EstablishConnection");
    EXPECT_EQ(time.getDataTracker(1)->getId(), "ConnectionSetup");
    EXPECT_EQ(time.getDataTracker(2)->getId(), "FirstImageUpdate");
    EXPECT_EQ(time.getDataTracker(3)->getId(), "Initialize_Connection_Properties_Perform");
    EXPECT_NO_THROW(time.getDataTracker(26));
    EXPECT_THROW(time.getDataTracker(27), std::out_of_range);
    std::vector<std::string> undo;
    for (unsigned long i = 3; i < 27; ++i) {
        const std::string id = time.getDataTracker(i)->getId();
        if (id.size() > 5 && id.compare(id.size() - 5, 5, "_Undo") == 0) {
            undo.push_back(id);
        }
    }
    EXPECT_EQ(undo,
              (std::vector<std::string>{"Loading_Connection_Extensions_Undo", "Establishing_Extension_Connections_Undo",
                                        "Preventing_macOS_Receiver_from_sleeping_Undo"}));
    EXPECT_NE(time.statisticsPath().find("ConnectionTime"), std::string::npos);

    sequence.connect();
    EXPECT_GT(time[0]->getUpdateRate(), 0.0) << "EstablishConnection has its sample";
    EXPECT_EQ(time[1]->getUpdateRate(), 0.0);
}

TEST_F(ConnectSequenceTest, ARefusedPasswordClearsStoredCredentialsAndMakesNoSenderProxy)
{
    m_security->script("AuthenticateUserDomainPassword", {SecurityNS::LogonDenied, SecurityNS::LogonDenied});
    LogCapture log(Utilities::Log::DEBUG);
    ConnectSequence& sequence = connectTo(sslPort());
    sequence.connect();
    EXPECT_NE(sequence.authenticationResult().result, SecurityNS::AuthSuccess);
    EXPECT_FALSE(m_connection->senderProxy());
    EXPECT_FALSE(m_session.securityContext);
    EXPECT_TRUE(m_session.senderId.empty());
    EXPECT_FALSE(anyLineHolds(log, kPassword));
}

// A sender whose certificate the receiver's TLS layer cannot link to a trusted root: the
// program's store asks the user, whose answer decides.
struct CertificateCase {
    const char* name;
    bool userAccepts;
    SecurityNS::AuthenticationResult result;
};

void PrintTo(const CertificateCase& row, std::ostream* out)
{
    *out << row.name;
}

class UntrustedSenderTest : public ConnectSequenceTest, public ::testing::WithParamInterface<CertificateCase> {};

TEST_P(UntrustedSenderTest, TheUsersAnswerDecides)
{
    SenderSimulator::SimulatorPki strangers;
    SenderSimulator::Simulator stranger(strangers.ca, strangers.sender);
    IceUtil::Handle<Security::Testing::ScriptedSenderSecurity> security = new Security::Testing::ScriptedSenderSecurity;
    security->setMethods2({static_cast<unsigned char>(SecurityNS::AuthMethodUserDomainPassword)});
    stranger.serveSecurity(security);
    security->setSenderObject(stranger.communicator()->stringToProxy(stranger.senderMain().proxy("ssl")));
    const std::string endpoint = stranger.endpoint("ssl");
    const auto port = static_cast<unsigned int>(std::stoul(endpoint.substr(endpoint.find(" -p ") + 4)));
    const auto prompt = std::make_shared<CountingPrompt>(GetParam().userAccepts);
    m_store->setUIPrompt(prompt);

    ConnectSequence& sequence = connectTo(port);
    sequence.connect();
    EXPECT_EQ(sequence.authenticationResult().result, GetParam().result);
    EXPECT_GE(prompt->asked, 1);
    EXPECT_EQ(static_cast<bool>(m_connection->senderProxy()), GetParam().userAccepts);
    m_connection.reset();
}

INSTANTIATE_TEST_SUITE_P(Table, UntrustedSenderTest,
                         ::testing::Values(CertificateCase{"Accepted", true, SecurityNS::AuthSuccess},
                                           CertificateCase{"Refused", false, SecurityNS::AuthTlsFailure}),
                         [](const ::testing::TestParamInfo<CertificateCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ConnectSequenceTest, ANetworkThatCannotBeBuiltEndsTheAuthenticationPhaseQuietlyWithItsCause)
{
    installSettings({{"Network.Timeout.Error", kAbsent}});
    LogCapture log(Utilities::Log::DEBUG);
    ConnectSequence& sequence = connectTo(sslPort());
    EXPECT_NO_THROW(sequence.connect());
    EXPECT_EQ(sequence.authenticationResult().result, SecurityNS::AuthNotAuthenticated);
    EXPECT_NE(sequence.authenticationFailure().find("Network.Timeout.Error"), std::string::npos)
        << sequence.authenticationFailure();
    EXPECT_FALSE(m_connection->receiverSystem());
    EXPECT_TRUE(anyLineHolds(log, "[Connect Task] Network Initialization failed"));
    EXPECT_FALSE(anyLineHolds(log, "[Connect Task] Legacy Protocol Layer Started"));
    EXPECT_GT(sequence.connectionTime()[0]->getUpdateRate(), 0.0);
}

struct AvailabilityCase {
    const char* name;
    const char* available;
    std::size_t adapters;
};

void PrintTo(const AvailabilityCase& row, std::ostream* out)
{
    *out << row.name;
}

class AcceleratedAvailabilityTest : public ConnectSequenceTest,
                                    public ::testing::WithParamInterface<AvailabilityCase> {};

// The facade here has no transport plug-in, so its accelerated adapter is the TLS one.
TEST_P(AcceleratedAvailabilityTest, DecidesTheNetworksAdapters)
{
    installSettings({{"Network.TavixSwiftlane.Available", GetParam().available}});
    ConnectSequence& sequence = connectTo(sslPort());
    sequence.connect();
    ASSERT_TRUE(m_connection->network()) << sequence.authenticationFailure();
    EXPECT_EQ(m_connection->network()->getAdapters().size(), GetParam().adapters);
    EXPECT_EQ(m_connection->network()->getTimeout(), 30000u);
    EXPECT_EQ(sequence.authenticationResult().result, SecurityNS::AuthSuccess);
}

INSTANTIATE_TEST_SUITE_P(Table, AcceleratedAvailabilityTest,
                         ::testing::Values(AvailabilityCase{"Unavailable", "0", 1},
                                           AvailabilityCase{"AvailableButFallenBack", "1", 1}),
                         [](const ::testing::TestParamInfo<AvailabilityCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ConnectSequenceTest, TheExtensionsCodecChangeReachesTheSessionOnce)
{
    ConnectSequence& sequence = connectTo(sslPort());
    sequence.connect();
    LogCapture log(Utilities::Log::INFO);
    m_connection->properties()->setPropertyValue("Legacy.Video.DisplayStream.ActiveCodec", "Tavix3",
                                                 Utilities::IProperty::CODE);
    EXPECT_EQ(m_session.codecChanges, std::vector<LegacyProtocol::ImageCodec>{LegacyProtocol::Tavix3});
    EXPECT_EQ(log.linesWith("Active codec changed to : Tavix3").size(), 1u);
    EXPECT_EQ(m_connection->properties()->getPropertyValue("Legacy.Video.OverrideInstalled"), "0");

    // A name that is no codec reaches the session not at all, and the caller gets the error.
    EXPECT_ANY_THROW(m_connection->properties()
                         ->getProperty("Legacy.Video.DisplayStream.ActiveCodec")
                         ->setValue("NoSuchCodec", Utilities::IProperty::CODE));
    EXPECT_EQ(m_session.codecChanges, std::vector<LegacyProtocol::ImageCodec>{LegacyProtocol::Tavix3});
}

TEST_F(ConnectSequenceTest, AReconnectPresentsTheCookieAndRunsBothPhases)
{
    m_session.reconnectCookie = "cookie-1";
    std::vector<std::string> performed;
    for (const std::string& name : ConnectSequence::postAuthenticationTaskNames()) {
        m_session.steps[name].perform = [&performed, name](bool reconnecting) {
            EXPECT_TRUE(reconnecting);
            performed.push_back(name);
        };
    }
    LogCapture log(Utilities::Log::INFO);
    ConnectSequence& sequence = connectTo(sslPort());
    sequence.reconnect();
    EXPECT_EQ(sequence.authenticationResult().result, SecurityNS::AuthSuccess);
    EXPECT_EQ(performed, ConnectSequence::postAuthenticationTaskNames());
    const auto detailed = m_security->detailedCalls();
    EXPECT_TRUE(std::any_of(detailed.begin(), detailed.end(), [](const std::string& call) {
        return call.rfind("AuthenticateUsingReconnectInfo|", 0) == 0 && call.find("cookie-1") != std::string::npos;
    }));
    EXPECT_EQ(taskLines(log, "[Reconnect Task]").size(), 42u);
    EXPECT_TRUE(taskLines(log, "[Connect Task]").empty());
    EXPECT_GT(sequence.connectionTime()[1]->getUpdateRate(), 0.0);
}

TEST_F(ConnectSequenceTest, AFailedSetUpIsMarkedRethrownAndStillTornDownLastFirst)
{
    std::vector<std::string> undone;
    m_session.steps["Verifying Authentication Status"].perform = [](bool) {
        throw Utilities::Exception("not authenticated");
    };
    for (const char* name : {"Loading Connection Extensions", "Establishing Extension Connections",
                             "Preventing macOS Receiver from sleeping"}) {
        m_session.steps[name].undo = [&undone, name](bool) { undone.push_back(name); };
    }
    ConnectSequence& sequence = connectTo(sslPort());
    sequence.connect();
    EXPECT_THROW(sequence.setupConnection(), Utilities::Exception);
    EXPECT_GT(sequence.connectionTime()[1]->getUpdateRate(), 0.0);
    m_connection.reset();
    EXPECT_EQ(undone,
              (std::vector<std::string>{"Preventing macOS Receiver from sleeping", "Establishing Extension Connections",
                                        "Loading Connection Extensions"}));
}

// The sender stops answering a sign-in with its connection open, and a person's action stops the
// connect or reconnect (the connection's dial stop, as the session's tear-down gives it): the
// admission ends at once and sends the sender nothing more. Its next call would dial the stopped
// sender anew and wait out the connect time-out there.
struct StoppedAdmission {
    const char* name;
    bool reconnect;
    const char* signIn;
};

void PrintTo(const StoppedAdmission& road, std::ostream* out)
{
    *out << road.name;
}

class StoppedAdmissionTest : public ConnectSequenceTest, public ::testing::WithParamInterface<StoppedAdmission> {};

TEST_P(StoppedAdmissionTest, EndsTheAdmissionWithoutAnotherCallToTheSender)
{
    const StoppedAdmission& road = GetParam();
    m_session.reconnectCookie = road.reconnect ? "cookie-1" : "";
    m_security->holdOperation(road.signIn, true);
    ConnectSequence& sequence = connectTo(sslPort());
    auto admission = std::async(std::launch::async, [&] {
        if (road.reconnect) {
            sequence.reconnect();
        } else {
            sequence.connect();
        }
    });
    const auto reached = [&] {
        const auto calls = m_security->calls();
        return std::find(calls.begin(), calls.end(), road.signIn) != calls.end();
    };
    for (int i = 0; i < 500 && !reached(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(reached()) << "the sign-in never reached the sender";
    const std::size_t before = m_security->calls().size();
    m_connection->dialStop()->stop();
    const bool ended = admission.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    m_security->holdOperation(road.signIn, false);
    admission.wait();
    EXPECT_TRUE(ended) << "the stopped admission went on waiting";
    const auto calls = m_security->calls();
    EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end()),
              std::vector<std::string>())
        << "the stopped admission still called the sender";
    EXPECT_NE(sequence.authenticationResult().result, SecurityNS::AuthSuccess);
}

INSTANTIATE_TEST_SUITE_P(Roads, StoppedAdmissionTest,
                         ::testing::Values(StoppedAdmission{"Connect", false, "AuthenticateUserDomainPassword"},
                                           StoppedAdmission{"Reconnect", true, "AuthenticateUsingReconnectInfo"}),
                         [](const auto& info) { return std::string(info.param.name); });

// No person waits on a reconnect's sign-in, which presents the sender's own cookie: a sender that
// stops answering it is given up after the connection's error time, and is not asked again to
// close the context it let time out.
TEST_F(ConnectSequenceTest, AReconnectsSignInGivesUpOnAStoppedSenderAfterTheErrorTime)
{
    installSettings({{"Network.Timeout.Error", "1000"}});
    m_session.reconnectCookie = "cookie-1";
    m_security->holdOperation("AuthenticateUsingReconnectInfo", true);
    ConnectSequence& sequence = connectTo(sslPort());
    auto admission = std::async(std::launch::async, [&] { sequence.reconnect(); });
    // The hold lasts far beyond the error time (ten seconds): only the sign-in's own bound ends
    // the wait.
    const bool ended = admission.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    m_security->holdOperation("AuthenticateUsingReconnectInfo", false);
    admission.wait();
    EXPECT_TRUE(ended) << "the reconnect's sign-in waited for the stopped sender";
    EXPECT_NE(sequence.authenticationResult().result, SecurityNS::AuthSuccess);
    const auto calls = m_security->calls();
    const auto signIn = std::find(calls.begin(), calls.end(), "AuthenticateUsingReconnectInfo");
    ASSERT_NE(signIn, calls.end());
    EXPECT_EQ(std::find(signIn, calls.end(), "CloseContext"), calls.end())
        << "the sender that let the sign-in time out was asked to close the context";
}

TEST_F(ConnectSequenceTest, AnUnreachableSenderIsAResultNotAFailure)
{
    installSettings({{"Network.Timeout.Dialog", "5000"}});
    ConnectSequence& sequence = connectTo(1);
    sequence.connect();
    EXPECT_EQ(sequence.authenticationResult().result, SecurityNS::AuthTimedOut);
    EXPECT_EQ(sequence.authenticationFailure(), "");
}

// A sender that stops answering while the person signs in, its connection open: after OK or
// Cancel the road's next calls go unanswered (the scripted service holds each for ten seconds),
// and each is given up on after the connection's error time, so the sign-in ends failed or
// cancelled long before the sender would answer.
struct StoppedSignInCase {
    const char* name;
    bool answered;
    std::vector<std::string> unanswered;
    SecurityNS::AuthenticationResult result;
};

void PrintTo(const StoppedSignInCase& row, std::ostream* out)
{
    *out << row.name;
}

class StoppedSignInTest : public ConnectSequenceTest, public ::testing::WithParamInterface<StoppedSignInCase> {};

TEST_P(StoppedSignInTest, EndsWithinTheErrorTimeOfEachUnansweredCall)
{
    constexpr int kErrorMs = 1500;
    installSettings({{"Network.Timeout.Error", std::to_string(kErrorMs)}});
    m_session.answerPrompt = GetParam().answered;
    m_session.whilePrompted = [this] {
        for (const std::string& operation : GetParam().unanswered) {
            m_security->holdOperation(operation, true);
        }
    };
    ConnectSequence& sequence = connectTo(sslPort());
    const auto start = std::chrono::steady_clock::now();
    sequence.connect();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    for (const std::string& operation : GetParam().unanswered) {
        m_security->holdOperation(operation, false);
    }

    const auto calls = m_security->calls();
    for (const std::string& operation : GetParam().unanswered) {
        EXPECT_NE(std::find(calls.begin(), calls.end(), operation), calls.end()) << operation << " was not asked";
    }
    EXPECT_LT(took, kErrorMs * static_cast<long>(GetParam().unanswered.size()) + 1500)
        << "the road waited " << took << " ms for the sender's answer";
    EXPECT_EQ(sequence.authenticationResult().result, GetParam().result);
    EXPECT_FALSE(m_connection->senderProxy());
}

INSTANTIATE_TEST_SUITE_P(
    StoppedSenders, StoppedSignInTest,
    ::testing::Values(StoppedSignInCase{"Ok",
                                        true,
                                        {"AuthenticateUserDomainPassword", "CloseContext"},
                                        SecurityNS::AuthNotAuthenticated},
                      StoppedSignInCase{"Cancel", false, {"CloseContext"}, SecurityNS::AuthCancelled}),
    [](const ::testing::TestParamInfo<StoppedSignInCase>& info) { return std::string(info.param.name); });

// The person quits while the sign-in waits on a sender that stopped answering: the stop closes
// the dialled connection, and the road's calls after it fail at once instead of dialling the
// sender again (a stopped one would hold each new dial for the connect time-out).
TEST_F(ConnectSequenceTest, AStopWhileTheSignInWaitsDialsTheSenderNoMore)
{
    m_session.whilePrompted = [this] { m_security->holdOperation("AuthenticateUserDomainPassword", true); };
    ConnectSequence& sequence = connectTo(sslPort());
    auto road = std::async(std::launch::async, [&] { sequence.connect(); });
    const auto asked = [this] {
        const auto calls = m_security->calls();
        return std::find(calls.begin(), calls.end(), "AuthenticateUserDomainPassword") != calls.end();
    };
    for (int turn = 0; turn < 500 && !asked(); ++turn) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(asked());
    const auto before = m_security->calls();
    m_connection->dialStop()->stop();
    const bool ended = road.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
    m_security->holdOperation("AuthenticateUserDomainPassword", false);
    road.wait();
    EXPECT_TRUE(ended) << "the road went on after its stop";
    EXPECT_EQ(m_security->calls(), before) << "the sender was called again after the stop";
    EXPECT_NE(sequence.authenticationResult().result, SecurityNS::AuthSuccess);
}

// Authorize is answered when the sender's own question to its person has ended: it is waited for
// past the error time.
TEST_F(ConnectSequenceTest, AnAuthorizeTheSendersPersonAnswersLateStillAdmits)
{
    constexpr int kErrorMs = 1000;
    installSettings({{"Network.Timeout.Error", std::to_string(kErrorMs)}});
    m_security->holdOperation("Authorize", true);
    std::thread person([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * kErrorMs));
        m_security->holdOperation("Authorize", false);
    });
    ConnectSequence& sequence = connectTo(sslPort());
    sequence.connect();
    person.join();
    EXPECT_EQ(sequence.authenticationResult().result, SecurityNS::AuthSuccess);
    EXPECT_TRUE(m_connection->senderProxy());
}

} // namespace
