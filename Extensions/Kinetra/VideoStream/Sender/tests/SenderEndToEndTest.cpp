// The receiver's VideoStream client against the sender's real VideoStream objects over loopback
// TLS: the synthetic desktop's pictures reach the receiver's compositor unchanged, names from the
// receiver are checked before they become identities or settings, a second receiver comes and
// goes while the first streams on, and a receiver that stops reading holds up neither the others
// nor its own tear-down.
#include "Extensions/Kinetra/VideoStream/Sender/testing/SenderLoopback.h"

#include "Extensions/Kinetra/DecodePipeline/testing/RecordingCompositor.h"
#include "Extensions/Kinetra/DecodePipeline/testing/RecordingLocalCursor.h"
#include "Extensions/Kinetra/Pipeline/CursorUpdater.h"
#include "Extensions/Kinetra/Pipeline/IEncodePipeline.h"
#include "Extensions/Kinetra/Pipeline/IVideoSource.h"
#include "Extensions/Kinetra/Pipeline/testing/ScriptedCursor.h"
#include "Extensions/Kinetra/Pipeline/testing/SyntheticScreen.h"
#include "Extensions/Kinetra/VideoComponents/testing/FakeComponents.h"
#include "Extensions/Kinetra/VideoStream/VideoStreamClient.h"
#include "Extensions/Kinetra/VideoStream/testing/StreamingSender.h"
#include "Properties/PropertiesSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

using namespace SenderTesting;
using KinetraCaptureTesting::SyntheticScreen;

namespace {

// Keeps every frame and has a local cursor.
class CursorCompositor : public DecodeTesting::RecordingCompositor {
public:
    std::shared_ptr<Receiver::ILocalCursor> cursor() const override { return localCursor; }
    std::shared_ptr<DecodeTesting::RecordingLocalCursor> localCursor =
        std::make_shared<DecodeTesting::RecordingLocalCursor>();
};

// The receiver program's side of one session: its connection (RAW preferred, H.264 asked for
// first, which this sender cannot encode), the client and a compositor keeping every frame.
struct Receiver {
    Receiver(SenderLoopback& sender, const SenderLoopback::Attached& attached)
    {
        connection.props->setPropertyValue("Legacy.Video.DisplayStream.PreferredCodecOrder",
                                           "RAW Tavix3 Tavix2 JPEGLS1", Utilities::IProperty::USER_CONFIG);
        // The decoder's settings, as the extension registers them in the receiver program.
        for (const auto& row :
             std::vector<std::pair<std::string, std::string>>{{"Video.Decoders.Tavix.Threads", "2"},
                                                              {"Video.Decoders.Tavix.MaxAutoThreads", "2"},
                                                              {"Video.Decoders.Tavix.MaxThreads", "2"}}) {
            PropertyInfo info;
            info.name = row.first;
            info.value = row.second;
            connection.props->registerProperty(info, Utilities::IProperty::DEFAULT);
        }
        connection.net = sender.receiverNetwork(attached);
        compositor->formats = {KinetraTesting::kBgraRaw};
        client = std::make_shared<VideoStreamClient>(ConnectionHolder{&connection, "receiver"}, compositor);
    }
    ~Receiver()
    {
        client->disconnect();
        connection.net.reset();
    }

