// The UI director's sessions made and taken apart for real (display model, view, window, input
// system, trackers), session signals emitted on other threads whose reactions run on the UI
// thread, and the statistics texts.
#include "receiver/director/UIDirector.h"
#include "receiver/shell/testing/IdleApplication.h"

#include "receiver/director/DirectorEvents.h"
#include "receiver/director/SenderConnector.h"
#include "receiver/view/testing/FakeViewParts.h"

#include "crestal/CrestalRegistry.h"
#include "receiver/channels/MacKeybdMouseReceiverSessionIce.h"
#include "receiver/globals/Globals.h"
#include "receiver/inputsystem/InputSystemToIceTransportAdapter.h"
#include "receiver/session/ReceiverSession.h"
#include "receiver/shell/DirectoryException.h"
#include "receiver/shell/DirectoryFactory.h"
#include "receiver/shell/IReceiverApplication.h"
#include "receiver/shell/X11FileDirectory.h"
#include "receiver/ui/controlpanel/ZqMainUI.h"
#include "receiver/ui/kit/TavixMainWindow.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"
#include "receiver/view/DisplayView.h"
#include "receiver/windows/contract/IDisplayViewWindow.h"
#include "receiver/windows/picker/DisplayViewPickerModel.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "utilities/Exception.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/Math/SampleWindowMovingAverage.h"
#include "utilities/Network/SocketAddress.h"
#include "utilities/Statistics/DataTracker.h"
#include "utilities/Statistics/Statistics.h"
#include "utilities/Statistics/StatisticsAccessor.h"
#include "utilities/testing/ProcessEventsUntil.h"

#include <QApplication>
#include <QComboBox>
#include <QThread>

#include <fstream>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Receiver::IReceiverSession;
using Receiver::UIDirector;

namespace {

using ActivationTestApplication = ShellTesting::IdleApplication;

// A session whose commands are written down with the thread they arrived on.
class CommandSession : public Receiver::ReceiverSession {
public:
    CommandSession() : ReceiverSession(nullptr, "CommandSession") {}
    bool isConnected() const override { return m_connected; }
    // The reason is written as its number, so the signal rows further down expect "disconnect 4"
    // or "disconnect 5". Renumbering EmbeddedDisconnectReason breaks those rows although the
    // reaction is unchanged.
    void disconnect(EmbeddedDisconnectReason reason) override
    {
        record("disconnect " + std::to_string(static_cast<int>(reason)));
    }
    // Writes the same text as reconnect below, so a test that waits for "reconnect cookie-7"
    // passes whichever of the two the director calls.
    void reconnectAsync(const std::string& cookie) override { record("reconnect " + cookie); }
    void connectAsync() override { record("connect"); }
    void reconnect(const std::string& cookie) override { record("reconnect " + cookie); }

    // Hands out a copy made under the lock, so a test can compare the list while another thread
    // may still be recording.
    std::vector<std::string> calls() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_calls;
    }
    // True for an empty list as well, so it proves something only after calls() has been seen to
    // hold an entry.
    bool allOn(QThread* thread) const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (QThread* each : m_threads) {
            if (each != thread) {
                return false;
            }
        }
        return true;
    }
    // Read by isConnected without the lock. The tests change it before they activate the session
    // or before they start the thread that emits, so no two threads meet on it.
    bool m_connected = true;

private:
    // Both lists grow under one lock, so the entry at a place in m_threads is the thread of the
    // call at the same place in m_calls.
    void record(const std::string& call)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_calls.push_back(call);
        m_threads.push_back(QThread::currentThread());
    }
    // Mutable because the const readers calls and allOn have to lock it too.
    mutable std::mutex m_lock;
    std::vector<std::string> m_calls;
    std::vector<QThread*> m_threads;
};

// A director that records the connect requests of the control panel instead of dialling.
class ActivationDirector : public UIDirector {
public:
    explicit ActivationDirector(Receiver::IReceiverApplication* application)
        : UIDirector(0, nullptr, application, false, nullptr)
    {
    }
    // Keeps the host text as it arrives, port included; ConnectOnStartupTest compares the whole
    // list, so a second request for the same host would show as well.
    void connectToSender(const std::string& host) override { requested.push_back(host); }
    using UIDirector::customEvent;
    std::vector<std::string> requested;
};

