// The receive path against the sender simulator over TLS on 127.0.0.1: streams created,
// started, paused, resumed and destroyed; cursor shapes and notifications reaching their
// consumers; failures injected at each step of stream creation; hostile ids and codes.

#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/PropertiesSystem.h"
#include "Properties/testing/SettingInfo.h"
#include "core/LegacyProtocol/Session/testing/MediaStreamPeers.h"
#include "core/LegacyProtocol/Session/testing/SenderMainServants.h"
#include "core/LegacyProtocol/Session/testing/SenderSimulator.h"
#include "core/LegacyProtocol/Session/testing/SimulatorPki.h"
#include "core/LegacyProtocol/testing/TestPki.h"
#include "mediaStream/Morvel/Morvel.h"
#include "mediaStream/receive/IDisplayMessage.h"
#include "mediaStream/receive/IReceiveGraph.h"
#include "mediaStream/receive/IceCursorMediaPlaneSink.h"
#include "mediaStream/receive/IceNotificationPlaneSink.h"
#include "mediaStream/receive/IceVideoMediaPlaneSink.h"
#include "mediaStream/receive/MFXDecoderBean.h"
#include "mediaStream/receive/MediaControl.h"
#include "mediaStream/receive/RateAdapters.h"
#include "mediaStream/receive/ReceiverPlatformInterrogatorBase.h"
#include "mediaStream/receive/StreamNames.h"
#include "mediaStream/receive/UmcConsumerFactory.h"
#include "mediaStream/receive/testing/DecodingConsumerFactory.h"
#include "mediaStream/receive/testing/H264TestStream.h"
#include "utilities/Log/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace MediaStream {
namespace {

using SenderSimulator::MediaStreamPeers;

class RecordingCursor : public ICursorStreamObserver {
public:
    void onUpdatePosition(short x, short y) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        positions.emplace_back(x, y);
    }
    void onUpdateData(const Cursors::ICursorShapeData& shape) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        shapes.push_back(shape);
    }
    std::mutex m_mutex;
    std::vector<std::pair<short, short>> positions;
    std::vector<Cursors::ICursorShapeData> shapes;
};

// The message display as the UI director offers it; boxes stay open until close(), or until the
// display goes: a box left open would hold back the sender's boxes of every later case in the
// process, since one box with a sender's text shows at a time.
class RecordingDisplay : public Crestal::CrestalObjectT<RecordingDisplay>, public IDisplayMessage {
public:
    static inline std::string m_crestalName = "UIDirector";
    ~RecordingDisplay() override { closeAll(); }
    void show(int reason, const std::string& text, std::function<void()> closed) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        shown.emplace_back(reason, text);
        m_open.push_back(std::move(closed));
    }
    void closeAll()
    {
        std::vector<std::function<void()>> open;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            open.swap(m_open);
        }
        for (auto& closed : open) {
            closed();
        }
    }
    std::vector<std::pair<int, std::string>> boxes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return shown;
    }
    std::mutex m_mutex;
    std::vector<std::pair<int, std::string>> shown;
    std::vector<std::function<void()>> m_open;
};

// The session's video source as the video plane and the rate adapter reach it: records the units
// and the announced rates.
class RecordingVideoSource : public Crestal::CrestalObjectT<RecordingVideoSource>, public IVideoSource {
public:
    static inline std::string m_crestalName = "MorvelVideoSource";
    void handleMedia(const std::vector<unsigned char>& unit) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_units.push_back(unit);
    }
    void unregisterObserver(const std::string&) override {}
    void notifyCaptureRate(int rate) override { rates.push_back(rate); }
    std::vector<std::vector<unsigned char>> units()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_units;
    }
    std::vector<int> rates;

private:
    std::mutex m_mutex;
    std::vector<std::vector<unsigned char>> m_units;
};

constexpr int kSession = 7;

class MediaStreamReceiveTest : public ::testing::Test {
public:
    static void SetUpTestSuite() { s_pki = new SenderSimulator::SimulatorPki(); }
    static void TearDownTestSuite()
    {
        delete s_pki;
        s_pki = nullptr;
    }

    void SetUp() override
    {
        Crestal::CrestalRegistry::instance()->clear();
        m_simulator = std::make_unique<SenderSimulator::Simulator>(s_pki->ca, s_pki->sender);
        Ice::InitializationData init;
        init.properties = LegacyProtocol::Testing::TestPki::tlsProperties(s_pki->ca, &s_pki->receiver);
        m_communicator = Ice::initialize(init);
        m_adapter = m_communicator->createObjectAdapter("");
        m_adapter->activate();
        const std::string endpoint = m_simulator->endpoint("ssl");
        m_port = std::stoi(endpoint.substr(endpoint.find(" -p ") + 4));
        m_control = IStreamControlPrx::uncheckedCast(m_communicator->stringToProxy("StreamControl:" + endpoint));
        m_factory = UmcConsumerFactory::create(kSession);
        m_factory->setObjectAdapters(m_adapter, nullptr);
        m_factory->setErrorTimeout(5000);
        m_factory->createMediaControl();
        m_display = Crestal::CrestalObjectT<RecordingDisplay>::create(new RecordingDisplay());
    }

