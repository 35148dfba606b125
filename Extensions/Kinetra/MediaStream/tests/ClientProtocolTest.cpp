/*
 * Drives the media stream client against a recording sender over a real loopback connection and
 * checks both ends: the sender's log for what the client asked, and the compositor, cursor, issues
 * and properties for what the client made of the sender's pushes. The fixture installs the sender
 * as stream control router before a client connects, and takes the client, the adapter and the
 * sender down in that order. Calls that may still be under way are awaited in the log. Where a
 * test expects silence, it first makes a two-way call so that earlier calls have been dispatched.
 * A second fixture tests the video control alone, on a plane served without connecting.
 */
#include "Extensions/Kinetra/DecodePipeline/IFeedbackController.h"
#include "Extensions/Kinetra/MediaStream/ClientPipelineManager.h"
#include "Extensions/Kinetra/MediaStream/MediaStreamClientProtocol.h"
#include "Extensions/Kinetra/MediaStream/MediaStreamVideoControl.h"
#include "Extensions/Kinetra/MediaStream/testing/LoopbackMediaSender.h"
#include "Extensions/Kinetra/MediaStream/testing/MediaStreamTestHost.h"

#include "Extensions/Kinetra/VideoProtocol/ProtocolFactory.h"
#include "Extensions/Kinetra/VideoProtocol/VideoRemoteClient.h"
#include "core/LegacyProtocol/Factory/testing/SenderLoopbackTest.h"

#include <gtest/gtest.h>

#include <future>

#include <Ice/Ice.h>

#include <chrono>
#include <thread>

using namespace KinetraMediaStream;
using namespace MediaStreamTesting;

namespace {

// Two values, the fewest the video servant accepts. Tests that reuse them push units of one and
// the same generation.
const std::vector<long long> kGeneration{77, 78};

// A rate requester whose methods do nothing: the rate tests need it just to tell one requester
// from another.
struct Owner : IFeedbackController {
    void updateExperience(std::shared_ptr<Utilities::Statistics>, float) override {}
    void requestFullScreen() override {}
};

class ClientProtocolTest : public LegacyProtocol::Testing::SenderLoopbackTest {
protected:
    // The base set-up comes first because the loopback it provides is used by the lines after it.
    void SetUp() override
    {
        SenderLoopbackTest::SetUp();
        useH264Registry();
        sender = std::make_shared<LoopbackMediaSender>(*m_loop);
        m_loop->senderSystem->streamControl().installRouter(sender);
        connection.net = m_loop->receiverNetwork;
        const std::string endpoint = m_loop->senderAdapter->getEndpoints().at(0)->toString();
        connection.portNumber = static_cast<unsigned>(std::stoul(endpoint.substr(endpoint.find(" -p ") + 4)));
    }

    // The client goes first, while the sender can still answer the calls its end may cause.
    void TearDown() override
    {
        client.reset();
        // The sender's planes refer to it: a call the sender held, or one that reached it late,
        // may still be dispatched. Its adapter lets every dispatch end before the sender goes.
        m_loop->senderAdapter->deactivate();
        // A dispatch still held in the log can delay this by up to the log's 20 seconds.
        m_loop->senderAdapter->waitForDeactivate();
        // The sender's destructor now meets a deactivated adapter and ignores what remove throws.
        sender.reset();
        // The registry is process-wide, so one left in place would reach the next test.
        VideoComponents::resetRegistry();
        SenderLoopbackTest::TearDown();
    }

    // Replaces the client of an earlier call, so a test can start afresh within a loop. "object-1"
    // is the name under which the client's issues are reported.
    std::shared_ptr<MediaStreamClientProtocol> makeClient()
    {
        client = std::make_shared<MediaStreamClientProtocol>(ConnectionHolder{&connection, "object-1"}, compositor,
                                                             m_loop->receiverSystem);
        return client;
    }

    // A successful connect also waits for the media source, since the sender's plane getters throw
    // before that. The check is an EXPECT because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    ClientConnectResult connectClient()
    {
        makeClient();
        const ClientConnectResult result = client->connect();
        if (result == ClientConnectResult::Connected) {
            EXPECT_TRUE(sender->waitForMediaSource());
        }
        return result;
    }