// Gives each test a director of its own over a fresh property table. What the director shares with
// the rest of the process (session count, registry entry, global flags) is set in SetUp and put
// back in TearDown, so that the tests do not depend on their order.
class SessionActivationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsTestEnvironment::prepare();
        Receiver::Testing::registerTouchPreference(false);
        // The table has to be in place before the director is made, because the director already
        // reads settings while it is constructed, the warning colour for one.
        PropertiesGlobalAccessor::Initialize(m_table);
        // Session ids come from this count. Starting it afresh makes the first session of each
        // test id 0, which the tests rely on when they write "Session.0." keys or use an id as an
        // index.
        Receiver::ReceiverSession::resetSessionCount();
        Receiver::Globals::isShowGuiDialogs = false;
        m_director = std::make_unique<ActivationDirector>(&m_application);
    }
    void TearDown() override
    {
        // The director goes first, while the application and the settings it works with still
        // exist.
        m_director.reset();
        // Objects handed to deleteLater wait for an event loop that no longer runs here.
        // Delivering the deferred deletes for all receivers (the null argument) ends them before
        // the settings are cleared below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The registry is shared by the whole process, so the director's entry is taken out before
        // the next test makes another director under the same name.
        Crestal::CrestalRegistry::instance()->remove(Receiver::IUiDirector::m_crestalName);
        PropertiesGlobalAccessor::ClearInstance();
        // These flags are process-wide, and some tests switch directoryModeReceiver on; left as
        // they are, they would change the tests that run afterwards.
        Receiver::Globals::isEmbeddedReceiver = false;
        Receiver::Globals::directoryModeReceiver = false;
        Receiver::Globals::isShowGuiDialogs = true;
    }
    // Reads the count that is kept in the settings, which is separate from the director's own
    // countAllSessions; the first test checks that both agree.
    int numSessions() const { return Receiver::UserProperties::get<int>("Session.NumSessions"); }
    bool hasTracker(const std::string& name)
    {
        // Fetched outside the try block, so a missing statistics root fails the test instead of
        // passing for a missing tracker.
        auto root = Utilities::StatisticsAccessor::instance("Root")->root();
        try {
            // A lookup that throws counts as an absent tracker, just as a null result does.
            return root->getDataTracker(name) != nullptr;
        } catch (const std::exception&) {
            return false;
        }
    }
    static bool hasTransport(int id)
    {
        return Crestal::CrestalRegistry::instance()->contains(
            Crestal::CrestalRegistry::getIdName(id, Receiver::InputSystemToIceTransportAdapter::m_crestalName));
    }

    // The fixture keeps its own hold on the table, so a test can still write settings after SetUp,
    // between the making of the director and that of a session.
    std::shared_ptr<Receiver::UserProperties> m_table = std::make_shared<Receiver::UserProperties>();
    // Declared before the director, which is given its address, so it is also destroyed after it.
    ActivationTestApplication m_application;
    std::unique_ptr<ActivationDirector> m_director;
};

