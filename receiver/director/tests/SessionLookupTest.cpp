// The UI director's session bookkeeping over real sessions whose connection state is scripted:
// the host texts, the host comparison and the counts of normal, embedded and directory mode.
#include "receiver/director/SenderConnector.h"
#include "receiver/director/UIDirector.h"

#include "crestal/CrestalRegistry.h"
#include "receiver/globals/Globals.h"
#include "receiver/security/ReceiverSecurityContext.h"
#include "receiver/session/ReceiverSession.h"
#include "receiver/shell/Error.h"
#include "receiver/shell/testing/IdleApplication.h"
#include "receiver/ui/kit/TavixMessageBox.h"
#include "receiver/ui/kit/TavixMessageBoxBody.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "utilities/Exception.h"
#include "utilities/Network/SocketAddress.h"
#include "utilities/testing/ProcessEventsUntil.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Receiver::IReceiverSession;
using Receiver::UIDirector;

namespace {

class StateSession : public Receiver::ReceiverSession {
public:
    StateSession(bool connected, bool connecting)
        : ReceiverSession(nullptr, "StateSession"), m_connected(connected), m_connecting(connecting)
    {
    }
    bool isConnected() const override { return m_connected; }
    bool isConnecting() override { return m_connecting; }
    // What the connect and disconnect commands reach; the connection work itself is not run.
    void connectAsync() override { calls.push_back("connect"); }
    void disconnect(EmbeddedDisconnectReason reason) override
    {
        calls.push_back("disconnect " + std::to_string(static_cast<int>(reason)));
    }
    bool connectToSender() override
    {
        calls.push_back("connect work");
        return true;
    }
    void finishConnection() override { calls.push_back("gate"); }

    // Written on the connector thread, read after its walk has been joined.
    std::vector<std::string> calls;

private:
    bool m_connected;
    bool m_connecting;
};

// What sessions were asked, kept apart from them: a session may be deleted before the test reads.
class CallLog {
public:
    void note(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_calls.push_back(call);
    }
    std::vector<std::string> calls()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_calls;
};

// A session whose connection work is a dial of a sender that never answers: it ends when the dial
// is stopped, or after the 15 s of the dial time. Woken, it unwinds as a real dial does (its
// cancelled call's end, its log lines) and then touches the session once more, as the real one
// sets the session's state: a session deleted while its dial unwinds is a use after free.
class DiallingSession : public Receiver::ReceiverSession {
public:
    DiallingSession(std::string label, CallLog& log)
        : ReceiverSession(nullptr, "DiallingSession"), m_label(std::move(label)), m_log(log)
    {
    }
    bool isConnected() const override { return false; }
    bool isConnecting() override { return false; }
    void connectAsync() override { m_log.note(m_label + " connect"); }
    bool connectToSender() override
    {
        m_log.note(m_label + " dial");
        bool stopped = false;
        {
            std::unique_lock<std::mutex> lock(m_dialLock);
            stopped = m_dialStopped.wait_for(lock, std::chrono::seconds(15), [this] { return m_stops > 0; });
        }
        // The time a real dial's cancelled call takes to end; nothing to wait for here.
        std::this_thread::sleep_for(kUnwinding);
        m_dialEnded = true;
        m_log.note(m_label + (stopped ? " dial stopped" : " dial gave up"));
        return false;
    }
    void stopDial() override
    {
        {
            std::lock_guard<std::mutex> lock(m_dialLock);
            ++m_stops;
        }
        m_dialStopped.notify_all();
    }
    void finishConnection() override { m_log.note(m_label + " gate"); }

private:
    static constexpr std::chrono::milliseconds kUnwinding{50};

