// The sender connector over real receiver sessions whose connect steps are scripted: the order of
// the director's verdicts, of the connects and of the gates, and the walks' end at shut-down.
#include "receiver/director/SenderConnector.h"

#include "receiver/session/ReceiverSession.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "utilities/Exception.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using Receiver::IReceiverSession;
using Receiver::SenderConnector;

namespace {

// What happened, in order, across the UI thread and the connector thread.
class Journal {
public:
    void note(const std::string& line)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_lines.push_back(line);
        }
        m_changed.notify_all();
    }
    bool waitForLines(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_lines.size() >= count; });
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lines.clear();
    }
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lines;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
};

enum class Throw { Nothing, Std, Utilities, Other, Stuck };

// A real session whose connection work is scripted: connected or not, and how connectToSender ends
// (Stuck: as a dial of a sender that never answers, for the 15 s of the dial time unless the dial
// is stopped; woken, it unwinds as a real dial does and then touches the session once more, so
// that a session deleted while its dial unwinds is a use after free).
class DialledSession : public Receiver::ReceiverSession {
public:
    DialledSession(std::string label, Journal& journal, bool connected, Throw thrown = Throw::Nothing)
        : ReceiverSession(nullptr, "DialledSession"), m_label(std::move(label)), m_journal(journal),
          m_connected(connected), m_thrown(thrown)
    {
    }
    bool isConnected() const override { return m_connected; }
    void setSocketAddress(std::shared_ptr<Utilities::SocketAddress> address) override
    {
        m_journal.note("address " + m_label + " " + address->fullAddress() +
                       (address->encryptConnection() ? " encrypted" : " clear"));
    }
    bool connectToSender() override
    {
        m_journal.note("connect " + m_label + (QThread::currentThread() == qApp->thread() ? " on the UI thread" : ""));
        switch (m_thrown) {
        case Throw::Std:
            throw std::runtime_error("refused");
        case Throw::Utilities:
            throw Utilities::Exception("refused");
        case Throw::Other:
            throw 42;
        case Throw::Stuck: {
            bool stopped = false;
            {
                std::unique_lock<std::mutex> lock(m_dialLock);
                stopped = m_dialStopped.wait_for(lock, std::chrono::seconds(15), [this] { return m_stopDials > 0; });
            }
            // The time a real dial's cancelled call takes to end; nothing to wait for here.
            std::this_thread::sleep_for(kUnwinding);
            m_dialEnded = true;
            m_journal.note("dial " + m_label + (stopped ? " stopped" : " gave up after the dial time"));
            return false;
        }
        case Throw::Nothing:
            break;
        }
        return true;
    }
    void stopDial() override
    {
        {
            std::lock_guard<std::mutex> lock(m_dialLock);
            ++m_stopDials;
        }
        m_dialStopped.notify_all();
    }
    void finishConnection() override { m_journal.note("finish " + m_label); }
    const std::string& label() const { return m_label; }

private:
    static constexpr std::chrono::milliseconds kUnwinding{50};

    std::string m_label;
    Journal& m_journal;
    // Written by a stuck dial as it ends, never read: its touch of the session.
    bool m_dialEnded = false;
    bool m_connected;
    Throw m_thrown;
    std::mutex m_dialLock;
    std::condition_variable m_dialStopped;
    int m_stopDials = 0;
};

class SenderConnectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsTestEnvironment::prepare();
        PropertiesGlobalAccessor::Initialize(m_table);
        // The director's side: notes the verdict, on the thread it runs on, and gives it.
        QObject::connect(
            &m_connector, &SenderConnector::signalConnectToSender, &m_connector,
            [this](IReceiverSession* session, bool& ok) {
                const auto& label = static_cast<DialledSession*>(session)->label();
                m_journal.note("verdict " + label +
                               (QThread::currentThread() == qApp->thread() ? "" : " off the UI thread"));
                ok = m_refused.count(label) == 0;
            },
            Qt::DirectConnection);
    }
    void TearDown() override
    {
        m_connector.stop();
        PropertiesGlobalAccessor::ClearInstance();
    }

    // Lets the UI thread answer until every walk has ended.
    bool waitForWalks()
    {
        QElapsedTimer clock;
        clock.start();
        while (m_connector.runningWalks() > 0) {
            if (clock.hasExpired(20000)) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::yieldCurrentThread();
        }
        QCoreApplication::processEvents();
        return true;
    }

    std::shared_ptr<Receiver::UserProperties> m_table = std::make_shared<Receiver::UserProperties>();
    Journal m_journal;
    std::set<std::string> m_refused;
    SenderConnector m_connector{nullptr};
};