    VideoStreamTesting::ClientConnection connection;
    std::shared_ptr<CursorCompositor> compositor = std::make_shared<CursorCompositor>();
    std::shared_ptr<VideoStreamClient> client;
};

std::vector<std::uint32_t> colours(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint32_t> pixels(bytes.size() / 4);
    std::memcpy(pixels.data(), bytes.data(), pixels.size() * 4);
    for (auto& pixel : pixels) {
        pixel &= 0xFFFFFF;
    }
    return pixels;
}

// The synthetic desktop's first picture, colours only; it never changes unless a test says so.
std::vector<std::uint32_t> firstPicture()
{
    std::vector<std::uint32_t> picture = SyntheticScreen::pictureAfter(SyntheticScreen::Settings(), 1);
    for (auto& pixel : picture) {
        pixel &= 0xFFFFFF;
    }
    return picture;
}

// The pictures a receiver's compositor gets keep coming until it has count of them: false when
// none arrives for the compositor's wait (a stalled stream), however slowly they come.
bool keepsGettingFrames(DecodeTesting::RecordingCompositor& compositor, std::size_t count)
{
    for (std::size_t seen = compositor.frameCount(); seen < count; seen = compositor.frameCount()) {
        if (!compositor.waitForFrames(seen + 1)) {
            return false;
        }
    }
    return true;
}

// A receiver's pipeline observer that stops in the first chunk it is given until released. Its
// connection's requests are dispatched one at a time, so meanwhile nothing more is read from the
// connection and the sender's side of it backs up.
class StuckPipelineObserver : public VideoStream::EncodePipelineObserver {
public:
    void onStreamStarted(const VideoStream::StreamInfo&, const Ice::Current&) override {}
    void onStreamStopped(Ice::Int, const std::string&, const Ice::Current&) override {}
    void onStreamUpdated(Ice::Byte, const VideoStream::ByteSeq&, const VideoStream::ByteSeq&,
                         const Ice::Current&) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_stuck = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
    }
    void onInterfacesChanged(const VideoStream::InterfaceMap&, const Ice::Current&) override {}

    bool waitUntilStuck()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_stuck; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stuck = false;
    bool m_released = false;
};

// The stuck receiver's source observer: the sender tells it of its pipelines' end at tear-down.
class QuietSourceObserver : public VideoStream::VideoStreamSourceObserver {
public:
    void onEncodePipelineCreated(const std::string&, const VideoStream::PipelineConfiguration&,
                                 const Ice::Current&) override
    {
    }
    void onEncodePipelineDestroyed(const std::string&, const Ice::Current&) override {}
    void onInterfacesChanged(const VideoStream::InterfaceMap&, const Ice::Current&) override {}
};

class SenderEndToEndTest : public ::testing::Test {
protected:
    SenderLoopback sender;
};

TEST_F(SenderEndToEndTest, TheDesktopReachesTheReceiversCompositorPixelForPixelOverTls)
{
    auto primary = sender.attach(1);
    Receiver receiver(sender, primary);
    ASSERT_EQ(receiver.client->connect(), ClientConnectResult::Connected);
    ASSERT_TRUE(receiver.compositor->waitForFrames(1)) << "no frames reached the compositor";
    sender.manager->cursorUpdater()->start({sender.manager->getSource(0).source}, std::make_shared<ScriptedCursor>());
    ASSERT_TRUE(receiver.compositor->localCursor->waitFor(1, 1)) << "the cursor did not reach the receiver";
    EXPECT_EQ(receiver.compositor->localCursor->positions.front(), (Utilities::Geometry::PointT<int>{30, 40}));
    EXPECT_EQ(receiver.compositor->localCursor->shapes.front().xorPixels, std::vector<std::uint8_t>(16, 0x7F));

    const auto expected = firstPicture();
    const std::vector<std::uint8_t> frame = receiver.compositor->frames.front();
    ASSERT_EQ(frame.size(), std::size_t(128 * 96 * 4));
    EXPECT_EQ(colours(frame), expected);

    // The pipeline the receiver had made is the manager's, built from its RAW wish after the H.264
    // wish failed (reported to the sender's connection).
    ASSERT_TRUE(sender.manager->hasPipeline(0, "Default"));
    bool h264Refused = false;
    for (const auto& issue : primary.connection->issues()) {
        h264Refused = h264Refused || issue.recommendation == 0;
    }
    EXPECT_TRUE(h264Refused);

    // The experience control keeps quality within the codecs' range.
    auto pipeline = sender.manager->getPipeline(0, "Default");
    auto controller = VideoStream::VideoStreamControllerPrx::uncheckedCast(
        receiver.connection.net->getRemoteService("VideoStreamService"));
    auto source = controller->getVideoSources().at("0").source;
    auto configuration = source->getConfiguration("Default");
    ASSERT_TRUE(configuration.pipeline);
    EXPECT_EQ(configuration.info.configuration.codecs.at(0).name, "RAW");
    auto experience = VideoStream::ExperienceControlPrx::uncheckedCast(
        VideoStream::EncodePipelinePrx::uncheckedCast(configuration.pipeline)->getInterfaces().at("ExperienceControl"));
    for (const auto& row : std::vector<std::pair<int, std::uint32_t>>{{500, 100}, {-7, 0}, {40, 40}}) {
        experience->updateQuality(row.first);
        EXPECT_EQ(pipeline->currentExperience().quality.maximum, row.second) << row.first;
        EXPECT_EQ(pipeline->currentExperience().quality.minimum, row.second) << row.first;
    }

    receiver.client->disconnect();
    primary.service.reset();
    EXPECT_FALSE(sender.manager->hasPipeline(0, "Default")) << "the primary's pipelines outlive its service";
}

