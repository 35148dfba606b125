// Session events on their way to the UI thread: each event posted from a session thread becomes
// its Qt signal and then its event signal, on the UI thread; authentication results become
// events (or, for two statuses, signals on the authenticating thread); status reports are
// silent during a reconnect.
#include "receiver/session/tests/SessionTestSupport.h"

#include "receiver/security/SecurityTypes.h"
#include "receiver/session/ConnectReconnectThread.h"
#include "receiver/session/SessionEvents.h"

#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <future>
#include <map>
#include <string>
#include <vector>

namespace SessionTesting {
namespace {

using Receiver::IReceiverSession;
using Receiver::ReceiverSession;

// Counts one event signal's emissions and the thread they ran on.
class EventCounter : public OrvUtils::CSlotBase<> {
public:
    ~EventCounter() override { disconnectAll(); }
    void operator()() override
    {
        ++count;
        onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    }
    int count = 0;
    bool onUiThread = false;
};

class ReasonRecorder : public OrvUtils::CSlotBase<EmbeddedDisconnectReason> {
public:
    ~ReasonRecorder() override { disconnectAll(); }
    void operator()(EmbeddedDisconnectReason reason) override { reasons.push_back(reason); }
    std::vector<EmbeddedDisconnectReason> reasons;
};

using QtSignal = void (IReceiverSession::*)(IReceiverSession&);

// Every Qt signal and event signal a session event can produce, watched at once, so a row also
// proves that nothing else fired.
class WatchedSession : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        ReceiverSession& session = makeSession();
        const std::map<std::string, QtSignal> qtSignals = {
            {"signalNotAuthenticatedException", &IReceiverSession::signalNotAuthenticatedException},
            {"signalUserNotAllowed", &IReceiverSession::signalUserNotAllowed},
            {"signalNotAuthorizedException", &IReceiverSession::signalNotAuthorizedException},
            {"signalUnableToConnect", &IReceiverSession::signalUnableToConnect},
            {"signalDnsLookupFailed", &IReceiverSession::signalDnsLookupFailed},
            {"signalConnectTimeout", &IReceiverSession::signalConnectTimeout},
            {"signalSwiftlaneSwitchTimeout", &IReceiverSession::signalSwiftlaneSwitchTimeout},
            {"signalReconnectError", &IReceiverSession::signalReconnectError},
            {"signalDisconnected", &IReceiverSession::signalDisconnected},
            {"signalAuthenticationCancelled", &IReceiverSession::signalAuthenticationCancelled},
            {"signalCertificateVerificationFailed", &IReceiverSession::signalCertificateVerificationFailed},
            {"signalConnectionTypeMismatch", &IReceiverSession::signalConnectionTypeMismatch},
            {"signalCodecTypeMismatch", &IReceiverSession::signalCodecTypeMismatch},
            {"signalConnected", &IReceiverSession::signalConnected},
            {"signalReconnected", &IReceiverSession::signalReconnected},
            {"signalVantorConsoleEnabledException", &IReceiverSession::signalVantorConsoleEnabledException},
            {"signalExpiredCredentials", &IReceiverSession::signalExpiredCredentials},
        };
        for (const auto& [name, signal] : qtSignals) {
            m_spies[name] = std::make_unique<QSignalSpy>(&session, signal);
        }
        m_spies["signalConnectRefused"] =
            std::make_unique<QSignalSpy>(&session, &IReceiverSession::signalConnectRefused);
        const std::map<std::string, OrvUtils::CSignal<>*> eventSignals = {
            {"notAuthenticatedSignal", &session.notAuthenticatedSignal},
            {"notAuthorizedSignal", &session.notAuthorizedSignal},
            {"unableToConnectSignal", &session.unableToConnectSignal},
            {"dnsLookupFailedSignal", &session.dnsLookupFailedSignal},
            {"connectTimeoutSignal", &session.connectTimeoutSignal},
            {"swiftlaneSwitchTimeoutSignal", &session.swiftlaneSwitchTimeoutSignal},
            {"connectionErrorSignal", &session.connectionErrorSignal},
            {"connectionTypeMismatchSignal", &session.connectionTypeMismatchSignal},
            {"codecTypeMismatchSignal", &session.codecTypeMismatchSignal},
            {"vantorConsoleEnabledSignal", &session.vantorConsoleEnabledSignal},
            {"expiredCredentialsSignal", &session.expiredCredentialsSignal},
        };
        for (const auto& [name, signal] : eventSignals) {
            signal->connect(m_counters[name]);
        }
        session.disconnectedSignal.connect(m_reasons);
        // A poster needs the session's connect thread; this one waits at the gate until the
        // session goes.
        session.connectAsync();
    }
    void TearDown() override
    {
        m_spies.clear();
        m_session.reset();
        SessionFixture::TearDown();
    }

