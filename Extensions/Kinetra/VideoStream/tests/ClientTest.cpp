// The VideoStream client against a sender object tree on 127.0.0.1 that streams: the sender calls
// every observer back over the connection the receiver opened, and the frames go through the
// decode pipeline to the compositor.

#include "Extensions/Kinetra/VideoStream/ObserverRegistry.h"
#include "Extensions/Kinetra/VideoStream/VideoStreamClient.h"
#include "Extensions/Kinetra/VideoStream/testing/ClientFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

using namespace VideoStreamTesting;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// Drives a VideoStreamClient against a StreamingSender and judges the outcome from four sides: the
// sender's call log, the frames and scenes at the compositor, the issues reported on the
// connection, and the servants registered for the client. A test first calls start, which only
// builds the objects, and then connect, which sets the sources up. Calls and frames arrive on
// other threads, so tests wait with a bound before they check anything that connect or disconnect
// has not settled by the time it returns.
class VideoStreamClientTest : public ::testing::Test {
protected:
    void SetUp() override { installRawH264Decoder(); }
    void TearDown() override
    {
        // Null when a test has already reset the client itself. A test that has already
        // disconnected gets a second disconnect here, which must do nothing.
        if (client) {
            client->disconnect();
        }
        // The order matters: the client goes while the network and the sender behind it still
        // exist, then the connection drops its share of the network, and the sender goes last.
        client.reset();
        connection.net.reset();
        sender.reset();
        // SetUp's decoder lives outside the fixture object, so it would outlast this test. It is
        // reset only after the client that decodes with it is gone.
        VideoComponents::resetRegistry();
    }

    // The sender with these sources and a client over the connection to it.
    void start(std::vector<StreamingSender::Source> sources, bool cursor = true)
    {
        // The sender comes first because the network is taken from it. The holder gets the bare
        // address of the fixture's connection, so the connection must outlive the client.
        sender = std::make_unique<StreamingSender>(std::move(sources), cursor);
        connection.net = sender->network();
        client = std::make_shared<VideoStreamClient>(ConnectionHolder{&connection, "owner-1"}, compositor);
    }
    // Read under the registry's lock: the notice thread changes them while the test looks.
    std::map<std::string, std::string> servants()
    {
        // Looks up with a new holder of the same connection and owner name as the client's, so it
        // also works after the client is gone.
        return ObserverRegistry::served(ConnectionHolder{&connection, "owner-1"});
    }
    // The frame requests a pipeline received, in order.
    std::vector<std::string> requestsOf(const std::string& pipeline)
    {
        std::vector<std::string> made;
        for (const auto& call : sender->log.calls()) {
            // rfind with position 0 compares only at the start of the call, so this is a prefix
            // test. For "pipeline-1-Main.requestNextFrame(0)" the 15 characters of the name and
            // the dot are then cut off, leaving "requestNextFrame(0)".
            if (call.rfind(pipeline + ".requestNextFrame", 0) == 0) {
                made.push_back(call.substr(pipeline.size() + 1));
            }
        }
        return made;
    }
    std::vector<std::string> sceneNames(const SceneDescription& scene)
    {
        std::vector<std::string> names;
        for (const auto& source : scene) {
            names.push_back(source.name);
        }
        return names;
    }

    // Declared first and so destroyed last: the client keeps a holder with this object's address.
    ClientConnection connection;
    std::shared_ptr<SceneCompositor> compositor = std::make_shared<SceneCompositor>();
    std::unique_ptr<StreamingSender> sender;
    std::shared_ptr<VideoStreamClient> client;
};

