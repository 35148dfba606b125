// The status texts and the connect-failure slots over the real director, its real control panel and
// status line, and real sessions: each failure slot resets the panel, posts its status text and shows
// its error box; a failure reported on a connect thread resets the panel before its box shows.
#include "receiver/director/UIDirector.h"
#include "receiver/director/ZqStatusHandler.h"

#include "crestal/CrestalRegistry.h"
#include "receiver/connection/ReceiverConnection.h"
#include "receiver/connection/contract/DisplayRefusal.h"
#include "receiver/globals/Globals.h"
#include "receiver/session/ReceiverSession.h"
#include "receiver/session/SessionEvents.h"
#include "receiver/shell/Error.h"
#include "receiver/shell/testing/IdleApplication.h"
#include "receiver/ui/controlpanel/StatusWidget.h"
#include "receiver/ui/controlpanel/ZqMainUI.h"
#include "receiver/ui/controlpanel/ZqStatusEvent.h"
#include "receiver/ui/kit/TavixMainWindow.h"
#include "receiver/ui/kit/TavixMessageBox.h"
#include "receiver/ui/kit/TavixMessageBoxBody.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/ui/receiver/testing/SettingsTestEnvironment.h"
#include "receiver/view/testing/FakeViewParts.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/Network/SocketAddress.h"
#include "utilities/ThreadStopFlag.h"
#include "utilities/testing/ProcessEventsUntil.h"

#include <IceUtil/Exception.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using Receiver::UIDirector;

namespace {

const auto spinUntil = [](const std::function<bool()>& done) { return Utilities::Testing::processEventsUntil(done); };

class SenderSession : public Receiver::ReceiverSession {
public:
    SenderSession() : ReceiverSession(nullptr, "SenderSession")
    {
        m_address = std::make_shared<Utilities::SocketAddress>("127.0.0.1", 4000, true);
    }
    std::shared_ptr<Utilities::SocketAddress> getSocketAddress() override { return m_address; }

private:
    std::shared_ptr<Utilities::SocketAddress> m_address;
};

// Collects the status events posted to it, in order.
class StatusReceiver : public QObject {
public:
    void customEvent(QEvent* event) override
    {
        if (event->type() == static_cast<QEvent::Type>(Utilities::CustomEvent<ZqStatusEvent>::_eventId)) {
            auto* status = static_cast<ZqStatusEvent*>(event);
            seen.emplace_back(status->getStatus(), status->getStatusMessageType());
        }
    }
    std::vector<std::pair<std::string, StatusMessageType>> seen;
};

// The user at the error boxes: notes each box's text, and whether the panel's Connect button was
// enabled again when it showed, and answers OK.
class FailureBoxWatcher : public QObject {
public:
    explicit FailureBoxWatcher(Receiver::ZqMainUI* panel) : m_panel(panel)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~FailureBoxWatcher() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* box = qobject_cast<TavixMessageBox*>(object);
        if (box != nullptr && event->type() == QEvent::Show) {
            texts.push_back(box->text());
            panelResetFirst.push_back(m_panel != nullptr && m_panel->connectPB->isEnabled());
            QPointer<TavixMessageBox> guard = box;
            QTimer::singleShot(0, box, [guard] {
                if (guard) {
                    guard->body()->okPB->click();
                }
            });
        }
        return false;
    }

    std::vector<QString> texts;
    std::vector<bool> panelResetFirst;

private:
    QPointer<Receiver::ZqMainUI> m_panel;
};

class StatusFailuresTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsTestEnvironment::prepare();
        // Every session the director makes has a display view, which needs the touch preference.
        Receiver::Testing::registerTouchPreference(false);
        PropertiesGlobalAccessor::Initialize(m_table);
        Receiver::Globals::isShowGuiDialogs = true;
        Receiver::StatusWidget::setTiming(statusTiming());
        m_director = std::make_unique<UIDirector>(1, nullptr, &m_application, false, nullptr);
    }
    void TearDown() override
    {
        m_director.reset();
        Crestal::CrestalRegistry::instance()->remove(Receiver::IUiDirector::m_crestalName);
        Receiver::StatusWidget::setTiming(Receiver::StatusWidget::Timing());
        PropertiesGlobalAccessor::ClearInstance();
    }

    // The status line's cycle: each text shows for some 50 ms, and a fade is over at once.
    virtual Receiver::StatusWidget::Timing statusTiming() const
    {
        Receiver::StatusWidget::Timing timing;
        timing.showMs = 50;
        timing.fadeStepMs = 2;
        timing.pauseAfterFadeMs = 20;
        timing.fadeSteps = 3;
        return timing;
    }

    Receiver::ZqMainUI& panel() { return *m_director->controlPanel(); }

    // The status line put up this text; an empty one: it cleared the line and switched the busy
    // indicator off. The tests' status line shows a text for some 50 ms: while a box waits on a
    // loaded machine the text can come and fade before the box is answered, so what the line
    // showed is read from its log rather than from the label afterwards.
    void expectStatusLine(const Utilities::Testing::LogCapture& log, const char* status)
    {
        if (status[0] == '\0') {
            EXPECT_TRUE(spinUntil(
                [&] { return panel().footerMessage->text().isEmpty() && !panel().preloader->isVisibleTo(&panel()); }));
            return;
        }
        const std::string line = std::string("StatusWidget - status line: \"") + status + "\"";
        EXPECT_TRUE(spinUntil([&] { return !log.linesWith(line).empty(); }))
            << "the status line never showed \"" << status << "\"; it shows \""
            << panel().footerMessage->text().toStdString() << "\"";
    }
    // The panel as it is while a connect is under way: Connect pressed, the director's step done.
    void startConnect()
    {
        panel().connectPB->setEnabled(false);
        panel().beginConnect("127.0.0.1");
        m_director->statusHandler().connecting("127.0.0.1");
        spinUntil([&] { return panel().footerMessage->text() == "Connecting to 127.0.0.1"; });
    }

    std::shared_ptr<Receiver::UserProperties> m_table = std::make_shared<Receiver::UserProperties>();
    ShellTesting::IdleApplication m_application;
    std::unique_ptr<UIDirector> m_director;
};

TEST(ZqStatusHandlerTest, TextsAndKindsOfEveryOperationReachEveryReceiverInOrder)
{
    using Op = std::function<void(ZqStatusHandler&)>;
    const struct {
        const char* name;
        Op op;
        const char* text;
        StatusMessageType type;
    } cases[] = {
        {"connecting", [](ZqStatusHandler& h) { h.connecting("host:4100"); }, "Connecting to host:4100",
         STATUS_IN_PROGRESS},
        {"connecting, international host", [](ZqStatusHandler& h) { h.connecting("h\xc3\xa9te"); },
         "Connecting to h\xc3\xa9te", STATUS_IN_PROGRESS},
        {"connecting, no host", [](ZqStatusHandler& h) { h.connecting(nullptr); }, "Connecting", STATUS_IN_PROGRESS},
        {"connected", [](ZqStatusHandler& h) { h.connected("h\xc3\xa9te"); }, "Connected to h\xc3\xa9te", STATUS_FINAL},
        {"connected, no host", [](ZqStatusHandler& h) { h.connected(nullptr); }, "Connected ", STATUS_FINAL},
        {"disconnecting", [](ZqStatusHandler& h) { h.disconnecting("h"); }, "Disconnecting from h", STATUS_FINAL},
        {"disconnecting, no host", [](ZqStatusHandler& h) { h.disconnecting(nullptr); }, "Disconnecting", STATUS_FINAL},
        {"disconnected", [](ZqStatusHandler& h) { h.disconnected("h"); }, "Disconnected from h", STATUS_FINAL},
        {"disconnected, no host", [](ZqStatusHandler& h) { h.disconnected(nullptr); }, "Disconnected ", STATUS_FINAL},
        {"authenticating", [](ZqStatusHandler& h) { h.authenticating(); }, "Authenticating", STATUS_IN_PROGRESS},
        {"authorizing", [](ZqStatusHandler& h) { h.authorizing(); }, "Authorizing", STATUS_IN_PROGRESS},
        {"authentication failed", [](ZqStatusHandler& h) { h.authenticationFailed(); }, "Authentication Failed",
         STATUS_FINAL},
        {"authorization failed", [](ZqStatusHandler& h) { h.authorizationFailed(); }, "Authorization Failed",
         STATUS_FINAL},
        {"connection failed", [](ZqStatusHandler& h) { h.connectionFailed(); }, "Unable to Connect to Sender",
         STATUS_FINAL},
        {"console", [](ZqStatusHandler& h) { h.vantorConsoleEnabled(); },
         "Unable to Connect to Sender (VANTOR Console Enabled)", STATUS_FINAL},
        {"timeout", [](ZqStatusHandler& h) { h.connectTimeout(); }, "Unable to Connect to Sender (Connect Timeout)",
         STATUS_FINAL},
        {"dns", [](ZqStatusHandler& h) { h.dnsLookupFailed(); },
         "Unable to Connect to Sender (DNS Lookup of Hostname Failed)", STATUS_FINAL},
        {"cancelled", [](ZqStatusHandler& h) { h.authenticationCancelled(); }, "", STATUS_FINAL},
    };
    SettingsTestEnvironment::prepare();
    StatusReceiver first;
    StatusReceiver second;
    ZqStatusHandler handler;
    handler.addReceiver(&first);
    handler.addReceiver(&second);
    // Posted from another thread, as the connect threads do; delivered on this one.
    std::thread poster([&] {
        for (const auto& c : cases) {
            c.op(handler);
        }
    });
    poster.join();
    const std::size_t n = sizeof(cases) / sizeof(cases[0]);
    ASSERT_TRUE(spinUntil([&] { return first.seen.size() == n && second.seen.size() == n; }));
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(first.seen[i].first, cases[i].text) << cases[i].name;
        EXPECT_EQ(first.seen[i].second, cases[i].type) << cases[i].name;
        EXPECT_EQ(second.seen[i], first.seen[i]) << cases[i].name;
    }
}

