// The connection object: its defaults, status logging, destructor, codec table, toolbar lookup
// under Qt offscreen, and the shared enumerations and reason texts.
#include "receiver/connection/ReceiverConnection.h"
#include "receiver/connection/ClientConnectResult.h"
#include "receiver/connection/EmbeddedUtilities.h"
#include "receiver/extensionhost/IConnectionUserInterface.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/PropertiesSystem.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/Statistics/Statistics.h"

#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <thread>

namespace {

using Utilities::Testing::LogCapture;

// Notes what the connection looked like when its sequence was torn down.
class RecordingSequence : public IConnectSequence {
public:
    // Both arguments are kept as references, so the connection and the event list have to outlive
    // the sequence. The list belongs to the session, which lets a test read it after the
    // connection has been destroyed.
    RecordingSequence(ReceiverConnection& connection, std::vector<std::string>& events)
        : m_connection(connection), m_events(events)
    {
    }
    // Empty bodies mean that no status change seen in these tests can come from the sequence.
    void connect() override {}
    void setupConnection() override {}
    void reconnect() override {}
    void tearDown() override
    {
        // The status is read at the moment of the call, so the entry shows which status change
        // came before the teardown and which after it. A connection torn down in Warning leaves
        // "tearDown in Warning".
        m_events.push_back("tearDown in " + Cxx::getParser<NetworkStatus>().toString(m_connection.networkStatus()));
    }

private:
    ReceiverConnection& m_connection;
    std::vector<std::string>& m_events;
};

// Its fields are public so that a test can set the view before it builds a connection and read the
// events once that connection is gone.
class FakeSession : public IConnectionSession {
public:
    unsigned int getId() const override { return id; }
    QWidget* getDisplayView() const override { return view; }
    std::unique_ptr<IConnectSequence> createConnectSequence(ReceiverConnection& connection) override
    {
        // Sequences made from one session all write to the same list, so a test that compares the
        // list exactly should build one connection.
        return std::make_unique<RecordingSequence>(connection, events);
    }

    // This number comes back as the connection's id "3", in the property root
    // "Telvane.Connection.3" and at the end of the statistics path.
    unsigned int id = 3;
    QWidget* view = nullptr;
    std::vector<std::string> events;
};

class ReceiverConnectionTest : public ::testing::Test {
protected:
    // The global accessor has to be filled before connect(), because the connection's constructor
    // throws without it. Clearing it afterwards keeps one test's property values out of the next.
    void SetUp() override { PropertiesGlobalAccessor::Initialize(m_properties); }
    void TearDown() override { PropertiesGlobalAccessor::ClearInstance(); }

    // Set m_session.view before calling this when the test needs a display view. With the default
    // null view, no widget is involved.
    std::unique_ptr<ReceiverConnection> connect()
    {
        return std::make_unique<ReceiverConnection>("sender.test", 4000, m_session);
    }

    // Reduces the captured log to the bare status names in the order they were logged, so a line
    // ending in "Updated to state: Connected" and a line break becomes "Connected".
    std::vector<std::string> statusLines(const LogCapture& capture) const
    {
        std::vector<std::string> texts;
        for (const std::string& line : capture.linesWith("Updated to state: ")) {
            const std::size_t at = line.find("Updated to state: ");
            // 18 is the length of the marker "Updated to state: ", so the copy starts at the
            // status name. The marker text in the two lines above and this number have to change
            // together. The sum also relies on linesWith returning lines that contain the marker.
            std::string text = line.substr(at + 18);
            // The line end has to go before the text can equal a bare status name. The empty check
            // comes first because back() on an empty string is undefined.
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
                text.pop_back();
            }
            texts.push_back(text);
        }
        return texts;
    }

    // The root name given here is the first part of the connection's own root id,
    // "Telvane.Connection.3". GoogleTest builds a new fixture for each test, so each one starts
    // with a fresh property system.
    std::shared_ptr<Utilities::PropertiesSystem> m_properties =
        std::make_shared<Utilities::PropertiesSystem>("Telvane");
    // The tests hold their connections in local variables, which are destroyed before the fixture,
    // so the session and its event list are still there when a sequence is torn down.
    FakeSession m_session;
};