// An Ice dispatch still in flight holds the source's servant when the service ends: the source's
// pipelines go with the service, while its connection is there, and the servant's late release
// (after the connection is gone) touches nothing of it.
TEST_F(SenderEndToEndTest, ASourceHeldByADispatchPastTheServiceEndsWithTheServiceNotWhenLetGo)
{
    auto primary = sender.attach(1);
    Ice::ObjectPtr held;
    {
        Receiver receiver(sender, primary);
        ASSERT_EQ(receiver.client->connect(), ClientConnectResult::Connected);
        ASSERT_TRUE(receiver.compositor->waitForFrames(1)) << "no frames reached the compositor";
        ASSERT_TRUE(sender.manager->hasPipeline(0, "Default"));
        auto controller = VideoStream::VideoStreamControllerPrx::uncheckedCast(
            receiver.connection.net->getRemoteService("VideoStreamService"));
        const Ice::Identity identity = controller->getVideoSources().at("0").source->ice_getIdentity();
        held = primary.connection->network()->getAdapter()->find(identity);
        ASSERT_TRUE(held) << "the source's servant is registered on the sender's adapter";
    }
    primary.service.reset();
    EXPECT_FALSE(sender.manager->hasPipeline(0, "Default")) << "the pipelines went with the service";
    primary.connection.reset();
    held = nullptr;
}

// The accelerated transport lives once per process: this suite is its own CTest entry.
TEST(SenderOverVessaSslTest, TheDesktopReachesTheReceiversCompositorPixelForPixel)
{
    SenderLoopback sender(NetworkMode::vessassl);
    auto primary = sender.attach(1);
    Receiver receiver(sender, primary);
    ASSERT_EQ(receiver.client->connect(), ClientConnectResult::Connected);
    ASSERT_TRUE(receiver.compositor->waitForFrames(1)) << "no frames reached the compositor";
    EXPECT_EQ(colours(receiver.compositor->frames.front()), firstPicture());
    receiver.client->disconnect();
}