TEST_F(StatusFailuresTest, EachFailureSlotResetsThePanelPostsItsTextAndShowsItsError)
{
    const struct {
        const char* slot;
        const char* status;
        unsigned error;
        const char* firstLine;
    } cases[] = {
        {"slotNotAuthenticatedException", "Authentication Failed", 2,
         "Use the username and password associated with your account on the remote computer."},
        {"slotUserNotAllowed", "Unable to Connect to Sender", 43,
         "Access is prohibited for this username. Contact the IT administrator."},
        {"slotVantorConsoleEnabledException", "Unable to Connect to Sender (VANTOR Console Enabled)", 20,
         "Connection denied"},
        {"slotNotAuthorizedException", "Authorization Failed", 6, "Authorization failed"},
        {"slotExpiredCredentials", "Authorization Failed", 7, "Expired Sender credentials."},
        {"slotAuthenticationCancelled", "", 0, ""},
        {"slotConnectTimeout", "Unable to Connect to Sender (Connect Timeout)", 26,
         "You specified a remote computer correctly, but one of the following issues exists:"},
        {"slotSwiftlaneSwitchTimeout", "Unable to Connect to Sender", 46,
         "Unable to connect with Tavix Swiftlane enabled."},
        {"slotDnsLookupFailed", "Unable to Connect to Sender (DNS Lookup of Hostname Failed)", 25,
         "We were unable to locate the specified remote computer."},
        {"slotUnableToConnect", "Unable to Connect to Sender", 1, "Unable to connect to Sender."},
        {"slotConnectionTypeMismatch", "Unable to Connect to Sender", 38, ""},
    };
    const auto& table = UIDirector::failureSlots();
    ASSERT_EQ(table.size(), sizeof(cases) / sizeof(cases[0]));
    SenderSession session;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.slot);
        ASSERT_STREQ(table[i].name, c.slot);
        EXPECT_EQ(table[i].errorId, c.error);
        startConnect();
        ASSERT_FALSE(panel().connectPB->isEnabled());
        FailureBoxWatcher boxes(&panel());
        Utilities::Testing::LogCapture log;
        (m_director.get()->*table[i].slot)(session);
        EXPECT_TRUE(panel().connectPB->isEnabled()) << "Connect is enabled again";
        expectStatusLine(log, c.status);
        const bool shown = c.error != 0;
        ASSERT_EQ(boxes.texts.size(), shown ? 1u : 0u);
        if (shown) {
            EXPECT_TRUE(boxes.texts.front().contains(c.firstLine[0] != '\0' ? QString(c.firstLine)
                                                                            : Receiver::Error::getErrorString(c.error)))
                << boxes.texts.front().toStdString();
        }
    }
}

// The ids of the error boxes shown since the capture began, in order.
std::vector<unsigned> shownErrors(const Utilities::Testing::LogCapture& log)
{
    const std::string mark = "ErrorHandler::displayMessage - error ";
    std::vector<unsigned> ids;
    for (const std::string& line : log.linesWith(mark)) {
        if (line.find(" shown") != std::string::npos) {
            ids.push_back(static_cast<unsigned>(std::stoul(line.substr(line.find(mark) + mark.size()))));
        }
    }
    return ids;
}