TEST_F(ReceiverConnectionTest, ANewConnectionStartsEmptyAndNamedAfterItsSession)
{
    const auto connection = connect();
    EXPECT_EQ(connection->getId(), "3");
    EXPECT_EQ(connection->host(), "sender.test");
    EXPECT_EQ(connection->port(), 4000u);
    EXPECT_EQ(connection->networkStatus(), NetworkStatus::Disconnected);
    EXPECT_EQ(connection->securityStatus(), ConnectionSecurityStatus());
    EXPECT_EQ(connection->role(), 0);
    EXPECT_FALSE(connection->network());
    EXPECT_FALSE(connection->getUserData());
    EXPECT_EQ(connection->getRemoteVersion(), Version(0, 0, 0, 0));
    EXPECT_EQ(connection->properties()->getRootId(), "Telvane.Connection.3");
    EXPECT_EQ(connection->properties()->getPropertyValue("Video.Stream.Status"), "Active");
    // "0" is the codec value that the ConnectedDefault case of the lossless table later runs with.
    EXPECT_EQ(connection->properties()->getPropertyValue("Legacy.Video.DisplayStream.ActiveCodec"), "0");
    ASSERT_TRUE(connection->stats());
    const std::string path = connection->stats()->getPath();
    // Just the last 13 characters, ":Connection:3", are compared, since the front of the path is
    // not what this test fixes. A shorter path makes substr throw, which fails the test as well.
    EXPECT_EQ(path.substr(path.size() - std::string(":Connection:3").size()), ":Connection:3") << path;
    EXPECT_NE(connection->connectSequence(), nullptr);
    // No result is checked here: the call passes if it returns without throwing.
    connection->reportIssue(IssuerRecommendation(), "extension", "ignored");
}

TEST_F(ReceiverConnectionTest, AStatusIsLoggedOncePerChange)
{
    const auto connection = connect();
    // The capture starts after construction, so what the constructor may log is not counted.
    LogCapture capture(Utilities::Log::INFO);
    connection->updateNetworkStatus(NetworkStatus::Connected);
    // This repeats the current status, so it must add no line: three calls, two lines.
    connection->updateNetworkStatus(NetworkStatus::Connected);
    connection->updateNetworkStatus(NetworkStatus::Warning);
    EXPECT_EQ(statusLines(capture), (std::vector<std::string>{"Connected", "Warning"}));
    ASSERT_EQ(capture.linesWith("Updated to state: ").size(), 2u);
    EXPECT_NE(capture.linesWith("Updated to state: ").front().find("INFO  - "), std::string::npos);
}

// Of the 400 calls (8 threads, 50 rounds each) just one may find the status still Disconnected and
// log the change. If comparing and storing were separate steps, two threads could both see the old
// status and log twice.
TEST_F(ReceiverConnectionTest, ThreadsSettingTheSameStatusLogItOnce)
{
    const auto connection = connect();
    LogCapture capture(Utilities::Log::INFO);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                connection->updateNetworkStatus(NetworkStatus::Connected);
                // The user data is written and read from all threads at once to exercise
                // concurrent access. Its value is not compared.
                connection->setUserData(std::make_shared<UserData>());
                (void)connection->getUserData();
            }
        });
    }
    // The threads use the connection by reference and write to the log, so they must have ended
    // before the lines are compared and the connection is destroyed.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(statusLines(capture), std::vector<std::string>{"Connected"});
}

// One starting status, with the status lines the destructor should log and the status in which the
// sequence should find the connection when it is torn down.
struct DestructorCase {
    const char* name;
    NetworkStatus status;
    std::vector<std::string> lines;
    const char* tearDownIn;
};

class ReceiverConnectionDestructorTest : public ReceiverConnectionTest,
                                         public ::testing::WithParamInterface<DestructorCase> {};

TEST_P(ReceiverConnectionDestructorTest, EndsDisconnectedAfterTearingTheSequenceDown)
{
    const DestructorCase& c = GetParam();
    auto connection = connect();
    {
        // This capture ends with its block, before the next one starts, so the line for the
        // starting status is not among those compared with the destructor's lines.
        LogCapture quiet(Utilities::Log::FATAL);
        connection->updateNetworkStatus(c.status);
    }
    LogCapture capture(Utilities::Log::INFO);
    // Resetting the pointer runs the destructor while the capture is active. The events can still
    // be read afterwards because they are stored in m_session.
    connection.reset();
    EXPECT_EQ(statusLines(capture), c.lines);
    EXPECT_EQ(m_session.events, std::vector<std::string>{std::string("tearDown in ") + c.tearDownIn});
}