    std::string m_label;
    CallLog& m_log;
    // Written by the dial as it ends, never read: its touch of the session.
    bool m_dialEnded = false;
    std::mutex m_dialLock;
    std::condition_variable m_dialStopped;
    int m_stops = 0;
};

// A session whose sign-in fails on the walk's thread with a failure the person must answer (its
// box is shown from there, as the director shows expired credentials), and which the test drops
// while the box is open.
class BoxedDialSession : public Receiver::ReceiverSession {
public:
    explicit BoxedDialSession(CallLog& log) : ReceiverSession(nullptr, "BoxedDialSession"), m_log(log) {}
    bool isConnected() const override { return false; }
    bool isConnecting() override { return false; }
    void connectAsync() override {}
    bool connectToSender() override
    {
        m_log.note("dial");
        Receiver::Error::error(7, nullptr, false);
        m_log.note("dial returned");
        return false;
    }
    void stopDial() override {}
    void finishConnection() override { m_log.note("gate"); }

private:
    CallLog& m_log;
};

// A director whose sessions a test hands in; it deletes them as it deletes its own.
class SessionsDirector : public UIDirector {
public:
    explicit SessionsDirector(Receiver::IReceiverApplication* application)
        : UIDirector(0, nullptr, application, false, nullptr)
    {
    }
    // One session per state: 'c' connected, 'g' connecting, '-' neither; ids 0, 1, ...
    void addSessions(const std::string& states)
    {
        for (const char state : states) {
            adoptSession(new StateSession(state == 'c', state == 'g'));
        }
    }
    void addSession(IReceiverSession* session) { adoptSession(session); }
    // The automation's road for a session it made: detached from the user interface, then deleted.
    void dropSession(IReceiverSession* session)
    {
        deactivateSession(*session);
        delete session;
    }
    void setHostnamesOf(int id, const std::string& host)
    {
        std::vector<std::string> hosts(getSessions().size());
        for (std::size_t i = 0; i < hosts.size(); ++i) {
            hosts[i] = getSenderHostName(static_cast<int>(i)).toStdString();
        }
        hosts.at(static_cast<std::size_t>(id)) = host;
        setHostnames(hosts);
    }
};

class SessionLookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsTestEnvironment::prepare();
        PropertiesGlobalAccessor::Initialize(m_table);
        Receiver::ReceiverSession::resetSessionCount();
    }
    void TearDown() override
    {
        m_director.reset();
        Crestal::CrestalRegistry::instance()->remove(Receiver::IUiDirector::m_crestalName);
        PropertiesGlobalAccessor::ClearInstance();
        Receiver::Globals::isEmbeddedReceiver = false;
        Receiver::Globals::directoryModeReceiver = false;
    }
    SessionsDirector& makeDirector(const std::string& states)
    {
        m_director = std::make_unique<SessionsDirector>(&m_application);
        m_director->addSessions(states);
        return *m_director;
    }
    // A new director in place of the last one, its session ids counted from 0 again.
    SessionsDirector& remakeDirector(const std::string& states)
    {
        m_director.reset();
        Crestal::CrestalRegistry::instance()->remove(Receiver::IUiDirector::m_crestalName);
        Receiver::ReceiverSession::resetSessionCount();
        return makeDirector(states);
    }

    std::shared_ptr<Receiver::UserProperties> m_table = std::make_shared<Receiver::UserProperties>();
    ShellTesting::IdleApplication m_application;
    std::unique_ptr<SessionsDirector> m_director;
};

TEST(SessionHostTest, AStoredHostTextNamesTheHostOnlyWhenItsHostPartIsEqual)
{
    struct Case {
        const char* stored;
        const char* host;
        bool same;
    };
    const Case cases[] = {
        {"host1", "host1", true},
        {"host10", "host1", false},
        {"host1", "host10", false},
        {"myhost1", "host1", false},
        {"host1:5000", "host1", true},
        {"host1.example", "host1", false},
        {"[::1]:6000", "[::1]", true},
        {"[::1]:6000", "[::10]", false},
        {"192.168.1.10", "192.168.1.1", false},
        {"", "host1", false},
        {"host1", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.host);
        EXPECT_EQ(UIDirector::isSameHost(QString::fromLatin1(c.stored), QString::fromLatin1(c.host)), c.same);
    }
}