    // The Qt signals that fired, with their counts, and likewise the event signals.
    std::map<std::string, int> firedQt() const
    {
        std::map<std::string, int> fired;
        for (const auto& [name, spy] : m_spies) {
            if (spy->count() > 0) {
                fired[name] = spy->count();
            }
        }
        return fired;
    }
    std::map<std::string, int> firedEvents() const
    {
        std::map<std::string, int> fired;
        for (const auto& [name, counter] : m_counters) {
            if (counter.count > 0) {
                fired[name] = counter.count;
            }
        }
        if (!m_reasons.reasons.empty()) {
            fired["disconnectedSignal"] = static_cast<int>(m_reasons.reasons.size());
        }
        return fired;
    }

    std::map<std::string, std::unique_ptr<QSignalSpy>> m_spies;
    std::map<std::string, EventCounter> m_counters;
    ReasonRecorder m_reasons;
};

struct EventRow {
    const char* name;
    std::function<QEvent*()> make;
    const char* qtSignal;    // "" for none
    const char* eventSignal; // "" for none
};
inline void PrintTo(const EventRow& row, std::ostream* out)
{
    *out << row.name;
}

class EventToSignalTest : public WatchedSession, public ::testing::WithParamInterface<EventRow> {};

TEST_P(EventToSignalTest, APostedEventBecomesItsQtSignalThenItsEventSignalOnTheUiThread)
{
    ReceiverSession& session = *m_session;
    const EventRow& row = GetParam();
    EXPECT_TRUE(onWorker([&] { return session.postCustomEvent(row.make()); }));

    std::map<std::string, int> expectedQt;
    if (*row.qtSignal != '\0') {
        expectedQt[row.qtSignal] = 1;
    }
    std::map<std::string, int> expectedEvents;
    if (*row.eventSignal != '\0') {
        expectedEvents[row.eventSignal] = 1;
    }
    EXPECT_EQ(firedQt(), expectedQt);
    EXPECT_EQ(firedEvents(), expectedEvents);
    for (const auto& [name, counter] : m_counters) {
        if (counter.count > 0) {
            EXPECT_TRUE(counter.onUiThread) << name;
        }
    }
}

using namespace Receiver;

