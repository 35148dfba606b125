// The sender's VideoStream objects on their own: one registration key per published object, the
// experience control's limits (quality within the codecs' range, the desired rate within
// "MaxImageUpdateRate"), and the frames a stream observer skips for a receiver whose connection
// has backed up.
#include "Extensions/Kinetra/VideoStream/Sender/IceProxyHelper.h"
#include "Extensions/Kinetra/VideoStream/Sender/SenderExperienceController.h"
#include "Extensions/Kinetra/VideoStream/Sender/SenderServants.h"
#include "Extensions/Kinetra/VideoStream/Sender/VideoStreamPipelineObserver.h"
#include "Extensions/Kinetra/VideoStream/Sender/testing/SenderLoopback.h"

#include "Extensions/Kinetra/Pipeline/IEncodePipeline.h"
#include "Properties/PropertiesSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <utility>
#include <vector>

using namespace SenderTesting;

namespace {

// A pipeline that keeps the last experience it was given.
class ExperiencePipeline : public Pipeline::IEncodePipeline {
public:
    void start() override {}
    void stop() override {}
    void addDispatcher(std::weak_ptr<Pipeline::VideoSourceObserver>) override {}
    StreamInfo getStreamInfo() override { return {}; }
    void updateExperience(Pipeline::ExperienceConfiguration experience) override
    {
        last = experience;
        ++updates;
    }
    void onDisconnect() override {}
    void initialize(const Sources&) override {}
    bool update(const Pipeline::ImageUpdate&) override { return true; }
    void repeat() override {}
    Pipeline::ExperienceConfiguration currentExperience() const override { return last; }

    Pipeline::ExperienceConfiguration last;
    int updates = 0;
};

struct Fixture {
    explicit Fixture(const std::string& maxRate = "")
    {
        communicator = Ice::initialize();
        adapter = communicator->createObjectAdapterWithEndpoints("Sender", "tcp -h 127.0.0.1 -p 0");
        network = std::make_shared<IceNetwork>(INetwork::AdapterList{{NetworkMode::tcp, adapter}}, NetworkMode::tcp,
                                               1000, std::map<std::string, Ice::ObjectPrx>());
        if (!maxRate.empty()) {
            PropertyInfo info;
            info.name = "MaxImageUpdateRate";
            info.value = maxRate;
            props->registerProperty(info, Utilities::IProperty::DEFAULT);
        }
        connection = std::make_unique<SenderConnection>(network, 1, props, nullptr);
        pipeline->last.evaluationInterval = 30;
    }
    ~Fixture() { communicator->destroy(); }

