// The session commands against a session that records what they ask of it: which stream
// tear-down a disconnect chooses for each reason and status, and what reaches the session; and a
// disconnect made as the user interface makes it, against the registered media control of a
// sender simulator's streams over TLS on 127.0.0.1.
#include "core/LegacyProtocol/Session/testing/SenderMainServants.h"
#include "core/LegacyProtocol/Session/testing/SenderSimulator.h"
#include "core/LegacyProtocol/Session/testing/SimulatorPki.h"
#include "core/LegacyProtocol/testing/TestPki.h"
#include "crestal/CrestalRegistry.h"
#include "mediaStream/receive/MediaControl.h"
#include "receiver/commands/CommandFactory.h"
#include "receiver/commands/DisconnectCommand.h"
#include "receiver/session/ReceiverSession.h"
#include "receiver/session/testing/RecordingMediaControl.h"
#include "utilities/Log/testing/LogCapture.h"

#include <Ice/Ice.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <string>
#include <vector>

namespace {

using Receiver::ConnectionStatus;

// A session whose command-facing operations are scripted and recorded.
class RecordingSession : public Receiver::ReceiverSession {
public:
    RecordingSession() : ReceiverSession(nullptr, "RecordingSession") {}
    bool isMediaStreamConnection() override { return mediaStream; }
    ConnectionStatus getConnectionStatus() override { return status; }
    bool isConnected() const override { return connectedNow; }
    void connectAsync() override { calls.push_back("connectAsync"); }
    void reconnect(const std::string& cookie) override { calls.push_back("reconnect " + cookie); }
    void disconnect(EmbeddedDisconnectReason reason) override
    {
        calls.push_back("disconnect " + std::to_string(static_cast<int>(reason)));
    }