TEST_F(SessionActivationTest, SessionsComeWithTheirPartsAndGoWithoutThem)
{
    struct Listener {
        UIDirector* director;
        std::vector<int> ids;
        void created(int id)
        {
            // A listener sees the session already activated.
            ids.push_back(id);
            // getDisplayViewWindow throws for an id without a window, as the check after the
            // deactivation shows; no throw here means that the window existed when the signal was
            // emitted.
            EXPECT_NO_THROW(director->getDisplayViewWindow(id));
        }
    } listener{m_director.get(), {}};
    OrvUtils::CSlot<Listener, int> slot(&listener, &Listener::created);
    m_director->signalSessionCreated.connect(slot);
    std::vector<int>& announced = listener.ids;

    std::vector<IReceiverSession*> sessions;
    // The count starts at 0, so the three sessions get the ids 0, 1 and 2 and the id can serve as
    // the index into sessions and views below.
    for (int i = 0; i < 3; ++i) {
        sessions.push_back(m_director->createSession());
        ASSERT_NE(sessions.back(), nullptr);
    }
    EXPECT_EQ(announced, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(numSessions(), 3);
    EXPECT_EQ(m_director->countAllSessions(), 3);
    const std::vector<Receiver::DisplayView*> views = m_director->listActiveDisplayViews();
    ASSERT_EQ(views.size(), 3u);
    for (int id = 0; id < 3; ++id) {
        SCOPED_TRACE(id);
        Receiver::IDisplayViewWindow* window = m_director->getDisplayViewWindow(id);
        // The window stays hidden until its session connects; the view is the session's own.
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(views[id], sessions[id]->getDisplayView());
        EXPECT_EQ(window->getDisplayView(), views[id]);
        EXPECT_TRUE(hasTransport(id));
        // Each session has trackers of its own, told apart by the id at the end of the name:
        // session 2 has "BandwidthReceived2".
        for (const char* name : {"BandwidthReceived", "BandwidthSent", "FrameBufferUpdates"}) {
            EXPECT_TRUE(hasTracker(name + std::to_string(id))) << name;
        }
    }

    // The middle session is taken out, so that the survivors, ids 0 and 2, show that the removal
    // goes by id and leaves the order of the others alone.
    m_director->deactivateSession(*sessions[1]);
    EXPECT_EQ(numSessions(), 2);
    EXPECT_THROW(m_director->getDisplayViewWindow(1), Utilities::Exception);
    EXPECT_THROW(m_director->getSession(1), Utilities::Exception);
    EXPECT_EQ(m_director->listActiveDisplayViews(), (std::vector<Receiver::DisplayView*>{views[0], views[2]}));
    EXPECT_FALSE(hasTransport(1));
    EXPECT_FALSE(hasTracker("BandwidthReceived1"));
    // This name carries no id: the tracker is shared by the sessions and has to outlive any single
    // one of them.
    EXPECT_TRUE(hasTracker("NetworkLoss"));
    // The director no longer owns it; its view went with its window.
    EXPECT_EQ(sessions[1]->getDisplayView(), nullptr);
    // Deactivation handed the session back, so the test has to delete it. It comes after the check
    // above, which still calls the session.
    delete sessions[1];

    // An id without entries removes nothing but still lowers the count.
    CommandSession stranger;
    // The stranger was never activated and takes the next id, 3. The count falls from 2 to 1
    // although sessions 0 and 2 are both still there. It lives on the stack, so the director must
    // neither keep nor delete it.
    m_director->deactivateSession(stranger);
    EXPECT_EQ(numSessions(), 1);
    EXPECT_NO_THROW(m_director->getDisplayViewWindow(0));
    // Nothing is expected of a null window but that the slots return; the test passes if this does
    // not crash.
    emit m_director->signalDeleteDisplayViewWindow(nullptr);
}

TEST_F(SessionActivationTest, ActivationStartsTheLossTrackersAfresh)
{
    m_director->createSession();
    auto root = Utilities::StatisticsAccessor::instance("Root")->root();
    const auto first = root->getDataTracker("NetworkLoss");
    // Two updates with different values bring the average above zero. Without that, which the
    // assertion below makes sure of, the zero at the end would prove nothing.
    first->update(40, 0);
    first->update(60, 0);
    ASSERT_GT(first->getAverage(), 0);
    // Activating a second session replaces the shared loss tracker, so what was gathered before
    // that moment no longer counts in the average.
    m_director->createSession();
    const auto second = root->getDataTracker("NetworkLoss");
    EXPECT_NE(second, first);
    EXPECT_EQ(second->getAverage(), 0);
}

// The legacy decoder's pool is made with the display model, before the session it belongs to:
// the setting still sizes it, a negative one as the largest pool.
TEST_F(SessionActivationTest, TheDecoderPoolFollowsTheThreadSetting)
{
    // 3 is taken as it stands, while -1 and 40 both end at 32: a negative setting stands for the
    // largest pool, and a larger one is cut down to it.
    const struct {
        const char* setting;
        const char* line;
    } cases[] = {{"3", "using 3 threads"}, {"-1", "using 32 threads"}, {"40", "using 32 threads"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        // Has to be written before createSession, because the pool gets its size while the
        // session's display model is being made.
        m_table->setPropertyValue("Decoder.ThreadPoolSize", c.setting, Utilities::IProperty::CODE);
        // A new capture for each row. The sessions of the earlier rows stay in the director, and
        // their log lines must not be counted again: exactly one line per new session is expected.
        Utilities::Testing::LogCapture log;
        IReceiverSession* session = m_director->createSession();
        ASSERT_NE(session, nullptr);
        const auto lines = log.linesWith("ThreadedDecoder::ThreadedDecoder, using ");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
    }
}

// Start-up's Connect All is the control panel's button: it is disabled while the connects run.
// (Outside directory mode the director itself starts no connect.)
TEST_F(SessionActivationTest, TheStartUpConnectAllGoesThroughTheControlPanel)
{
    // The cast gives null if the panel is of another class; the assertion then ends the test
    // before the button is touched.
    auto* panel = qobject_cast<Receiver::ZqMainUI*>(m_director->getControlPanel());
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->connectAllPB->isEnabled());
    m_director->connectAllFromControlPanel();
    EXPECT_FALSE(panel->connectAllPB->isEnabled());
    EXPECT_EQ(m_director->senderConnector().runningWalks(), 0);
}

// One row for the parameterised test below. The name becomes part of the test's name, for which
// GoogleTest accepts letters, digits and underscores, and it has to differ from row to row.
struct StartupCase {
    const char* name;
    // Kept as text, "1" or "0", since it is put into the settings just as it stands.
    const char* connectOnStartup;
    bool directoryMode;
    std::vector<std::string> requested;
};

class ConnectOnStartupTest : public SessionActivationTest, public ::testing::WithParamInterface<StartupCase> {};

TEST_P(ConnectOnStartupTest, TheHostGoesToThePanelAndIsConnectedOnlyWhenAsked)
{
    const StartupCase& row = GetParam();
    // Set after SetUp has made the director and before the session is created, so the mode is
    // looked at when the session is activated, not when the director is constructed.
    Receiver::Globals::directoryModeReceiver = row.directoryMode;
    // As a connection file gives them, before the session's own settings exist.
    const std::string root = m_table->getRootId() + ".";
    // setProperty is given the full key with the root's id in front, unlike the setPropertyValue
    // calls of the other tests. The 0 in the key is the id that the session created below will
    // get.
    m_table->setProperty(root + "Session.0.IsConnectOnStartup", row.connectOnStartup,
                         Utilities::IProperty::USER_CONFIG);
    m_table->setProperty(root + "Session.0.Hostname", "sender-a:4100", Utilities::IProperty::USER_CONFIG);
    m_director->createSession();
    EXPECT_EQ(m_director->requested, row.requested);
    // The panel's text is checked just for the row that connects; the two rows without a request
    // say nothing about what the box shows.
    if (!row.requested.empty()) {
        EXPECT_EQ(m_director->controlPanel()->inputComboBox->currentText(), "sender-a:4100");
    }
}

// The last row asks for a connect with "1" and still expects none: directory mode outweighs the
// session's setting.
INSTANTIATE_TEST_SUITE_P(Rows, ConnectOnStartupTest,
                         ::testing::Values(StartupCase{"asked", "1", false, {"sender-a:4100"}},
                                           StartupCase{"notAsked", "0", false, {}},
                                           StartupCase{"directoryMode", "1", true, {}}),
                         [](const ::testing::TestParamInfo<StartupCase>& info) { return info.param.name; });

TEST_F(SessionActivationTest, AZeroWarningColourLeavesTheViewItsOwnAndLogsTheText)
{
    // The colour is read when the director is made.
    m_director.reset();
    // "none" is not a colour the director can use and comes out as 0, the case this test is about.
    // The director made by SetUp had to go first, as it had read the setting already.
    m_table->setPropertyValue("ConnectionWarningColor", "none", Utilities::IProperty::CODE);
    m_director = std::make_unique<ActivationDirector>(&m_application);
    // Starts after the director has been made, so the one line expected below is logged when the
    // session is activated.
    Utilities::Testing::LogCapture log;
    m_director->createSession();
    const auto lines = log.linesWith("ConnectionWarningColor set to 0; input string: ");
    ASSERT_EQ(lines.size(), 1u);
    // The line break is part of the search, so the logged text has to end right after "none" and
    // may not carry anything more.
    EXPECT_NE(lines[0].find("input string: none\n"), std::string::npos) << lines[0];
    // The message for a usable colour begins with "set: " instead of "set to 0", so the two
    // searches cannot find each other's lines.
    EXPECT_TRUE(log.linesWith("ConnectionWarningColor set: ").empty());
}

// Which session signal a thread emits and the command the UI thread then gives the session.
// Sessions replaced as a second directory file replaces them: a digit in setup mode brings the
// window of the session at that place to the front, whatever its id.
TEST_F(SessionActivationTest, ADigitNamesTheSessionAtItsPlaceAfterTheSessionsWereReplaced)
{
    // These two sessions take the ids 0 and 1, so that the ones that replace them cannot have an
    // id equal to their place.
    for (int i = 0; i < 2; ++i) {
        m_director->activateSession(*new CommandSession());
    }
    for (IReceiverSession* old : m_director->getSessions()) {
        // Deactivated while it still exists, and deleted afterwards: the call takes the session by
        // reference, and only then is it the caller's to delete.
        m_director->deactivateSession(*old);
        delete old;
    }
    std::vector<IReceiverSession*> sessions;
    for (int i = 0; i < 2; ++i) {
        sessions.push_back(new CommandSession());
        m_director->activateSession(*sessions.back());
    }
    // Ids go on counting after a replacement: the new sessions have the ids 2 and 3 at the places
    // 0 and 1.
    ASSERT_EQ(sessions[0]->getId(), 2);
    // Looks the window up by the session's id, not by its place, so sessions[1] leads to the
    // window of id 3.
    const auto window = [this](IReceiverSession* session) {
        return dynamic_cast<QWidget*>(m_director->getDisplayViewWindow(session->getId()));
    };
    ASSERT_FALSE(window(sessions[1])->isVisible());

    // The digit 2 of the digit row.
    m_director->handleNumericQuasiKey(19);
    // The digit 2 means the second place, which is the session with id 3. Taken as an id, it would
    // have brought up sessions[0], whose id is 2; the next check rules that out.
    EXPECT_TRUE(window(sessions[1])->isVisible());
    EXPECT_FALSE(window(sessions[0])->isVisible());
}

// While a session connects, its display window shows the session's caption setting.
TEST_F(SessionActivationTest, ConnectingGivesTheDisplayWindowTheSessionsCaption)
{
    auto* session = new CommandSession();
    session->m_connected = false;
    m_director->activateSession(*session);
    const int id = session->getId();
    // Written after the activation, so the caption can appear only if the director reads the
    // setting when the session connects.
    m_table->setPropertyValue("Session." + std::to_string(id) + ".RemoteDisplayWindow.Caption", "Build farm",
                              Utilities::IProperty::CODE);
    // On the usual way the sender connector gives the session its address before it asks for the
    // verdict. This test calls the slot directly and so has to do that step itself.
    session->setSocketAddress(std::make_shared<Utilities::SocketAddress>("sender-a", 42966, true));
    // Starts as false, so the true expected below has to come from the slot.
    bool ok = false;
    m_director->slotConnectToSender(session, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(m_director->getDisplayViewWindow(id)->windowTitle().toStdString(), "Build farm");
}

struct SignalCase {
    const char* name;
    // Runs on a thread of its own, so it should do no more than emit the signal.
    std::function<void(IReceiverSession&)> emitOn;
    // The text as CommandSession records it, with the number of the reason or with the cookie.
    const char* command;
};

class SessionSignalTest : public SessionActivationTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SessionSignalTest, TheReactionRunsOnTheUiThread)
{
    auto* session = new CommandSession();
    m_director->activateSession(*session);
    // The thread is joined before any event is processed, so the reaction has to survive the end
    // of the thread that set it off.
    std::thread emitter([&] { GetParam().emitOn(*session); });
    emitter.join();
    ASSERT_TRUE(Utilities::Testing::processEventsUntil([&] { return !session->calls().empty(); }));
    // Compares the whole list, so a reaction that gave the session two commands fails too.
    EXPECT_EQ(session->calls(), (std::vector<std::string>{GetParam().command}));
    EXPECT_TRUE(session->allOn(QCoreApplication::instance()->thread()));
}

// A connection error and a reconnect error both end in reason 5, a disconnect by the sender in
// reason 4; the cookie has to come through the change of threads unaltered.
INSTANTIATE_TEST_SUITE_P(
    Signals, SessionSignalTest,
    ::testing::Values(
        SignalCase{"disconnectBySender", [](IReceiverSession& s) { emit s.signalDisconnectBySender(s); },
                   "disconnect 4"},
        SignalCase{"connectionError", [](IReceiverSession& s) { emit s.signalConnectionError(s); }, "disconnect 5"},
        SignalCase{"reconnectError", [](IReceiverSession& s) { emit s.signalReconnectError(s); }, "disconnect 5"},
        SignalCase{"reconnect", [](IReceiverSession& s) { emit s.signalReconnect(s, "cookie-7"); },
                   "reconnect cookie-7"}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return info.param.name; });

// The connection-status thread's verdicts switch the session's input: ignored on a warning,
// accepted once the connection is ok (a fresh session's first verdict), so keys reach the sender.
TEST_F(SessionActivationTest, ConnectionVerdictsFromTheStatusThreadSwitchTheSessionsInput)
{
    Utilities::Testing::LogCapture log;
    IReceiverSession* session = m_director->createSession();
    ASSERT_NE(session, nullptr);
    // The session's keyboard channel as a connect leaves it (its sender unreachable here, so
    // nothing is sent): a warning releases held input and an ok refreshes the lock states on it.
    const Ice::CommunicatorPtr ice = Ice::initialize();
    // Activating the session registered this adapter under a name made from its id. It is the
    // object the session's input goes through, so the test hangs the keyboard channel on it.
    const auto transport = Crestal::CrestalRegistry::instance()->get<Receiver::InputSystemToIceTransportAdapter>(
        Crestal::CrestalRegistry::getIdName(session->getId(),
                                            Receiver::InputSystemToIceTransportAdapter::m_crestalName));
    const auto keyboard = OrvKeybdMouse::MacKeybdMouseReceiverSessionIce::create(ice, ice->createObjectAdapter(""));
    transport->setKeyboardMouseSession(keyboard);
    // Emits ok, warning, ok. Two ok lines and one warning are expected, so the first ok has to be
    // acted on even though no warning came before it.
    std::thread status([&] {
        emit session->signalConnectionOk(*session);
        emit session->signalConnectionWarning(*session);
        emit session->signalConnectionOk(*session);
    });
    status.join();
    // Waits for the second ok, which was emitted last; the warning before it has then been dealt
    // with and can be counted without another wait.
    ASSERT_TRUE(Utilities::Testing::processEventsUntil(
        [&] { return log.linesWith("InputRouterOperator::handleConnectionOk").size() == 2; }));
    EXPECT_EQ(log.linesWith("InputRouterOperator::handleConnectionWarning").size(), 1u);
    // The adapter lets go of the channel before the channel is destroyed, so that it holds no
    // ended session while the director is taken down.
    transport->setKeyboardMouseSession(nullptr);
    // The session and its servant hold each other until the session is destroyed.
    keyboard->destroy();
    // An Ice communicator has to be destroyed explicitly before its last reference goes; the
    // servant is ended first.
    ice->destroy();
}

TEST_F(SessionActivationTest, ADisconnectFromAnotherThreadIsCarriedToTheUiThread)
{
    auto* session = new CommandSession();
    m_director->activateSession(*session);
    QThread* announcedOn = nullptr;
    // Ids start at 0, so -1 cannot be mistaken for an announced session.
    int announced = -1;
    // With a direct connection the lambda runs on the thread the director emits from, which is
    // what the test wants to know. A queued one would move it to the UI thread and hide an
    // emission from the wrong thread.
    QObject::connect(
        m_director.get(), &UIDirector::signalSessionDisconnected, m_director.get(),
        [&](int id) {
            announced = id;
            announcedOn = QThread::currentThread();
        },
        Qt::DirectConnection);
    // The session already reports itself as disconnected when the signal goes out, and the
    // emitting thread starts after this write.
    session->m_connected = false;
    std::thread emitter([&] { emit session->signalDisconnected(*session); });
    emitter.join();
    // Nothing of the reaction ran on the emitting thread.
    EXPECT_EQ(announced, -1);
    ASSERT_TRUE(Utilities::Testing::processEventsUntil([&] { return announced == session->getId(); }));
    EXPECT_EQ(announcedOn, QCoreApplication::instance()->thread());
    EXPECT_FALSE(m_director->getDisplayViewWindow(session->getId())->isVisible());
    EXPECT_TRUE(m_director->micControlsEnabled());
}

TEST_F(SessionActivationTest, EventsForUnknownSessionsAndUnknownTypesDoNothing)
{
    Utilities::Testing::LogCapture log;
    // No session was created, so 42 matches none. The events are made with new because postEvent
    // takes them over and deletes them.
    QCoreApplication::postEvent(m_director.get(), new Receiver::DisconnectBySenderEvent(42, "nowhere"));
    QCoreApplication::postEvent(m_director.get(), new Receiver::ReconnectErrorEvent(42, "nowhere"));
    // A type the director has no reaction to. No log line is expected for it; it just has to pass
    // through without harm.
    QCoreApplication::postEvent(m_director.get(), new QEvent(static_cast<QEvent::Type>(QEvent::User + 999)));
    // Delivers the three events at once on this thread, so the log can be checked without waiting
    // for the event loop.
    QCoreApplication::sendPostedEvents(m_director.get());
    EXPECT_EQ(log.linesWith("UIDirector::handleDisconnectBySenderEvent - Session not found!").size(), 1u);
    EXPECT_EQ(log.linesWith("UIDirector::handleReconnectionErrorEvent - Session not found").size(), 1u);
}

TEST_F(SessionActivationTest, ShowThenHideLeavesThePanelHidden)
{
    // Both calls come from one thread that is not the UI thread, so the director has to carry them
    // over and keep their order: the hide has to win.
    std::thread other([&] {
        m_director->showControlPanel();
        m_director->hideControlPanel();
    });
    other.join();
    ASSERT_TRUE(Utilities::Testing::processEventsUntil([] { return !Receiver::Globals::isGuiEnabled; }));
    // The flag alone could have been seen too early. Whatever is still queued for the director is
    // delivered now, so a show that came late would turn up in the checks below.
    QCoreApplication::sendPostedEvents(m_director.get());
    EXPECT_FALSE(Receiver::Globals::isGuiEnabled);
    EXPECT_FALSE(m_director->mainWindow()->isVisible());
    // A process-wide flag that TearDown does not put back, so the test does it here.
    Receiver::Globals::isGuiEnabled = true;
}

TEST_F(SessionActivationTest, TheActiveWindowAndThePickerFollowTheSessions)
{
    m_director->createSession();
    // Counts the visible pickers by class name, so the test needs no declaration of the widget.
    const auto pickers = [] {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            count += widget->inherits("Receiver::WindowSelectWidget") && widget->isVisible() ? 1 : 0;
        }
        return count;
    };
    // One session has nothing to cycle through.
    m_director->slotCycleSessionWindows();
    EXPECT_EQ(pickers(), 0);
    // With these two there are three sessions, and their ids 0, 1 and 2 are also their places in
    // the list of views, so at(1) further down is the view of session 1.
    m_director->createSession();
    m_director->createSession();
    // No window has the focus: the one of the highest session id is the active one.
    EXPECT_EQ(m_director->getActiveDisplayViewWindow(), m_director->getDisplayViewWindow(2));
    // Sessions that are not connected have no picture to pick: no picker, and nothing thrown.
    EXPECT_NO_THROW(m_director->slotCycleSessionWindows());
    EXPECT_EQ(pickers(), 0);
    // A choice brings the chosen session's window up.
    m_director->slotSelectWindow(m_director->listActiveDisplayViews().at(1));
    EXPECT_TRUE(m_director->getDisplayViewWindow(1)->isVisible());
    Utilities::Testing::LogCapture log;
    // A null choice is logged and otherwise ignored.
    m_director->slotSelectWindow(nullptr);
    EXPECT_EQ(log.linesWith("UIDirector::slotSelectWindow - no DisplayView specified").size(), 1u);
}