TEST_F(SenderEndToEndTest, UnknownPipelinesAndUncheckedNamesAreRefusedWithoutRegisteringAnything)
{
    auto primary = sender.attach(1);
    Receiver receiver(sender, primary);
    auto controller = VideoStream::VideoStreamControllerPrx::uncheckedCast(
        receiver.connection.net->getRemoteService("VideoStreamService"));
    auto source = controller->getVideoSources().at("0").source;
    EXPECT_FALSE(controller->getVideoSource("7").source);
    EXPECT_FALSE(controller->getVideoSource("-1").source);
    EXPECT_FALSE(source->getConfiguration("Unknown").pipeline);
    auto control = VideoStream::PipelineControlPrx::uncheckedCast(source->getInterfaces().at("PipelineControl"));

    VideoStream::EncodeConfiguration raw;
    raw.codecs.push_back(VideoStream::CodecData(0, "RAW", 0, 0, true));
    raw.sourceControllerMode = 1;
    const std::size_t registered = primary.connection->network()->getRegisteredLocalServices().size();
    struct Case {
        std::string name;
        std::map<std::string, std::string> options;
    };
    const std::vector<Case> refused = {
        {"", {}},
        {std::string(65, 'a'), {}},
        {"a/b", {}},
        {"a,b", {}},
        {"a.b", {}},
        {"Default", {{"", "1"}}},
        {"Default", {{"x..y", "1"}}},
        {"Default", {{"x/y", "1"}}},
        {"Default", {{"x", std::string(257, 'v')}}},
    };
    for (const auto& row : refused) {
        VideoStream::EncodeConfiguration wish = raw;
        wish.properties = row.options;
        EXPECT_THROW(control->createEncodePipeline(row.name, VideoStream::EncodeConfigurationSeq{wish}),
                     Ice::UnknownException)
            << row.name;
    }
    VideoStream::EncodeConfigurationSeq tooMany(17, raw);
    EXPECT_THROW(control->createEncodePipeline("Default", tooMany), Ice::UnknownException);
    EXPECT_EQ(primary.connection->network()->getRegisteredLocalServices().size(), registered);
    EXPECT_FALSE(sender.manager->hasPipeline(0, "Default"));

    // An empty list builds nothing and reports nothing; checked options become the pipeline's
    // settings; asking again for the name returns the running pipeline; removal goes through.
    EXPECT_FALSE(control->createEncodePipeline("Default", {}).pipeline);
    EXPECT_TRUE(primary.connection->issues().empty());
    VideoStream::EncodeConfiguration withOption = raw;
    withOption.properties = {{"Video.Custom_1", "x"}, {"Added", "new"}};
    const auto made = control->createEncodePipeline("Default", {withOption});
    ASSERT_TRUE(made.pipeline);
    EXPECT_EQ(control->createEncodePipeline("Default", {}).pipeline, made.pipeline);
    EXPECT_EQ(source->getConfiguration("Default").pipeline, made.pipeline);
    control->removeEncodePipeline("Default");
    EXPECT_FALSE(sender.manager->hasPipeline(0, "Default"));
    EXPECT_FALSE(source->getConfiguration("Default").pipeline);
}

TEST_F(SenderEndToEndTest, ASecondReceiverAttachesAndDetachesWhileTheFirstStreamsOn)
{
    // A corner of the desktop changes with every capture, so frames keep coming.
    SyntheticScreen::Settings changing;
    changing.dirty = {SyntheticScreen::Rect{0, 0, 16, 16}};
    SyntheticScreen::instance().configure(0, changing);
    auto primary = sender.attach(1);
    Receiver first(sender, primary);
    ASSERT_EQ(first.client->connect(), ClientConnectResult::Connected);
    ASSERT_TRUE(first.compositor->waitForFrames(2));

    {
        auto secondary = sender.attach(0);
        Receiver second(sender, secondary);
        auto controller = VideoStream::VideoStreamControllerPrx::uncheckedCast(
            second.connection.net->getRemoteService("VideoStreamService"));
        auto source = controller->getVideoSources().at("0").source;
        EXPECT_TRUE(source->getInterfaces().empty()) << "only the primary connection controls pipelines";
        ASSERT_EQ(second.client->connect(), ClientConnectResult::Connected);
        ASSERT_TRUE(second.compositor->waitForFrames(2)) << "the second receiver gets no frames";
        EXPECT_TRUE(second.connection.issues().empty());
        second.client->disconnect();
    }
    // The second connection's objects are gone; the pipeline and the first receiver's stream stay.
    EXPECT_TRUE(sender.manager->hasPipeline(0, "Default"));
    const std::size_t seen = first.compositor->frameCount();
    EXPECT_TRUE(first.compositor->waitForFrames(seen + 2)) << "the first receiver's stream stopped";
    for (const auto& issue : primary.connection->issues()) {
        EXPECT_NE(issue.recommendation, 2) << issue.message;
    }
}

