// A real session with media stream enabled against the sender simulator over TLS on 127.0.0.1:
// its consumer factory and streams made through the session, started, paused, resumed and
// destroyed through its media control; the sender's cursor reaching the session's local cursor
// and its notification the message display; a failed stream creation leaving nothing behind.
#include "receiver/session/tests/SenderSessionFixture.h"

#include "core/LegacyProtocol/Session/testing/MediaStreamPeers.h"
#include "crestal/RegistryNotFoundException.h"
#include "mediaStream/receive/ConsumerFactoryBase.h"
#include "mediaStream/receive/IDisplayMessage.h"
#include "mediaStream/receive/MediaControl.h"
#include "mediaStream/receive/StreamState.h"
#include "receiver/display/LocalCursor.h"
#include "receiver/display/testing/FakeStateComponents.h"
#include "receiver/session/PostAuthenticationTasks.h"
#include "receiver/session/RegistryMediaControl.h"
#include "receiver/session/testing/DecodingDecoderState.h"
#include "utilities/Log/testing/LogCapture.h"

#include <QSignalSpy>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <future>
#include <mutex>

namespace SessionTesting {
namespace {

using Receiver::ReceiverSession;
using SenderSimulator::MediaStreamPeers;

// The message display as the UI director offers it; each box closes at once.
class RecordingMessages : public Crestal::CrestalObjectT<RecordingMessages>, public MediaStream::IDisplayMessage {
public:
    static inline std::string m_crestalName = "UIDirector";
    void show(int reason, const std::string& text, std::function<void()> closed) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_shown.emplace_back(reason, text);
        }
        closed();
    }
    std::vector<std::pair<int, std::string>> shown()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_shown;
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<int, std::string>> m_shown;
};

class MediaCursorRenderState : public Receiver::Testing::FakeRenderState {
public:
    using FakeRenderState::FakeRenderState;
    std::shared_ptr<Receiver::LocalCursor> localCursor() override { return cursor; }
    std::shared_ptr<Receiver::LocalCursor> cursor;
};

const char* const kSinks[] = {"IceVideoMediaPlaneSink",   "IceVideoSignalingPlaneSink",
                              "IceCursorMediaPlaneSink",  "IceCursorSignalingPlaneSink",
                              "IceNotificationPlaneSink", "IceNotificationSignalingPlaneSink"};

// The session's own media control over the registry, its display model with a real local cursor
// on an offscreen view, and the Ice facade's adapters on the test's communicator.
class SessionMediaStreamTest : public SenderSessionFixture {
protected:
    void SetUp() override
    {
        Crestal::CrestalRegistry::instance()->clear();
        m_withIceFacade = true;
        SenderSessionFixture::SetUp();
        m_render = new MediaCursorRenderState(m_model.get(), nullptr, "render");
        m_decoder = new Receiver::Testing::DecodingDecoderState(m_model.get(), 16, 16, 1);
        m_model->add(Receiver::componentId<Receiver::IRenderState>(), m_render);
        m_model->add(Receiver::componentId<Receiver::IDecoderState>(), m_decoder);
        m_model->add(Receiver::componentId<Receiver::IResolutionState>(),
                     new Receiver::Testing::FakeResolutionState(m_model.get(), nullptr, "resolution"));
        m_render->cursor = std::make_shared<Receiver::LocalCursor>(&m_view, *m_render);
        m_collaborators.displayModel = m_model;
        m_collaborators.mediaControl = std::make_shared<Receiver::RegistryMediaControl>();
        m_messages = RecordingMessages::create(new RecordingMessages());
    }
    void TearDown() override
    {
        streams().releaseHeld();
        if (m_session && Crestal::CrestalRegistry::instance()->contains("MediaControl")) {
            media()->destroyAllStreamsWithoutCommunication(m_session->getId());
        }
        SenderSessionFixture::TearDown();
        m_render->cursor.reset();
        Crestal::CrestalRegistry::instance()->clear();
        m_messages.reset();
    }