    void TearDown() override
    {
        streams().releaseHeld();
        if (Crestal::CrestalRegistry::instance()->contains("MediaControl")) {
            control()->destroyAllStreamsWithoutCommunication(kSession);
        }
        Crestal::CrestalRegistry::instance()->clear();
        m_factory.reset();
        m_display.reset();
        m_communicator->destroy();
        m_simulator.reset();
    }

    MediaStreamPeers& streams() { return m_simulator->senderMain().mediaStreams(); }
    std::shared_ptr<MediaControl> control()
    {
        return Crestal::CrestalRegistry::instance()->get<MediaControl>("MediaControl");
    }
    bool registered(const std::string& name)
    {
        return Crestal::CrestalRegistry::instance()->contains(Crestal::CrestalRegistry::getIdName(kSession, name));
    }
    void createAll()
    {
        m_factory->createVideoStream("127.0.0.1", m_port, nullptr, false, kSession, m_control);
        m_factory->createCursorStream("127.0.0.1", m_port, m_cursor, kSession, m_control);
        m_factory->createNotificationStream("127.0.0.1", m_port, kSession, m_control);
    }
    static Cursors::ICursorShapeData shape(short width, short height)
    {
        Cursors::ICursorShapeData data{};
        data.width = width;
        data.height = height;
        data.xorMask.width = width;
        data.xorMask.height = height;
        data.xorMask.bitsPerPixel = 32;
        data.xorMask.data.assign(static_cast<std::size_t>(width) * height * 4, 0x7f);
        data.alphaCursor = true;
        return data;
    }

    static inline SenderSimulator::SimulatorPki* s_pki = nullptr;
    std::unique_ptr<SenderSimulator::Simulator> m_simulator;
    Ice::CommunicatorPtr m_communicator;
    Ice::ObjectAdapterPtr m_adapter;
    IStreamControlPrx m_control;
    int m_port = 0;
    std::shared_ptr<UmcConsumerFactory> m_factory;
    std::shared_ptr<RecordingDisplay> m_display;
    std::shared_ptr<RecordingCursor> m_cursor = std::make_shared<RecordingCursor>();
};

TEST_F(MediaStreamReceiveTest, StreamsLiveThroughStartPauseResumeAndDestroy)
{
    createAll();
    auto media = control();
    EXPECT_EQ(media->videoStreamId(kSession), std::optional<std::string>("video-plane"));
    EXPECT_EQ(streams().count("source.connect"), 1u);

    media->startAllStreams(kSession, false);
    EXPECT_EQ(media->state(kSession), STREAM_STATE_STARTED);
    const auto calls = streams().calls();
    ASSERT_GE(calls.size(), 3u);
    const std::vector<std::string> started(calls.end() - 3, calls.end());
    EXPECT_EQ(started, (std::vector<std::string>{"notification.start", "video.start", "cursor.start"}));

    // The sender pushes over the connection the receiver opened.
    streams().sendCursorShape(shape(32, 32));
    streams().sendCursorPosition(-5, 700);
    streams().notify(2, "capturer");
    {
        std::lock_guard<std::mutex> lock(m_cursor->m_mutex);
        ASSERT_EQ(m_cursor->shapes.size(), 1u);
        EXPECT_EQ(m_cursor->shapes[0].width, 32);
        EXPECT_EQ(m_cursor->positions, (std::vector<std::pair<short, short>>{{-5, 700}}));
    }
    EXPECT_EQ(m_display->boxes(), (std::vector<std::pair<int, std::string>>{{2, "capturer"}}));

    media->pauseAllStreams(kSession);
    EXPECT_EQ(media->state(kSession), STREAM_STATE_PAUSED);
    media->pauseAllStreams(kSession);        // refused: already paused
    media->startAllStreams(kSession, false); // refused while paused
    EXPECT_EQ(streams().count("video.pause"), 1u);
    EXPECT_EQ(streams().count("video.start"), 1u);
    media->resumeAllStreams(kSession);
    EXPECT_EQ(media->state(kSession), STREAM_STATE_STARTED);
    EXPECT_EQ(streams().count("cursor.resume"), 1u);
    media->setQuality(kSession, 55);
    EXPECT_TRUE(streams().waitForCall("video.setQuality"));

    // Without a receive graph (no decoder here) the video stream's stop raises once the sender has
    // stopped it: the cursor and notification streams are not stopped but destroyed with the rest.
    media->destroyAllStreams(kSession);
    EXPECT_EQ(streams().count("video.stop"), 1u);
    EXPECT_EQ(streams().count("cursor.stop"), 0u);
    EXPECT_EQ(streams().count("notification.stop"), 0u);
    const auto sender = m_simulator->senderMain().streamControl().calls();
    for (const char* call : {"destroyVideoStream", "destroyCursorStream", "destroyNotificationStream"}) {
        EXPECT_NE(std::find(sender.begin(), sender.end(), call), sender.end()) << call;
    }
    for (const char* name :
         {"IceVideoMediaPlaneSink", "IceVideoSignalingPlaneSink", "IceCursorMediaPlaneSink",
          "IceCursorSignalingPlaneSink", "IceNotificationPlaneSink", "IceNotificationSignalingPlaneSink"}) {
        EXPECT_FALSE(registered(name)) << name;
    }
    EXPECT_FALSE(m_adapter->find(Ice::stringToIdentity("cursor-plane")));
    EXPECT_EQ(media->state(kSession), STREAM_STATE_NONE);
    EXPECT_FALSE(media->videoStreamId(kSession));

    // The same ids build again.
    createAll();
    media->startAllStreams(kSession, false);
    EXPECT_EQ(media->state(kSession), STREAM_STATE_STARTED);
}