TEST_F(SessionLookupTest, AConnectedSessionIsNotTakenForAHostThatOnlyPrefixesItsOwn)
{
    auto& director = makeDirector("c-c");
    director.setHostnames({"host10", "host1", "host1:5000"});
    EXPECT_FALSE(director.isConnectedTo(0, "host1"));
    EXPECT_TRUE(director.isConnectedTo(0, "host10"));
    // Not connected, though the host matches.
    EXPECT_FALSE(director.isConnectedTo(1, "host1"));
    EXPECT_TRUE(director.isConnectedTo(2, "host1"));
    EXPECT_FALSE(director.isConnectedTo(7, "host1"));
}

TEST_F(SessionLookupTest, HostTextsGoToTheSessionsInIdOrder)
{
    auto& director = makeDirector("----");
    director.setHostnames({"alpha", "beta:5000", "gamma"});
    EXPECT_EQ(director.sessionHostname(0), "alpha");
    EXPECT_EQ(director.sessionHostname(1), "beta:5000");
    EXPECT_EQ(director.getSenderHostName(2), "gamma");
    // A session without host text has an empty one; an id without session is invalid.
    EXPECT_EQ(director.sessionHostname(3), "");
    EXPECT_EQ(director.sessionHostname(4), "Invalid session");
    EXPECT_EQ(director.getSenderHostName(4), "");
    // Texts beyond the sessions are dropped; a shorter list leaves the rest as they were.
    director.setHostnames({"a", "b", "c", "d", "beyond the sessions"});
    EXPECT_EQ(director.sessionHostname(3), "d");
    EXPECT_EQ(director.sessionHostname(4), "Invalid session");
    director.setHostnames({"delta"});
    EXPECT_EQ(director.sessionHostname(0), "delta");
    EXPECT_EQ(director.sessionHostname(1), "b");
}

// Normal mode counts the first session only; embedded and directory mode count every session.
TEST_F(SessionLookupTest, CountsFollowTheMode)
{
    struct Case {
        const char* states;
        int normalActive;
        int normalConnecting;
        int everyActive;
        int everyConnecting;
        bool anyConnected;
    };
    const Case cases[] = {
        {"", 0, 0, 0, 0, false},
        {"-c", 0, 0, 1, 0, true},
        {"c-g", 1, 0, 1, 1, true},
        {"gcgc-", 0, 1, 2, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("sessions ") + c.states);
        auto& director = remakeDirector(c.states);
        for (int mode = 0; mode < 3; ++mode) {
            SCOPED_TRACE(mode == 0 ? "normal" : mode == 1 ? "embedded" : "directory");
            Receiver::Globals::isEmbeddedReceiver = mode == 1;
            Receiver::Globals::directoryModeReceiver = mode == 2;
            EXPECT_EQ(director.countActiveSessions(), mode == 0 ? c.normalActive : c.everyActive);
            EXPECT_EQ(director.countConnectingSessions(), mode == 0 ? c.normalConnecting : c.everyConnecting);
            EXPECT_EQ(director.isConnected(), c.anyConnected);
        }
    }
}

// The global credentials' expiry switches the security contexts' global credentials off, unless a
// session is still connecting and may need them.
TEST_F(SessionLookupTest, TheGlobalCredentialsExpireOnlyWhileNoSessionIsConnecting)
{
    struct Case {
        const char* states;
        bool stillEnabled;
    };
    const Case cases[] = {{"", false}, {"c-", false}, {"g", true}, {"gc", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("sessions ") + c.states);
        auto& director = remakeDirector(c.states);
        SecurityNS::ReceiverSecurityContext::setGlobalUsernamePassword("domain", "user", "secret");
        ASSERT_TRUE(QMetaObject::invokeMethod(&director, "slotDisableGlobalUsernamePassword", Qt::DirectConnection));
        EXPECT_EQ(SecurityNS::ReceiverSecurityContext::isGlobalUsernamePasswordEnabled(), c.stillEnabled);
        SecurityNS::ReceiverSecurityContext::disableGlobalUsernamePassword();
    }
}