// What a person sees for each signal a session raises while it connects: the session is a real
// one, activated by the director, so the wiring of activation is what is under test (a signal left
// unwired shows nothing; one wired twice shows two boxes). The signals the session raises on its
// connect thread are raised on another thread here too.
TEST_F(StatusFailuresTest, EverySessionSignalOfAConnectShowsItsStatusTextAndErrorBox)
{
    using S = Receiver::IReceiverSession;
    const struct {
        const char* signal;
        std::function<void(S&)> raise;
        bool connectThread;
        const char* status;
        unsigned error;
        bool final;
    } cases[] = {
        {"signalNotAuthenticatedException", [](S& s) { emit s.signalNotAuthenticatedException(s); }, false,
         "Authentication Failed", 2, true},
        {"signalNotAuthorizedException", [](S& s) { emit s.signalNotAuthorizedException(s); }, false,
         "Authorization Failed", 6, true},
        {"signalExpiredCredentials", [](S& s) { emit s.signalExpiredCredentials(s); }, true, "Authorization Failed", 7,
         true},
        {"signalUserNotAllowed", [](S& s) { emit s.signalUserNotAllowed(s); }, false, "Unable to Connect to Sender", 43,
         true},
        {"signalAuthenticationCancelled", [](S& s) { emit s.signalAuthenticationCancelled(s); }, false, "", 0, true},
        {"signalUnableToConnect", [](S& s) { emit s.signalUnableToConnect(s); }, false, "Unable to Connect to Sender",
         1, true},
        {"signalVantorConsoleEnabledException", [](S& s) { emit s.signalVantorConsoleEnabledException(s); }, true,
         "Unable to Connect to Sender (VANTOR Console Enabled)", 20, true},
        {"signalConnectTimeout", [](S& s) { emit s.signalConnectTimeout(s); }, false,
         "Unable to Connect to Sender (Connect Timeout)", 26, true},
        {"signalSwiftlaneSwitchTimeout", [](S& s) { emit s.signalSwiftlaneSwitchTimeout(s); }, false,
         "Unable to Connect to Sender", 46, true},
        {"signalDnsLookupFailed", [](S& s) { emit s.signalDnsLookupFailed(s); }, false,
         "Unable to Connect to Sender (DNS Lookup of Hostname Failed)", 25, true},
        {"signalConnectionTypeMismatch", [](S& s) { emit s.signalConnectionTypeMismatch(s); }, false,
         "Unable to Connect to Sender", 38, true},
        {"signalCodecTypeMismatch", [](S& s) { emit s.signalCodecTypeMismatch(s); }, false,
         "Unable to Connect to Sender", 38, true},
        {"signalCertificateVerificationFailed (policy Deny)",
         [](S& s) { emit s.signalCertificateVerificationFailed(s); }, false, "Unable to Connect to Sender", 39, true},
        {"signalAuthenticating", [](S& s) { emit s.signalAuthenticating(s); }, true, "Authenticating", 0, false},
        {"signalAuthorizing", [](S& s) { emit s.signalAuthorizing(s); }, true, "Authorizing", 0, false},
    };
    m_table->setPropertyValue("Network.Certificate.VerificationPolicy", "Deny", Utilities::IProperty::USER_INTERACTION);
    auto* session = new SenderSession;
    m_director->activateSession(*session);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        startConnect();
        FailureBoxWatcher boxes(&panel());
        Utilities::Testing::LogCapture log;
        if (c.connectThread) {
            std::atomic<bool> done{false};
            std::thread connectThread([&] {
                c.raise(*session);
                done = true;
            });
            EXPECT_TRUE(spinUntil([&] { return done.load(); })) << "the box was answered";
            connectThread.join();
        } else {
            c.raise(*session);
        }
        expectStatusLine(log, c.status);
        // A failure gives the Connect button back; work in progress keeps it.
        EXPECT_TRUE(spinUntil([&] { return panel().connectPB->isEnabled() == c.final; }));
        const std::vector<unsigned> expected = c.error != 0 ? std::vector<unsigned>{c.error} : std::vector<unsigned>{};
        EXPECT_EQ(shownErrors(log), expected);
        EXPECT_EQ(boxes.texts.size(), expected.size());
        if (c.error != 0 && !boxes.texts.empty()) {
            EXPECT_EQ(boxes.texts.front(), Receiver::Error::getErrorString(c.error));
        }
    }
}