TEST_F(SenderConnectorTest, ConnectsTheUnconnectedSessionsInOrderThenOpensExactlyTheirGates)
{
    DialledSession first("first", m_journal, false);
    DialledSession second("second", m_journal, true);
    DialledSession third("third", m_journal, false);
    m_connector.connectAll({{&first, "host1"}, {&second, "host2"}, {&third, "host3:5000"}});
    ASSERT_TRUE(waitForWalks());
    const std::vector<std::string> expected{"address first host1:42966 encrypted",
                                            "verdict first",
                                            "connect first",
                                            "address third host3:5000 encrypted",
                                            "verdict third",
                                            "connect third",
                                            "finish first",
                                            "finish third"};
    EXPECT_EQ(m_journal.lines(), expected);
}

TEST_F(SenderConnectorTest, AListOfConnectedSessionsAsksNothing)
{
    DialledSession first("first", m_journal, true);
    DialledSession second("second", m_journal, true);
    m_connector.connectAll({{&first, "host1"}, {&second, "host2"}});
    ASSERT_TRUE(waitForWalks());
    EXPECT_TRUE(m_journal.lines().empty());
}

// The default port comes from "Network.Port"; a port in the host text wins over it.
TEST_F(SenderConnectorTest, TheHostTextsPortWinsOverTheSetting)
{
    m_table->setPropertyValue("Network.Port", "7001", Utilities::IProperty::USER_INTERACTION);
    DialledSession first("first", m_journal, false);
    DialledSession second("second", m_journal, false);
    m_connector.connectAll({{&first, "[::1]:6000"}, {&second, "sender.example"}});
    ASSERT_TRUE(waitForWalks());
    const auto lines = m_journal.lines();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "address first [::1]:6000 encrypted");
    EXPECT_EQ(lines[3], "address second sender.example:7001 encrypted");
}

// A refused or failing session ends its own attempt only: the next one is connected, every gate
// is opened, and the process goes on.
struct FailureCase {
    const char* name;
    Throw thrown;
    bool refused;
    std::vector<std::string> expected;
};