    Ice::CommunicatorPtr communicator;
    Ice::ObjectAdapterPtr adapter;
    std::shared_ptr<IceNetwork> network;
    std::shared_ptr<Utilities::PropertiesSystem> props = std::make_shared<Utilities::PropertiesSystem>("Telvane");
    std::unique_ptr<SenderConnection> connection;
    std::shared_ptr<ExperiencePipeline> pipeline = std::make_shared<ExperiencePipeline>();
};

using Experience = IceProxyHelper<ExperienceControlService, SenderExperienceController>;

TEST(SenderObjectsTest, ARegistrationKeyIsNeverSharedAndOnlyItsOwnerRemovesIt)
{
    Fixture fixture;
    auto first = Experience::create(fixture.network, ConnectionHolder{fixture.connection.get(), "c"}, "a/0/Default",
                                    fixture.pipeline);
    EXPECT_EQ(first->name(), "ExperienceControl/a/0/Default");
    try {
        Experience::create(fixture.network, ConnectionHolder{fixture.connection.get(), "c"}, "a/0/Default",
                           fixture.pipeline);
        ADD_FAILURE() << "a second object took the key";
    } catch (const Utilities::Exception& e) {
        EXPECT_STREQ(e.what(),
                     "IceProxyHelper::create - An object is already registered as ExperienceControl/a/0/Default");
    }
    EXPECT_EQ(fixture.network->getLocalServiceIdent(first->name()), first->proxy()->ice_getIdentity());

    // A key its owner no longer holds is left to the one that holds it now.
    const Ice::Identity own = first->proxy()->ice_getIdentity();
    fixture.network->removeLocalService(first->name());
    auto second = Experience::create(fixture.network, ConnectionHolder{fixture.connection.get(), "c"}, "a/0/Default",
                                     fixture.pipeline);
    first.reset();
    EXPECT_EQ(fixture.network->getLocalServiceIdent(second->name()), second->proxy()->ice_getIdentity());
    EXPECT_NE(second->proxy()->ice_getIdentity(), own);
    second.reset();
    EXPECT_TRUE(fixture.network->getRegisteredLocalServices().empty());
    EXPECT_THROW(Experience::create(nullptr, ConnectionHolder{fixture.connection.get(), "c"}, "x", fixture.pipeline),
                 Utilities::Exception);
}

TEST(SenderObjectsTest, QualityStaysWithinTheCodecsRangeAndTheRateWithinTheSetting)
{
    struct Row {
        std::string setting;
        std::uint32_t limit;
    };
    for (const Row& row : std::vector<Row>{{"", 15}, {"0", 15}, {"60", 60}}) {
        Fixture fixture(row.setting);
        SenderExperienceController control(ConnectionHolder{fixture.connection.get(), "c"}, "p", fixture.pipeline);
        EXPECT_EQ(control.maxImageUpdateRate(), row.limit) << row.setting;
        control.updateDesiredRate(static_cast<int>(row.limit));
        EXPECT_EQ(fixture.pipeline->last.desiredRate, row.limit);
        const int updates = fixture.pipeline->updates;
        control.updateDesiredRate(static_cast<int>(row.limit) + 1);
        control.updateDesiredRate(-1);
        EXPECT_EQ(fixture.pipeline->updates, updates) << "a rate out of bounds reached the pipeline";
    }

    Fixture fixture;
    SenderExperienceController control(ConnectionHolder{fixture.connection.get(), "c"}, "p", fixture.pipeline);
    for (const auto& row : std::vector<std::pair<int, std::uint32_t>>{{40, 40}, {101, 100}, {-1, 0}, {100, 100}}) {
        control.updateQuality(row.first);
        EXPECT_EQ(fixture.pipeline->last.quality.minimum, row.second) << row.first;
        EXPECT_EQ(fixture.pipeline->last.quality.maximum, row.second) << row.first;
    }
    control.activateAutomation(true);
    VideoStream::ExperienceConfiguration wire;
    wire.updateRate = 12;
    wire.quality = VideoStream::Limits(-20, 900);
    wire.resizeLimits = VideoStream::Limits(0, 720);
    control.updateExperience(wire);
    EXPECT_TRUE(fixture.pipeline->last.automation) << "the receiver's configuration switched automation";
    EXPECT_EQ(fixture.pipeline->last.evaluationInterval, 30u);
    EXPECT_EQ(fixture.pipeline->last.desiredRate, 12u);
    EXPECT_EQ(fixture.pipeline->last.quality.minimum, 0u);
    EXPECT_EQ(fixture.pipeline->last.quality.maximum, 100u);
    EXPECT_EQ(fixture.pipeline->last.thirdLimits.maximum, 720u);
}

// A receiver's pipeline observer that records each chunk's frame and part (the header's first two
// bytes) and, while closed, holds the chunk's dispatch: with one dispatching thread nothing more
// is read from its connection meanwhile.
class GatedPipelineObserver : public VideoStream::EncodePipelineObserver {
public:
    void onStreamStarted(const VideoStream::StreamInfo&, const Ice::Current&) override {}
    void onStreamStopped(Ice::Int, const std::string&, const Ice::Current&) override {}
    void onStreamUpdated(Ice::Byte, const VideoStream::ByteSeq& header, const VideoStream::ByteSeq&,
                         const Ice::Current&) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
        chunks.emplace_back(header.data()[0], header.data()[1]);
        m_changed.notify_all();
    }
    void onInterfacesChanged(const VideoStream::InterfaceMap&, const Ice::Current&) override {}

    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    bool waitForChunk(std::pair<int, int> chunk)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20),
                                  [&] { return !chunks.empty() && chunks.back() == chunk; });
    }
    std::vector<std::pair<int, int>> received()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return chunks;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    std::vector<std::pair<int, int>> chunks;
};

class ClosedConnection : public Ice::CloseCallback {
public:
    explicit ClosedConnection(std::function<void()> closed) : m_closed(std::move(closed)) {}
    void closed(const Ice::ConnectionPtr&) override { m_closed(); }

private:
    std::function<void()> m_closed;
};

// The screen thread's round for one frame of two chunks of 256 KiB, as the encode pipeline makes
// it: the full-update question, the chunks, the frame's end. True when the frame was sent.
bool sendFrame(VideoStreamPipelineObserver& observer, int frame)
{
    static const std::vector<std::uint8_t> bytes(256 * 1024, 0x5A);
    const std::uint64_t missed = observer.missedFrames();
    observer.requiresFullUpdate();
    for (int part = 0; part < 2; ++part) {
        Pipeline::EncodedData chunk;
        chunk.header = {static_cast<std::uint8_t>(frame), static_cast<std::uint8_t>(part)};
        chunk.dataBegin = bytes.data();
        chunk.dataEnd = bytes.data() + bytes.size();
        chunk.dataSize = static_cast<std::uint32_t>(bytes.size());
        observer.onStreamProduced(chunk);
    }
    observer.onDataSent({});
    return observer.missedFrames() == missed;
}