TEST_F(MediaStreamReceiveTest, TearDownWithoutCommunicationSendsNothingAndFreesTheServants)
{
    createAll();
    control()->startAllStreams(kSession, false);
    const std::size_t before = streams().calls().size();
    const std::size_t senderBefore = m_simulator->senderMain().streamControl().calls().size();
    control()->destroyAllStreamsWithoutCommunication(kSession);
    EXPECT_EQ(streams().calls().size(), before);
    EXPECT_EQ(m_simulator->senderMain().streamControl().calls().size(), senderBefore);
    EXPECT_FALSE(m_adapter->find(Ice::stringToIdentity("video-plane")));
    EXPECT_FALSE(m_adapter->find(Ice::stringToIdentity("notification-plane")));
    // The sender's late push reaches no servant.
    EXPECT_THROW(streams().sendCursorShape(shape(8, 8)), Ice::ObjectNotExistException);
    EXPECT_EQ(control()->state(kSession), STREAM_STATE_NONE);
}

// A failure at each step after the sender made the stream: the caller sees it, nothing of the
// stream stays on the receiver, the sender is asked to drop its stream, and the id builds again.
TEST_F(MediaStreamReceiveTest, AFailedCreationStepCleansUpAndTheIdBuildsAgain)
{
    struct Case {
        const char* name;
        std::function<void(MediaStreamPeers&)> inject;
        std::function<void(MediaStreamReceiveTest&)> create;
        const char* destroyCall;
        std::vector<const char*> sinks;
    };
    const auto video = [](MediaStreamReceiveTest& t) {
        t.m_factory->createVideoStream("127.0.0.1", t.m_port, nullptr, false, kSession, t.m_control);
    };
    const auto cursor = [](MediaStreamReceiveTest& t) {
        t.m_factory->createCursorStream("127.0.0.1", t.m_port, t.m_cursor, kSession, t.m_control);
    };
    const auto notification = [](MediaStreamReceiveTest& t) {
        t.m_factory->createNotificationStream("127.0.0.1", t.m_port, kSession, t.m_control);
    };
    const std::vector<const char*> videoSinks{"IceVideoMediaPlaneSink", "IceVideoSignalingPlaneSink"};
    const std::vector<const char*> cursorSinks{"IceCursorMediaPlaneSink", "IceCursorSignalingPlaneSink"};
    const std::vector<const char*> notificationSinks{"IceNotificationPlaneSink", "IceNotificationSignalingPlaneSink"};
    const std::vector<Case> cases{
        {"video plane of another type", [](MediaStreamPeers& s) { s.wrongType("video"); }, video, "destroyVideoStream",
         videoSinks},
        {"media source connect fails",
         [](MediaStreamPeers& s) {
             s.failWith("source.connect", [] { throw Ice::UnknownException(__FILE__, __LINE__); });
         },
         video, "destroyVideoStream", videoSinks},
        {"cursor plane of another type", [](MediaStreamPeers& s) { s.wrongType("cursor"); }, cursor,
         "destroyCursorStream", cursorSinks},
        {"notification plane of another type", [](MediaStreamPeers& s) { s.wrongType("notification"); }, notification,
         "destroyNotificationStream", notificationSinks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.inject(streams());
        EXPECT_ANY_THROW(c.create(*this));
        for (const char* sink : c.sinks) {
            EXPECT_FALSE(registered(sink)) << sink;
        }
        const auto sender = m_simulator->senderMain().streamControl().calls();
        EXPECT_NE(std::find(sender.begin(), sender.end(), c.destroyCall), sender.end());
        EXPECT_FALSE(control()->videoStreamId(kSession));
        // Scripts off: the same id builds.
        TearDown();
        SetUp();
        EXPECT_NO_THROW(c.create(*this));
        for (const char* sink : c.sinks) {
            EXPECT_TRUE(registered(sink)) << sink;
        }
    }
}

TEST_F(MediaStreamReceiveTest, TheSenderRefusingTheVideoStreamBuildsNothing)
{
    m_simulator->senderMain().streamControl().failWith("createVideoStream", [] {
        MediaStreamException e;
        e.reason = "no encoder";
        throw e;
    });
    EXPECT_THROW(m_factory->createVideoStream("127.0.0.1", m_port, nullptr, true, kSession, m_control),
                 MediaStreamException);
    EXPECT_FALSE(registered("IceVideoMediaPlaneSink"));
}

TEST_F(MediaStreamReceiveTest, HostileStreamIdsNeverBecomeIdentities)
{
    const std::vector<std::string> hostile{
        "",
        "a/b",
        "x:tcp -h 192.0.2.1 -p 1",
        "name -t 1",
        "quote\"d",
        std::string("nul\0x", 5),
        "\\x41",
        "\xc3\xa9t\xc3\xa9",
        std::string(StreamNames::kMaxIdLength + 1, 'a'),
    };
    for (const std::string& id : hostile) {
        SCOPED_TRACE(StreamNames::printable(id));
        TearDown();
        SetUp();
        streams().setStreamIds(id, id, id);
        EXPECT_THROW(m_factory->createVideoStream("127.0.0.1", m_port, nullptr, false, kSession, m_control),
                     StreamNameException);
        EXPECT_THROW(m_factory->createCursorStream("127.0.0.1", m_port, m_cursor, kSession, m_control),
                     StreamNameException);
        EXPECT_THROW(m_factory->createNotificationStream("127.0.0.1", m_port, kSession, m_control),
                     StreamNameException);
        EXPECT_EQ(streams().calls(), std::vector<std::string>());
        EXPECT_EQ(m_adapter->getPublishedEndpoints().size(), 0u);
        for (const char* sink :
             {"IceVideoMediaPlaneSink", "IceCursorMediaPlaneSink", "IceNotificationPlaneSink",
              "IceVideoSignalingPlaneSink", "IceCursorSignalingPlaneSink", "IceNotificationSignalingPlaneSink"}) {
            EXPECT_FALSE(registered(sink)) << sink;
        }
    }
    EXPECT_TRUE(StreamNames::isValidId(std::string(StreamNames::kMaxIdLength, 'a')));
    EXPECT_THROW(StreamNames::checkHost("h -p 1 -t 2"), StreamNameException);
}

// A failing call ends the transition where it failed; the state tells what the session may do
// next (a failed start gives NONE, a failed resume stays PAUSED).
TEST_F(MediaStreamReceiveTest, FailedTransitionsEndWhereTheyFailed)
{
    createAll();
    auto media = control();
    // Without a decoder no receive graph is built: a start that asks for the graph ends at the
    // video stream, before the sender is asked to stream video or cursors.
    ASSERT_FALSE(registered("MorvelMediaConsumer"));
    media->startAllStreams(kSession, true);
    EXPECT_EQ(media->state(kSession), STREAM_STATE_NONE);
    EXPECT_EQ(streams().count("notification.start"), 1u);
    EXPECT_EQ(streams().count("video.start"), 0u);
    EXPECT_EQ(streams().count("cursor.start"), 0u);

    streams().failWith("video.start", [] { throw Ice::UnknownException(__FILE__, __LINE__); });
    media->startAllStreams(kSession, false);
    EXPECT_EQ(media->state(kSession), STREAM_STATE_NONE);
    EXPECT_EQ(streams().count("cursor.start"), 0u);

    streams().failWith("", nullptr);
    media->startAllStreams(kSession, false);
    media->pauseAllStreams(kSession);
    streams().failWith("video.resume", [] { throw Ice::UnknownException(__FILE__, __LINE__); });
    media->resumeAllStreams(kSession);
    EXPECT_EQ(media->state(kSession), STREAM_STATE_PAUSED);
    streams().failWith("", nullptr);
    media->resumeAllStreams(kSession);
    EXPECT_EQ(media->state(kSession), STREAM_STATE_STARTED);
    EXPECT_EQ(streams().count("video.resume"), 2u);
}

// A sender that does not answer holds only its own session's transition, for no longer than the
// time-out; media control's other operations and other sessions go on meanwhile.
TEST_F(MediaStreamReceiveTest, NoLockIsHeldAcrossACallToTheSender)
{
    m_factory->setErrorTimeout(1500);
    createAll();
    auto media = control();
    streams().hold("cursor.start");
    const auto start = std::chrono::steady_clock::now();
    auto pending = std::async(std::launch::async, [&] { media->startAllStreams(kSession, false); });
    ASSERT_TRUE(streams().waitForCall("cursor.start"));
    // Other sessions and the lookups are not blocked.
    media->addCursorStream(kSession + 1, "other");
    EXPECT_EQ(media->cursorStreamId(kSession + 1), std::optional<std::string>("other"));
    media->startAllStreams(kSession + 1, false); // no sinks: refused by the registry, at once
    EXPECT_EQ(media->state(kSession + 1), STREAM_STATE_NONE);
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_EQ(media->state(kSession), STREAM_STATE_NONE); // timed out
    streams().releaseHeld();
}

// A sender that stops answering while its streams are torn down with its help (a Disconnect on a
// connection still judged healthy): the sender gets one short courtesy for all of its calls, far
// below their own time-out, and the receiver's side ends all the same.
TEST_F(MediaStreamReceiveTest, ATearDownWaitsForAStoppedSenderOnlyACourtesy)
{
    m_factory->setErrorTimeout(60000);
    createAll();
    auto media = control();
    media->startAllStreams(kSession, false);
    for (const char* call : {"video.stop", "cursor.stop", "notification.stop"}) {
        streams().hold(call);
    }
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    for (const char* call : {"destroyVideoStream", "destroyCursorStream", "destroyNotificationStream"}) {
        m_simulator->senderMain().streamControl().failWith(call, [answered] { answered.wait(); });
    }
    const auto start = std::chrono::steady_clock::now();
    auto tearDown = std::async(std::launch::async, [&] { media->destroyAllStreams(kSession); });
    // The courtesy and a loaded machine's margin, a small part of one call's time-out: a courtesy
    // of a few seconds fails here.
    const bool ended = tearDown.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    streams().releaseHeld();
    answer.set_value();
    tearDown.get();
    EXPECT_TRUE(ended) << "the tear-down waited " << took << " ms for the stopped sender";
    RecordProperty("tear_down_ms", static_cast<int>(took));
    EXPECT_EQ(streams().count("video.stop"), 1u) << "the sender was not asked to stop";
    for (const char* name : {"IceVideoSignalingPlaneSink", "IceCursorSignalingPlaneSink",
                             "IceNotificationSignalingPlaneSink", "IceVideoMediaPlaneSink"}) {
        EXPECT_FALSE(registered(name)) << name;
    }
    EXPECT_EQ(media->state(kSession), STREAM_STATE_NONE);
}

// A tear-down while a transition of the same session waits on the sender: the transition's
// outcome does not outlive the tear-down's reset.
TEST_F(MediaStreamReceiveTest, ATearDownDuringATransitionLeavesTheSessionReset)
{
    createAll();
    auto media = control();
    streams().hold("cursor.start");
    auto starting = std::async(std::launch::async, [&] { media->startAllStreams(kSession, false); });
    ASSERT_TRUE(streams().waitForCall("cursor.start"));
    auto tearingDown = std::async(std::launch::async, [&] { media->destroyAllStreamsWithoutCommunication(kSession); });
    // The tear-down has gone as far as the registry before the sender answers the start.
    for (int i = 0; i < 20000 && registered("IceNotificationPlaneSink"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(registered("IceNotificationPlaneSink"));
    streams().releaseHeld();
    starting.get();
    tearingDown.get();
    EXPECT_EQ(media->state(kSession), STREAM_STATE_NONE);
}

TEST_F(MediaStreamReceiveTest, UnknownNotificationCodesShowTheSendersTextEscapedOneBoxAtATime)
{
    createAll();
    control()->startAllStreams(kSession, false);
    streams().notify(9, "evil\x1b[2J\nline\\");
    streams().notify(-1, "second while the first is open");
    streams().notify(3, "known codes are not held back");
    auto boxes = m_display->boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], std::make_pair(9, std::string("evil\\x1b[2J\\x0aline\\x5c")));
    EXPECT_EQ(boxes[1].first, 3);
    m_display->closeAll();
    streams().notify(1000, std::string(5000, 'z'));
    boxes = m_display->boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].second.size(), IceNotificationPlaneSink::kMaxShownLength + 3);
    // No display: logged and dropped, the sender's call completes.
    Crestal::CrestalRegistry::instance()->remove("UIDirector");
    EXPECT_NO_THROW(streams().notify(0, ""));
}