TEST_F(SessionLookupTest, LookupsListTheSessionsAndRefuseUnknownIds)
{
    auto& director = makeDirector("-c-");
    const auto sessions = director.getSessions();
    ASSERT_EQ(sessions.size(), 3u);
    for (int id = 0; id < 3; ++id) {
        EXPECT_EQ(sessions[id]->getId(), id);
        EXPECT_EQ(director.getSession(id), sessions[id]);
    }
    try {
        director.getSession(3);
        ADD_FAILURE() << "no exception";
    } catch (const Utilities::Exception& exception) {
        EXPECT_STREQ(exception.what(), "UIDirector::getSession - Session not found.");
    }
    try {
        director.getDisplayViewWindow(0);
        ADD_FAILURE() << "no exception";
    } catch (const Utilities::Exception& exception) {
        EXPECT_STREQ(exception.what(), "UIDirector::getDisplayViewWindow - Display view window not found.");
    }
    EXPECT_FALSE(director.isConnected(nullptr));
}

// The connect step the connector asks for: a session connected to the very host is left alone;
// one connected elsewhere (also to a host whose name only begins with the one asked for) is closed
// with reason 3 and connected; a session still connecting is refused.
TEST_F(SessionLookupTest, TheConnectStepComparesWholeHosts)
{
    struct Case {
        const char* state;
        const char* stored;
        const char* asked;
        bool ok;
        std::vector<std::string> calls;
        const char* storedAfter;
    };
    const std::vector<std::string> connects{"connect"};
    const std::vector<std::string> reconnects{"disconnect 3", "connect"};
    const Case cases[] = {
        {"c", "host1", "host1", true, {}, "host1"},          {"c", "host1:5000", "host1", true, {}, "host1:5000"},
        {"c", "host10", "host1", true, reconnects, "host1"}, {"c", "host2", "host1", true, reconnects, "host1"},
        {"-", "host1", "host1", true, connects, "host1"},    {"-", "", "host1:6000", true, connects, "host1"},
        {"g", "host2", "host1", false, {}, "host2"},
    };
    auto& director = makeDirector("");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.state) + " " + c.stored + " asked " + c.asked);
        auto* session = new StateSession(c.state[0] == 'c', c.state[0] == 'g');
        const int sessionId = session->getId();
        director.addSession(session);
        director.setHostnamesOf(sessionId, c.stored);
        session->setSocketAddress(std::make_shared<Utilities::SocketAddress>(c.asked, 42966, true));
        bool ok = !c.ok;
        director.slotConnectToSender(session, ok);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(session->calls, c.calls);
        EXPECT_EQ(director.sessionHostname(sessionId).toStdString(), c.storedAfter);
    }
}

