// The session against the sender simulator over TLS on 127.0.0.1: the heartbeat's cadence as
// the sender counts it, the transport choice, the connection-complete report, the desktop size
// and an older sender that lacks the operations; the questions a stopped sender holds, on a
// person's action and when the session's proxies are replaced.
#include "receiver/session/tests/SenderSessionFixture.h"

#include "receiver/connection/EmbeddedUtilities.h"
#include "receiver/session/DisplaysAdapter.h"
#include "receiver/session/SessionSyncPulseThread.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/testing/ProcessEventsUntil.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <future>

namespace SessionTesting {
namespace {

using Receiver::ReceiverSession;
using Utilities::Testing::LogCapture;

// A session whose proxy container reaches the simulated sender, as after the connect sequence's
// authentication.
class SessionSenderTest : public SenderSessionFixture {};

struct CadenceCase {
    const char* name;
    int syncTimeout;
    int periodMs;
};
inline void PrintTo(const CadenceCase& row, std::ostream* out)
{
    *out << row.name;
}

class HeartbeatCadenceTest : public SessionSenderTest, public ::testing::WithParamInterface<CadenceCase> {};

TEST_P(HeartbeatCadenceTest, HalfTheSyncTimeoutAtMostOneSecondCountedAtTheSender)
{
    sender().storeSyncTimeout(GetParam().syncTimeout);
    ReceiverSession& session = senderSession();
    session.connected({800, 600});
    session.createSyncPulseThread();
    const auto pulse = session.syncPulseThread();
    ASSERT_TRUE(pulse);
    EXPECT_EQ(pulse->getPeriod().toMilliSeconds(), GetParam().periodMs);
    EXPECT_EQ(pulse->getName(), "Sync: (" + std::to_string(session.getId()) + ")");

    ASSERT_TRUE(sender().main().waitForCall("sync", 4));
    const auto times = sender().main().callTimes("sync");
    // Each pass waits a full period after the previous one ends; a late pass only adds time. The
    // times are the sender's: one call dispatched late there makes the gap after it look short,
    // so the pulses are counted over their whole span.
    const auto floor = std::chrono::milliseconds(GetParam().periodMs * 8 / 10);
    ASSERT_GE(times.size(), 4u);
    EXPECT_GE((times.back() - times.front()) / static_cast<int>(times.size() - 1), floor);
}

INSTANTIATE_TEST_SUITE_P(Periods, HeartbeatCadenceTest,
                         ::testing::Values(CadenceCase{"Capped", 5000, 1000}, CadenceCase{"Half", 1500, 750},
                                           CadenceCase{"FloorForATinyTimeout", 1,
                                                       ReceiverSession::kMinHeartbeatPeriodMs},
                                           CadenceCase{"FloorForZero", 0, ReceiverSession::kMinHeartbeatPeriodMs}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionSenderTest, TheHeartbeatSendsNothingWhileDisconnected)
{
    ReceiverSession& session = senderSession();
    IceUtil::Handle<ReceiverSession::SyncPulseThread> pulse = new ReceiverSession::SyncPulseThread(session, 1000, "");
    for (int i = 0; i < 3; ++i) {
        pulse->sync();
    }
    session.connected({800, 600});
    pulse->sync();
    ASSERT_TRUE(sender().main().waitForCall("sync", 1));
    // A two-way call behind the pulses: every pulse sent before it has been read by then.
    session.getProxies()->senderIntf()->getSyncTimeout();
    EXPECT_EQ(sender().main().callTimes("sync").size(), 1u);
}

TEST_F(SessionSenderTest, AHeartbeatWithoutProxiesIsANullHandleError)
{
    ReceiverSession& session = makeSession();
    session.connected({800, 600});
    IceUtil::Handle<ReceiverSession::SyncPulseThread> pulse = new ReceiverSession::SyncPulseThread(session, 1000, "");
    EXPECT_THROW(pulse->sync(), IceUtil::NullHandleException);
}

struct TransportCase {
    const char* name;
    const char* setting;
    const char* capabilities;
    bool accelerated;
};
inline void PrintTo(const TransportCase& row, std::ostream* out)
{
    *out << row.name;
}

class TransportChoiceTest : public SessionSenderTest, public ::testing::WithParamInterface<TransportCase> {};

TEST_P(TransportChoiceTest, TheSettingAndTheOfferMustBothAllowIt)
{
    setSetting("Network.TavixSwiftlane.Enabled", GetParam().setting);
    sender().setTransportCapabilities(GetParam().capabilities);
    ReceiverSession& session = senderSession();
    const auto proxy = session.getProxies()->senderProxy();
    EXPECT_EQ(session.isSwiftlanePossibleAndSelected(proxy), GetParam().accelerated);
    // Within one connection the sender is asked once.
    EXPECT_EQ(session.isSwiftlanePossibleAndSelected(proxy), GetParam().accelerated);
    const auto calls = sender().main().calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "getTransportCapabilities"), 1);
}

INSTANTIATE_TEST_SUITE_P(Offers, TransportChoiceTest,
                         ::testing::Values(TransportCase{"OfferedAmongOthers", "1",
                                                         "transporttype:tcp;transportype:vessaudp;", true},
                                           TransportCase{"NotOffered", "1", "transporttype:tcp;", false},
                                           TransportCase{"SwitchedOff", "0", "transportype:vessaudp;", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionSenderTest, AnOlderSenderFallsBackToTcpAndTheInfoOnlyCompletion)
{
    sender().dropOperations({"getTransportCapabilities", "connectionComplete", "getSyncTimeout"});
    LogCapture log;
    ReceiverSession& session = senderSession();
    const auto proxy = session.getProxies()->senderProxy();
    EXPECT_FALSE(session.isSwiftlanePossibleAndSelected(proxy));
    EXPECT_TRUE(log.anyLineHolds("sender does not support VessaUDP. Connection will be using TCP."));
    // Nothing was stored, so the next call asks again.
    EXPECT_FALSE(session.isSwiftlanePossibleAndSelected(proxy));

    EXPECT_NO_THROW(session.reportConnectionComplete());
    const auto info = log.linesWith("Sender does not support connectionComplete invocation.");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_NE(info[0].find(" INFO "), std::string::npos) << info[0];
    EXPECT_FALSE(log.anyLineHolds("did not work"));

    // A sender that cannot tell its sync time-out gets a pulse a second.
    session.connected({800, 600});
    session.createSyncPulseThread();
    EXPECT_EQ(session.syncPulseThread()->getPeriod().toMilliSeconds(), 1000);
}

TEST_F(SessionSenderTest, ConnectionCompleteReachesTheSenderAndAFailureIsOnlyLogged)
{
    ReceiverSession& session = senderSession();
    session.reportConnectionComplete();
    EXPECT_TRUE(sender().main().waitForCall("connectionComplete"));

    LogCapture log;
    makeSession().reportConnectionComplete();
    EXPECT_TRUE(log.anyLineHolds("The connectionComplete call to the sender did not work."));
}

TEST_F(SessionSenderTest, TheDesktopSizeComesFromTheSenderOrStaysUntouched)
{
    int width = -1;
    int height = -1;
    {
        LogCapture log;
        makeSession().getDisplayResolution(&width, &height);
        EXPECT_TRUE(log.anyLineHolds("Error: Invalid pointer detected"));
    }
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);

    sender().setDisplaySize(3840, 2160);
    ReceiverSession& session = senderSession();
    session.getDisplayResolution(&width, &height);
    EXPECT_EQ(width, 3840);
    EXPECT_EQ(height, 2160);

    // A sender that has gone: the outputs keep what they held.
    m_simulator->stop();
    session.getDisplayResolution(&width, &height);
    EXPECT_EQ(width, 3840);
    m_simulator->start();
}

TEST_F(SessionSenderTest, PausingMarksTheStreamAndOnlyAConnectedMediaStreamSessionPausesItsStreams)
{
    ReceiverSession& session = makeSession();
    ASSERT_TRUE(session.connectToSender());
    const auto properties = session.getConnectionProperties();
    session.pauseVideoStream();
    EXPECT_EQ(properties->getPropertyValue("Video.Stream.Status"), "Paused");
    EXPECT_TRUE(m_mediaControl->calls().empty());

    // No consumer factory here: the streams are not made, the connection type is set.

    EXPECT_ANY_THROW(session.enableMediaStream());
    session.pauseVideoStream();
    EXPECT_TRUE(m_mediaControl->calls().empty());

    session.connected({800, 600});
    session.pauseVideoStream();
    session.resumeVideoStream();
    EXPECT_EQ(properties->getPropertyValue("Video.Stream.Status"), "Active");
    const std::string id = std::to_string(session.getId());
    EXPECT_EQ(m_mediaControl->calls(), (std::vector<std::string>{"pause " + id, "resume " + id}));
}

TEST(DisplaysAdapterTest, CopiesTheNineWireMembersInOrderAndAppends)
{
    LegacyProtocol::DisplayProperties left;
    left.x = 0;
    left.y = 0;
    left.width = 1920;
    left.height = 1080;
    left.orientation = 1;
    left.multiDisplayMode = 2;
    left.bitsPerPixel = 32;
    left.refreshRate = 60;
    left.active = true;
    LegacyProtocol::DisplayProperties right = left;
    right.x = 1920;
    right.active = false;
    // Out of the wire's range: sent as the default, never as a value the sender cannot read.
    right.orientation = 9;
    right.multiDisplayMode = -1;

    OrvDisplay::DisplaysAdapter<LegacyProtocol::DisplayProperties, OrvDisplay::DisplayProperties> adapter;
    adapter.copyData({left, right});
    adapter.copyData({left, right});
    ASSERT_EQ(adapter.data().size(), 4u);
    const OrvDisplay::DisplayProperties& first = adapter.data()[0];
    EXPECT_EQ(first.width, 1920);
    EXPECT_EQ(first.height, 1080);
    EXPECT_EQ(first.orientation, OrvDisplay::Orientation90);
    EXPECT_EQ(first.multiDisplayMode, OrvDisplay::MultiDisplayOption2);
    EXPECT_EQ(first.bitsPerPixel, 32);
    EXPECT_EQ(first.refreshRate, 60);
    EXPECT_TRUE(first.active);
    const OrvDisplay::DisplayProperties& second = adapter.data()[1];
    EXPECT_EQ(second.x, 1920);
    EXPECT_FALSE(second.active);
    EXPECT_EQ(second.orientation, OrvDisplay::DefaultOrientation);
    EXPECT_EQ(second.multiDisplayMode, OrvDisplay::DefaultMultiDisplay);
    EXPECT_EQ(adapter.data()[3].x, 1920);
}

// The view learns the layout before the sender is asked for it, so its smallest corner is in
// place when the sender's confirmation arrives.
TEST_F(SessionSenderTest, ADisplayLayoutReachesTheViewAndThenTheSender)
{
    ReceiverSession& session = senderSession();
    OrvDisplayInt::DisplayProperties left, right;
    left.x = -1280;
    left.width = 1280;
    left.height = 1024;
    right.width = 2560;
    right.height = 1440;
    session.setDisplayResolution({left, right});
    EXPECT_TRUE(sender().display().waitForCall("setDisplays"));
    ASSERT_EQ(m_displayView->layouts.size(), 1u);
    ASSERT_EQ(m_displayView->layouts[0].size(), 2u);
    EXPECT_EQ(m_displayView->layouts[0][0].x, -1280);
    const auto requested = sender().displayRequests();
    ASSERT_EQ(requested.layouts.size(), 1u);
    ASSERT_EQ(requested.layouts[0].size(), 2u);
    EXPECT_EQ(requested.layouts[0][1].width, 2560);
}

// Without a layout there is nothing for the view; the sender gets the one-pixel size.
TEST_F(SessionSenderTest, AnEmptyLayoutAsksTheSenderForOnePixel)
{
    ReceiverSession& session = senderSession();
    session.setDisplayResolution({});
    EXPECT_TRUE(sender().display().waitForCall("setDisplayProperties"));
    EXPECT_TRUE(m_displayView->layouts.empty());
    const auto requested = sender().displayRequests();
    ASSERT_EQ(requested.sizes.size(), 1u);
    EXPECT_EQ(requested.sizes[0], std::make_pair(1, 1));
}

// The experience requests need a connected session; a sender without the mode operation makes
// the session say so, once per attempt.
TEST_F(SessionSenderTest, TheExperienceModeReachesTheSenderOnlyWhileConnected)
{
    ReceiverSession& session = senderSession();
    int notSupported = 0;
    QObject::connect(&session, &Receiver::IReceiverSession::signalExperienceModeNotSupported,
                     [&](Receiver::IReceiverSession&) { ++notSupported; });
    session.setExperienceMode("AdjustBandwidth");
    EXPECT_FALSE(session.isExperienceModeSupported());
    session.connected({800, 600});
    session.setExperienceMode("AdjustBandwidth");
    session.setMinimumImageQuality(35);
    EXPECT_TRUE(session.isExperienceModeSupported());
    ASSERT_TRUE(sender().display().waitForCall("setExperienceMode"));
    ASSERT_TRUE(sender().display().waitForCall("setMinimumImageQuality"));
    auto requested = sender().displayRequests();
    EXPECT_EQ(requested.modes, std::vector<int>{2});
    EXPECT_EQ(requested.qualities, std::vector<int>{35});

    sender().dropOperations({"setExperienceMode"});
    session.setExperienceMode("FixedImageQuality");
    EXPECT_TRUE(Utilities::Testing::processEventsUntil([&] { return notSupported != 0; }, 10000));
    EXPECT_FALSE(session.isExperienceModeSupported());
    EXPECT_EQ(notSupported, 1);
}

// The sender's answer to the mode is applied on the session's thread, and only while the session
// is connected: a sender without the operation that answers after the session ended changes
// nothing of it.
TEST_F(SessionSenderTest, AnExperienceModeAnswerAfterTheSessionEndedAppliesNothing)
{
    ReceiverSession& session = senderSession();
    int notSupported = 0;
    QObject::connect(&session, &Receiver::IReceiverSession::signalExperienceModeNotSupported,
                     [&](Receiver::IReceiverSession&) { ++notSupported; });
    session.connected({800, 600});
    sender().dropOperations({"setExperienceMode"});
    LogCapture log(Utilities::Log::DEBUG);
    session.setExperienceMode("AdjustBandwidth");
    // The answer has come, on an Ice thread: the sender lacks the operation.
    ASSERT_TRUE(log.waitForLines("Receiver::DisplayRequests::setExperienceMode - interface does not exist"));
    session.disconnect(EmbeddedDisconnectReason::ClosedByReceiver);
    // Whatever the answer's effects were queued for the UI thread by now run here.
    bool drained = false;
    QTimer::singleShot(300, [&] { drained = true; });
    ASSERT_TRUE(Utilities::Testing::processEventsUntil([&] { return drained; }));
    EXPECT_EQ(notSupported, 0);
    EXPECT_TRUE(session.isExperienceModeSupported());
}

// A sender that stops answering one of the calls made on the UI thread (a setting changed, a
// window matched to the local displays, the questions after a connect): the call gives up on it
// after a short while, or returns at once and leaves the answer to come, although the
// connection's error time is the real one.
struct PersonsActionCall {
    const char* name;
    SenderSimulator::Peer& (*peer)(SenderSimulator::SenderMain&);
    const char* operation;
    void (*call)(ReceiverSession&);
};
inline void PrintTo(const PersonsActionCall& row, std::ostream* out)
{
    *out << row.name;
}

SenderSimulator::Peer& displayPeer(SenderSimulator::SenderMain& s)
{
    return s.display();
}
SenderSimulator::Peer& codecPeer(SenderSimulator::SenderMain& s)
{
    return s.codec();
}

const PersonsActionCall kPersonsActionCalls[] = {
    {"ExperienceMode", displayPeer, "setExperienceMode",
     [](ReceiverSession& s) { s.setExperienceMode("AdjustBandwidth"); }},
    {"MinimumImageQuality", displayPeer, "setMinimumImageQuality",
     [](ReceiverSession& s) { s.setMinimumImageQuality(35); }},
    {"MinimumUpdateRate", displayPeer, "setMinimumUpdateRate", [](ReceiverSession& s) { s.setMinimumUpdateRate(20); }},
    {"DesiredBandwidth", displayPeer, "setDesiredBandwidth", [](ReceiverSession& s) { s.setDesiredBandwidth(5000); }},
    {"QualityBoost", codecPeer, "setQualityBoost", [](ReceiverSession& s) { s.slotSetQualityBoost(true); }},
    // Display matching's questions are the program's own: they wait for the sender as long as
    // the connection's calls do, and the UI thread asks them without waiting for the answer.
    {"DisplayLayout", displayPeer, "setDisplays",
     [](ReceiverSession& s) {
         OrvDisplayInt::DisplayProperties display;
         display.width = 1920;
         display.height = 1080;
         s.requestDisplayResolution({display}, [](std::exception_ptr) {});
     }},
    {"DisplaySize", displayPeer, "setDisplayProperties",
     [](ReceiverSession& s) { s.requestDisplayResolution({}, [](std::exception_ptr) {}); }},
    {"DesktopSize", displayPeer, "getDisplayProperties",
     [](ReceiverSession& s) { s.askDisplayResolution([](bool, int, int) {}); }},
    {"MaxImageUpdateRequests", displayPeer, "isImagePrefetchEnabled",
     [](ReceiverSession& s) { s.setMaxImageUpdateRequests(4); }},
};

// A session whose proxies carry the error time of a real one.
class ErrorTimeSessionTest : public SessionSenderTest {
protected:
    // The error time a real session's proxies carry.
    static constexpr std::uint32_t kErrorTime = 30000;

    ReceiverSession& sessionWithTheErrorTime()
    {
        ReceiverSession& session = makeSession();
        session.setSocketAddress(std::make_shared<Utilities::SocketAddress>("127.0.0.1", sslPort(), true));
        const auto senderProxy =
            std::make_shared<SenderProxy>(mainProxy(sender().proxy("ssl")), "127.0.0.1", sslPort(), kErrorTime);
        m_receiverSystem = LegacyProtocolFactory::createReceiverSystem(&m_network);
        m_receiverSystem->initializeRemoteProxies(senderProxy);
        session.createProxyContainer(m_receiverSystem, senderProxy);
        session.connected({800, 600});
        return session;
    }
};

class PersonsActionCallTest : public ErrorTimeSessionTest, public ::testing::WithParamInterface<PersonsActionCall> {};

TEST_P(PersonsActionCallTest, GivesUpOnAStoppedSenderLongBeforeTheErrorTime)
{
    const PersonsActionCall& c = GetParam();
    ReceiverSession& session = sessionWithTheErrorTime();
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    c.peer(sender()).failWith(c.operation, [answered] { answered.wait(); });

    // The longest a person's action may wait for a stopped sender: its one-second bound and as
    // much again and a half for a loaded machine.
    constexpr std::chrono::milliseconds kPersonsActionLimit{2500};
    const auto start = std::chrono::steady_clock::now();
    auto call = std::async(std::launch::async, [&session, &c] { c.call(session); });
    ASSERT_TRUE(c.peer(sender()).waitForCall(c.operation));
    // The person's bound and a loaded machine's margin: a bound of several seconds, let alone the
    // error time, still waits here.
    const bool ended = call.wait_until(start + kPersonsActionLimit) == std::future_status::ready;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    answer.set_value();
    call.wait();
    EXPECT_TRUE(ended) << c.operation << " still waits for the stopped sender after " << took.count() << " ms";
    RecordProperty("took_ms", static_cast<int>(took.count()));
}

INSTANTIATE_TEST_SUITE_P(StoppedSender, PersonsActionCallTest, ::testing::ValuesIn(kPersonsActionCalls),
                         [](const auto& info) { return std::string(info.param.name); });

// The session's set of proxies replaced (as the switch to the accelerated transport does) while
// the stopped sender holds a question the program asked without waiting: the old set's close of
// the connection waits for it no longer than the sender's courtesy, not for its error time.
TEST_F(ErrorTimeSessionTest, ReplacedProxiesWaitForAHeldQuestionOnlyTheCourtesy)
{
    sender().setImagePrefetch(true);
    ReceiverSession& session = sessionWithTheErrorTime();
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    sender().display().failWith("isImagePrefetchEnabled", [answered] { answered.wait(); });
    const auto before = sender().display().calls();
    const auto asked = static_cast<std::size_t>(std::count(before.begin(), before.end(), "isImagePrefetchEnabled"));
    session.setMaxImageUpdateRequests(4);
    ASSERT_TRUE(sender().display().waitForCall("isImagePrefetchEnabled", asked + 1));

    const auto senderProxy =
        std::make_shared<SenderProxy>(mainProxy(sender().proxy("ssl")), "127.0.0.1", sslPort(), kErrorTime);
    const auto start = std::chrono::steady_clock::now();
    auto replaced = std::async(std::launch::async, [&session, this, senderProxy] {
        session.createProxyContainer(m_receiverSystem, senderProxy);
    });
    // The courtesy and a loaded machine's margin, far below the error time.
    const bool ended = replaced.wait_until(start + 2500ms) == std::future_status::ready;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    answer.set_value();
    replaced.wait();
    EXPECT_TRUE(ended) << "the old set's close still waits for the stopped sender after " << took.count() << " ms";
}

// A sender that answers the program's own questions after a second and a half, slow but not
// stopped: its answer is the one that counts, on a connection whose error time is the real one.
struct SlowAnswer {
    const char* name;
    const char* operation;
    // Asks as the program does; the waiting forms stand for an automation request's thread.
    void (*ask)(ReceiverSession&);
    void (*check)(ReceiverSession&, SenderSimulator::SenderMain&);
};
inline void PrintTo(const SlowAnswer& row, std::ostream* out)
{
    *out << row.name;
}

OrvDisplayInt::Displays twoDisplays()
{
    OrvDisplayInt::DisplayProperties left, right;
    left.width = right.width = 1920;
    left.height = right.height = 1080;
    right.x = 1920;
    return {left, right};
}

const SlowAnswer kSlowAnswers[] = {
    // The layout, and no single size of the fallback behind it.
    {"DisplayLayout", "setDisplays", [](ReceiverSession& s) { s.setDisplayResolution(twoDisplays()); },
     [](ReceiverSession&, SenderSimulator::SenderMain& sender) {
         const auto requested = sender.displayRequests();
         ASSERT_EQ(requested.layouts.size(), 1u);
         EXPECT_EQ(requested.layouts[0].size(), 2u);
         EXPECT_TRUE(requested.sizes.empty()) << requested.sizes[0].first << "x" << requested.sizes[0].second;
     }},
    {"DisplayLayoutAsked", "setDisplays",
     [](ReceiverSession& s) {
         auto ended = std::make_shared<std::promise<std::exception_ptr>>();
         auto end = ended->get_future();
         s.requestDisplayResolution(twoDisplays(), [ended](std::exception_ptr refusal) { ended->set_value(refusal); });
         ASSERT_EQ(end.wait_for(20s), std::future_status::ready);
         EXPECT_FALSE(end.get());
     },
     [](ReceiverSession&, SenderSimulator::SenderMain& sender) {
         EXPECT_EQ(sender.displayRequests().layouts.size(), 1u);
         EXPECT_TRUE(sender.displayRequests().sizes.empty());
     }},
    // The sender's size, not the 0 x 0 of no answer.
    {"DesktopSize", "getDisplayProperties",
     [](ReceiverSession& s) {
         int width = 0, height = 0;
         s.getDisplayResolution(&width, &height);
         EXPECT_EQ(width, 1366);
         EXPECT_EQ(height, 768);
     },
     [](ReceiverSession&, SenderSimulator::SenderMain&) {}},
    // The maximum of "MaxImageUpdateRequests", not one request at a time.
    {"MaxImageUpdateRequests", "isImagePrefetchEnabled",
     [](ReceiverSession& s) {
         s.setMaxImageUpdateRequests(4);
         ASSERT_TRUE(s.waitForPrefetchAnswers(20s));
     },
     [](ReceiverSession& s, SenderSimulator::SenderMain&) {
         EXPECT_EQ(s.imageRequestCounts().maximum, 4);
         EXPECT_EQ(s.imageRequestCounts().allowed, 4);
     }},
};

class SlowSenderTest : public ErrorTimeSessionTest, public ::testing::WithParamInterface<SlowAnswer> {};

TEST_P(SlowSenderTest, TheLateAnswerIsTheSendersAnswer)
{
    const SlowAnswer& row = GetParam();
    sender().setDisplaySize(1366, 768);
    sender().setImagePrefetch(true);
    ReceiverSession& session = sessionWithTheErrorTime();
    sender().display().delay(row.operation, 1500ms);
    const auto start = std::chrono::steady_clock::now();
    row.ask(session);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1500ms);
    row.check(session, sender());
}

INSTANTIATE_TEST_SUITE_P(SlowSender, SlowSenderTest, ::testing::ValuesIn(kSlowAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace SessionTesting