TEST_F(MediaStreamReceiveTest, HostileCursorShapesPassUnchangedToTheShapeCheckingObserver)
{
    createAll();
    control()->startAllStreams(kSession, false);
    Cursors::ICursorShapeData hostile = shape(4, 4);
    hostile.width = -3;
    hostile.height = 32767;
    hostile.xorMask.data.clear();
    streams().sendCursorShape(hostile);
    std::lock_guard<std::mutex> lock(m_cursor->m_mutex);
    ASSERT_EQ(m_cursor->shapes.size(), 1u);
    EXPECT_EQ(m_cursor->shapes[0].width, -3);
    EXPECT_EQ(m_cursor->shapes[0].height, 32767);
}

// A unit that opens a generation with a slice count out of bounds, or whose generation is too long,
// reaches no video source, says why, and leaves the generation as it was: the same refused
// generation is refused again. A unit of the current generation passes.
TEST_F(MediaStreamReceiveTest, VideoUnitsWithOutOfBoundSliceCountsOrGenerationsAreDropped)
{
    createAll();
    Crestal::CrestalRegistry::instance()->remove(Crestal::CrestalRegistry::getIdName(kSession, "MorvelVideoSource"));
    const auto source = Crestal::CrestalObjectT<RecordingVideoSource>::create(kSession, new RecordingVideoSource());
    struct Case {
        const char* name;
        std::vector<Ice::Long> generation;
        Ice::Byte slices;
        const char* reason;
    };
    const std::vector<Case> cases{
        {"no slices", {1}, 0, "unit dropped: slice count 0, 1 to"},
        {"too many slices", {2}, 200, "unit dropped: slice count 200, 1 to"},
        {"the refused generation again", {2}, 200, "unit dropped: slice count 200, 1 to"},
        {"generation too long", std::vector<Ice::Long>(1000, 5), 1, "unit dropped: generation of 1000 numbers"},
    };
    unsigned char tag = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Utilities::Testing::LogCapture log(Utilities::Log::ERROR);
        streams().sendVideo(c.generation, 0, c.slices, {++tag});
        EXPECT_EQ(log.linesWith(c.reason).size(), 1u);
    }
    // The receiver's generation is still the empty one it started with.
    streams().sendVideo({}, 0, 1, {0x55});
    EXPECT_EQ(source->units(), (std::vector<std::vector<unsigned char>>{{0x55}}));
}