struct BandwidthCase {
    double bytes;
    double seconds;
    // Begins with a space, which is part of the text the director returns.
    const char* text;
};

TEST(StatisticsTextTest, BandwidthAndFrameRateTexts)
{
    // 1500000 bytes in one second are 12000000 bits, so 12 Mbit/s. The rows also pin the format:
    // from 10 Mbit/s on whole numbers, from 1.0 up to there one decimal, and below 1 kbit/s, so
    // that 106250 bytes, 0.85 Mbit/s, read 850 kbit/s.
    const BandwidthCase rows[] = {
        {1500000, 1.0, " 12 Mbit/s"},
        {437500, 1.0, " 3.5 Mbit/s"},
        {106250, 1.0, " 850 kbit/s"},
        {1250000, 1.0, " 10 Mbit/s"},
        {125000, 1.0, " 1.0 Mbit/s"},
        {0, 1.0, " 0 kbit/s"},
        // A tick that measured no time shows no rate instead of an infinite one.
        {1500000, 0.0, " 0 kbit/s"},
    };
    for (const BandwidthCase& row : rows) {
        EXPECT_EQ(UIDirector::bandwidthText(UIDirector::megabitsPerSecond(row.bytes, row.seconds)).toStdString(),
                  row.text)
            << row.bytes << " B in " << row.seconds << " s";
    }
    // 29 frames in 1.2 s are 24.17 per second, shown as 24. Without any measured time the last row
    // shows 0, as for the bandwidth.
    EXPECT_EQ(UIDirector::frameRateText(UIDirector::framesPerSecond(29, 1.2)), "24 fps");
    EXPECT_EQ(UIDirector::frameRateText(UIDirector::framesPerSecond(30, 1.0)), "30 fps");
    EXPECT_EQ(UIDirector::frameRateText(UIDirector::framesPerSecond(30, 0.0)), "0 fps");
}

