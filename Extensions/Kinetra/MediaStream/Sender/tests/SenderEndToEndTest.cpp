// The receiver's MediaStream road (libKinetra's MediaStream client with its decode pipelines)
// against this sender's real objects, made as the extension's service mode makes them, over the
// legacy protocol's two halves on loopback TLS: the synthetic desktop, encoded by libx264, is
// decoded by the receiver; its rate and quality requests reach the sender; streams are torn
// down when it leaves; and a receiver that stops answering does not hold the others back.
#include "Extensions/Kinetra/MediaStream/MediaStreamClientProtocol.h"
#include "Extensions/Kinetra/MediaStream/Sender/MediaStreamManagerObserver.h"
#include "Extensions/Kinetra/MediaStream/Sender/StreamControl.h"
#include "Extensions/Kinetra/MediaStream/Sender/testing/MediaStreamSenderHost.h"
#include "Extensions/Kinetra/MediaStream/testing/MediaStreamTestHost.h"

#include "Extensions/Kinetra/Pipeline/CursorUpdater.h"
#include "Extensions/Kinetra/Pipeline/IVideoSource.h"
#include "Extensions/Kinetra/Pipeline/testing/ScriptedCursor.h"
#include "core/LegacyProtocol/Factory/testing/SenderLoopbackTest.h"
#include "core/LegacyProtocol/Network/IceNetwork.h"
#include "utilities/testing/WaitUntil.h"

#include <gtest/gtest.h>

#include <Ice/Ice.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

using namespace MediaStreamSenderTesting;
using KinetraCaptureTesting::SyntheticScreen;
using SenderTesting::ScriptedCursor;
using Utilities::Testing::waitUntil;

namespace {

// A receiver's video plane that holds every call until released (at most thirty seconds).
class StalledVideoPlane : public MediaStream::IMediaPlane {
public:
    void sendData(const MediaStream::StreamSequence&, Ice::Byte, Ice::Byte, const MediaStream::MediaData&,
                  const Ice::Current& current) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_connection = current.con;
        m_released.wait_for(lock, std::chrono::seconds(30), [this] { return m_open; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_released.notify_all();
    }
    // Drops the connection the calls came on, as a receiver that goes away does.
    void dropConnection()
    {
        Ice::ConnectionPtr connection;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            connection = m_connection;
        }
        if (connection)
            connection->close(Ice::ConnectionCloseForcefully);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_open = false;
    Ice::ConnectionPtr m_connection;
};

// A receiver's video plane that refuses every frame.
class RefusingVideoPlane : public MediaStream::IMediaPlane {
public:
    void sendData(const MediaStream::StreamSequence&, Ice::Byte, Ice::Byte, const MediaStream::MediaData&,
                  const Ice::Current&) override
    {
        throw std::runtime_error("frame refused");
    }
};

// A compositor that counts each source's frames and keeps their sizes and the scenes, not their
// pictures: a layout of large displays would hold gigabytes of them. Any thread.
class CountingCompositor : public ICompositor {
public:
    IHardwareDevicePtr getHardwareDevice(const SourceInfo&) const override { return m_device; }
    std::vector<MediaInfo> getSupportedMediaInfo(const SourceInfo&, bool) const override
    {
        return {MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia)};
    }
    void configureScene(const SceneDescription& scene) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_scenes.push_back(scene);
    }
    void resetScene() override {}
    void composite(const ScreenInfo& info) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_frames[info.source.id];
        m_sizes[info.source.id] = {info.frame->getWidth(), info.frame->getHeight()};
    }
    std::shared_ptr<Receiver::ILocalCursor> cursor() const override { return nullptr; }
    void lock() const override {}
    void unlock() const override {}

    std::size_t sourcesWithFrames()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames.size();
    }
    std::pair<unsigned, unsigned> sizeOf(std::uint32_t source)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sizes[source];
    }
    std::vector<SceneDescription> sceneList()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_scenes;
    }

private:
    IHardwareDevicePtr m_device = std::make_shared<RawHardwareDevice>();
    std::mutex m_mutex;
    std::map<std::uint32_t, std::size_t> m_frames;
    std::map<std::uint32_t, std::pair<unsigned, unsigned>> m_sizes;
    std::vector<SceneDescription> m_scenes;
};

// Mean absolute difference of the colour channels of two BGRA pictures of one size.
double meanDifference(const std::vector<std::uint8_t>& picture, const std::vector<std::uint32_t>& reference)
{
    double sum = 0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        for (int channel = 0; channel < 3; ++channel) {
            const int expected = static_cast<int>((reference[i] >> (8 * channel)) & 0xFF);
            sum += std::abs(int(picture[i * 4 + channel]) - expected);
        }
    }
    return sum / (reference.size() * 3.0);
}