    bool mediaStream = false;
    ConnectionStatus status = ConnectionStatus::Ok;
    bool connectedNow = true;
    std::vector<std::string> calls;
};

struct DisconnectCase {
    const char* name;
    EmbeddedDisconnectReason reason;
    bool mediaStream;
    ConnectionStatus status;
    bool connected;
    std::vector<std::string> streamCalls;
    std::vector<std::string> sessionCalls;
};
void PrintTo(const DisconnectCase& row, std::ostream* out)
{
    *out << row.name;
}

class DisconnectCommandTest : public ::testing::TestWithParam<DisconnectCase> {};

TEST_P(DisconnectCommandTest, TearsDownTheStreamsTheWayTheReasonAndStatusCallForThenTheSession)
{
    const DisconnectCase& row = GetParam();
    RecordingSession session;
    session.mediaStream = row.mediaStream;
    session.status = row.status;
    session.connectedNow = row.connected;
    auto media = std::make_shared<Receiver::Testing::RecordingMediaControl>();
    Receiver::CommandFactory(session, media).createDisconnectCommand(row.reason)->dispatch();

    const std::string id = std::to_string(session.getId());
    std::vector<std::string> expected;
    for (const auto& call : row.streamCalls) {
        expected.push_back(call + " " + id);
    }
    EXPECT_EQ(media->calls(), expected);
    EXPECT_EQ(session.calls, row.sessionCalls);
}

INSTANTIATE_TEST_SUITE_P(Reasons, DisconnectCommandTest,
                         ::testing::Values(DisconnectCase{"ByUserHealthyAsksTheSender",
                                                          EmbeddedDisconnectReason::ClosedByUser,
                                                          true,
                                                          ConnectionStatus::Ok,
                                                          true,
                                                          {"destroy"},
                                                          {"disconnect 2"}},
                                           DisconnectCase{"ByUserOnAWarningStaysLocal",
                                                          EmbeddedDisconnectReason::ClosedByUser,
                                                          true,
                                                          ConnectionStatus::Warning,
                                                          true,
                                                          {"destroyLocal"},
                                                          {"disconnect 2"}},
                                           DisconnectCase{"ByUserOnAnErrorStaysLocal",
                                                          EmbeddedDisconnectReason::ClosedByUser,
                                                          true,
                                                          ConnectionStatus::Error,
                                                          true,
                                                          {"destroyLocal"},
                                                          {"disconnect 2"}},
                                           DisconnectCase{"BySenderStaysLocalWhateverTheStatus",
                                                          EmbeddedDisconnectReason::ClosedBySender,
                                                          true,
                                                          ConnectionStatus::Ok,
                                                          true,
                                                          {"destroyLocal"},
                                                          {"disconnect 4"}},
                                           DisconnectCase{"TimeoutStaysLocalWhateverTheStatus",
                                                          EmbeddedDisconnectReason::ConnectionTimeout,
                                                          true,
                                                          ConnectionStatus::Ok,
                                                          true,
                                                          {"destroyLocal"},
                                                          {"disconnect 5"}},
                                           DisconnectCase{"ByControllerHealthyAsksTheSender",
                                                          EmbeddedDisconnectReason::ClosedByController,
                                                          true,
                                                          ConnectionStatus::Ok,
                                                          true,
                                                          {"destroy"},
                                                          {"disconnect 1"}},
                                           DisconnectCase{"LegacyConnectionOnlyTheSession",
                                                          EmbeddedDisconnectReason::ClosedBySender,
                                                          false,
                                                          ConnectionStatus::Ok,
                                                          true,
                                                          {},
                                                          {"disconnect 4"}},
                                           DisconnectCase{"AlreadyDisconnectedNoSessionCall",
                                                          EmbeddedDisconnectReason::ClosedByUser,
                                                          false,
                                                          ConnectionStatus::Ok,
                                                          false,
                                                          {},
                                                          {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DisconnectCommand, WithoutAReasonTheReceiverClosedIt)
{
    RecordingSession session;
    Receiver::DisconnectCommand(session, nullptr).dispatch();
    EXPECT_EQ(session.calls, std::vector<std::string>{"disconnect 3"});
}

TEST(DisconnectCommand, WithNoMediaControlTheSessionIsStillDisconnected)
{
    Utilities::Testing::LogCapture capture(Utilities::Log::DEBUG);
    RecordingSession session;
    session.mediaStream = true;
    Receiver::CommandFactory(session).createDisconnectCommand(EmbeddedDisconnectReason::ClosedByUser)->dispatch();
    EXPECT_EQ(session.calls, std::vector<std::string>{"disconnect 2"});
    EXPECT_EQ(capture.linesWith("ERROR").size(), 1u);
    EXPECT_TRUE(capture.anyLineHolds("DisconnectCommand::dispatchMediaStreamDisconnect - no media control"));
}

// The user interface's disconnect: a command factory made with the session alone, as the director
// makes it, on a media-stream connection whose streams the sender simulator serves.
struct ProgramDisconnectCase {
    const char* name;
    EmbeddedDisconnectReason reason;
    bool senderAsked;
};
void PrintTo(const ProgramDisconnectCase& row, std::ostream* out)
{
    *out << row.name;
}

// The certificates of the whole suite, made once (openssl takes its time).
const SenderSimulator::SimulatorPki& pki()
{
    static const SenderSimulator::SimulatorPki made;
    return made;
}

// A sender simulator and a receiver-side communicator that trusts it over TLS; the registry is
// emptied before and after, so that the media control of one case never reaches the next.
struct SenderOverTls {
    SenderOverTls()
    {
        Crestal::CrestalRegistry::instance()->clear();
        Ice::InitializationData init;
        init.properties = LegacyProtocol::Testing::TestPki::tlsProperties(pki().ca, &pki().receiver);
        init.properties->setProperty("Ice.Override.Timeout", "10000");
        communicator = Ice::initialize(init);
    }
    ~SenderOverTls()
    {
        Crestal::CrestalRegistry::instance()->clear();
        communicator->destroy();
    }
    MediaStream::IStreamControlPrx streamControl() const
    {
        return MediaStream::IStreamControlPrx::uncheckedCast(
            communicator->stringToProxy("StreamControl:" + simulator.endpoint("ssl")));
    }

    SenderSimulator::Simulator simulator{pki().ca, pki().sender};
    Ice::CommunicatorPtr communicator;
};

class ProgramDisconnectTest : public ::testing::TestWithParam<ProgramDisconnectCase> {};

TEST_P(ProgramDisconnectTest, TheRegisteredMediaControlTearsTheStreamsDown)
{
    const ProgramDisconnectCase& row = GetParam();
    SenderOverTls sender;
    RecordingSession session;
    session.mediaStream = true;
    const auto media = Crestal::CrestalObjectT<MediaStream::MediaControl>::create(new MediaStream::MediaControl());
    media->addStreamControl(session.getId(), sender.streamControl());
    media->addVideoStream(session.getId(), "video-1");

    Receiver::CommandFactory(session).createDisconnectCommand(row.reason)->dispatch();

    // The stream-control call is two-way, so the sender has seen it when the dispatch returns.
    const auto calls = sender.simulator.senderMain().streamControl().calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "destroyVideoStream"), row.senderAsked ? 1 : 0);
    EXPECT_FALSE(media->videoStreamId(session.getId()));
    EXPECT_EQ(session.calls, std::vector<std::string>{"disconnect " + std::to_string(static_cast<int>(row.reason))});
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, ProgramDisconnectTest,
    ::testing::Values(ProgramDisconnectCase{"ByUserAsksTheSender", EmbeddedDisconnectReason::ClosedByUser, true},
                      ProgramDisconnectCase{"ByReceiverAsksTheSender", EmbeddedDisconnectReason::ClosedByReceiver,
                                            true},
                      ProgramDisconnectCase{"TimeoutStaysLocal", EmbeddedDisconnectReason::ConnectionTimeout, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SessionCommands, ConnectStartsTheConnectAndAReconnectPassesItsCookieEachTimeWithoutLoggingIt)
{
    Utilities::Testing::LogCapture capture(Utilities::Log::DEBUG);
    RecordingSession session;
    Receiver::CommandFactory factory(session);
    factory.createConnectCommand()->dispatch();
    const auto reconnect = factory.createReconnectCommand("cookie-9b7e");
    reconnect->dispatch();
    reconnect->dispatch();
    EXPECT_EQ(session.calls,
              (std::vector<std::string>{"connectAsync", "reconnect cookie-9b7e", "reconnect cookie-9b7e"}));
    EXPECT_FALSE(capture.anyLineHolds("cookie-9b7e"));
    EXPECT_TRUE(capture.anyLineHolds("CommandFactory::createReconnectCommand"));
}

} // namespace