// A receiver that stops reading misses whole frames once two frames wait for its connection, is
// not sent whole frames (for which every receiver of the pipeline would pay) while it is stuck,
// and once caught up gets nothing until the whole frame it then asks for.
TEST(SenderObjectsTest, AStuckReceiverMissesWholeFramesAndResumesWithAWholeOne)
{
    Ice::InitializationData init;
    init.properties = Ice::createProperties();
    init.properties->setProperty("Ice.TCP.SndSize", "65536");
    init.properties->setProperty("Ice.TCP.RcvSize", "65536");
    init.properties->setProperty("Ice.ThreadPool.Server.Size", "1");
    Ice::CommunicatorPtr receiver = Ice::initialize(init);
    Ice::ObjectAdapterPtr adapter = receiver->createObjectAdapterWithEndpoints("Receiver", "tcp -h 127.0.0.1 -p 0");
    IceUtil::Handle<GatedPipelineObserver> servant = new GatedPipelineObserver;
    const Ice::ObjectPrx served = adapter->addWithUUID(servant);
    adapter->activate();
    Fixture fixture;
    const ConnectionHolder holder{fixture.connection.get(), "c"};
    // Bound to its connection, as a receiver's observer always is: a call after the connection is
    // gone fails instead of dialling again.
    const Ice::ObjectPrx dialled = fixture.communicator->stringToProxy(receiver->proxyToString(served));
    auto proxy = std::make_shared<EncodePipelineObserverProxy>(
        VideoStream::EncodePipelineObserverPrx::uncheckedCast(
            dialled->ice_fixed(dialled->ice_getConnection())->ice_oneway()),
        holder);
    auto observer = std::make_shared<VideoStreamPipelineObserver>(holder, "0", "Default", proxy);
    observer->markReady(false);

    // Each frame is sent or skipped whole; the first missed one comes soon, since sending waits
    // for nothing.
    std::vector<bool> sent;
    bool wholeAsked = false;
    while (observer->missedFrames() == 0 && sent.size() < 100) {
        sent.push_back(sendFrame(*observer, static_cast<int>(sent.size())));
        wholeAsked = wholeAsked || observer->requiresFullUpdate();
    }
    ASSERT_GT(observer->missedFrames(), 0u) << "100 frames of a stuck receiver were all sent";
    EXPECT_FALSE(wholeAsked) << "a whole frame was asked for while the receiver was stuck";
    int lastSent = -1;
    for (std::size_t frame = 0; frame < sent.size(); ++frame) {
        lastSent = sent[frame] ? static_cast<int>(frame) : lastSent;
    }

    servant->open();
    ASSERT_TRUE(servant->waitForChunk({lastSent, 1})) << "the frames sent did not arrive";
    // Caught up: a partial frame is skipped and a whole one asked for; the whole one is sent, as is
    // the partial one after it.
    const int next = static_cast<int>(sent.size());
    EXPECT_FALSE(sendFrame(*observer, next)) << "a partial frame followed the missed ones";
    EXPECT_TRUE(sendFrame(*observer, next + 1)) << "the whole frame was skipped";
    EXPECT_TRUE(sendFrame(*observer, next + 2));
    ASSERT_TRUE(servant->waitForChunk({next + 2, 1}));

    std::vector<std::pair<int, int>> expected;
    for (std::size_t frame = 0; frame < sent.size(); ++frame) {
        if (sent[frame]) {
            expected.emplace_back(static_cast<int>(frame), 0);
            expected.emplace_back(static_cast<int>(frame), 1);
        }
    }
    for (int frame : {next + 1, next + 2}) {
        expected.emplace_back(frame, 0);
        expected.emplace_back(frame, 1);
    }
    EXPECT_EQ(servant->received(), expected);
    for (const auto& issue : fixture.connection->issues()) {
        ADD_FAILURE() << "reported: " << issue.message;
    }

    // A call on the connection the receiver closed is reported as one that was waited for would be.
    std::promise<void> closed;
    dialled->ice_getConnection()->setCloseCallback(new ClosedConnection([&closed] { closed.set_value(); }));
    receiver->destroy();
    ASSERT_EQ(closed.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    sendFrame(*observer, next + 3);
    ASSERT_TRUE(fixture.connection->waitForIssues(1, std::chrono::seconds(20)))
        << "the lost connection went unreported";
    const SenderIssue issue = fixture.connection->issues().front();
    EXPECT_EQ(issue.recommendation, 2) << issue.message;
    EXPECT_EQ(issue.reporter, "c");
}

} // namespace