// From Connected the destructor first moves to Disconnecting_Forceful, tears the sequence down in
// that status and then logs Disconnected. From Warning it skips the forceful step. An already
// disconnected connection logs nothing, yet its sequence is still torn down once.
INSTANTIATE_TEST_SUITE_P(
    Statuses, ReceiverConnectionDestructorTest,
    ::testing::Values(DestructorCase{"Connected",
                                     NetworkStatus::Connected,
                                     {"Disconnecting_Forceful", "Disconnected"},
                                     "Disconnecting_Forceful"},
                      DestructorCase{"Warning", NetworkStatus::Warning, {"Disconnected"}, "Warning"},
                      DestructorCase{"AlreadyDisconnected", NetworkStatus::Disconnected, {}, "Disconnected"}),
    [](const auto& info) { return std::string(info.param.name); });

struct LosslessCase {
    const char* name;
    NetworkStatus status;
    // A null pointer leaves the codec property at its default instead of setting it.
    const char* codec;
    bool lossless;
};

class LosslessTest : public ReceiverConnectionTest, public ::testing::WithParamInterface<LosslessCase> {};

// Two conditions must hold together: the status is Connecting or Connected, and the active codec
// is a lossless one. RAW gives true while Connecting but false while Reconnecting.
TEST_P(LosslessTest, OnlyALosslessCodecWhileConnectingOrConnected)
{
    const LosslessCase& c = GetParam();
    auto connection = connect();
    LogCapture quiet(Utilities::Log::FATAL);
    connection->updateNetworkStatus(c.status);
    if (c.codec != nullptr) {
        connection->properties()->setPropertyValue("Legacy.Video.DisplayStream.ActiveCodec", c.codec,
                                                   Utilities::IProperty::CODE);
    }
    EXPECT_EQ(connection->isConnectionLossless(), c.lossless);
}