INSTANTIATE_TEST_SUITE_P(
    Table, EventToSignalTest,
    ::testing::Values(
        EventRow{"NotAuthenticated", [] { return new ConnectFailureNotAuthenticatedEvent(); },
                 "signalNotAuthenticatedException", "notAuthenticatedSignal"},
        EventRow{"NotAuthorizedStatus17", [] { return new ConnectFailureNotAuthorizedEvent(17); },
                 "signalUserNotAllowed", "notAuthorizedSignal"},
        EventRow{"NotAuthorizedOtherStatus", [] { return new ConnectFailureNotAuthorizedEvent(3); },
                 "signalNotAuthorizedException", "notAuthorizedSignal"},
        EventRow{"Unknown", [] { return new ConnectFailureUnknownEvent(); }, "signalUnableToConnect",
                 "unableToConnectSignal"},
        EventRow{"Refused",
                 [] { return new ConnectRefusedEvent("a desktop of 65536 x 65536 exceeds the largest side of 32768"); },
                 "signalConnectRefused", "unableToConnectSignal"},
        EventRow{"RefusedOnReconnect",
                 [] {
                     return new ConnectRefusedEvent("a desktop of 65536 x 65536 exceeds the largest side of 32768",
                                                    true);
                 },
                 "signalConnectRefused", "connectionErrorSignal"},
        EventRow{"DnsLookup", [] { return new ConnectFailureDnsLookupEvent(); }, "signalDnsLookupFailed",
                 "dnsLookupFailedSignal"},
        EventRow{"ConnectTimeout", [] { return new ConnectFailureConnectTimeoutEvent(); }, "signalConnectTimeout",
                 "connectTimeoutSignal"},
        EventRow{"SwiftlaneSwitchTimeout", [] { return new ConnectFailureSwiftlaneSwitchTimeoutEvent(); },
                 "signalSwiftlaneSwitchTimeout", "swiftlaneSwitchTimeoutSignal"},
        EventRow{"ReconnectingError", [] { return new ReconnectingErrorEvent(); }, "signalReconnectError",
                 "connectionErrorSignal"},
        EventRow{"Disconnect", [] { return new DisconnectEvent(); }, "signalDisconnected", "disconnectedSignal"},
        EventRow{"AuthenticationCancelled", [] { return new AuthenticationCancelledEvent(); },
                 "signalAuthenticationCancelled", "notAuthorizedSignal"},
        EventRow{"CertificateRefused", [] { return new ConnectFailedEvent(8); }, "signalCertificateVerificationFailed",
                 "unableToConnectSignal"},
        EventRow{"ConnectFailedOtherCode", [] { return new ConnectFailedEvent(3); }, "", ""},
        EventRow{"ConnectionTypeMismatch", [] { return new ConnectionTypeMismatchEvent(); },
                 "signalConnectionTypeMismatch", "connectionTypeMismatchSignal"},
        EventRow{"CodecTypeMismatch", [] { return new CodecTypeMismatchEvent(); }, "signalCodecTypeMismatch",
                 "codecTypeMismatchSignal"},
        EventRow{"UnableToConnect", [] { return new UnableToConnectEvent(); }, "signalUnableToConnect",
                 "unableToConnectSignal"},
        EventRow{"Connected",
                 [] {
                     return new ConnectedEvent({800, 600});
                 },
                 "signalConnected", ""},
        EventRow{"Reconnected",
                 [] {
                     return new ReconnectedEvent({1024, 768});
                 },
                 "signalReconnected", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WatchedSession, ADisconnectEventReportsTheSenderClosedIt)
{
    ReceiverSession& session = *m_session;
    EXPECT_TRUE(onWorker([&] { return session.postCustomEvent(new DisconnectEvent()); }));
    EXPECT_EQ(m_reasons.reasons, std::vector<EmbeddedDisconnectReason>{EmbeddedDisconnectReason::ClosedBySender});
}

TEST_F(WatchedSession, AConnectedEventSetsUpTheViewAndMarksTheSessionConnected)
{
    ReceiverSession& session = *m_session;
    bool connectedWhenSignalled = false;
    QObject::connect(&session, &IReceiverSession::signalConnected,
                     [&](IReceiverSession& s) { connectedWhenSignalled = s.isConnected(); });
    EXPECT_TRUE(onWorker([&] { return session.postCustomEvent(new ConnectedEvent({800, 600})); }));
    EXPECT_TRUE(connectedWhenSignalled);
    ASSERT_EQ(m_displayView->setups.size(), 1u);
    EXPECT_EQ(m_displayView->setups[0], (LegacyProtocol::DisplaySize{800, 600}));
}

// A view that waits for the sender ends its set-up after the connected event was handled: the
// session signals connected then, and the connect thread goes on only once the set-up has ended,
// done or given up (the view drops it when its session ends meanwhile: no signal then).
TEST_F(WatchedSession, TheSessionSignalsConnectedAndTheConnectGoesOnOnceTheViewIsSetUp)
{
    const struct {
        const char* name;
        bool givenUp;
    } cases[] = {{"done", false}, {"givenUp", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiverSession& session = *m_session;
        m_displayView->holdSetUps = true;
        m_displayView->held.clear();
        int signalled = 0;
        const auto connection =
            QObject::connect(&session, &IReceiverSession::signalConnected, [&](IReceiverSession&) { ++signalled; });
        EXPECT_TRUE(onWorker([&] { return session.postCustomEvent(new ConnectedEvent({800, 600})); }));
        EXPECT_EQ(signalled, 0);
        ASSERT_EQ(m_displayView->held.size(), 1u);
        auto waited = std::async(std::launch::async, [&] { return session.waitForDisplaySetup(); });
        EXPECT_EQ(waited.wait_for(200ms), std::future_status::timeout);
        if (c.givenUp) {
            m_displayView->held.clear();
        } else {
            m_displayView->held[0]();
            m_displayView->held.clear();
        }
        EXPECT_EQ(waited.wait_for(5s), std::future_status::ready);
        EXPECT_EQ(waited.get(), !c.givenUp);
        EXPECT_EQ(signalled, c.givenUp ? 0 : 1);
        QObject::disconnect(connection);
    }
}

// A reconnect's view set-up that ends after the connect's was given up (the reconnect began while
// the connect still set up its view) is the connect's end: the session signals connected, not
// reconnected, and its connect thread completes the connect. A reconnect after a connect that ended
// signals reconnected.
TEST_F(WatchedSession, AReconnectEndsAsTheConnectItReplacedWhenThatConnectNeverEnded)
{
    const struct {
        const char* name;
        bool connectEnded;
        int connected;
        int reconnected;
    } cases[] = {{"connectGivenUp", false, 1, 0}, {"connectEnded", true, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiverSession& session = *m_session;
        m_displayView->holdSetUps = true;
        m_displayView->held.clear();
        m_spies["signalConnected"]->clear();
        m_spies["signalReconnected"]->clear();
        EXPECT_TRUE(onWorker([&] { return session.postCustomEvent(new ConnectedEvent({800, 600})); }));
        ASSERT_EQ(m_displayView->held.size(), 1u);
        if (c.connectEnded) {
            m_displayView->held[0]();
        }
        EXPECT_TRUE(onWorker([&] { return session.postCustomEvent(new ReconnectedEvent({800, 600})); }));
        ASSERT_EQ(m_displayView->held.size(), 2u);
        const std::function<void()> reconnectDone = m_displayView->held[1];
        m_displayView->held.clear();
        reconnectDone();
        EXPECT_EQ(m_spies["signalConnected"]->count(), c.connected);
        EXPECT_EQ(m_spies["signalReconnected"]->count(), c.reconnected);
        EXPECT_EQ(session.reconnectEndsConnect(), !c.connectEnded);
    }
}

// The view's continuation outlives a session destroyed meanwhile: it then finds no session and
// touches nothing of it.
TEST_F(WatchedSession, AViewSetUpThatEndsAfterItsSessionWentTouchesNothing)
{
    m_displayView->holdSetUps = true;
    ReceiverSession& session = *m_session;
    EXPECT_TRUE(onWorker([&] { return session.postCustomEvent(new ConnectedEvent({800, 600})); }));
    ASSERT_EQ(m_displayView->held.size(), 1u);
    const std::function<void()> done = m_displayView->held[0];
    m_displayView->held.clear();
    m_session.reset();
    done();
    EXPECT_EQ(m_displayView->penSetups, 0);
}

struct AuthRow {
    const char* name;
    int result;
    int status;
    const char* qtSignal;
    const char* eventSignal;
};
inline void PrintTo(const AuthRow& row, std::ostream* out)
{
    *out << row.name;
}

class AuthenticationFailureTest : public WatchedSession, public ::testing::WithParamInterface<AuthRow> {};

TEST_P(AuthenticationFailureTest, TheResultChoosesTheEventAndTwoStatusesSignalAtOnce)
{
    ReceiverSession& session = *m_session;
    const AuthRow& row = GetParam();
    onWorker([&] {
        session.handleAuthenticationException(row.result, row.status);
        return 0;
    });
    std::map<std::string, int> expectedQt;
    if (*row.qtSignal != '\0') {
        expectedQt[row.qtSignal] = 1;
    }
    std::map<std::string, int> expectedEvents;
    if (*row.eventSignal != '\0') {
        expectedEvents[row.eventSignal] = 1;
    }
    EXPECT_EQ(firedQt(), expectedQt);
    EXPECT_EQ(firedEvents(), expectedEvents);
}

INSTANTIATE_TEST_SUITE_P(
    Results, AuthenticationFailureTest,
    ::testing::Values(
        AuthRow{"Failure", SecurityNS::AuthFailure, 0, "signalUnableToConnect", "unableToConnectSignal"},
        AuthRow{"Cancelled", SecurityNS::AuthCancelled, 0, "signalAuthenticationCancelled", "notAuthorizedSignal"},
        AuthRow{"NotAuthenticated", SecurityNS::AuthNotAuthenticated, 0, "signalNotAuthenticatedException",
                "notAuthenticatedSignal"},
        AuthRow{"NotAllowedUser", SecurityNS::AuthNotAuthorized, 17, "signalUserNotAllowed", "notAuthorizedSignal"},
        AuthRow{"NotAuthorized", SecurityNS::AuthNotAuthorized, 4, "signalNotAuthorizedException",
                "notAuthorizedSignal"},
        AuthRow{"HostNotResolved", SecurityNS::AuthHostNotResolved, 0, "signalDnsLookupFailed",
                "dnsLookupFailedSignal"},
        AuthRow{"TimedOut", SecurityNS::AuthTimedOut, 0, "signalConnectTimeout", "connectTimeoutSignal"},
        AuthRow{"TlsFailure", SecurityNS::AuthTlsFailure, 0, "signalCertificateVerificationFailed",
                "unableToConnectSignal"},
        AuthRow{"Success", SecurityNS::AuthSuccess, 0, "", ""}, AuthRow{"Unused", SecurityNS::AuthUnused, 3, "", ""},
        AuthRow{"ConsoleEnabledWhateverTheResult", SecurityNS::AuthSuccess, 10, "signalVantorConsoleEnabledException",
                "vantorConsoleEnabledSignal"},
        AuthRow{"ExpiredCredentialsWhateverTheResult", SecurityNS::AuthNotAuthenticated, 11, "signalExpiredCredentials",
                "expiredCredentialsSignal"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WatchedSession, StatusReportsAreSilentWhileReconnecting)
{
    ReceiverSession& session = *m_session;
    QSignalSpy authenticating(&session, &IReceiverSession::signalAuthenticating);
    QSignalSpy authorizing(&session, &IReceiverSession::signalAuthorizing);
    EventCounter authenticated;
    session.authenticatedSignal.connect(authenticated);
    session.setReconnecting(true);
    session.slotStatusAuthenticating();
    session.slotStatusAuthorizing();
    session.slotStatusAuthenticated();
    EXPECT_EQ(authenticating.count() + authorizing.count() + authenticated.count, 0);
    session.setReconnecting(false);
    session.slotStatusAuthenticating();
    session.slotStatusAuthorizing();
    session.slotStatusAuthenticated();
    EXPECT_EQ(authenticating.count(), 1);
    EXPECT_EQ(authorizing.count(), 1);
    EXPECT_EQ(authenticated.count, 1);
}

TEST_F(WatchedSession, APosterWhoseThreadWasStoppedReturnsWhileTheUiThreadIsBusy)
{
    ReceiverSession& session = *m_session;
    auto poster =
        std::async(std::launch::async, [&] { return session.postCustomEvent(new ConnectFailureDnsLookupEvent()); });
    // The UI thread runs no events here; only the stop can end the poster's wait.
    session.connectReconnectThread()->stop();
    EXPECT_FALSE(poster.get());
    // Delivered late, it still reaches the living session.
    ASSERT_TRUE(pumpUntil([&] { return m_spies["signalDnsLookupFailed"]->count() == 1; }));
}

// A handler of one event waits in a loop of its own (as a box or a wait of the old kind did), and
// the session's next event comes meanwhile, as a reconnect's does: it is handled in that loop, and
// both posters learn that their event was handled.
TEST_F(WatchedSession, AnEventComingWhileAHandlerOfTheLastWaitsInALoopIsHandledThere)
{
    ReceiverSession& session = *m_session;
    bool handledInTheLoop = false;
    bool secondHandled = false;
    QObject::connect(&session, &IReceiverSession::signalConnectTimeout, [&](IReceiverSession&) {
        auto second =
            std::async(std::launch::async, [&] { return session.postCustomEvent(new ConnectFailureDnsLookupEvent()); });
        handledInTheLoop = pumpUntil([&] { return second.wait_for(0s) == std::future_status::ready; });
        secondHandled = second.get();
    });
    EXPECT_TRUE(onWorker([&] { return session.postCustomEvent(new ConnectFailureConnectTimeoutEvent()); }));
    EXPECT_TRUE(handledInTheLoop);
    EXPECT_TRUE(secondHandled);
    EXPECT_EQ(firedQt(), (std::map<std::string, int>{{"signalConnectTimeout", 1}, {"signalDnsLookupFailed", 1}}));
}

// The poster stops waiting (its connect is stopped, as a window's close or a Disconnect stops it)
// while the handler waits in a loop of its own: its request to delete the event's receiver, which
// that loop meets, waits until the dispatch has returned.
TEST_F(WatchedSession, APosterThatStopsWhileTheHandlerWaitsInALoopLeavesTheReceiverUntilItReturns)
{
    ReceiverSession& session = *m_session;
    bool posterReturned = false;
    std::atomic<bool> posterDone{false};
    QObject::connect(&session, &IReceiverSession::signalConnectTimeout, [&](IReceiverSession&) {
        session.connectReconnectThread()->stop();
        posterReturned = pumpUntil([&] { return posterDone.load(); });
        // The deletion the poster asked for on its way out is queued by now.
        QCoreApplication::processEvents();
    });
    auto poster = std::async(std::launch::async, [&] {
        const bool handled = session.postCustomEvent(new ConnectFailureConnectTimeoutEvent());
        posterDone = true;
        return handled;
    });
    ASSERT_TRUE(pumpUntil([&] { return poster.wait_for(0s) == std::future_status::ready; }));
    EXPECT_FALSE(poster.get()) << "it stopped before the event was handled";
    EXPECT_TRUE(posterReturned);
    EXPECT_EQ(firedQt(), (std::map<std::string, int>{{"signalConnectTimeout", 1}}));
}

TEST_F(SessionFixture, AnEventOfASessionWithoutAConnectThreadIsAnIceNullHandleError)
{
    ReceiverSession& session = makeSession();
    QSignalSpy dns(&session, &IReceiverSession::signalDnsLookupFailed);
    auto poster = std::async(std::launch::async, [&] {
        try {
            session.postCustomEvent(new ConnectFailureDnsLookupEvent());
        } catch (const IceUtil::NullHandleException&) {
            return true;
        }
        return false;
    });
    EXPECT_TRUE(poster.get());
    // It was posted all the same.
    ASSERT_TRUE(pumpUntil([&] { return dns.count() == 1; }));
}

} // namespace
} // namespace SessionTesting