TEST_F(SenderConnectorTest, AFailedSessionEndsOnlyItsOwnAttempt)
{
    const std::vector<std::string> connected{"verdict first",  "connect first", "verdict second",
                                             "connect second", "finish first",  "finish second"};
    const std::vector<std::string> refused{"verdict first", "verdict second", "connect second", "finish first",
                                           "finish second"};
    const FailureCase cases[] = {
        {"std exception", Throw::Std, false, connected},
        {"utilities exception", Throw::Utilities, false, connected},
        {"not an exception class", Throw::Other, false, connected},
        {"refused by the director", Throw::Nothing, true, refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_journal.clear();
        m_refused.clear();
        if (c.refused) {
            m_refused.insert("first");
        }
        DialledSession first("first", m_journal, false, c.thrown);
        DialledSession second("second", m_journal, false);
        m_connector.connectAll({{&first, "host1"}, {&second, "host2"}});
        ASSERT_TRUE(waitForWalks());
        std::vector<std::string> lines;
        for (const auto& line : m_journal.lines()) {
            if (line.rfind("address", 0) != 0) {
                lines.push_back(line);
            }
        }
        EXPECT_EQ(lines, c.expected);
    }
}

// Shut-down while a walk waits for the UI thread, which never answers: stop returns, the session
// is not connected, its gate is opened and no thread is left.
TEST_F(SenderConnectorTest, StopEndsAWalkThatWaitsForTheUiThread)
{
    DialledSession first("first", m_journal, false);
    DialledSession second("second", m_journal, false);
    m_connector.connectAll({{&first, "host1"}, {&second, "host2"}});
    ASSERT_TRUE(m_journal.waitForLines(1));
    m_connector.stop();
    EXPECT_EQ(m_connector.runningWalks(), 0);
    // The question posted before the stop is not answered afterwards.
    QCoreApplication::processEvents();
    const std::vector<std::string> expected{"address first host1:42966 encrypted", "finish first", "finish second"};
    EXPECT_EQ(m_journal.lines(), expected);
}

// A quit while a session dials a stopped sender: the stop ends the dial instead of waiting out
// the dial time, and connects no further session.
TEST_F(SenderConnectorTest, StopEndsTheDialUnderWay)
{
    DialledSession stuck("stuck", m_journal, false, Throw::Stuck);
    DialledSession next("next", m_journal, false);
    m_connector.connectAll({{&stuck, "host1"}, {&next, "host2"}});
    QElapsedTimer clock;
    clock.start();
    while (m_journal.lines().size() < 3 && !clock.hasExpired(20000)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_EQ(m_journal.lines().size(), 3u) << "the dial did not begin";
    clock.restart();
    m_connector.stop();
    EXPECT_LT(clock.elapsed(), 5000) << "the stop waited for the dial time";
    EXPECT_EQ(m_connector.runningWalks(), 0);
    const std::vector<std::string> expected{"address stuck host1:42966 encrypted",
                                            "verdict stuck",
                                            "connect stuck",
                                            "dial stuck stopped",
                                            "finish stuck",
                                            "finish next"};
    EXPECT_EQ(m_journal.lines(), expected);
}

// The connector's destructor joins a walk that is still waiting.
TEST_F(SenderConnectorTest, DestroyingTheConnectorEndsItsWalks)
{
    DialledSession first("first", m_journal, false);
    {
        SenderConnector connector(nullptr);
        connector.connectAll({{&first, "host1"}});
        ASSERT_TRUE(m_journal.waitForLines(1));
    }
    QCoreApplication::processEvents();
    const std::vector<std::string> expected{"address first host1:42966 encrypted", "finish first"};
    EXPECT_EQ(m_journal.lines(), expected);
}

// A session forgotten before its deletion is never called again, whatever the walk does with it at
// that moment: its dial is stopped within a person's action bound, a verdict asked for it is
// never given, and a session listed later is passed by, its gate included. The other session of
// the walk is dealt with as before.
struct ForgetCase {
    const char* name;
    // The journal's lines before the forget.
    std::size_t linesBefore;
    // The forgotten session: "stuck" (the first, which dials a sender that never answers) or
    // "later" (the second).
    const char* forgotten;
    bool pumpBefore;
    std::vector<std::string> expected;
};

TEST_F(SenderConnectorTest, AForgottenSessionIsNeverCalledAgain)
{
    const ForgetCase cases[] = {
        {"while it dials",
         3,
         "stuck",
         true,
         {"address stuck host1:42966 encrypted", "verdict stuck", "connect stuck", "dial stuck stopped",
          "address later host2:42966 encrypted", "verdict later", "connect later", "finish later"}},
        {"while its verdict is asked",
         1,
         "stuck",
         false,
         {"address stuck host1:42966 encrypted", "address later host2:42966 encrypted", "verdict later",
          "connect later", "finish later"}},
        {"before its turn",
         3,
         "later",
         true,
         {"address stuck host1:42966 encrypted", "verdict stuck", "connect stuck", "dial stuck stopped",
          "finish stuck"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_journal.clear();
        auto stuck = std::make_unique<DialledSession>("stuck", m_journal, false, Throw::Stuck);
        auto later = std::make_unique<DialledSession>("later", m_journal, false);
        m_connector.connectAll({{stuck.get(), "host1"}, {later.get(), "host2"}});
        QElapsedTimer clock;
        clock.start();
        while (m_journal.lines().size() < c.linesBefore && !clock.hasExpired(20000)) {
            if (c.pumpBefore) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            } else {
                QThread::msleep(5);
            }
        }
        ASSERT_EQ(m_journal.lines().size(), c.linesBefore);
        std::unique_ptr<DialledSession>& gone = std::string(c.forgotten) == "stuck" ? stuck : later;
        clock.restart();
        m_connector.forget(*gone);
        EXPECT_LT(clock.elapsed(), 1000) << "the forget waited for the dial";
        // Deleted at once, as its owner does: a later call would be a use after its end.
        gone.reset();
        if (stuck) {
            stuck->stopDial();
        }
        ASSERT_TRUE(waitForWalks());
        EXPECT_EQ(m_journal.lines(), c.expected);
    }
}

} // namespace