// A desktop the receiver refuses: the person reads the failed connect's first sentence and what was
// refused, with its size and limit, instead of the advice to check the address; the status line and
// the panel are those of any failed connect. Raised by an activated session, so the wiring counts.
TEST_F(StatusFailuresTest, ARefusedDesktopTellsThePersonItsSizeAndTheLimit)
{
    Receiver::Globals::isShowGuiDialogs = true;
    auto* session = new SenderSession;
    m_director->activateSession(*session);
    startConnect();
    ASSERT_FALSE(panel().connectPB->isEnabled());
    FailureBoxWatcher boxes(&panel());
    Utilities::Testing::LogCapture log;
    emit session->signalConnectRefused(*session, "a desktop of 65536 x 65536 exceeds the largest side of 32768");
    expectStatusLine(log, "Unable to Connect to Sender");
    EXPECT_TRUE(spinUntil([&] { return panel().connectPB->isEnabled() && boxes.texts.size() == 1; }));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts.front().toStdString(), "Unable to connect to Sender.\n\nThe Sender's desktop was refused: a "
                                                 "desktop of 65536 x 65536 exceeds the largest side of 32768.");
    EXPECT_TRUE(boxes.panelResetFirst.front()) << "Connect was enabled again before the box showed";
    EXPECT_TRUE(shownErrors(log).empty()) << "no error of the table, the address advice among them";
}

// The boxes shown since it was made, left open: their texts, and each box while it lives.
class OpenBoxWatcher : public QObject {
public:
    OpenBoxWatcher() { QCoreApplication::instance()->installEventFilter(this); }
    ~OpenBoxWatcher() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* box = qobject_cast<TavixMessageBox*>(object);
        if (box != nullptr && event->type() == QEvent::Show) {
            texts.push_back(box->text());
            boxes.emplace_back(box);
        }
        return false;
    }

    std::vector<QString> texts;
    std::vector<QPointer<TavixMessageBox>> boxes;
};

DisplayRefusal refusalOfBytes(const char* display)
{
    DisplayRefusal refusal;
    refusal.display = display;
    refusal.width = 7680;
    refusal.height = 4320;
    refusal.referenceFrames = 4;
    refusal.reorderFrames = 2;
    refusal.bytes = 1078272000;
    refusal.budgetBytes = 4313088000;
    refusal.bytesInUse = 3234816000;
    return refusal;
}