    MediaStreamPeers& streams() { return sender().mediaStreams(); }
    std::shared_ptr<MediaStream::MediaControl> media()
    {
        return Crestal::CrestalRegistry::instance()->get<MediaStream::MediaControl>("MediaControl");
    }
    bool registered(int session, const std::string& name)
    {
        return Crestal::CrestalRegistry::instance()->contains(Crestal::CrestalRegistry::getIdName(session, name));
    }
    // A connected session that reaches the sender, with its consumer factory, as the connect road
    // leaves it before the video pipeline starts.
    ReceiverSession& mediaSession()
    {
        ReceiverSession& session = senderSession();
        session.connected({16, 16});
        session.createConsumerFactory();
        return session;
    }
    std::vector<std::string> senderCalls() { return sender().streamControl().calls(); }
    static bool holds(const std::vector<std::string>& calls, const std::string& call)
    {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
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
    static void deliver()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
    }

    QWidget m_view;
    std::shared_ptr<Receiver::Testing::ComponentDisplayModel> m_model =
        std::make_shared<Receiver::Testing::ComponentDisplayModel>();
    MediaCursorRenderState* m_render = nullptr;
    Receiver::Testing::DecodingDecoderState* m_decoder = nullptr;
    std::shared_ptr<RecordingMessages> m_messages;
};

// Before a consumer factory has made the receive path's media control, starting the streams and
// a reconnect's end of the earlier ones fail with the registry's error, which the connect steps
// report; the other calls (the disconnect's among them) are dropped.
TEST_F(SessionMediaStreamTest, WithoutTheMediaControlOnlyTheConnectStepsFail)
{
    ASSERT_FALSE(Receiver::RegistryMediaControl::isRegistered());
    Receiver::RegistryMediaControl control;
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"start", [&] { control.startAllStreams(7, false); }},
        {"reconnect's end", [&] { control.destroyAllStreamsForReconnect(7); }}};
    for (const auto& step : steps) {
        try {
            step.second();
            ADD_FAILURE() << "the " << step.first << " was dropped";
        } catch (const Crestal::RegistryNotFoundException& e) {
            EXPECT_NE(std::string(e.what()).find("MediaControl"), std::string::npos) << e.what();
        }
    }
    EXPECT_NO_THROW(control.destroyAllStreamsWithoutCommunication(7));
    EXPECT_NO_THROW(control.pauseAllStreams(7));
}

// The video pipeline's start on a reconnect first ends the earlier connection's streams through the
// receive path's media control; when that control is not there, the step says so at ERROR, as the
// start of the streams does, and the next step runs. A first connect has no such step.
TEST_F(SessionMediaStreamTest, AReconnectsPipelineReportsAMissingMediaControlAndGoesOn)
{
    sender().setTexts("getCapabilities", {"enctype:H264cpu;"});
    ReceiverSession& session = mediaSession();
    ASSERT_TRUE(session.detectIfSenderIsH264Only());
    ReceiverConnection connection("127.0.0.1", sslPort(), session);
    PropertyInfo overrideInstalled;
    overrideInstalled.name = "Legacy.Video.OverrideInstalled";
    overrideInstalled.value = "0";
    connection.properties()->addProperty(overrideInstalled, Utilities::IProperty::DEFAULT);
    Receiver::PostAuthenticationHooks hooks;
    // A consumer factory that made neither itself nor the receive path's control known: the next
    // step, making the streams, then fails at once and makes nothing.
    const int id = session.getId();
    hooks.createConsumerFactory = [id] {
        auto* registry = Crestal::CrestalRegistry::instance();
        registry->remove(MediaStream::MediaControl::m_crestalName);
        registry->remove(Crestal::CrestalRegistry::getIdName(id, MediaStream::ConsumerFactoryBase::m_crestalName));
    };
    Receiver::PostAuthenticationTasks tasks(connection, session, {}, hooks);

    for (const bool reconnecting : {false, true}) {
        Utilities::Testing::LogCapture log(Utilities::Log::ERROR);
        EXPECT_THROW(tasks.startVideoPipeline(reconnecting), Crestal::RegistryNotFoundException);
        const std::vector<std::string> lines = log.lines();
        std::vector<std::string> expected;
        if (reconnecting) {
            expected.push_back(" - Cant start mediastream: ");
        }
        expected.push_back(" - ReceiverSession::enableMediaStream - ");
        std::string all;
        for (const std::string& line : lines) {
            all += line;
        }
        ASSERT_EQ(lines.size(), expected.size()) << (reconnecting ? "reconnect:\n" : "first connect:\n") << all;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_NE(lines[i].find("ERROR - "), std::string::npos) << lines[i];
            EXPECT_NE(lines[i].find(expected[i]), std::string::npos) << lines[i];
        }
        if (reconnecting) {
            EXPECT_NE(lines.front().find("MediaControl"), std::string::npos) << lines.front();
        }
    }
}

