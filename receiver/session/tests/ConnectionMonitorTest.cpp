// The connection monitor of a session whose proxies reach the sender simulator over TLS: the
// verdicts as the age of the last pulse grows past small thresholds, a ping before the first
// pulse, the time-out pushed to the sender, and the restart check on a warning.
#include "receiver/session/tests/SenderSessionFixture.h"

#include "receiver/connection/DialStop.h"
#include "receiver/session/ConnectionStatusThread.h"
#include "receiver/session/PostAuthenticationTasks.h"
#include "utilities/Log/testing/LogCapture.h"

#include <algorithm>
#include <condition_variable>
#include <thread>

namespace SessionTesting {
namespace {

using Receiver::IReceiverSession;
using Receiver::ReceiverSession;
using Utilities::Testing::LogCapture;

// An event-signal slot that records its name.
class NamedSlot : public OrvUtils::CSlotBase<> {
public:
    explicit NamedSlot(std::function<void()> call) : m_call(std::move(call)) {}
    ~NamedSlot() override { disconnectAll(); }
    void operator()() override { m_call(); }

private:
    std::function<void()> m_call;
};

// What the monitor told the program, in order, from the monitor's thread.
class MonitorRecord {
public:
    void attach(ReceiverSession& session)
    {
        QObject::connect(&session, &IReceiverSession::signalConnectionOk, [this](IReceiverSession&) { add("ok"); });
        QObject::connect(&session, &IReceiverSession::signalConnectionWarning,
                         [this](IReceiverSession&) { add("warning"); });
        QObject::connect(&session, &IReceiverSession::signalConnectionError,
                         [this](IReceiverSession&) { add("error"); });
        QObject::connect(&session, &IReceiverSession::signalReconnect,
                         [this](IReceiverSession&, const std::string& cookie) { add("reconnect " + cookie); });
        session.connectionOkSignal.connect(m_ok);
        session.connectionWarningSignal.connect(m_warning);
        session.connectionErrorSignal.connect(m_error);
        session.reconnectingSignal.connect(m_reconnecting);
    }
    void add(std::string entry)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(std::move(entry));
        m_changed.notify_all();
    }
    // Waits for the entry (a safety limit only: every caller waits for what must come).
    bool waitFor(const std::string& entry)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(
            lock, 20s, [&] { return std::find(m_entries.begin(), m_entries.end(), entry) != m_entries.end(); });
    }
    std::vector<std::string> entries() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }

private:
    NamedSlot m_ok{[this] { add("okEvent"); }};
    NamedSlot m_warning{[this] { add("warningEvent"); }};
    NamedSlot m_error{[this] { add("errorEvent"); }};
    NamedSlot m_reconnecting{[this] { add("reconnectingEvent"); }};
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_entries;
};

class ConnectionMonitorTest : public SenderSessionFixture {
protected:
    void SetUp() override
    {
        SenderSessionFixture::SetUp();
        m_properties->registerProperty(settingInfo("Network.Timeout.Error", "5000"), Utilities::IProperty::DEFAULT);
    }

    // Connected to the simulated sender, as after the connect sequence's set-up, with the
    // monitor's thresholds and a short look period.
    ReceiverSession& monitoredSession(int warningMs, int errorMs)
    {
        ReceiverSession& session = senderSession();
        session.setWarnTimeout(warningMs);
        session.setErrorTimeout(errorMs);
        session.setConnectionStatusPeriod(25ms);
        session.setSenderId("sender-1");
        m_record.attach(session);
        session.connected({800, 600});
        return session;
    }

    MonitorRecord m_record;
};

TEST_F(ConnectionMonitorTest, AnAgeingPulseGoesFromOkThroughWarningToErrorEachReportedOnce)
{
    // A wide warning band, so two looks land in it even on a loaded machine.
    ReceiverSession& session = monitoredSession(200, 3000);
    session.sync();
    session.createConnectionStatusThread();
    ASSERT_TRUE(m_record.waitFor("errorEvent"));
    session.destroyConnectionStatusThread();
    // Qt signal first, then the event signal; one report per change of verdict.
    EXPECT_EQ(m_record.entries(),
              (std::vector<std::string>{"ok", "okEvent", "warning", "warningEvent", "error", "errorEvent"}));
}