// A decode stage's update counter with a rate the test chooses.
class RateTracker : public Utilities::IDataTracker {
public:
    // The base class wants an averaging object; the tests do not depend on it, since the averages
    // are overridden to return 0 and the rate is the fixed one given here.
    RateTracker(double rate)
        : IDataTracker("UPS", nullptr, std::make_shared<Utilities::Math::SampleWindowMovingAverage>(10)), m_rate(rate)
    {
    }
    void startTimer() override {}
    std::string getId() const override { return "UPS"; }
    double getAverage() override { return 0; }
    double getMaximumAverage() override { return 0; }
    double getUpdateRate() override { return m_rate; }
    // Notes the call and leaves the rate as it is, so a second reading of the same tree gives the
    // same rate again; the last check of the test below needs that.
    void clear() override { cleared = true; }
    bool cleared = false;

private:
    double m_rate;
};

TEST(StatisticsTextTest, TheDecodeRateIsTheFastestDecodeStageOfTheTree)
{
    auto stats = Utilities::Statistics::create("Connection");
    EXPECT_EQ(UIDirector::decodeUpdateRate(*stats), 0);

    // Hangs a counter under "Pipeline:<display>:Decode" and returns it, so that the test can see
    // afterwards whether it was cleared.
    const auto stage = [&](const std::string& display, double rate) {
        auto tracker = std::make_shared<RateTracker>(rate);
        stats->addChild("Pipeline:" + display + ":Decode")->addDataTracker(tracker);
        return tracker;
    };
    const auto slow = stage("Display0", 12.5);
    const auto fast = stage("Display1", 24.9);
    // A decode stage without an update counter is passed over, and so is a counter elsewhere.
    stats->addChild("Pipeline:Display2:Decode");
    // 99 is above both decode rates, so it would be the result if counters of other stages were
    // taken into account.
    stats->addChild("Pipeline:Display3:Render")->addDataTracker(std::make_shared<RateTracker>(99));
    EXPECT_DOUBLE_EQ(UIDirector::decodeUpdateRate(*stats), 24.9);
    // Reading the rate clears the counter of each decode stage, the slower one included, not just
    // the one whose rate is returned.
    EXPECT_TRUE(slow->cleared);
    EXPECT_TRUE(fast->cleared);
    // 24.9 frames in one second become 24: the rate is cut, not rounded, which would give 25.
    EXPECT_EQ(UIDirector::framesPerSecond(UIDirector::decodeUpdateRate(*stats), 1.0), 24);
}