TEST_F(VideoStreamClientTest, DeliversTheFramesOfEverySourceToTheCompositorAndTearsDownOnDisconnect)
{
    start({{"0", true}, {"1", false}});
    ASSERT_EQ(client->connect(), ClientConnectResult::Connected);
    EXPECT_EQ(connection.props->getPropertyValue("Legacy.Video.OverrideInstalled"), "1");

    // Source 0 offers "PipelineControl": the sender makes "Default" from the receiver's wishes
    // (H.264, then the legacy codec). Source 1 does not: its existing pipeline is picked.
    EXPECT_TRUE(sender->log.holds("control-0.createEncodePipeline(Default, 2 wishes)"));
    EXPECT_TRUE(sender->log.holds("source-1.getConfigurations"));
    // A source with "PipelineControl" is set up without asking for its existing pipelines; other
    // tests rely on this to disturb only the sources that lack it.
    EXPECT_FALSE(sender->log.holds("source-0.getConfigurations"));

    // The first "MaxImageUpdateRequests" (2) requests, the first a full one; then one per
    // composited frame. The request that the first frame brings, made on another thread, can reach
    // the sender before the second of the first ones.
    ASSERT_TRUE(compositor->waitForFramesOf(0, 10));
    // Only two requests are made up front and each brings one picture, so ten frames can arrive
    // only if composited frames lead to further requests.
    ASSERT_TRUE(compositor->waitForFramesOf(1, 10));
    for (const char* pipeline : {"pipeline-0-Default", "pipeline-1-Main"}) {
        const std::vector<std::string> requests = requestsOf(pipeline);
        // Ten frames took at least ten requests, so three is a safe lower bound. It must be an
        // ASSERT, since requests[0] is read next.
        ASSERT_GE(requests.size(), 3u) << pipeline;
        EXPECT_EQ(requests[0], "requestNextFrame(full, 0)") << pipeline;
        EXPECT_THAT(requests, Contains("requestNextFrame(0)")) << pipeline;
        EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                                [](const std::string& r) { return r.find("full") != std::string::npos; }),
                  1)
            << pipeline;
    }
    // Each pipeline's "ExperienceControl" got the quality setting. It is sent without waiting for
    // the answer, so the sender may dispatch it later than the frames above.
    EXPECT_TRUE(sender->log.waitFor("experience.updateQuality(65)"));
    const auto scenes = compositor->scenes();
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_THAT(sceneNames(scenes[0]), ElementsAre("Display 0", "Display 1"));
    EXPECT_THAT(servants(), Contains(::testing::Key("VideoStreamControllerObserver")));
    EXPECT_THAT(servants(), Contains(::testing::Key("VideoStreamSourceObserver/Display 1")));
    EXPECT_THAT(servants(), Contains(::testing::Key("EncodePipelineObserver/Display 0/Default")));
    EXPECT_THAT(servants(), Contains(::testing::Key("CursorObserver/7")));

    client->disconnect();
    EXPECT_TRUE(servants().empty());
    const int sent = sender->framesSent;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // With two sources and at most two requests open for each, up to 2 x 2 = 4 answers may still
    // be under way when disconnect returns. More than that means new requests were made.
    EXPECT_LE(sender->framesSent - sent, 4) << "frames are still requested after the disconnect";
    client->disconnect();
    EXPECT_TRUE(connection.issues().empty());
}

TEST_F(VideoStreamClientTest, ScenesListTheSourcesInTheByteOrderOfTheirNames)
{
    start({{"2", true}, {"10", true}});
    ASSERT_EQ(client->connect(), ClientConnectResult::Connected);
    const auto scenes = compositor->scenes();
    ASSERT_EQ(scenes.size(), 1u);
    // The names differ first at "1" against "2", so "Display 10" precedes "Display 2"; a numeric
    // order would reverse them.
    EXPECT_THAT(sceneNames(scenes[0]), ElementsAre("Display 10", "Display 2"));
}