TEST_F(ConnectionMonitorTest, OneLatePulseFollowedByAFreshOneIsForgiven)
{
    ReceiverSession& session = monitoredSession(200, 60000);
    session.sync();
    EXPECT_EQ(session.getConnectionStatus(), Receiver::ConnectionStatus::Ok);
    std::this_thread::sleep_for(250ms); // the pulse must age past the threshold; nothing to wait on
    EXPECT_EQ(session.getConnectionStatus(), Receiver::ConnectionStatus::Ok) << "the first late check";
    session.sync();
    EXPECT_EQ(session.getConnectionStatus(), Receiver::ConnectionStatus::Ok);
    std::this_thread::sleep_for(250ms);
    EXPECT_EQ(session.getConnectionStatus(), Receiver::ConnectionStatus::Ok) << "a new run of late checks";
    EXPECT_EQ(session.getConnectionStatus(), Receiver::ConnectionStatus::Warning);
}

TEST_F(ConnectionMonitorTest, BeforeTheFirstPulseAPingDecidesAndAFailedOneIsAnErrorAtOnce)
{
    ReceiverSession& session = monitoredSession(200, 60000);
    session.createConnectionStatusThread();
    ASSERT_TRUE(m_record.waitFor("okEvent"));
    m_simulator->stop();
    ASSERT_TRUE(m_record.waitFor("errorEvent"));
    session.destroyConnectionStatusThread();
    EXPECT_EQ(m_record.entries(), (std::vector<std::string>{"ok", "okEvent", "error", "errorEvent"}));
}

TEST_F(ConnectionMonitorTest, ASenderThatStopsAnsweringBeforeItsFirstPulseIsLateThenLostAndNeverHoldsUpTheStop)
{
    ReceiverSession& session = monitoredSession(200, 1500);
    session.createConnectionStatusThread();
    ASSERT_TRUE(m_record.waitFor("okEvent"));
    HeldPings held(sender());
    const auto since = std::chrono::steady_clock::now();
    ASSERT_TRUE(m_record.waitFor("warningEvent"));
    ASSERT_TRUE(m_record.waitFor("errorEvent"));
    // Counted from the last answer, which came before the hold.
    EXPECT_GE(std::chrono::steady_clock::now() - since, 1400ms) << "the error before the error time";
    const auto stopping = std::chrono::steady_clock::now();
    session.destroyConnectionStatusThread();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 1s) << "the stop waited for the sender";
    EXPECT_EQ(m_record.entries(),
              (std::vector<std::string>{"ok", "okEvent", "warning", "warningEvent", "error", "errorEvent"}));
}

TEST_F(ConnectionMonitorTest, TheErrorTimeOutGoesToTheSenderAsStored)
{
    ReceiverSession& session = monitoredSession(200, 4321);
    session.setSenderTimeout();
    // The sender dispatches on a pool, so a two-way call behind the oneway one can finish first:
    // wait for the oneway call itself, which stores the value before it is recorded.
    ASSERT_TRUE(sender().main().waitForCall("setSyncTimeout"));
    EXPECT_EQ(sender().syncTimeout(), 4321);
}

TEST_F(ConnectionMonitorTest, StoppingAMonitorThatNeverStartedReturnsAtOnce)
{
    ReceiverSession& session = makeSession();
    session.destroyConnectionStatusThread();
    EXPECT_FALSE(session.connectionStatusThread());
}

// The person disconnects while the warning's restart check waits on a stopped sender, which
// answers neither the dial nor the question until the question's bound. The session's stop of
// the monitor ends the question instead of waiting it out.
TEST_F(ConnectionMonitorTest, StoppingTheMonitorEndsTheRestartChecksQuestionInFlight)
{
    std::atomic<bool> asked{false};
    m_senderIds =
        std::make_shared<Receiver::Testing::ScriptedSenderIds>(Receiver::Testing::ScriptedSenderIds::StoppableAnswer(
            [&asked](int, const std::shared_ptr<Receiver::DialStop>& stop) -> std::string {
                asked.store(true);
                // A long bound, so that waiting it out cannot pass for the stop.
                if (!stop) {
                    std::this_thread::sleep_for(10s);
                } else if (!stop->pause(10s)) {
                    throw Utilities::Exception("stopped");
                }
                throw Utilities::Exception("no answer");
            }));
    m_collaborators.senderIds = m_senderIds;
    ReceiverSession& session = monitoredSession(100, 60000);
    session.setReconnectCookie("cookie-5f3a");
    session.sync();
    session.createConnectionStatusThread();
    ASSERT_TRUE(m_record.waitFor("warningEvent"));
    ASSERT_TRUE(pumpUntil([&] { return asked.load(); }));
    const auto stopping = std::chrono::steady_clock::now();
    session.destroyConnectionStatusThread();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 5s) << "the stop waited out the question";
    EXPECT_EQ(m_senderIds->queries(), 1);
    EXPECT_EQ(m_record.entries(), (std::vector<std::string>{"ok", "okEvent", "warning", "warningEvent"}));
}