// Through the connector: the connect step, the session's connection work, then its gate.
TEST_F(SessionLookupTest, ConnectingASessionRunsTheStepThenItsWorkThenItsGate)
{
    auto& director = makeDirector("-");
    auto* session = static_cast<StateSession*>(director.getSession(0));
    director.connectToSender(*session, "host1");
    while (director.senderConnector().runningWalks() > 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    director.senderConnector().stop();
    const std::vector<std::string> expected{"connect", "connect work", "gate"};
    EXPECT_EQ(session->calls, expected);
    EXPECT_EQ(director.sessionHostname(0), "host1");
}

TEST_F(SessionLookupTest, ConnectAllListsEverySessionOnlyOutsideNormalMode)
{
    auto& director = makeDirector("--");
    director.setHostnames({"host1"});
    director.connectAll();
    EXPECT_EQ(director.senderConnector().runningWalks(), 0);
    Receiver::Globals::directoryModeReceiver = true;
    director.connectAll();
    while (director.senderConnector().runningWalks() > 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    director.senderConnector().stop();
    const std::vector<std::string> connected{"connect", "connect work", "gate"};
    for (auto* session : director.getSessions()) {
        EXPECT_EQ(static_cast<StateSession*>(session)->calls, connected);
    }
    EXPECT_EQ(director.sessionHostname(1), "");
}

TEST_F(SessionLookupTest, ConnectingWithoutSessionsStartsNothing)
{
    auto& director = makeDirector("");
    director.connectToSender("host1");
    EXPECT_EQ(director.senderConnector().runningWalks(), 0);
}

TEST_F(SessionLookupTest, DisconnectAllClosesTheConnectedSessionsWithReason3)
{
    auto& director = makeDirector("c-c");
    director.disconnectAll();
    const std::vector<std::vector<std::string>> expected{{"disconnect 3"}, {}, {"disconnect 3"}};
    const auto sessions = director.getSessions();
    ASSERT_EQ(sessions.size(), expected.size());
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        EXPECT_EQ(static_cast<StateSession*>(sessions[i])->calls, expected[i]) << "session " << i;
    }
}

// The automation's Destroy and Stop delete a session they made once the director has let it go,
// perhaps while the connector dials it: the dial is stopped within a person's action bound and the
// deleted session is never called again. After a Destroy the walk goes on to the next session;
// after a Stop the director ends at once.
// The walk's thread waits for the answer to its session's failure box; automation drops the
// session meanwhile: the drop does not wait for the person, the walk gives up waiting and leaves
// the session, and the box stays until it is answered.
TEST_F(SessionLookupTest, ADropWhileTheDialWaitsForItsErrorBoxLetsTheDialGo)
{
    CallLog log;
    Receiver::Globals::directoryModeReceiver = true;
    Receiver::Globals::isShowGuiDialogs = true;
    auto& director = makeDirector("");
    director.addSession(new BoxedDialSession(log));
    director.setHostnames({"host1"});
    const auto openBox = []() -> TavixMessageBox* {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<TavixMessageBox*>(widget);
            if (box != nullptr && box->isVisible()) {
                return box;
            }
        }
        return nullptr;
    };
    director.connectAll();
    QElapsedTimer clock;
    clock.start();
    while (openBox() == nullptr && !clock.hasExpired(20000)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    const QPointer<TavixMessageBox> box(openBox());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), Receiver::Error::getErrorString(7));
    clock.restart();
    director.dropSession(director.getSessions().front());
    EXPECT_LT(clock.elapsed(), 1000) << "the drop waited for the person's answer";
    EXPECT_EQ(log.calls(), (std::vector<std::string>{"dial", "dial returned"}));
    ASSERT_TRUE(box) << "the box stays for the person";
    box->body()->okPB->click();
    // The box deletes itself later, from a running event loop.
    EXPECT_TRUE(Utilities::Testing::processEventsUntil([&] { return box.isNull(); }));
    director.senderConnector().stop();
}

struct DroppedDialCase {
    const char* name;
    bool directorEnds;
    std::vector<std::string> expected;
};

class DroppedDialTest : public SessionLookupTest, public ::testing::WithParamInterface<DroppedDialCase> {};

TEST_P(DroppedDialTest, ASessionDroppedWhileItDialsIsNeverCalledAgain)
{
    const DroppedDialCase& c = GetParam();
    CallLog log;
    Receiver::Globals::directoryModeReceiver = true;
    auto& director = makeDirector("");
    auto* dialling = new DiallingSession("dialling", log);
    auto* next = new DiallingSession("next", log);
    director.addSession(dialling);
    director.addSession(next);
    director.setHostnames({"host1", "host2"});
    director.connectAll();
    QElapsedTimer clock;
    clock.start();
    while (log.calls().size() < 2 && !clock.hasExpired(20000)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_EQ(log.calls(), (std::vector<std::string>{"dialling connect", "dialling dial"}));
    clock.restart();
    director.dropSession(dialling);
    EXPECT_LT(clock.elapsed(), 1000) << "the drop waited for the dial";
    if (c.directorEnds) {
        m_director.reset();
    } else {
        next->stopDial();
        while (director.senderConnector().runningWalks() > 0 && !clock.hasExpired(20000)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        director.senderConnector().stop();
    }
    EXPECT_EQ(log.calls(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Automation, DroppedDialTest,
    ::testing::Values(DroppedDialCase{"Destroy",
                                      false,
                                      {"dialling connect", "dialling dial", "dialling dial stopped", "next connect",
                                       "next dial", "next dial stopped", "next gate"}},
                      DroppedDialCase{
                          "Stop", true, {"dialling connect", "dialling dial", "dialling dial stopped", "next gate"}}),
    [](const ::testing::TestParamInfo<DroppedDialCase>& info) { return std::string(info.param.name); });

} // namespace