    // A two-way call through the same connection: whatever was sent before it has been dispatched.
    void flush() { m_loop->receiverSystem->streamControlProxy()->getCapabilities(); }

    std::shared_ptr<IStreamControlProxy> streamControl() { return m_loop->receiverSystem->streamControlProxy(); }

    // Cut once per process and shared by the tests; each element is the payload of one sendData
    // call.
    static const std::vector<std::vector<std::uint8_t>>& units()
    {
        static const auto cut = H264Testing::accessUnits(H264Testing::stream("baseline").bytes);
        return cut;
    }

    // The client is given this object's address. Being declared first, it is destroyed after the
    // client.
    MediaStreamConnection connection;
    std::shared_ptr<SceneCompositor> compositor = std::make_shared<SceneCompositor>();
    std::shared_ptr<LoopbackMediaSender> sender;
    std::shared_ptr<MediaStreamClientProtocol> client;
};

TEST_F(ClientProtocolTest, ConnectSetsUpStartsAndOverrides)
{
    ASSERT_EQ(connectClient(), ClientConnectResult::Connected);
    for (const char* call : {"createVideoStream 1", "createCursorStream", "createNotificationStream", "source.connect",
                             "video.start", "cursor.start", "notification.start", "video.setCaptureRate 60"})
        EXPECT_TRUE(sender->log.contains(call)) << call;
    // The quality is given time to arrive, while the calls listed above must be in the log
    // already.
    EXPECT_TRUE(sender->log.waitFor("video.setQuality 65"));
    EXPECT_EQ(connection.properties()->getPropertyValue("Legacy.Video.OverrideInstalled"), "1");
    EXPECT_EQ(client->id(), "MediaStreamClient");
    // Each set-up step must have left exactly one tracker under its full path, such as
    // "Telvane:MediaStreamClientProtocol:ConnectionTime".
    const auto tree = connection.stats()->getTrackerTree();
    for (const char* name : {"ConnectionTime", "QueryCapabilities", "VideoStreamCreation", "CursorStreamCreation",
                             "NotificationStreamCreation"})
        EXPECT_EQ(tree.count(std::string("Telvane:MediaStreamClientProtocol:") + name), 1u) << name;
}

// The slice count is both the number of sendData calls per picture and the count each call states.
struct SliceCase {
    const char* name;
    std::uint8_t slices;
    const char* videoName;
};

class EndToEndTable : public ClientProtocolTest, public ::testing::WithParamInterface<SliceCase> {};

// The sender's H.264 units travel over TLS into the decode pipelines; every source's pictures equal
// the ffmpeg command's own decode. A stream name with endpoint text in it is only a name.
TEST_P(EndToEndTable, FramesReachTheCompositorAsFfmpegDecodesThem)
{
    const SliceCase& row = GetParam();
    sender->videoName = row.videoName;
    ASSERT_EQ(connectClient(), ClientConnectResult::Connected);
    const auto plane = sender->videoPlane();
    const std::size_t pictures = 4;
    for (std::size_t i = 0; i < pictures; ++i) {
        for (std::uint32_t slice = 0; slice < row.slices; ++slice) {
            // Every slice carries the same complete access unit, so each source decodes the whole
            // picture and can be compared with one reference.
            std::vector<std::uint8_t> data = units()[i];
            // A lone slice goes without a trailer. With three slices the trailers place them side
            // by side: x is 0, 176 and 352, each 176 by 144.
            if (row.slices > 1)
                data = withTrailer(data, trailer(176 * slice, 0, 176, 144, slice, row.slices, 32, std::uint32_t(i)));
            plane->sendData(MediaStream::StreamSequence(kGeneration.begin(), kGeneration.end()), Ice::Byte(slice),
                            row.slices, MediaStream::MediaData(data));
        }
    }
    // Each slice of a picture becomes a frame of its own: 4 pictures in 3 slices make 12 frames.
    ASSERT_TRUE(compositor->waitForFrames(pictures * row.slices));
    // All units share one generation, so the scene is configured once, with one entry per slice.
    ASSERT_EQ(compositor->sceneList().size(), 1u);
    EXPECT_EQ(compositor->sceneList()[0].size(), row.slices);
    const auto& stream = H264Testing::stream("baseline");
    const auto reference = H264Testing::ffmpegBgra(stream, "bicubic");
    // The reference holds the pictures back to back at 4 bytes per pixel, so picture i starts at i
    // times this size.
    const std::size_t size = std::size_t(stream.width) * stream.height * 4;
    for (std::uint32_t slice = 0; slice < row.slices; ++slice) {
        const auto frames = compositor->framesOf(slice);
        // Must stop the test on a mismatch, because the loop below indexes the frames up to this
        // count.
        ASSERT_EQ(frames.size(), pictures) << "slice " << slice;
        for (std::size_t i = 0; i < pictures; ++i)
            EXPECT_TRUE(std::equal(frames[i].begin(), frames[i].end(), reference.begin() + i * size))
                << "slice " << slice << " picture " << i;
    }
    client->disconnect();
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEndTable,
                         ::testing::Values(SliceCase{"OneSlice", 1, "VideoPlane1"},
                                           SliceCase{"TwoSlices", 2, "VideoPlane1"},
                                           SliceCase{"ThreeSlices", 3, "VideoPlane1"},
                                           SliceCase{"NameWithEndpointText", 1, "V:tcp -h 10.9.9.9 -p 1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The host's road: the per-connection video client selects MediaStream for an H.264 sender, and
// the sender's frames reach the compositor.
TEST_F(ClientProtocolTest, VideoClientSelectsMediaStreamAndShowsItsFrames)
{
    // Set before the video client connects, since this setting is part of what its protocol choice
    // rests on.
    connection.set("ImageCodec.IsH264Enabled", "1");
    VideoRemoteClient video(&connection, std::make_unique<ProtocolFactory>());
    video.initialize(m_loop->receiverSystem);
    video.setCompositor(compositor);
    ASSERT_EQ(video.connect(), ClientConnectResult::Connected);
    ASSERT_TRUE(sender->waitForMediaSource());
    const auto plane = sender->videoPlane();
    for (std::size_t i = 0; i < 2; ++i)
        plane->sendData(MediaStream::StreamSequence(kGeneration.begin(), kGeneration.end()), 0, 1,
                        MediaStream::MediaData(units()[i]));
    EXPECT_TRUE(compositor->waitForFrames(2));
    EXPECT_EQ(connection.properties()->getPropertyValue("Legacy.Video.OverrideInstalled"), "1");
    video.disconnect();
    // Waited for, because the destroy may reach the sender after disconnect has returned.
    EXPECT_TRUE(sender->log.waitFor("destroyVideoStream VideoPlane1"));
}

// Proxies are built from the identity and the connection's own endpoint: nothing in a stream name
// can add or change an endpoint.
TEST_F(ClientProtocolTest, ProxyTextComesFromCheckedParts)
{
    makeClient();
    const auto network = m_loop->receiverNetwork;
    const std::string category = streamControl()->identity().name;
    const std::string port = std::to_string(connection.portNumber);
    // The expected text is parsed and printed by the same network object, so both sides have the
    // same normal form and differ only if the parts differ.
    EXPECT_EQ(client->createProxyString(*streamControl(), 30000, "VideoPlane1", *network),
              network->proxyToString(
                  network->stringToProxy(category + "/VideoPlane1:ssl -h 127.0.0.1 -p " + port + " -t 30000")));
    // Each name holds characters with a meaning in Ice proxy text: a colon before an endpoint, a
    // dash before an option, the slash between category and name, and quotes. All must come back
    // unchanged as the identity's name.
    for (const std::string name : {"x:tcp -h 10.0.0.1 -p 1", "-h evil", "a/b", "\"q\" -t:ssl -p 9"}) {
        SCOPED_TRACE(name);
        const Ice::ObjectPrx proxy = client->createStreamProxy(*streamControl(), 30000, name, *network);
        EXPECT_EQ(proxy->ice_getIdentity().name, name);
        EXPECT_EQ(proxy->ice_getIdentity().category, category);
        // One endpoint exactly: a second would mean that part of the name was read as an address.
        ASSERT_EQ(proxy->ice_getEndpoints().size(), 1u);
        EXPECT_EQ(proxy->ice_getEndpoints()[0]->toString(), "ssl -h 127.0.0.1 -p " + port + " -t 30000");
    }
    EXPECT_THROW(client->createStreamProxy(*streamControl(), 30000, "", *network), Utilities::Exception);
    // The host goes into the endpoint text too, so a host that carries an option of its own has to
    // be refused.
    connection.hostName = "127.0.0.1 -p 1";
    EXPECT_THROW(client->createStreamProxy(*streamControl(), 30000, "VideoPlane1", *network), Utilities::Exception);
}

TEST_F(ClientProtocolTest, PauseAndResumeCoverVideoAndCursor)
{
    ASSERT_EQ(connectClient(), ClientConnectResult::Connected);
    struct Row {
        const char* status;
        const char* call;
    };
    // The match is case-sensitive: "Active" resumes, while "active" pauses just as "Paused" does.
    for (const Row& row : {Row{"Paused", "pause"}, Row{"Active", "resume"}, Row{"active", "pause"}}) {
        SCOPED_TRACE(row.status);
        sender->log.clear();
        connection.set("Video.Stream.Status", row.status);
        // Compares the whole log without waiting, so both calls must have arrived, video before
        // cursor, when the property setter returns. The notification stream gets neither call.
        EXPECT_EQ(sender->log.calls(),
                  (std::vector<std::string>{std::string("video.") + row.call, std::string("cursor.") + row.call}));
    }
    client->disconnect();
    // Disconnect's calls may still be arriving. Waiting for this one keeps it from landing in the
    // cleared log and failing the check for silence.
    ASSERT_TRUE(sender->log.waitFor("destroyNotificationStream NotificationPlane1"));
    sender->log.clear();
    // After disconnect a status change reaches no one and raises nothing.
    EXPECT_NO_THROW(connection.set("Video.Stream.Status", "Paused"));
    EXPECT_NO_THROW(connection.set("Video.Stream.Status", "Active"));
    // The sender answers this request without logging it, so the log stays empty unless the client
    // itself called something.
    flush();
    EXPECT_TRUE(sender->log.calls().empty());
}

TEST_F(ClientProtocolTest, DisconnectStopsAndDestroysTheStreams)
{
    ASSERT_EQ(connectClient(), ClientConnectResult::Connected);
    // Fetched before the disconnect so that the same proxy can be tried afterwards.
    // ObjectNotExistException means the receiver still answered on the connection but no longer
    // had the servant.
    const auto plane = sender->videoPlane();
    client->disconnect();
    for (const char* call : {"video.stop", "cursor.stop", "notification.stop", "destroyVideoStream VideoPlane1",
                             "destroyCursorStream CursorPlane1", "destroyNotificationStream NotificationPlane1"})
        EXPECT_TRUE(sender->log.waitFor(call)) << call;
    // The video plane is gone with its pipeline manager.
    EXPECT_THROW(plane->sendData(MediaStream::StreamSequence(kGeneration.begin(), kGeneration.end()), 0, 1,
                                 MediaStream::MediaData(units()[0])),
                 Ice::ObjectNotExistException);
    EXPECT_EQ(client->pipelineManager(), nullptr);
    // A second disconnect must do no harm.
    EXPECT_NO_THROW(client->disconnect());
}

// A sender that stops answering while the connection is still judged healthy (a Disconnect right
// after it stopped): its three stops share one short courtesy, far below their own time-out.
TEST_F(ClientProtocolTest, ADisconnectWaitsForAStoppedSenderOnlyACourtesy)
{
    // The stops are held after the connect and before the disconnect. A held call is recorded
    // before it waits, so the log can still prove that the sender was asked to stop.
    ASSERT_EQ(connectClient(), ClientConnectResult::Connected);
    for (const char* call : {"video.stop", "cursor.stop", "notification.stop"})
        sender->log.hold(call);
    const auto start = std::chrono::steady_clock::now();
    // Needs a thread of its own: a deferred task would not start until get, and wait_for would
    // never report it ready.
    auto disconnecting = std::async(std::launch::async, [this] { client->disconnect(); });
    // The courtesy and a loaded machine's margin, a small part of the 20 s the sender holds each
    // stop: a courtesy of a few seconds fails here.
    const bool ended = disconnecting.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    // Measured before the release, so the figure shows how long the client waited by itself.
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // Released before get, which would otherwise sit out the hold if the disconnect is still
    // waiting. The expectations follow afterwards, so a failure leaves no dispatch held.
    sender->log.releaseHeld();
    disconnecting.get();
    EXPECT_TRUE(ended) << "the disconnect waited " << took << " ms for the stopped sender";
    RecordProperty("disconnect_ms", static_cast<int>(took));
    EXPECT_TRUE(sender->log.contains("video.stop")) << "the sender was not asked to stop";
    EXPECT_EQ(client->pipelineManager(), nullptr);
}

TEST_F(ClientProtocolTest, ForcefulDisconnectCallsNothingAtTheSender)
{
    ASSERT_EQ(connectClient(), ClientConnectResult::Connected);
    const auto plane = sender->videoPlane();
    // Drops the calls of the connect, so that anything in the log later comes from the disconnect.
    sender->log.clear();
    connection.status = NetworkStatus::Disconnecting_Forceful;
    client->disconnect();
    flush();
    EXPECT_TRUE(sender->log.calls().empty());
    // The client still removes its own servant, although it says nothing to the sender.
    EXPECT_THROW(plane->sendData(MediaStream::StreamSequence(kGeneration.begin(), kGeneration.end()), 0, 1,
                                 MediaStream::MediaData(units()[0])),
                 Ice::ObjectNotExistException);
}

TEST_F(ClientProtocolTest, DisconnectWithoutConnectCallsNothing)
{
    makeClient();
    client->disconnect();
    flush();
    EXPECT_TRUE(sender->log.calls().empty());
}

// The reason is a part of the message expected back, not the whole text.
struct WireHostileCase {
    const char* name;
    std::uint8_t sliceCount;
    std::vector<std::uint8_t> data;
    const char* reason;
};

// Hostile units fail the sender's call with the reason, and the stream goes on.
TEST_F(ClientProtocolTest, HostileUnitsFailTheSendersCall)
{
    ASSERT_EQ(connectClient(), ClientConnectResult::Connected);
    const auto plane = sender->videoPlane();
    const MediaStream::StreamSequence generation(kGeneration.begin(), kGeneration.end());
    // Each row breaks one rule. Five bytes cannot hold the 32-byte trailer that a count of 2 calls
    // for; a trailer count of 200 contradicts the 2 in the call; slice index 300 lies beyond 2
    // slices; and a unit must have at least one slice.
    for (const WireHostileCase& row :
         {WireHostileCase{"short", 2, std::vector<std::uint8_t>(5, 1), "shorter than its 32-byte slice trailer"},
          WireHostileCase{"lying count", 2, withTrailer(units()[0], trailer(0, 0, 1, 1, 0, 200)),
                          "trailer sliceCount 200"},
          WireHostileCase{"slice 300", 2, withTrailer(units()[0], trailer(0, 0, 1, 1, 300, 2)), "sliceIndex 300"},
          WireHostileCase{"no slices", 0, units()[0], "sliceCount 0"}}) {
        SCOPED_TRACE(row.name);
        try {
            plane->sendData(generation, 0, row.sliceCount, MediaStream::MediaData(row.data));
            ADD_FAILURE() << "accepted";
        } catch (const Ice::UnknownException& error) {
            // The receiver's exception is not an Ice type, so Ice passes it on as UnknownException
            // with its description in this text.
            EXPECT_NE(error.unknown.find(row.reason), std::string::npos) << error.unknown;
        }
    }
    // A sequence of one value is turned down by the servant itself, before the pipeline manager
    // sees the unit.
    EXPECT_THROW(plane->sendData(MediaStream::StreamSequence{1}, 0, 1, MediaStream::MediaData(units()[0])),
                 Ice::UnknownException);
    // The same generation still works after the refused units, so none of them spoiled the stream.
    plane->sendData(generation, 0, 1, MediaStream::MediaData(units()[0]));
    EXPECT_TRUE(compositor->waitForFrames(1));
}

TEST_F(ClientProtocolTest, NotificationsAndCursorArriveOverTheConnection)
{
    ASSERT_EQ(connectClient(), ClientConnectResult::Connected);
    sender->notificationPlane()->notify(5, "Low bandwidth");
    // The cursor plane is reached by the full identity the receiver gave it, not by a name the
    // sender chose.
    const auto cursor = sender->cursorPlane(m_loop->receiverSystem->cursorMediaPlane().ident());
    cursor->sendPosition(-2, 3);
    // The notification is one-way, so without this call it might not have been dispatched when the
    // checks run.
    flush();
    ASSERT_EQ(compositor->localCursor->positions.size(), 1u);
    // The -2 arrives as an unsigned 16-bit value: 65536 - 2 = 65534.
    EXPECT_EQ(compositor->localCursor->positions[0].x, 65534);
    ASSERT_EQ(connection.issues().size(), 1u);
    EXPECT_EQ(connection.issues()[0].message, "Low bandwidth");
    EXPECT_EQ(connection.issues()[0].reporter, "object-1");
}

TEST_F(ClientProtocolTest, SenderWithoutH264IsNotSupported)
{
    sender->capabilities = "enctype:NC2;";
    EXPECT_EQ(connectClient(), ClientConnectResult::NotSupported);
    // The prefix covers the video, cursor and notification creates, so the client must give up
    // before it asks for a first stream.
    EXPECT_EQ(sender->log.count("create"), 0u);
    EXPECT_EQ(connection.properties()->getPropertyValue("Legacy.Video.OverrideInstalled"), "0");
}

TEST_F(ClientProtocolTest, OverrideMustNameMediaStream)
{
    struct Row {
        const char* value;
        bool allowed;
    };
    // The setting is read as words separated by blanks, and one must be exactly "MediaStream":
    // other case or an added letter does not count.
    for (const Row& row : {Row{"DisplayStream MediaStream", true}, Row{"MediaStream", true}, Row{"mediastream", false},
                           Row{"MediaStreams", false}, Row{"DisplayStream", false}}) {
        SCOPED_TRACE(row.value);
        connection.set("Legacy.Video.AllowOverride", row.value);
        // Without H.264 an allowed client ends in NotSupported, which shows that it passed the
        // override check without setting up streams.
        sender->capabilities = "enctype:NC2;";
        makeClient();
        if (row.allowed) {
            EXPECT_EQ(client->connect(), ClientConnectResult::NotSupported);
        } else {
            try {
                client->connect();
                ADD_FAILURE() << "allowed";
            } catch (const Utilities::Exception& error) {
                EXPECT_STREQ(error.what(), "Not allowed to override the media stream");
            }
        }
    }
}

// Without its media source the set-up fails; the streams stay at the sender until disconnect.
TEST_F(ClientProtocolTest, MissingMediaSourceFailsAndDisconnectCleansUp)
{
    // Has to be set before the connect, because the sender reads it while it creates the video
    // stream.
    sender->serveMediaSource = false;
    EXPECT_EQ(connectClient(), ClientConnectResult::ConnectFailed);
    // The failed connect leaves the streams alone; the disconnect below is what destroys them.
    EXPECT_EQ(sender->log.count("destroy"), 0u);
    EXPECT_EQ(connection.properties()->getPropertyValue("Legacy.Video.OverrideInstalled"), "0");
    client->disconnect();
    EXPECT_TRUE(sender->log.waitFor("destroyVideoStream VideoPlane1"));
    EXPECT_TRUE(sender->log.waitFor("destroyNotificationStream NotificationPlane1"));
}

// Tests the control without a client connect: the sender is told directly to serve a video plane,
// and the client is used just to build the proxy to it. Calling plane() twice in a test would
// register the same identity again, which Ice refuses.
class VideoControlTest : public ClientProtocolTest {
protected:
    MediaStream::IVideoSignalingPlanePrx plane()
    {
        makeClient();
        sender->createVideoStream(1);
        return MediaStream::IVideoSignalingPlanePrx::uncheckedCast(
            client->createStreamProxy(*streamControl(), 30000, sender->videoName, *m_loop->receiverNetwork));
    }
};

TEST_F(VideoControlTest, RatesAreArbitratedAndSentOnChange)
{
    connection.set("ImageCodec.AVC.MinFrameRate", "10");
    MediaStreamVideoControl control(&connection, plane());
    EXPECT_TRUE(sender->log.contains("video.setCaptureRate 60"));
    auto a = std::make_shared<Owner>(), b = std::make_shared<Owner>();
    // Three rates are expected in all. The control starts at 60; a's 40 is sent; b's 55 is above
    // it and changes nothing; a's repeated 40 changes nothing; b's 5 is below the minimum of 10,
    // so 10 is sent.
    control.updateRate(40, a);
    control.updateRate(55, b);
    control.updateRate(40, a);
    control.updateRate(5, b);
    EXPECT_TRUE(sender->log.waitFor("video.setCaptureRate 10"));
    // Lets any surplus rate arrive before the count is taken.
    flush();
    EXPECT_EQ(sender->log.count("video.setCaptureRate"), 3u);
    EXPECT_TRUE(sender->log.contains("video.setCaptureRate 40"));
}

TEST_F(VideoControlTest, WithoutDynamicAdjustmentOnlyQualityAndIntraFramesGo)
{
    connection.set("ImageCodec.AVC.isDynamicAdjustmentEnabled", "0");
    MediaStreamVideoControl control(&connection, plane());
    control.updateRate(30, std::make_shared<Owner>());
    control.setQuality(70);
    control.requestFullScreen();
    EXPECT_TRUE(sender->log.waitFor("video.setQuality 70"));
    EXPECT_TRUE(sender->log.waitFor("video.forceIntraFrame"));
    // Not even the starting rate of 60 may be sent when the adjustment is off.
    EXPECT_EQ(sender->log.count("video.setCaptureRate"), 0u);
    EXPECT_FALSE(control.dynamicAdjustmentActive());
}

// A sender that refuses the first capture rate gets no rate request for the life of the control,
// however the pipelines' requests change, while quality and intra frames still go.
TEST_F(VideoControlTest, RefusedFirstCaptureRateTurnsRateControlOff)
{
    // Far more refusals than the test could use up, so any further attempt would also be refused
    // and logged.
    sender->captureRateFailures = 1000;
    MediaStreamVideoControl control(&connection, plane());
    EXPECT_TRUE(sender->log.contains("video.setCaptureRate refused 60"));
    EXPECT_FALSE(control.dynamicAdjustmentActive());
    EXPECT_TRUE(connection.issues().empty());
    auto a = std::make_shared<Owner>(), b = std::make_shared<Owner>();
    // Rates from 20 to 59, from two owners in turn, so the arbitrated value has reason to change
    // again and again.
    for (int update = 0; update < 40; ++update)
        control.updateRate(static_cast<float>(20 + update), update % 2 ? a : b);
    control.requestFullScreen();
    control.setQuality(1);
    // The quality goes over the same proxy after anything the requests could have sent.
    ASSERT_TRUE(sender->log.waitFor("video.setQuality 1"));
    EXPECT_TRUE(sender->log.contains("video.forceIntraFrame"));
    // Refused rates share this prefix, so the one call counted is the refused 60.
    EXPECT_EQ(sender->log.count("video.setCaptureRate"), 1u);
}

// Once the sender took the first rate, a request that leaves the arbitrated value where it is
// sends nothing.
TEST_F(VideoControlTest, UnchangedRateIsNotSentAgain)
{
    MediaStreamVideoControl control(&connection, plane());
    ASSERT_TRUE(control.dynamicAdjustmentActive());
    auto owner = std::make_shared<Owner>();
    // Ten equal requests from one owner: the first moves the rate from 60 to 45, the other nine
    // leave it there.
    for (int update = 0; update < 10; ++update)
        control.updateRate(45, owner);
    control.setQuality(2);
    ASSERT_TRUE(sender->log.waitFor("video.setQuality 2"));
    EXPECT_EQ(sender->log.count("video.setCaptureRate 45"), 1u);
    // The starting 60 and the one 45.
    EXPECT_EQ(sender->log.count("video.setCaptureRate"), 2u);
}

// Each part is missing in turn while the other is valid or not reached, and the exact message
// tells which check refused it.
TEST_F(VideoControlTest, ConstructionRefusesMissingParts)
{
    try {
        MediaStreamVideoControl control(nullptr, plane());
        ADD_FAILURE();
    } catch (const Utilities::Exception& error) {
        EXPECT_STREQ(error.what(), "MediaStreamVideoControl::MediaStreamVideoControl - Invalid connection supplied");
    }
    try {
        MediaStreamVideoControl control(&connection, nullptr);
        ADD_FAILURE();
    } catch (const Utilities::Exception& error) {
        EXPECT_STREQ(error.what(),
                     "MediaStreamVideoControl::MediaStreamVideoControl - Invalid video signaling proxy supplied");
    }
}

} // namespace