// The sender's video units, pushed over TLS into the video plane, through a graph with ffmpeg's
// decoder: the first generation builds the unsliced graph, a second one with two slices rebuilds
// it sliced for the same observer; every picture is ffmpeg's decode.
TEST_F(MediaStreamReceiveTest, SenderUnitsReachTheObserverThroughTheRebuiltGraphs)
{
    constexpr int kDecoding = kSession + 1;
    struct Pictures : IVideoStreamObserver {
        void onUpdateDataFormat(int w, int h) override
        {
            std::lock_guard<std::mutex> lock(mutex);
            sizes.emplace_back(w, h);
        }
        void onUpdateData(const void* data, int size) override
        {
            std::lock_guard<std::mutex> lock(mutex);
            const auto* bytes = static_cast<const unsigned char*>(data);
            frames.emplace_back(bytes, bytes + size);
            changed.notify_all();
        }
        bool waitFor(std::size_t n)
        {
            std::unique_lock<std::mutex> lock(mutex);
            return changed.wait_for(lock, std::chrono::seconds(10), [&] { return frames.size() >= n; });
        }
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::pair<int, int>> sizes;
        std::vector<std::vector<unsigned char>> frames;
    };
    const auto factory =
        Crestal::CrestalObjectT<ConsumerFactoryBase>::create(kDecoding, new Testing::DecodingConsumerFactory());
    factory->setObjectAdapters(m_adapter, nullptr);
    factory->setErrorTimeout(5000);
    auto pictures = std::make_shared<Pictures>();
    factory->createVideoStream("127.0.0.1", m_port, pictures, false, kDecoding, m_control);
    const auto whole = Testing::encodeH264(32, 32, 4, 4, 0);
    for (std::size_t n = 0; n < whole.size(); ++n) {
        streams().sendVideo({1}, 0, 1, whole[n]);
        ASSERT_TRUE(pictures->waitFor(n + 1)) << n;
    }
    const auto left = Testing::encodeH264(32, 32, 3, 3, 1);
    const auto right = Testing::encodeH264(32, 32, 3, 3, 2);
    for (std::uint32_t n = 0; n < left.size(); ++n) {
        streams().sendVideo({2}, 0, 2, Testing::withTrailer(left[n], 0, 0, 32, 32, 0, n));
        streams().sendVideo({2}, 1, 2, Testing::withTrailer(right[n], 32, 0, 32, 32, 1, n));
        ASSERT_TRUE(pictures->waitFor(whole.size() + n + 1)) << n;
    }
    EXPECT_EQ(pictures->sizes, (std::vector<std::pair<int, int>>{{32, 32}, {64, 32}}));
    const auto reference = Testing::decodeH264(whole);
    const auto leftPictures = Testing::decodeH264(left);
    const auto rightPictures = Testing::decodeH264(right);
    ASSERT_EQ(pictures->frames.size(), whole.size() + left.size());
    for (std::size_t n = 0; n < whole.size(); ++n) {
        EXPECT_TRUE(pictures->frames[n] == Testing::sideBySideBgra({&reference[n]})) << n;
    }
    for (std::size_t n = 0; n < left.size(); ++n) {
        EXPECT_TRUE(pictures->frames[whole.size() + n] ==
                    Testing::sideBySideBgra({&leftPictures[n], &rightPictures[n]}))
            << n;
    }
    control()->destroyAllStreamsWithoutCommunication(kDecoding);
    Crestal::CrestalRegistry::instance()->remove(Crestal::CrestalRegistry::getIdName(kDecoding, "ConsumerFactoryBase"));
}