// A display refused on a connected session, told by the session's own connection on a decoder's
// thread: the status line names it, and a box that is not modal says what was refused and why,
// with its figures, while the UI thread goes on (the box is open and the test runs). Later
// refusals of the session reach the status line only, while the box is open and after it was
// closed (a sender may start new generations of its displays at will); another session's first
// refusal shows its box. The connection's other reports (recommendations 0 and 2) show nothing.
TEST_F(StatusFailuresTest, ARefusedDisplayTellsThePersonOnceWithoutStoppingTheUserInterface)
{
    auto* session = new SenderSession;
    m_director->activateSession(*session);
    ReceiverConnection connection("127.0.0.1", 4000, *session);
    OpenBoxWatcher boxes;
    Utilities::Testing::LogCapture log;
    std::thread decoder([&connection] {
        connection.reportIssue(IssuerRecommendation(0), "I don't know",
                               "Unable to retrieve the size of the stream to decode");
        connection.reportIssue(IssuerRecommendation(2), "object-7", "Sender is busy");
        connection.reportIssue(IssuerRecommendation(0), "EncodePipelineObserver/Display 0/Default",
                               "unit dropped: codec id 9 is not one of the stream's codecs");
        connection.reportRefusedDisplay(refusalOfBytes("slice 4"));
    });
    decoder.join();
    expectStatusLine(log, "Display Refused (slice 4)");
    ASSERT_TRUE(spinUntil([&] { return boxes.texts.size() == 1; }));
    EXPECT_EQ(boxes.texts.front().toStdString(),
              "A display of the Sender was refused: slice 4 declares a picture of 7680x4320 with 4 reference and 2 "
              "reordered pictures, which its decoder would hold in 1078272000 bytes, past this connection's budget "
              "of 4313088000 bytes for decoded pictures (3234816000 in use by its other displays).\n\nThe other "
              "displays go on; this one stays dark.");
    QPointer<TavixMessageBox> first = boxes.boxes.front();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowModality(), Qt::NonModal);
    EXPECT_TRUE(first->isVisible()) << "shown, and the UI thread went on without an answer";
    EXPECT_EQ(log.linesWith("StatusWidget - status line: \"").size(),
              log.linesWith("StatusWidget - status line: \"Display Refused (slice 4)\"").size())
        << "the other reports put nothing on the status line";

    emit session->signalDisplayRefused(*session, refusalOfBytes("slice 5"));
    expectStatusLine(log, "Display Refused (slice 5)");
    EXPECT_EQ(boxes.texts.size(), 1u) << "no second box while the first is open";

    first->body()->okPB->click();
    ASSERT_TRUE(spinUntil([&] { return first.isNull(); }));
    DisplayRefusal byDecoders;
    byDecoders.display = "slice 16";
    byDecoders.width = 1920;
    byDecoders.height = 1080;
    byDecoders.decoderLimit = 16;
    emit session->signalDisplayRefused(*session, byDecoders);
    expectStatusLine(log, "Display Refused (slice 16)");
    EXPECT_EQ(boxes.texts.size(), 1u) << "no second box in a session once the first was closed";

    auto* other = new SenderSession;
    m_director->activateSession(*other);
    emit other->signalDisplayRefused(*other, byDecoders);
    ASSERT_TRUE(spinUntil([&] { return boxes.texts.size() == 2; }));
    EXPECT_EQ(boxes.texts.back().toStdString(),
              "A display of the Sender was refused: slice 16 would be one decoder past the 16 a connection may "
              "make.\n\nThe other displays go on; this one stays dark.");
    if (boxes.boxes.back()) {
        boxes.boxes.back()->body()->okPB->click();
    }
    EXPECT_TRUE(shownErrors(log).empty()) << "no error of the table";
}

// A status line whose fade lasts long enough for a sender's burst of refusals to arrive in it,
// where texts wait in the queue.
class StatusFloodTest : public StatusFailuresTest {
protected:
    Receiver::StatusWidget::Timing statusTiming() const override
    {
        Receiver::StatusWidget::Timing timing = StatusFailuresTest::statusTiming();
        timing.fadeStepMs = 100;
        timing.fadeSteps = 30;
        return timing;
    }
};

// A sender that has thousands of displays refused (one a slice and generation, generations at
// will) leaves one refusal text in the status line's queue, and the session's next text of another
// kind shows as soon as the fade under way is over, not after every refusal's turn.
TEST_F(StatusFloodTest, OneRefusalTextStandsForAnyNumberAndALaterTextIsNotHeldBehindThem)
{
    auto* session = new SenderSession;
    m_director->activateSession(*session);
    OpenBoxWatcher boxes;
    Utilities::Testing::LogCapture log;
    Receiver::StatusWidget& line = *panel().statusLine();
    m_director->statusHandler().connected("h");
    expectStatusLine(log, "Connected to h");
    ASSERT_TRUE(spinUntil([&] { return line.isFading(); }));
    for (int refusal = 0; refusal < 5000; ++refusal) {
        emit session->signalDisplayRefused(*session, refusalOfBytes(refusal % 2 == 0 ? "slice 4" : "slice 5"));
    }
    m_director->statusHandler().disconnected("h");
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(line.isFading()) << "the texts were meant to arrive while the line fades";
    EXPECT_EQ(line.queuedMessages(), 1) << "only the later text waits";
    expectStatusLine(log, "Disconnected from h");
    EXPECT_TRUE(log.linesWith("StatusWidget - status line: \"Display Refused").empty())
        << "no refusal was left to show after the later text";
    EXPECT_EQ(boxes.texts.size(), 1u);
    for (const QPointer<TavixMessageBox>& box : boxes.boxes) {
        if (box) {
            box->close();
        }
    }
}

// A sender's display name is shown as it is, never read as the text's own places.
TEST(DisplayRefusalTextTest, TheDisplaysNameIsShownAsItIs)
{
    const QString text = UIDirector::displayRefusalText(refusalOfBytes("Display %2 <b>%8</b>"));
    EXPECT_TRUE(text.startsWith("A display of the Sender was refused: Display %2 <b>%8</b> declares a picture of "
                                "7680x4320"))
        << text.toStdString();
}