class SenderEndToEndTest : public LegacyProtocol::Testing::SenderLoopbackTest {
protected:
    void start(MediaStreamSenderHost::Options options)
    {
        options.capturerPlugin = SYNTHETIC_CAPTURER_PLUGIN;
        host = std::make_unique<MediaStreamSenderHost>(std::move(options));
        sender = host->attach(*m_loop, 1);
        connection.net = m_loop->receiverNetwork;
        const std::string endpoint = m_loop->senderAdapter->getEndpoints().at(0)->toString();
        connection.portNumber = static_cast<unsigned>(std::stoul(endpoint.substr(endpoint.find(" -p ") + 4)));
        client = std::make_shared<KinetraMediaStream::MediaStreamClientProtocol>(
            ConnectionHolder{&connection, "receiver-1"},
            receiverCompositor ? receiverCompositor : std::shared_ptr<ICompositor>(compositor), m_loop->receiverSystem);
    }

    void TearDown() override
    {
        if (client)
            client->disconnect();
        client.reset();
        if (sender.service)
            sender.service->stop();
        sender = {};
        host.reset();
        SenderLoopbackTest::TearDown();
    }

    // The compositor's count of frames, waited for generously: the first frame opens TLS
    // connections and the encoder on a loaded machine.
    bool framesArrive(std::size_t count)
    {
        return waitUntil([&] { return compositor->frameCount() >= count; });
    }

    std::unique_ptr<MediaStreamSenderHost> host;
    MediaStreamSenderHost::Attached sender;
    MediaStreamTesting::MediaStreamConnection connection;
    std::shared_ptr<MediaStreamTesting::SceneCompositor> compositor =
        std::make_shared<MediaStreamTesting::SceneCompositor>();
    // The receiver's compositor when set, compositor otherwise.
    std::shared_ptr<ICompositor> receiverCompositor;
    std::shared_ptr<KinetraMediaStream::MediaStreamClientProtocol> client;
};

TEST_F(SenderEndToEndTest, TheDesktopArrivesDecodedAndTheReceiversRequestsReachTheSender)
{
    MediaStreamSenderHost::Options options;
    options.animated = false;
    start(options);
    connection.set("ImageCodec.Quality", "40");
    connection.set("ImageCodec.AVC.MaxFrameRate", "25");
    ASSERT_EQ(client->connect(), ClientConnectResult::Connected);
    ASSERT_TRUE(framesArrive(1)) << "no frame reached the receiver's compositor";

    const auto frames = compositor->framesOf(0);
    ASSERT_FALSE(frames.empty());
    const auto reference = SyntheticScreen::pictureAfter(SyntheticScreen::Settings(), 1);
    ASSERT_EQ(frames.front().size(), reference.size() * 4);
    // H.264 is lossy; another picture of the pattern differs by about a third of the range.
    EXPECT_LT(meanDifference(frames.front(), reference), 16.0);

    EXPECT_TRUE(waitUntil([&] { return host->sourceManager->configuration().experience.quality.maximum == 40; }))
        << "the receiver's quality did not reach the sender";
    EXPECT_TRUE(waitUntil([&] { return host->sourceManager->updateRate() <= 25; }))
        << "the receiver's rate did not reach the sender";
    // The receiver asked for GPU encoding: the active stream says so.
    EXPECT_EQ(m_loop->receiverSystem->streamControlProxy()->getCapabilities(), "captype:grid;enctype:H264gpu;");
    EXPECT_TRUE(sender.connection->issues().empty());
}

TEST_F(SenderEndToEndTest, TwoDisplaysArriveAsTwoSlicesOfOneScene)
{
    MediaStreamSenderHost::Options options;
    options.screens = {SyntheticScreen::Settings(), SyntheticScreen::Settings()};
    start(options);
    ASSERT_EQ(client->connect(), ClientConnectResult::Connected);
    ASSERT_TRUE(waitUntil([&] { return !compositor->framesOf(0).empty() && !compositor->framesOf(1).empty(); }))
        << "frames of both displays did not arrive";
    const auto scenes = compositor->sceneList();
    ASSERT_FALSE(scenes.empty());
    const SceneDescription& scene = scenes.back();
    ASSERT_EQ(scene.size(), 2u);
    EXPECT_EQ(scene[0].rect, (Utilities::Geometry::RectangleT<int>{0, 0, 128, 96}));
    EXPECT_EQ(scene[1].rect, (Utilities::Geometry::RectangleT<int>{128, 0, 256, 96}));
}

struct LayoutCase {
    const char* name;
    int displays;
    int width, height;
};

class DisplayLayoutTest : public SenderEndToEndTest, public ::testing::WithParamInterface<LayoutCase> {};