TEST_F(SessionMediaStreamTest, StreamsLiveThroughTheSessionAndTheSendersPushesReachIt)
{
    ReceiverSession& session = mediaSession();
    const int id = session.getId();
    session.enableMediaStream();
    EXPECT_TRUE(session.isMediaStreamConnection());
    for (const char* sink : kSinks) {
        EXPECT_TRUE(registered(id, sink)) << sink;
    }
    EXPECT_TRUE(holds(senderCalls(), "createVideoStream"));
    EXPECT_TRUE(holds(senderCalls(), "createCursorStream"));
    EXPECT_TRUE(holds(senderCalls(), "createNotificationStream"));
    EXPECT_EQ(streams().count("source.connect"), 1u);

    // As the video pipeline's start does.
    session.collaborators().mediaControl->startAllStreams(id, false);
    EXPECT_EQ(media()->state(id), MediaStream::STREAM_STATE_STARTED);
    EXPECT_EQ(streams().count("video.start"), 1u);
    EXPECT_EQ(streams().count("cursor.start"), 1u);
    EXPECT_EQ(streams().count("notification.start"), 1u);

    // The sender pushes over the connection the session opened: the cursor reaches the session's
    // local cursor, the notification the message display.
    QSignalSpy shapes(m_render->cursor.get(), &Receiver::LocalCursor::shapeChanged);
    streams().sendCursorShape(shape(32, 32));
    streams().sendCursorPosition(-5, 700);
    deliver();
    EXPECT_EQ(shapes.count(), 1);
    EXPECT_EQ(m_render->cursor->position(), (Utilities::Geometry::PointT<int>{-5, 700}));
    // A shape the receiver refuses keeps the one before.
    streams().sendCursorShape(shape(2000, 4));
    deliver();
    EXPECT_EQ(shapes.count(), 1);
    streams().notify(2, "capturer");
    EXPECT_EQ(m_messages->shown(), (std::vector<std::pair<int, std::string>>{{2, "capturer"}}));

    session.pauseVideoStream();
    EXPECT_EQ(media()->state(id), MediaStream::STREAM_STATE_PAUSED);
    EXPECT_EQ(streams().count("video.pause"), 1u);
    EXPECT_EQ(streams().count("cursor.pause"), 1u);
    session.resumeVideoStream();
    EXPECT_EQ(media()->state(id), MediaStream::STREAM_STATE_STARTED);
    EXPECT_EQ(streams().count("video.resume"), 1u);
    session.slotSetCodecQuality(55);
    EXPECT_TRUE(streams().waitForCall("video.setQuality"));

    // As a disconnect the user asked for does.
    session.collaborators().mediaControl->destroyAllStreams(id);
    for (const char* call : {"destroyVideoStream", "destroyCursorStream", "destroyNotificationStream"}) {
        EXPECT_TRUE(holds(senderCalls(), call)) << call;
    }
    for (const char* sink : kSinks) {
        EXPECT_FALSE(registered(id, sink)) << sink;
    }
    EXPECT_EQ(media()->state(id), MediaStream::STREAM_STATE_NONE);
    EXPECT_THROW(streams().sendCursorPosition(1, 1), Ice::ObjectNotExistException);

    // The session builds its streams again (a reconnect does so).
    session.enableMediaStream();
    session.collaborators().mediaControl->startAllStreams(id, false);
    EXPECT_EQ(media()->state(id), MediaStream::STREAM_STATE_STARTED);
    EXPECT_EQ(streams().count("video.start"), 2u);
}