TEST_F(StatusFailuresTest, AFailureOnAConnectThreadResetsThePanelBeforeItsBoxShows)
{
    SenderSession session;
    startConnect();
    FailureBoxWatcher boxes(&panel());
    std::atomic<bool> done{false};
    std::thread connectThread([&] {
        m_director->slotExpiredCredentials(session);
        done = true;
    });
    EXPECT_TRUE(spinUntil([&] { return done.load(); })) << "the box was answered";
    connectThread.join();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(boxes.texts.front().contains("Expired Sender credentials."));
    EXPECT_TRUE(boxes.panelResetFirst.front()) << "Connect was enabled again before the box showed";
    EXPECT_TRUE(spinUntil([&] { return panel().footerMessage->text() == "Authorization Failed"; }));
}

TEST_F(StatusFailuresTest, ARefusedCertificateShowsItsErrorOnlyWhenThePolicyDenies)
{
    const struct {
        const char* policy;
        bool error39;
    } cases[] = {{"Prompt", false}, {"Accept", false}, {"Deny", true}};
    SenderSession session;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.policy);
        m_table->setPropertyValue("Network.Certificate.VerificationPolicy", c.policy,
                                  Utilities::IProperty::USER_INTERACTION);
        startConnect();
        FailureBoxWatcher boxes(&panel());
        m_director->slotCertificateVerificationFailed(session);
        EXPECT_TRUE(panel().connectPB->isEnabled());
        EXPECT_TRUE(spinUntil([&] { return panel().footerMessage->text() == "Unable to Connect to Sender"; }));
        ASSERT_EQ(boxes.texts.size(), c.error39 ? 1u : 0u);
        if (c.error39) {
            EXPECT_TRUE(boxes.texts.front().contains("failed to verify the sender"));
        }
    }
}

TEST_F(StatusFailuresTest, ProgressTextsStayUntilConnectedAndWarningsWithoutInputSystemDoNothing)
{
    SenderSession session;
    startConnect();
    m_director->slotAuthenticating(session);
    m_director->slotAuthorizing(session);
    EXPECT_TRUE(spinUntil([&] { return panel().footerMessage->text() == "Authorizing"; }));
    m_director->statusHandler().connected("127.0.0.1");
    EXPECT_TRUE(spinUntil([&] { return panel().footerMessage->text() == "Connected to 127.0.0.1"; }));
    // The session has no input system (none made, or released): both signals pass without effect,
    // also from the connection-status thread.
    std::thread status([&] {
        m_director->slotConnectionWarning(session);
        m_director->slotConnectionOk(session);
    });
    status.join();
    m_director->slotConnectionWarning(session);
    QCoreApplication::processEvents();
    SUCCEED();
}

// A failed connect reaches the person through the session's event on the UI thread (its time-out
// as an error of the table, a refused desktop as a message of its own): the box, modal and with
// its text and OK, is open while the event's handling has returned, so what comes meanwhile
// (automation's Destroy: detached, then deleted; its Disconnect; the main window's close) is not
// held behind the box, and the box stays until it is answered.
struct DuringTheBoxCase {
    const char* name;
    std::function<QEvent*()> event;
    std::function<void(UIDirector&, Receiver::ReceiverSession*&)> act;
};

const char* const kRefusal = "a desktop of 65536 x 65536 exceeds the largest side of 32768";

QString boxTextOf(const DuringTheBoxCase& c)
{
    return std::string(c.name).find("Refused") == std::string::npos
               ? Receiver::Error::getErrorString(26)
               : QString("Unable to connect to Sender.\n\nThe Sender's desktop was refused: %1.").arg(kRefusal);
}

class WhileASessionsErrorBoxIsOpen : public StatusFailuresTest,
                                     public ::testing::WithParamInterface<DuringTheBoxCase> {};