// The platform's file directory for the user TESTER, whose file dialog cancels at once.
class TesterDirectory : public Receiver::X11FileDirectory {
protected:
    // Lower case, while the directory files below name the user TESTER: the entry is found only if
    // the lookup does not depend on the case of the login name.
    std::string loginName() const override { return "tester"; }
    QString chooseDirectoryFile() override { return QString(); }
};

// A directory whose lookup of the user's systems fails the way the test says.
class FailingDirectory : public TesterDirectory {
public:
    explicit FailingDirectory(int error) : m_error(error) {}
    std::vector<std::string> getHostNames() override
    {
        // 12 chooses the failed lookup, and any other number the user without systems. The rows
        // pass 12 and 13, which are also the error numbers expected in the log.
        if (m_error == 12) {
            throw DirectoryException::LookupMySystemsException("the systems of TESTER cannot be looked up");
        }
        throw DirectoryException::LookupMySystemsNoneException("TESTER has no systems");
    }

private:
    int m_error;
};

struct DirectoryCase {
    const char* name;
    // The directory file's text; null for no file at all. Ignored when failure is 12 or 13.
    const char* file;
    int failure; // the error shown, 0 for none
    // What refreshDirectoryModeHostNames returns: true when the sessions were replaced. False
    // covers the failures as well as an entry that names the hosts already there.
    bool refreshed;
    // The hosts of the sessions after the refresh, in order; after a failure these are still the
    // first file's.
    std::vector<std::string> hosts;
};