TEST_F(VideoStreamClientTest, SourcesAnnouncedAfterConnectAreStartedAndWithdrawnOnesRemoved)
{
    start({{"0", true}});
    ASSERT_EQ(client->connect(), ClientConnectResult::Connected);
    ASSERT_TRUE(compositor->waitForFramesOf(0, 3));
    sender->announce({"1", false});
    EXPECT_TRUE(compositor->waitForFramesOf(1, 3)) << "a source announced after connect stays silent";
    ASSERT_TRUE(sender->log.waitFor("pipeline-1-Main.requestNextFrame(full, 0)"));

    sender->withdraw("0");
    // The withdrawal is handled on another thread, so this polls for up to 200 x 10 ms, about two
    // seconds, and ends early once the servant is gone.
    for (int round = 0; round < 200 && servants().count("VideoStreamSourceObserver/Display 0") != 0; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(servants().count("VideoStreamSourceObserver/Display 0"), 0u);
    EXPECT_EQ(servants().count("EncodePipelineObserver/Display 0/Default"), 0u);
    EXPECT_EQ(servants().count("VideoStreamSourceObserver/Display 1"), 1u);
    const auto scenes = compositor->scenes();
    // One scene from connect, one from the announcement and one from the withdrawal: each change
    // of the source list yields exactly one new scene.
    ASSERT_EQ(scenes.size(), 3u);
    EXPECT_THAT(sceneNames(scenes[1]), ElementsAre("Display 0", "Display 1"));
    EXPECT_THAT(sceneNames(scenes[2]), ElementsAre("Display 1"));
}

// The caller may let the connection go once disconnect returns, so a notice still setting a source
// up must be waited for, and nothing it registered may stay.
TEST_F(VideoStreamClientTest, ADisconnectDuringASourceSetUpWaitsForItAndLeavesNothingRegistered)
{
    start({{"0", true}});
    ASSERT_EQ(client->connect(), ClientConnectResult::Connected);
    ASSERT_TRUE(compositor->waitForFramesOf(0, 3));
    // The hold must be in place before the announcement, or the set-up could finish first. The new
    // source has no "PipelineControl", which is what leads the client into getConfigurations,
    // where it is caught.
    sender->holdConfigurations();
    sender->announce({"1", false});
    ASSERT_TRUE(sender->waitForHeldConfigurations()) << "the new source was not being set up";

    std::atomic<bool> returned{false};
    // disconnect needs a thread of its own: it blocks until the configurations are released, and
    // that release comes from the test's thread further down.
    std::thread disconnecting([&] {
        client->disconnect();
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // An EXPECT, not an ASSERT: returning here would destroy a thread that has not been joined,
    // which ends the whole program.
    EXPECT_FALSE(returned) << "disconnect returned while a notice still used the connection";
    sender->releaseConfigurations();
    disconnecting.join();
    EXPECT_TRUE(servants().empty());
    // A second look after a pause catches a registration that comes late, from work that outlived
    // the disconnect.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(servants().empty()) << "something was registered after the disconnect";
}

TEST_F(VideoStreamClientTest, AnObserverWhosePipelineGoesMovesToAnotherOrReports)
{
    start({{"1", false}});
    ASSERT_EQ(client->connect(), ClientConnectResult::Connected);
    ASSERT_TRUE(compositor->waitForFramesOf(1, 3));
    // "Extra" must exist before "Main" goes; otherwise the observer would have nowhere to move and
    // the loss would be reported at once.
    sender->createPipeline("1", "Extra");
    sender->destroyPipeline("1", "Main");
    ASSERT_TRUE(sender->log.waitFor("pipeline-1-Extra.requestNextFrame(full, 0)"))
        << "the observer stayed on the destroyed pipeline";
    // waitForFramesOf takes a total, so the count so far is added to make sure that three new
    // frames arrive after the move.
    const std::size_t before = compositor->framesOf(1);
    EXPECT_TRUE(compositor->waitForFramesOf(1, before + 3));

    sender->destroyPipeline("1", "Extra");
    for (int round = 0; round < 200 && !connection.reported("removed the last encode pipeline"); ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(connection.reported("The sender removed the last encode pipeline of Display 1"));
    EXPECT_EQ(servants().count("EncodePipelineObserver/Display 1/Extra"), 0u);
}

TEST_F(VideoStreamClientTest, ASourceThatCannotBeSetUpIsReportedAndLeftOutWhileTheOthersStream)
{
    start({{"0", true}, {"1", false}});
    // Affects only source 1, which has to pick from the listed pipelines. Source 0 has its
    // pipeline made on request and never asks for the list.
    sender->listPipelines = false;
    ASSERT_EQ(client->connect(), ClientConnectResult::Connected);
    // Checked without waiting: the sources known at connect are set up before it returns, and one
    // failing source does not change its result.
    EXPECT_TRUE(connection.reported("The source 1 of the sender could not be set up"));
    EXPECT_EQ(servants().count("VideoStreamSourceObserver/Display 1"), 0u);
    EXPECT_EQ(servants().count("VideoStreamSourceObserver/Display 0"), 1u);
    EXPECT_TRUE(compositor->waitForFramesOf(0, 3));
    EXPECT_EQ(compositor->framesOf(1), 0u);
}

// Every source a sender announces gets a decode pipeline with a thread of its own; a connection
// makes at most 16, whatever the sender announces.
TEST_F(VideoStreamClientTest, AConnectionsSourcesMakeAtMostSixteenDecodePipelines)
{
    std::vector<StreamingSender::Source> sources;
    // Keys 0 to 16 make 17 sources, one more than the limit, so exactly one must be refused. Which
    // one is not fixed, so the checks below count instead of naming a source.
    for (int key = 0; key < 17; ++key) {
        sources.push_back({std::to_string(key), true});
    }
    start(sources);
    ASSERT_EQ(client->connect(), ClientConnectResult::Connected);
    const auto streaming = [this] {
        std::size_t count = 0;
        for (std::uint32_t source = 0; source < 17; ++source) {
            count += compositor->framesOf(source) > 0 ? 1 : 0;
        }
        return count;
    };
    const auto refused = [this] {
        const auto issues = connection.issues();
        return std::count_if(issues.begin(), issues.end(),
                             [](const Issue& issue) { return issue.message == "Failed to create decode pipeline"; });
    };
    // The streams start on the sender's one-way calls, in no fixed order.
    for (int round = 0; round < 1000 && (streaming() < 16 || refused() < 1); ++round) {
        // No source 99 exists, so this wait simply runs out after 10 ms and serves as the pause
        // between rounds, up to about ten seconds in all.
        compositor->waitForFramesOf(99, 1, std::chrono::milliseconds(10));
    }
    EXPECT_EQ(streaming(), 16u);
    EXPECT_EQ(refused(), 1);
}

TEST_F(VideoStreamClientTest, UnitsOfACodecTheStreamDoesNotListAreDropped)
{
    start({{"0", true}});
    // Set before connect so that even the first frames carry the id 9, while the stream is
    // announced with the codec id 5.
    sender->frameCodec = 9;
    ASSERT_EQ(client->connect(), ClientConnectResult::Connected);
    // The two first requests are answered; nothing reaches a decoder, so nothing more is asked.
    for (int round = 0; round < 200 && sender->framesSent < 2; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The loop ends as soon as two frames are sent, so the pause gives an unwanted third request
    // time to show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(sender->framesSent, 2);
    EXPECT_EQ(compositor->total(), 0u);
}

TEST_F(VideoStreamClientTest, CursorShapesAndPositionsReachTheLocalCursorOverTheConnection)
{
    compositor->localCursor = std::make_shared<DecodeTesting::RecordingLocalCursor>();
    start({{"0", true}});
    ASSERT_EQ(client->connect(), ClientConnectResult::Connected);
    VideoStream::CursorShape shape;
    shape.size = VideoStream::Size(2, 1);
    shape.hotSpot = VideoStream::Point(1, 0);
    shape.tag = 42;
    // The eight image bytes are four for each of the 2 x 1 pixels; the mask fits its two pixels
    // into one byte.
    sender->sendCursorShape(shape, std::vector<Ice::Byte>(8, 0xAB), 1, std::vector<Ice::Byte>(1, 0x80));
    sender->sendCursorPosition(5, 6);
    // The position is sent last, so its arrival ends the wait, and the shape is expected to have
    // arrived by then.
    for (int round = 0; round < 500 && compositor->localCursor->positionCount() == 0; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto shapes = compositor->localCursor->takeShapes();
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].width, 2);
    EXPECT_EQ(shapes[0].height, 1);
    EXPECT_EQ(shapes[0].hotSpot.x, 1);
    EXPECT_EQ(shapes[0].hotSpot.y, 0);
    EXPECT_EQ(shapes[0].xorPixels, std::vector<std::uint8_t>(8, 0xAB));
    EXPECT_EQ(shapes[0].andPixels, std::vector<std::uint8_t>(1, 0x80));
    EXPECT_EQ(shapes[0].trailing, 42);
    EXPECT_EQ(compositor->localCursor->positionCount(), 1u);
}

// Failed connects leave nothing registered.
TEST_F(VideoStreamClientTest, ASenderWithoutTheServiceIsNotSupportedAndLeavesNothingRegistered)
{
    start({{"0", true}});
    sender->network()->removeRemoteService("VideoStreamService");
    EXPECT_EQ(client->connect(), ClientConnectResult::NotSupported);
    EXPECT_TRUE(servants().empty());
    // A successful connect leaves "1" in this property, so "0" shows that the failed one does not
    // count as installed.
    EXPECT_EQ(connection.props->getPropertyValue("Legacy.Video.OverrideInstalled"), "0");
}

TEST_F(VideoStreamClientTest, ASenderWithoutCursorSourceIsStillServed)
{
    start({{"0", true}}, false);
    ASSERT_EQ(client->connect(), ClientConnectResult::Connected);
    EXPECT_EQ(servants().count("CursorObserver/7"), 0u);
    EXPECT_TRUE(compositor->waitForFramesOf(0, 3));
}

TEST_F(VideoStreamClientTest, MissingNetworkOrPropertiesThrowAndDisconnectBeforeConnectIsHarmless)
{
    // Made without start, so the connection has no network yet. That is the first thing connect
    // complains about.
    client = std::make_shared<VideoStreamClient>(ConnectionHolder{&connection, "owner-1"}, compositor);
    client->disconnect();
    try {
        client->connect();
        FAIL() << "no exception";
    } catch (const std::exception& failure) {
        EXPECT_STREQ(failure.what(), "VideoStreamClient::connect - Invalid network object unable to make a connection");
    }
    client.reset();
    EXPECT_EQ(VideoStreamClient(ConnectionHolder{&connection, "x"}, compositor).id(), "VideoStreamClient");

    // Supplies a network, so that the next connect gets past the network check and fails on the
    // properties instead.
    start({});
    NullConnection withoutProperties;
    withoutProperties.net = sender->network();
    try {
        // The client is a temporary, destroyed while the exception unwinds and so before the
        // connection whose address it holds.
        VideoStreamClient(ConnectionHolder{&withoutProperties, "x"}, compositor).connect();
        FAIL() << "no exception";
    } catch (const std::exception& failure) {
        EXPECT_STREQ(failure.what(), "Connection Properties required to make a DisplayStream connection");
    }
    client.reset();
    EXPECT_TRUE(servants().empty());
}

} // namespace