TEST_P(WhileASessionsErrorBoxIsOpen, TheEventHasBeenHandledAndTheBoxStays)
{
    Receiver::ReceiverSession* session = new SenderSession;
    m_director->activateSession(*session);
    startConnect();
    OpenBoxWatcher boxes;
    // Without a connect thread the poster returns at once; the event is delivered all the same.
    QEvent* event = GetParam().event();
    std::thread poster([session, event] {
        try {
            session->postCustomEvent(event);
        } catch (const IceUtil::NullHandleException&) {
        }
    });
    poster.join();
    // A box that waited in a loop of its own would never let this pump return.
    ASSERT_TRUE(spinUntil([&] { return boxes.boxes.size() == 1 && boxes.boxes.front(); }));
    GetParam().act(*m_director, session);
    ASSERT_TRUE(boxes.boxes.front()) << "the box stays for the person";
    TavixMessageBox* box = boxes.boxes.front().data();
    EXPECT_EQ(box->text(), boxTextOf(GetParam()));
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(box->body()->okPB->isHidden());
    EXPECT_TRUE(box->body()->cancelPB->isHidden());
    box->body()->okPB->click();
    EXPECT_TRUE(spinUntil([&] { return boxes.boxes.front().isNull(); }));
    // The main window's close takes the control panel with it.
    if (m_director->controlPanel() != nullptr) {
        EXPECT_TRUE(panel().connectPB->isEnabled());
    }
}

void destroyAsAutomationDoes(UIDirector& director, Receiver::ReceiverSession*& session)
{
    director.deactivateSession(*session);
    delete session;
    session = nullptr;
}

QEvent* timeout()
{
    return new Receiver::ConnectFailureConnectTimeoutEvent();
}

INSTANTIATE_TEST_SUITE_P(
    Roads, WhileASessionsErrorBoxIsOpen,
    ::testing::Values(DuringTheBoxCase{"Destroy", timeout, destroyAsAutomationDoes},
                      DuringTheBoxCase{"Disconnect", timeout,
                                       [](UIDirector&, Receiver::ReceiverSession*& session) {
                                           session->disconnect(EmbeddedDisconnectReason::ClosedByController);
                                           EXPECT_FALSE(session->isConnected());
                                       }},
                      DuringTheBoxCase{"MainWindowClose", timeout,
                                       [](UIDirector& director, Receiver::ReceiverSession*&) {
                                           ASSERT_NE(director.mainWindow(), nullptr);
                                           EXPECT_TRUE(director.mainWindow()->close())
                                               << "no session is up: no question, the program ends";
                                       }},
                      DuringTheBoxCase{"RefusedThenDestroy", [] { return new Receiver::ConnectRefusedEvent(kRefusal); },
                                       destroyAsAutomationDoes}),
    [](const auto& info) { return std::string(info.param.name); });

// A failure a connect thread reports (expired credentials) waits there for the person's answer,
// until the connect is stopped because its session ends: the thread then goes on, its stopper no
// longer held behind the box, which stays until it is answered.
TEST_F(StatusFailuresTest, AConnectThreadGivesUpWaitingForItsBoxWhenItsConnectIsStopped)
{
    auto* session = new SenderSession;
    m_director->activateSession(*session);
    startConnect();
    OpenBoxWatcher boxes;
    std::atomic<bool> stopped{false};
    std::atomic<bool> returned{false};
    std::thread connectThread([&] {
        const Utilities::ThreadStopFlag::Scope scope(stopped);
        emit session->signalExpiredCredentials(*session);
        returned = true;
    });
    ASSERT_TRUE(spinUntil([&] { return boxes.boxes.size() == 1 && boxes.boxes.front(); }));
    EXPECT_FALSE(returned.load()) << "the thread waits for the answer while its connect goes on";
    stopped = true;
    EXPECT_TRUE(spinUntil([&] { return returned.load(); }));
    connectThread.join();
    ASSERT_TRUE(boxes.boxes.front());
    EXPECT_EQ(boxes.boxes.front()->text(), Receiver::Error::getErrorString(7));
    boxes.boxes.front()->body()->okPB->click();
    EXPECT_TRUE(spinUntil([&] { return boxes.boxes.front().isNull(); }));
    m_director->deactivateSession(*session);
    delete session;
}

TEST_F(StatusFailuresTest, ConnectWithoutAnySessionIsAnsweredAsAFailedConnect)
{
    if (!m_director->getSessions().empty()) {
        GTEST_SKIP() << "the director made sessions; a connect is answered by them";
    }
    panel().inputComboBox->setEditText("127.0.0.1");
    panel().connectButtonClicked();
    EXPECT_TRUE(panel().connectPB->isEnabled()) << "Connect does not stay disabled";
    EXPECT_TRUE(spinUntil([&] { return panel().footerMessage->text() == "Unable to Connect to Sender"; }));
}

} // namespace