// The dynamic adjustment switch is a yes/no setting: only "1" and "true" (in any letter case)
// give the controller the adapter that sends rates to the sender.
TEST_F(MediaStreamReceiveTest, DynamicAdjustmentIsReadAsAYesNoSetting)
{
    struct Case {
        const char* text;
        bool on;
    };
    const Case cases[] = {{"1", true},      {"true", true}, {"TRUE", true}, {"0", false},
                          {"false", false}, {"no", false},  {"", false},    {"2", false}};
    createAll();
    control()->startAllStreams(kSession, false);
    // The session's video source, whose capture rate the controller sets first, is a recording one.
    Crestal::CrestalRegistry::instance()->remove(Crestal::CrestalRegistry::getIdName(kSession, "MorvelVideoSource"));
    const auto source = Crestal::CrestalObjectT<RecordingVideoSource>::create(kSession, new RecordingVideoSource());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // Held here: the accessor keeps only a weak reference.
        const auto settings = std::make_shared<Utilities::PropertiesSystem>(
            "Telvane",
            std::initializer_list<PropertyInfo>{settingInfo("ImageCodec.AVC.isDynamicAdjustmentEnabled", c.text)});
        PropertiesGlobalAccessor::Initialize(settings);
        Utilities::Testing::LogCapture log(Utilities::Log::DEBUG);
        Testing::DecodingConsumerFactory factory;
        // The framework opened as a graph's build opens it, for this one task.
        Morvel::begin();
        Morvel::Task* controller = factory.createRateController("rate", kSession);
        Morvel::destroy(controller);
        Morvel::end();
        EXPECT_EQ(log.anyLineHolds("receiver has it turned on"), c.on);
        EXPECT_EQ(log.anyLineHolds("receiver has turned it off"), !c.on);
        PropertiesGlobalAccessor::ClearInstance();
    }
    Crestal::CrestalRegistry::instance()->remove(
        Crestal::CrestalRegistry::getIdName(kSession, RecordingVideoSource::m_crestalName));
    control()->destroyAllStreamsWithoutCommunication(kSession);
}