class DirectoryModeTest : public SessionActivationTest, public ::testing::WithParamInterface<DirectoryCase> {
protected:
    void SetUp() override
    {
        // The base class makes the director first; directory mode is switched on and the test's
        // directory put in place after that, before any refresh is asked for.
        SessionActivationTest::SetUp();
        Receiver::Globals::directoryModeReceiver = true;
        m_folder = SettingsTestEnvironment::makeScratchFolder();
        Receiver::DirectoryFactory::Instance().setDirectory(&m_directory);
    }
    void TearDown() override
    {
        // The factory was given the address of a member of this fixture, so it has to let go of it
        // before the fixture is destroyed.
        Receiver::DirectoryFactory::Instance().setDirectory(nullptr);
        SessionActivationTest::TearDown();
    }
    void useFile(const char* text)
    {
        const std::string path = m_folder + "/directory.txt";
        // The result is not looked at, since there may be no file yet. A null text stops here: the
        // setting below then names a file that does not exist.
        std::remove(path.c_str());
        if (text != nullptr) {
            // The temporary stream closes the file at the end of this statement, so the text is
            // complete before anything reads it.
            std::ofstream(path, std::ios::binary) << text;
        }
        m_table->setPropertyValue("Directory", path, Utilities::IProperty::USER_CONFIG);
    }
    // Takes the sessions in the director's order and asks for each host by the session's id, so
    // the result shows a changed order as well as changed hosts.
    std::vector<std::string> hostTexts()
    {
        std::vector<std::string> texts;
        for (IReceiverSession* session : m_director->getSessions()) {
            texts.push_back(m_director->getSenderHostName(session->getId()).toStdString());
        }
        return texts;
    }

    std::string m_folder;
    TesterDirectory m_directory;
};