// On a warning, with a cookie, the monitor asks who answers at the sender's address.
struct RestartCase {
    const char* name;
    const char* cookie;
    std::function<std::string(int)> ids;
    int minQueries;
    bool reconnect;
};
inline void PrintTo(const RestartCase& row, std::ostream* out)
{
    *out << row.name;
}

class RestartCheckTest : public ConnectionMonitorTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(RestartCheckTest, AWarningAsksForTheSenderIdAndANewOneSignalsAReconnectWithTheCookie)
{
    m_senderIds = std::make_shared<Receiver::Testing::ScriptedSenderIds>(GetParam().ids);
    m_collaborators.senderIds = m_senderIds;
    LogCapture capture(Utilities::Log::DEBUG);
    ReceiverSession& session = monitoredSession(100, 60000);
    session.setReconnectCookie(GetParam().cookie);
    session.sync();
    session.createConnectionStatusThread();
    ASSERT_TRUE(m_record.waitFor("warningEvent"));
    if (GetParam().reconnect) {
        ASSERT_TRUE(m_record.waitFor("reconnectingEvent"));
    }
    ASSERT_TRUE(pumpUntil([&] { return m_senderIds->queries() >= GetParam().minQueries; }));
    session.destroyConnectionStatusThread();

    std::vector<std::string> expected{"ok", "okEvent", "warning", "warningEvent"};
    if (GetParam().reconnect) {
        expected.push_back(std::string("reconnect ") + GetParam().cookie);
        expected.push_back("reconnectingEvent");
    }
    EXPECT_EQ(m_record.entries(), expected);
    EXPECT_GE(m_senderIds->queries(), GetParam().minQueries);
    if (GetParam().minQueries > 0) {
        EXPECT_EQ(m_senderIds->host(), "127.0.0.1");
    } else {
        EXPECT_EQ(m_senderIds->queries(), 0);
    }
    if (std::string(GetParam().cookie).size() > 0) {
        EXPECT_FALSE(capture.anyLineHolds(GetParam().cookie)) << "the cookie is a credential";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Senders, RestartCheckTest,
    ::testing::Values(RestartCase{"NoCookieNoCheck", "", [](int) { return std::string("sender-2"); }, 0, false},
                      RestartCase{"SameSender", "cookie-5f3a", [](int) { return std::string("sender-1"); }, 1, false},
                      RestartCase{"NoIdFromTheSender", "cookie-5f3a", [](int) { return std::string(); }, 1, false},
                      RestartCase{"RestartedSender", "cookie-5f3a", [](int) { return std::string("sender-2"); }, 1,
                                  true},
                      RestartCase{"RestartedAfterNoAnswer", "cookie-5f3a",
                                  [](int query) -> std::string {
                                      if (query == 0) {
                                          throw Utilities::Exception("no answer");
                                      }
                                      return "sender-2";
                                  },
                                  2, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace SessionTesting

namespace SessionTesting {
namespace {

// Moving a service to the accelerated transport changes an endpoint's protocol word only.
TEST(VessaEndpointTest, OnlyTheProtocolOfAnSslEndpointChanges)
{
    const std::vector<std::pair<std::string, std::string>> table = {
        {"ssl -h 10.0.0.5 -p 4000 -t 30000", "vessassl -h 10.0.0.5 -p 4000 -t 30000"},
        {"ssl -h ssl.example.org -p 4000", "vessassl -h ssl.example.org -p 4000"},
        {"tcp -h ssl.example.org -p 4000", "tcp -h ssl.example.org -p 4000"},
        {"vessassl -h 10.0.0.5 -p 4000", "vessassl -h 10.0.0.5 -p 4000"},
        {"sslx -h 10.0.0.5 -p 4000", "sslx -h 10.0.0.5 -p 4000"},
        {"ssl", "vessassl"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(Receiver::PostAuthenticationTasks::toVessaEndpoint(row.first), row.second) << row.first;
    }
}

} // namespace
} // namespace SessionTesting