// The frame-rate bounds as the settings give them; the capture rate reaches the sender's video
// plane and the session's video source only when the clamped rate changes.
TEST_F(MediaStreamReceiveTest, TheRateAdapterClampsToTheFrameRateBoundsAndSendsOnlyChanges)
{
    struct Case {
        const char* name;
        const char* minimum;
        const char* maximum;
        std::vector<int> asked;
        // Construction asks for 2 first.
        std::vector<int> announced;
    };
    const std::vector<Case> cases{
        {"default bounds", "10", "60", {5, 30, 30, 90, 60, 11}, {10, 30, 60, 11}},
        {"minimum above maximum: the maximum wins", "50", "20", {5, 30, 100}, {20}},
        {"a minimum that is no number lets every rate through", "ten", "60", {0, 45, 45}, {2, 0, 45}},
        {"a maximum that is no number pins the rate to 0", "10", "", {30, 1}, {}},
    };
    // The settings the adapter reads, as the receiver's settings table holds them.
    const auto useBounds = [](const char* minimum, const char* maximum) {
        auto settings = std::make_shared<Utilities::PropertiesSystem>(
            "Telvane", std::initializer_list<PropertyInfo>{settingInfo("ImageCodec.AVC.MinFrameRate", minimum),
                                                           settingInfo("ImageCodec.AVC.MaxFrameRate", maximum)});
        PropertiesGlobalAccessor::Initialize(settings);
        return settings;
    };
    createAll();
    control()->startAllStreams(kSession, false);
    // The video stream's graph was begun without a decoder: its rate controller set the sender's
    // capture rate once (its adapter found no change to send), and its video source stays; the
    // recording one takes its place.
    std::size_t sent = 1;
    EXPECT_TRUE(streams().waitForCall("video.setCaptureRate", sent));
    Crestal::CrestalRegistry::instance()->remove(Crestal::CrestalRegistry::getIdName(kSession, "MorvelVideoSource"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto settings = useBounds(c.minimum, c.maximum);
        const auto source = Crestal::CrestalObjectT<RecordingVideoSource>::create(kSession, new RecordingVideoSource());
        MediaControlRateAdapter adapter(kSession);
        for (const int rate : c.asked) {
            adapter.updateRateTo(rate);
        }
        EXPECT_EQ(source->rates, c.announced);
        EXPECT_EQ(adapter.currentRate(), c.announced.empty() ? 0 : c.announced.back());
        sent += c.announced.size();
        EXPECT_TRUE(streams().waitForCall("video.setCaptureRate", sent));
        Crestal::CrestalRegistry::instance()->remove(
            Crestal::CrestalRegistry::getIdName(kSession, RecordingVideoSource::m_crestalName));
        PropertiesGlobalAccessor::ClearInstance();
    }

    const auto settings = useBounds("10", "60");
    auto source = Crestal::CrestalObjectT<RecordingVideoSource>::create(kSession, new RecordingVideoSource());
    MediaControlRateAdapter adapter(kSession);
    EXPECT_EQ(adapter.currentRate(), 10);
    // Without the video source the rate is sent, the failure reaches the caller and the rate is
    // not taken as current: the same request sends it again.
    Crestal::CrestalRegistry::instance()->remove(
        Crestal::CrestalRegistry::getIdName(kSession, RecordingVideoSource::m_crestalName));
    EXPECT_THROW(adapter.updateRateTo(30), Crestal::RegistryNotFoundException);
    EXPECT_THROW(adapter.updateRateTo(30), Crestal::RegistryNotFoundException);
    EXPECT_EQ(adapter.currentRate(), 10);
    EXPECT_TRUE(streams().waitForCall("video.setCaptureRate", sent + 3));
    source = Crestal::CrestalObjectT<RecordingVideoSource>::create(kSession, new RecordingVideoSource());
    adapter.updateRateTo(30);
    EXPECT_EQ(source->rates, std::vector<int>{30});
    EXPECT_TRUE(streams().waitForCall("video.setCaptureRate", sent + 4));
    // Without media control nothing changes, not even the current rate.
    const auto media = control();
    Crestal::CrestalRegistry::instance()->remove("MediaControl");
    adapter.updateRateTo(40);
    EXPECT_EQ(adapter.currentRate(), 30);
    EXPECT_EQ(source->rates, std::vector<int>{30});
    EXPECT_EQ(streams().count("video.setCaptureRate"), sent + 4);
    // The streams still belong to the control taken out of the registry: it frees them.
    media->destroyAllStreamsWithoutCommunication(kSession);
    PropertiesGlobalAccessor::ClearInstance();
}

TEST(MediaStreamReceivePieces, InterrogatorAndDecoderStub)
{
    Crestal::CrestalRegistry::instance()->clear();
    const auto first = ReceiverPlatformInterrogatorBase::createInterrogator(0);
    EXPECT_NE(first, ReceiverPlatformInterrogatorBase::createInterrogator(0));
    const auto factory = first->createConsumerFactoryWithSenderCapabilities(3, nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<UmcConsumerFactory>(factory));
    EXPECT_THROW(first->createConsumerFactoryWithSenderCapabilities(3, nullptr), Crestal::RegistryNotFoundException);
    EXPECT_FALSE(MFXDecoderBean::BeanInfo().isSupported());
    EXPECT_EQ(factory->getSenderCapabilities(nullptr), "enctype:NC2;");
    factory->createMediaControl();
    const auto media = Crestal::CrestalRegistry::instance()->get<MediaControl>("MediaControl");
    UmcConsumerFactory::create(4)->createMediaControl();
    EXPECT_EQ(media, Crestal::CrestalRegistry::instance()->get<MediaControl>("MediaControl"));
    Crestal::CrestalRegistry::instance()->clear();
}

TEST(MediaStreamReceivePieces, MediaControlEdgeCases)
{
    MediaControl media;
    media.addVideoStream(1, "first");
    media.addVideoStream(1, "second");
    EXPECT_EQ(media.videoStreamId(1), std::optional<std::string>("first"));
    media.startAllStreams(1, false); // no sinks
    EXPECT_EQ(media.state(1), STREAM_STATE_NONE);
    media.destroyAllStreamsWithoutCommunication(1);
    EXPECT_EQ(media.state(1), STREAM_STATE_NONE);
    media.destroyAllStreams(42);
    EXPECT_TRUE(media.hasState(42));
    EXPECT_EQ(media.state(42), STREAM_STATE_NONE);
    media.recreateVideoStream(43, 2); // no id: nothing
}

} // namespace
} // namespace MediaStream
