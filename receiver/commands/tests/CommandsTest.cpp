// The session commands against a session that records what they ask of it: which stream
// tear-down a disconnect chooses for each reason and status, and what reaches the session.
#include "receiver/commands/CommandFactory.h"
#include "receiver/commands/DisconnectCommand.h"
#include "receiver/session/ReceiverSession.h"
#include "receiver/session/testing/RecordingMediaControl.h"
#include "utilities/Log/testing/LogCapture.h"

#include <gtest/gtest.h>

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