// A failure at one step of each stream's creation through the session: the session sees it,
// none of the session's sinks stay registered, and the same session then builds and starts all
// its streams.
TEST_F(SessionMediaStreamTest, AFailedStreamCreationLeavesNothingAndTheSessionUsable)
{
    struct Case {
        const char* name;
        std::function<void(MediaStreamPeers&, SenderSimulator::Peer&)> inject;
        // Whether the streams made before the failure are dropped at the sender too: not when
        // the sender did not answer.
        bool senderAsked;
    };
    const auto unknown = [] { throw Ice::UnknownException(__FILE__, __LINE__); };
    // A sender that does not answer until the test lets it.
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    const auto silent = [answered] {
        answered.wait();
        throw Ice::UnknownException(__FILE__, __LINE__);
    };
    std::once_flag once;
    const auto letAnswer = [&] { std::call_once(once, [&] { answer.set_value(); }); };
    // A failed assertion leaves the body early: the simulator's dispatch must not wait forever.
    const std::shared_ptr<void> atExit(nullptr, [&](void*) { letAnswer(); });
    const std::vector<Case> cases{
        {"video media source connect fails",
         [&](MediaStreamPeers& peers, SenderSimulator::Peer&) { peers.failWith("source.connect", unknown); }, true},
        {"video plane of another type",
         [](MediaStreamPeers& peers, SenderSimulator::Peer&) { peers.wrongType("video"); }, true},
        {"cursor plane of another type",
         [](MediaStreamPeers& peers, SenderSimulator::Peer&) { peers.wrongType("cursor"); }, true},
        {"notification plane of another type",
         [](MediaStreamPeers& peers, SenderSimulator::Peer&) { peers.wrongType("notification"); }, true},
        {"the sender refuses the cursor stream",
         [&](MediaStreamPeers&, SenderSimulator::Peer& control) { control.failWith("createCursorStream", unknown); },
         true},
        {"the sender does not answer for the notification stream",
         [&](MediaStreamPeers&, SenderSimulator::Peer& control) {
             control.failWith("createNotificationStream", silent);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        m_properties->registerProperty(settingInfo("Network.Timeout.Error", "1000"), Utilities::IProperty::DEFAULT);
        ReceiverSession& session = mediaSession();
        const int id = session.getId();
        c.inject(streams(), sender().streamControl());
        EXPECT_ANY_THROW(session.enableMediaStream());
        for (const char* sink : kSinks) {
            EXPECT_FALSE(registered(id, sink)) << sink;
        }
        EXPECT_FALSE(media()->videoStreamId(id));
        EXPECT_FALSE(media()->cursorStreamId(id));
        EXPECT_FALSE(media()->notificationStreamId(id));
        // The sender made the video stream in every case.
        EXPECT_EQ(holds(senderCalls(), "destroyVideoStream"), c.senderAsked);

        streams().failWith("", nullptr);
        sender().streamControl().failWith("", nullptr);
        if (!c.senderAsked) {
            letAnswer();
        }
        streams().clearWrongTypes();
        ASSERT_NO_THROW(session.enableMediaStream());
        session.collaborators().mediaControl->startAllStreams(id, false);
        EXPECT_EQ(media()->state(id), MediaStream::STREAM_STATE_STARTED);
        for (const char* sink : kSinks) {
            EXPECT_TRUE(registered(id, sink)) << sink;
        }
    }
}

} // namespace
} // namespace SessionTesting