// The sender's displays as real multi-display desktops lay them out, side by side, each encoded by
// libx264: every display reaches the receiver decoded at its size, in one scene.
TEST_P(DisplayLayoutTest, EveryDisplayOfALargeLayoutArrivesDecoded)
{
    const LayoutCase& row = GetParam();
    MediaStreamSenderHost::Options options;
    options.animated = false;
    for (int i = 0; i < row.displays; ++i) {
        SyntheticScreen::Settings screen;
        screen.width = row.width;
        screen.height = row.height;
        screen.x = i * row.width;
        options.screens.resize(std::size_t(i) + 1);
        options.screens.back() = screen;
    }
    auto counting = std::make_shared<CountingCompositor>();
    receiverCompositor = counting;
    start(options);
    ASSERT_EQ(client->connect(), ClientConnectResult::Connected);
    EXPECT_TRUE(
        waitUntil([&] { return counting->sourcesWithFrames() == std::size_t(row.displays); }, std::chrono::seconds(60)))
        << counting->sourcesWithFrames() << " of " << row.displays << " displays arrived";
    const auto scenes = counting->sceneList();
    ASSERT_FALSE(scenes.empty());
    ASSERT_EQ(scenes.back().size(), std::size_t(row.displays));
    for (int i = 0; i < row.displays; ++i) {
        EXPECT_EQ(scenes.back()[i].rect,
                  (Utilities::Geometry::RectangleT<int>{i * row.width, 0, (i + 1) * row.width, row.height}));
        EXPECT_EQ(counting->sizeOf(std::uint32_t(i)), std::make_pair(unsigned(row.width), unsigned(row.height)));
    }
    EXPECT_TRUE(connection.issues().empty());
}

INSTANTIATE_TEST_SUITE_P(Layouts, DisplayLayoutTest,
                         ::testing::Values(LayoutCase{"Eight4096x2304", 8, 4096, 2304},
                                           LayoutCase{"Four7680x4320", 4, 7680, 4320}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SenderEndToEndTest, TheCursorReachesTheReceiver)
{
    start(MediaStreamSenderHost::Options());
    ASSERT_EQ(client->connect(), ClientConnectResult::Connected);
    ASSERT_TRUE(framesArrive(1));
    const auto observer = sender.service->streamControl()->currentObserver();
    ASSERT_TRUE(waitUntil([&] { return observer->hasCursorObserver(); }));
    host->sources->cursorUpdater()->start({host->sources->getSource(0).source}, std::make_shared<ScriptedCursor>());
    // The updater first reports what it last saw (nothing), then the desktop's cursor.
    const Utilities::Geometry::PointT<int> expected{30, 40};
    EXPECT_TRUE(waitUntil([&] {
        const auto positions = compositor->localCursor->takePositions();
        return std::find(positions.begin(), positions.end(), expected) != positions.end();
    })) << "the cursor's position did not reach the receiver";
    EXPECT_TRUE(waitUntil([&] {
        for (const auto& shape : compositor->localCursor->takeShapes()) {
            if (shape.width == 2 && shape.xorPixels == std::vector<std::uint8_t>(16, 0x7F))
                return true;
        }
        return false;
    })) << "the cursor's shape did not reach the receiver";
    host->sources->cursorUpdater()->stop();
}

// The receiver leaves: its streams go, and with the last receiver the sender's MediaStream
// pipelines. A second video stream while one exists is refused without upsetting that count.
TEST_F(SenderEndToEndTest, StreamsAndPipelinesGoWithTheLastReceiver)
{
    start(MediaStreamSenderHost::Options());
    ASSERT_EQ(client->connect(), ClientConnectResult::Connected);
    ASSERT_TRUE(framesArrive(1));
    EXPECT_EQ(host->sourceManager->attachCount(), 1);
    const auto streamControl = m_loop->receiverSystem->streamControlProxy();
    EXPECT_THROW(streamControl->createVideoStream(1), std::exception);
    EXPECT_EQ(host->sourceManager->attachCount(), 1);
    EXPECT_TRUE(host->sourceManager->isActive());
    const auto services = m_loop->senderNetwork->getRegisteredLocalServices();
    EXPECT_EQ(services.count("video" + sender.service->uniqueId()), 1u);
    EXPECT_EQ(services.count("MediaSourcevideo" + sender.service->uniqueId()), 1u);

    // The receiver's one-way destroy calls are dispatched on the sender's Ice threads after its
    // disconnect returns, and they change the registry there; the test waits on the object
    // adapters, which are safe to ask from any thread and lose each identity only after the
    // registry has dropped its names, and then reads the registry once.
    const char* const kinds[] = {"video", "MediaSourcevideo", "cursor", "notification"};
    std::vector<Ice::Identity> identities;
    for (const char* kind : kinds)
        identities.push_back(m_loop->senderNetwork->getLocalServiceIdent(kind + sender.service->uniqueId()));
    const auto adapters = m_loop->senderNetwork->getAdapters();
    client->disconnect();
    EXPECT_TRUE(waitUntil([&] { return host->sourceManager->attachCount() == 0; }));
    EXPECT_TRUE(waitUntil([&] { return !host->sourceManager->isActive(); }));
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& adapter : adapters) {
            for (const auto& identity : identities) {
                if (adapter.second->find(identity))
                    return false;
            }
        }
        return true;
    })) << "a stream's object stayed in the sender's object adapter";
    const auto left = m_loop->senderNetwork->getRegisteredLocalServices();
    for (const char* kind : kinds)
        EXPECT_EQ(left.count(kind + sender.service->uniqueId()), 0u) << kind;
}