// Both receivers watch one pipeline, whose encoder hands every receiver's chunks over under one
// process-wide lock: the second stops reading its connection (its observer sits in a frame), the
// first must keep getting frames, many times more data than the stuck connection's buffers hold,
// and the stuck receiver's objects must go while it is still stuck.
TEST(SenderSlowReceiverTest, AReceiverThatStopsReadingHoldsUpNeitherTheOtherNorItsOwnTearDown)
{
    // Small socket buffers: the stuck connection is full after a few of the desktop's pictures.
    constexpr int kSocketBuffer = 64 * 1024;
    SenderLoopback sender(NetworkMode::ssl, kSocketBuffer);
    // The whole desktop changes with every capture: each frame is a whole RAW picture.
    SyntheticScreen::Settings changing;
    changing.dirty = {SyntheticScreen::Rect{0, 0, 128, 96}};
    SyntheticScreen::instance().configure(0, changing);
    auto primary = sender.attach(1);
    Receiver live(sender, primary);
    ASSERT_EQ(live.client->connect(), ClientConnectResult::Connected);
    ASSERT_TRUE(live.compositor->waitForFrames(2));

    auto secondary = sender.attach(0);
    const std::shared_ptr<IceNetwork> network = sender.receiverNetwork(secondary);
    const Ice::ConnectionPtr connection = network->getRemoteService("VideoStreamService")->ice_getConnection();
    connection->setAdapter(network->getAdapter());
    auto controller = VideoStream::VideoStreamControllerPrx::uncheckedCast(
        network->getRemoteService("VideoStreamService")->ice_fixed(connection));
    auto source = VideoStream::VideoStreamSourcePrx::uncheckedCast(
        controller->getVideoSources().at("0").source->ice_fixed(connection));
    const Ice::ObjectPrx sourceObserver = network->registerLocalService(new QuietSourceObserver, "SourceObserver");
    source->registerObserver(sourceObserver->ice_getIdentity());
    auto pipeline = VideoStream::EncodePipelinePrx::uncheckedCast(
        source->getConfiguration("Default").pipeline->ice_fixed(connection));
    IceUtil::Handle<StuckPipelineObserver> stuck = new StuckPipelineObserver;
    const Ice::ObjectPrx pipelineObserver = network->registerLocalService(stuck, "PipelineObserver");
    pipeline->registerObserver(pipelineObserver->ice_getIdentity());
    // One way: the frame it asks for can come in before its reply, and once the stuck observer
    // holds the connection's only reader that reply would never be read.
    VideoStream::EncodePipelinePrx::uncheckedCast(pipeline->ice_oneway())->requestNextFrame(true, 1);
    ASSERT_TRUE(stuck->waitUntilStuck()) << "the second receiver got no frame";

    // The system doubles each buffer it is asked for; a whole picture is 48 KiB. Eight times what
    // the stuck connection's two buffers can hold:
    const std::size_t pictures = 8 * (2 * 2 * kSocketBuffer) / (128 * 96 * 4);
    EXPECT_TRUE(keepsGettingFrames(*live.compositor, live.compositor->frameCount() + pictures))
        << "the first receiver's stream stalled behind the stuck one";

    // Were the tear-down held up, the stuck observer is let go first so that the test ends.
    auto tearDown = std::async(std::launch::async, [&secondary] { secondary.service.reset(); });
    const bool torn = tearDown.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(torn) << "the stuck receiver's objects did not go while it was stuck";
    EXPECT_TRUE(keepsGettingFrames(*live.compositor, live.compositor->frameCount() + 5))
        << "the first receiver's stream stopped with the stuck one's tear-down";
    stuck->release();
    tearDown.get();
    for (const auto& issue : primary.connection->issues()) {
        EXPECT_NE(issue.recommendation, 2) << issue.message;
    }
}

} // namespace