// The Connected cases vary the codec. The last five keep a lossless codec and vary the status, so
// a false result there can come from the status alone.
INSTANTIATE_TEST_SUITE_P(
    Table, LosslessTest,
    ::testing::Values(LosslessCase{"ConnectedJpegLs1", NetworkStatus::Connected, "JPEGLS1", true},
                      LosslessCase{"ConnectedJpegLsDash", NetworkStatus::Connected, "JPEG-LS", true},
                      LosslessCase{"ConnectedRaw", NetworkStatus::Connected, "RAW", true},
                      LosslessCase{"ConnectingRaw", NetworkStatus::Connecting, "RAW", true},
                      LosslessCase{"ConnectedTavix3", NetworkStatus::Connected, "Tavix3", false},
                      LosslessCase{"ConnectedTavix2", NetworkStatus::Connected, "Tavix2", false},
                      LosslessCase{"ConnectedDefault", NetworkStatus::Connected, nullptr, false},
                      LosslessCase{"ConnectedEmpty", NetworkStatus::Connected, "", false},
                      LosslessCase{"ConnectedGarbage", NetworkStatus::Connected, "H264", false},
                      LosslessCase{"ReconnectingRaw", NetworkStatus::Reconnecting, "RAW", false},
                      LosslessCase{"WarningRaw", NetworkStatus::Warning, "RAW", false},
                      LosslessCase{"GracefulRaw", NetworkStatus::Disconnecting_Graceful, "RAW", false},
                      LosslessCase{"ForcefulJpegLs", NetworkStatus::Disconnecting_Forceful, "JPEGLS1", false},
                      LosslessCase{"DisconnectedRaw", NetworkStatus::Disconnected, "RAW", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReceiverConnectionTest, TheToolbarIsFoundAnywhereInTheDisplayWindow)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* frame = new QWidget(&window);
    // The toolbar sits inside a frame beside the view, not below it. The lookup therefore has to
    // start from the view's window and go down more than one level.
    auto* toolbar = new QWidget(frame);
    toolbar->setObjectName("Toolbar");
    auto* view = new QWidget(&window);
    layout->addWidget(frame);
    layout->addWidget(view);
    m_session.view = view;
    const auto connection = connect();
    ASSERT_TRUE(connection->userInterface());
    ASSERT_TRUE(connection->userInterface()->view());
    EXPECT_EQ(connection->userInterface()->view()->widget(), view);
    ASSERT_TRUE(connection->userInterface()->toolbar());
    EXPECT_EQ(connection->userInterface()->toolbar()->widget(), toolbar);
    // Deleting the frame also deletes the toolbar inside it. The interface must notice this:
    // toolbar() still returns its object, but widget() is null instead of a dangling pointer.
    delete frame;
    EXPECT_EQ(connection->userInterface()->toolbar()->widget(), nullptr);
}

TEST_F(ReceiverConnectionTest, AWindowWithoutAToolbarOrNoViewGivesNoToolbar)
{
    QWidget window;
    auto* view = new QWidget(&window);
    auto* other = new QWidget(&window);
    // Another named widget in the same window shows that the lookup goes by the object name
    // "Toolbar" and does not take just any sibling of the view.
    other->setObjectName("Sidebar");
    m_session.view = view;
    const auto withView = connect();
    // When nothing is found, toolbar() itself is null. That differs from a toolbar deleted later,
    // where the object stays and its widget is null.
    EXPECT_EQ(withView->userInterface()->toolbar(), nullptr);
    ASSERT_TRUE(withView->userInterface()->view());
    EXPECT_EQ(withView->userInterface()->view()->widget(), view);
    m_session.view = nullptr;
    const auto bare = connect();
    EXPECT_EQ(bare->userInterface()->view(), nullptr);
    EXPECT_EQ(bare->userInterface()->toolbar(), nullptr);
}

TEST_F(ReceiverConnectionTest, WithoutAGlobalPropertySystemTheConstructorFails)
{
    // SetUp has already filled the accessor, so it has to be emptied here. TearDown then clears it
    // a second time.
    PropertiesGlobalAccessor::ClearInstance();
    EXPECT_THROW(connect(), Utilities::Exception);
}

TEST(ConnectionEnumsTest, NetworkStatusAndClientResultTextsRoundTrip)
{
    const auto& status = Cxx::getParser<NetworkStatus>();
    // The seven values are the ones used in the lossless table, so a new status needs both a new
    // count here and a decision there.
    EXPECT_EQ(status.count(), 7u);
    EXPECT_EQ(status.toString(NetworkStatus::Disconnecting_Graceful), "Disconnecting_Graceful");
    EXPECT_EQ(status.fromString("Warning"), NetworkStatus::Warning);
    // The number itself is fixed as well as the text, so reordering the enumeration fails here.
    EXPECT_EQ(static_cast<int>(status.fromString("Connected")), 5);
    try {
        status.fromString("Nope");
        FAIL() << "no exception";
    } catch (const Utilities::Exception& e) {
        EXPECT_STREQ(e.what(), "Unknown value: 'Nope' and default value is set.");
    }
    const auto& result = Cxx::getParser<ClientConnectResult>();
    EXPECT_EQ(result.toString(ClientConnectResult::NotAuthorized), "NotAuthorized");
    EXPECT_EQ(static_cast<int>(result.fromString("ConnectFailed")), 3);
    EXPECT_THROW(result.fromString("connected"), Utilities::Exception);
}

// One number read as two different enumerations: 5 is a time-out as a disconnect reason but a
// console text as a connect failure.
struct ReasonCase {
    int value;
    const char* disconnect;
    const char* connectFailed;
};

TEST(ConnectionReasonsTest, TextsOfEveryValueAndOfValuesOutsideTheTables)
{
    // Known disconnect reasons run from 1 to 5, while connect failures include 6, 7 and 14. Zero,
    // a negative number and the values just past the known ones must give a text that contains the
    // number instead of failing.
    const ReasonCase table[] = {
        {0, "undefined value: 0", "undefined value: 0"},
        {1, "Connection closed by controller", "Authentication failed"},
        {2, "Connection closed by user", "Authentication failed (password expired)"},
        {3, "Connection closed by receiver", "Authorization failed"},
        {4, "Connection closed by sender", "Authorization failed (account locked out)"},
        {5, "Connection Timeout", "Vantor Remote Console enabled"},
        {6, "undefined value: 6", "DNS Lookup failed"},
        {7, "undefined value: 7", "Connect Timeout"},
        {8, "undefined value: 8", "undefined value: 8"},
        {14, "undefined value: 14", "Failed to switch to Swiftlane"},
        {15, "undefined value: 15", "undefined value: 15"},
        {-1, "undefined value: -1", "undefined value: -1"},
    };
    for (const ReasonCase& c : table) {
        // Adds the number to a failure message, since all rows share the same two expectations.
        SCOPED_TRACE(c.value);
        EXPECT_EQ(
            Utilities::EmbeddedUtilities::disconnectReasonToString(static_cast<EmbeddedDisconnectReason>(c.value)),
            c.disconnect);
        EXPECT_EQ(Utilities::EmbeddedUtilities::connectFailedReasonToString(
                      static_cast<EmbeddedConnectFailedReason>(c.value)),
                  c.connectFailed);
    }
}

} // namespace