// A second receiver served by its own loopback, whose video plane is the given servant, with its
// manager observer attached to the sender's source manager and started. The first receiver keeps
// streaming meanwhile.
class SecondReceiver {
public:
    SecondReceiver(MediaStreamSenderHost& host, const LegacyProtocol::Testing::TestPki::Credential& ca,
                   const LegacyProtocol::Testing::TestPki::Credential& leaf, const Ice::ObjectPtr& plane)
        : m_host(host), loop(ca, leaf)
    {
        loop.connect();
        loop.senderAdapter->add(plane, Ice::stringToIdentity("secondVideo"));
        connection = std::make_unique<SenderConnection>(
            loop.senderNetwork, 0, host.plugins.properties()->createSubProperties("Second"), host.statistics);
        observer = std::make_shared<MediaStreamManagerObserver>(ConnectionHolder{connection.get(), "second"},
                                                                PlaneIds{"secondVideo", "secondCursor", "secondNotice"},
                                                                host.sourceManager);
        host.sourceManager->attachObserver(observer);
        Ice::Current current;
        current.con = loop.senderService("StreamControl")->ice_getConnection();
        observer->connect(current);
        observer->start();
    }
    ~SecondReceiver()
    {
        observer->disconnect();
        m_host.sourceManager->notifyDisconnect(observer);
        observer.reset();
        loop.senderAdapter->remove(Ice::stringToIdentity("secondVideo"));
    }
    bool reported(int recommendation) const
    {
        for (const auto& issue : connection->issues()) {
            if (issue.recommendation == recommendation && issue.reporter == "second")
                return true;
        }
        return false;
    }

    MediaStreamSenderHost& m_host;
    LegacyProtocol::Testing::LegacyLoopback loop;
    std::unique_ptr<SenderConnection> connection;
    std::shared_ptr<MediaStreamManagerObserver> observer;
};

// A receiver that stops answering holds at most the rate plus one calls and misses frames, while
// the first receiver's frames keep coming from the same pipelines. When its connection is lost,
// the calls it held are reported (recommendation 2) and no longer counted.
TEST_F(SenderEndToEndTest, AReceiverThatStopsAnsweringDoesNotStallTheOthers)
{
    start(MediaStreamSenderHost::Options());
    ASSERT_EQ(client->connect(), ClientConnectResult::Connected);
    ASSERT_TRUE(framesArrive(1));

    IceUtil::Handle<StalledVideoPlane> plane = new StalledVideoPlane();
    SecondReceiver stalled(*host, s_ca, s_leaf, plane);
    const std::size_t limit = host->sourceManager->updateRate() + 1;
    EXPECT_TRUE(waitUntil([&] { return stalled.observer->unansweredCalls() >= limit; }))
        << stalled.observer->unansweredCalls() << " of " << limit;
    const std::size_t before = compositor->frameCount();
    EXPECT_TRUE(framesArrive(before + 10)) << "the answering receiver stalled";
    EXPECT_LE(stalled.observer->unansweredCalls(), limit);

    plane->dropConnection();
    EXPECT_TRUE(waitUntil([&] { return stalled.reported(2); })) << "the lost connection was not reported";
    EXPECT_TRUE(waitUntil([&] { return stalled.observer->unansweredCalls() == 0; }));
    plane->release();
}

// The replies of sendData are read: a receiver that refuses frames is reported (recommendation 0).
TEST_F(SenderEndToEndTest, ARefusedFrameIsReported)
{
    start(MediaStreamSenderHost::Options());
    ASSERT_EQ(client->connect(), ClientConnectResult::Connected);
    SecondReceiver refusing(*host, s_ca, s_leaf, new RefusingVideoPlane());
    EXPECT_TRUE(waitUntil([&] { return refusing.reported(0); })) << "the refusal was not reported";
    EXPECT_FALSE(refusing.reported(2));
}

} // namespace