TEST_P(DirectoryModeTest, TheSessionsFollowTheUsersEntry)
{
    const DirectoryCase& row = GetParam();
    useFile("UNIX-DOMAIN TESTER sender-a sender-b\n");
    // True because there was no session before; the two made here have the ids 0 and 1, which the
    // checks at the end look for.
    ASSERT_TRUE(m_director->refreshDirectoryModeHostNames());
    ASSERT_EQ(hostTexts(), (std::vector<std::string>{"sender-a", "sender-b"}));
    // Kept for comparing addresses. After a successful refresh the old sessions are gone, so these
    // pointers must not be followed.
    const std::vector<IReceiverSession*> before = m_director->getSessions();
    const std::vector<Receiver::DisplayView*> viewsBefore = m_director->listActiveDisplayViews();

    std::unique_ptr<FailingDirectory> failing;
    // These two failures come from the directory object itself; the other rows reach their result
    // through the text of the file.
    if (row.failure == 12 || row.failure == 13) {
        failing = std::make_unique<FailingDirectory>(row.failure);
        Receiver::DirectoryFactory::Instance().setDirectory(failing.get());
    } else {
        useFile(row.file);
    }
    // Starts after the first refresh, so the failures counted below belong to the second one.
    Utilities::Testing::LogCapture log;
    EXPECT_EQ(m_director->refreshDirectoryModeHostNames(), row.refreshed);
    // The usual directory goes back before the first assertion that could leave the test, so the
    // factory does not keep the address of the failing one after its end.
    Receiver::DirectoryFactory::Instance().setDirectory(&m_directory);

    const auto failures = log.linesWith("UIDirector::refreshDirectoryModeHostNames - ");
    if (row.failure != 0) {
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_NE(failures[0].find("(error " + std::to_string(row.failure) + ")"), std::string::npos) << failures[0];
    }
    EXPECT_EQ(hostTexts(), row.hosts);
    EXPECT_EQ(numSessions(), static_cast<int>(row.hosts.size()));
    if (!row.refreshed) {
        // The same session objects, not just the same host names: a refresh that changes nothing
        // or fails must not rebuild the sessions.
        EXPECT_EQ(m_director->getSessions(), before);
        return;
    }
    // The old sessions went with their windows, views, input systems and trackers.
    for (IReceiverSession* session : m_director->getSessions()) {
        EXPECT_EQ(std::count(before.begin(), before.end(), session), 0);
    }
    // The new sessions get ids from 2 on, so 0 and 1 have to be unknown everywhere. An unknown id
    // makes getDisplayViewWindow throw, while getSenderHostName answers with an empty text.
    for (int oldId : {0, 1}) {
        EXPECT_THROW(m_director->getDisplayViewWindow(oldId), Utilities::Exception);
        EXPECT_FALSE(hasTransport(oldId));
        EXPECT_FALSE(hasTracker("BandwidthSent" + std::to_string(oldId)));
        EXPECT_TRUE(m_director->getSenderHostName(oldId).isEmpty());
    }
    EXPECT_EQ(m_director->listActiveDisplayViews().size(), row.hosts.size());
    for (Receiver::DisplayView* view : m_director->listActiveDisplayViews()) {
        EXPECT_EQ(std::count(viewsBefore.begin(), viewsBefore.end(), view), 0);
    }
}

// A second directory file replaces the sessions, and the new ones get new ids: the picker's places
// still show the senders of the file now loaded.
TEST_F(DirectoryModeTest, AfterASecondFileThePickersPlacesShowItsSenders)
{
    // A plain test on the parameterised fixture: it has no row, so GetParam must not be called
    // here.
    useFile("UNIX-DOMAIN TESTER sender-a sender-b\n");
    ASSERT_TRUE(m_director->refreshDirectoryModeHostNames());
    useFile("UNIX-DOMAIN TESTER sender-c sender-d sender-e\n");
    ASSERT_TRUE(m_director->refreshDirectoryModeHostNames());

    // The three new sessions have the ids 2, 3 and 4 at the places 0, 1 and 2. A picker that took
    // the place for an id would ask for the host of id 0, which no longer has one.
    const Receiver::DisplayViewPickerModel picker(m_director.get(), m_director->listActiveDisplayViews());
    ASSERT_EQ(picker.count(), 3);
    EXPECT_EQ(picker.title(0).toStdString(), "sender-c");
    EXPECT_EQ(picker.title(1).toStdString(), "sender-d");
    EXPECT_EQ(picker.title(2).toStdString(), "sender-e");
}

// The same hosts in another order count as a change and replace the sessions; the same entry again
// does not, and is no error either. The rows with an error number keep the first file's sessions.
INSTANTIATE_TEST_SUITE_P(
    Entries, DirectoryModeTest,
    ::testing::Values(
        DirectoryCase{"sameHosts", "UNIX-DOMAIN TESTER sender-a sender-b\n", 0, false, {"sender-a", "sender-b"}},
        DirectoryCase{"otherOrder", "UNIX-DOMAIN TESTER sender-b sender-a\n", 0, true, {"sender-b", "sender-a"}},
        DirectoryCase{"moreHosts",
                      "UNIX-DOMAIN TESTER sender-a sender-c sender-d\n",
                      0,
                      true,
                      {"sender-a", "sender-c", "sender-d"}},
        DirectoryCase{"noFile", nullptr, 3, false, {"sender-a", "sender-b"}},
        DirectoryCase{"unknownUser", "UNIX-DOMAIN SOMEONE sender-x\n", 4, false, {"sender-a", "sender-b"}},
        DirectoryCase{"systemsUnknown", nullptr, 12, false, {"sender-a", "sender-b"}},
        DirectoryCase{"noSystems", nullptr, 13, false, {"sender-a", "sender-b"}}),
    [](const ::testing::TestParamInfo<DirectoryCase>& info) { return info.param.name; });

} // namespace
