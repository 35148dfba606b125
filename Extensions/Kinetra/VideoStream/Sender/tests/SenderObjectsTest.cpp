// The sender's VideoStream objects on their own: one registration key per published object, the
// experience control's limits (quality within the codecs' range, the desired rate within
// "MaxImageUpdateRate"), the frames a stream observer skips for a receiver whose connection has
// backed up, and the notices the other observer proxies hold back for it.
#include "Extensions/Kinetra/VideoStream/Sender/CursorSourceObserverProxy.h"
#include "Extensions/Kinetra/VideoStream/Sender/ExperienceObserverProxy.h"
#include "Extensions/Kinetra/VideoStream/Sender/IceProxyHelper.h"
#include "Extensions/Kinetra/VideoStream/Sender/SenderExperienceController.h"
#include "Extensions/Kinetra/VideoStream/Sender/SenderServants.h"
#include "Extensions/Kinetra/VideoStream/Sender/VideoStreamControllerObserverProxy.h"
#include "Extensions/Kinetra/VideoStream/Sender/VideoStreamPipelineObserver.h"
#include "Extensions/Kinetra/VideoStream/Sender/VideoStreamSourceObserverProxy.h"
#include "Extensions/Kinetra/VideoStream/Sender/testing/SenderLoopback.h"

#include "Extensions/Kinetra/Pipeline/IEncodePipeline.h"
#include "Properties/PropertiesSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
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

// Every socket's send and receive buffer of that size; 0: the system's.
Ice::InitializationData socketBuffers(int bytes)
{
    Ice::InitializationData init;
    init.properties = Ice::createProperties();
    if (bytes != 0) {
        init.properties->setProperty("Ice.TCP.SndSize", std::to_string(bytes));
        init.properties->setProperty("Ice.TCP.RcvSize", std::to_string(bytes));
    }
    return init;
}

struct Fixture {
    explicit Fixture(const std::string& maxRate = "", int socketBuffer = 0)
    {
        communicator = Ice::initialize(socketBuffers(socketBuffer));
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

// What a receiver's observer was told, in order. While closed, the first call holds the
// receiver's dispatching thread: with one such thread nothing more is read from its connection
// meanwhile.
template <typename Record> class GatedLog {
public:
    void add(Record record)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
        m_records.push_back(std::move(record));
        m_changed.notify_all();
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    bool waitUntil(const std::function<bool(const std::vector<Record>&)>& condition)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return condition(m_records); });
    }
    std::vector<Record> records()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    std::vector<Record> m_records;
};

// A receiver's pipeline observer that records each chunk's frame and part (the header's first two
// bytes), held while closed.
class GatedPipelineObserver : public VideoStream::EncodePipelineObserver, public GatedLog<std::pair<int, int>> {
public:
    void onStreamStarted(const VideoStream::StreamInfo&, const Ice::Current&) override {}
    void onStreamStopped(Ice::Int, const std::string&, const Ice::Current&) override {}
    void onStreamUpdated(Ice::Byte, const VideoStream::ByteSeq& header, const VideoStream::ByteSeq&,
                         const Ice::Current&) override
    {
        add({header.data()[0], header.data()[1]});
    }
    void onInterfacesChanged(const VideoStream::InterfaceMap&, const Ice::Current&) override {}

    bool waitForChunk(std::pair<int, int> chunk)
    {
        return waitUntil([&](const auto& chunks) { return !chunks.empty() && chunks.back() == chunk; });
    }
};

// A receiver communicator with every socket buffer of that size and one dispatching thread.
Ice::CommunicatorPtr receiverWithSmallBuffers(int bytes)
{
    Ice::InitializationData init = socketBuffers(bytes);
    init.properties->setProperty("Ice.ThreadPool.Server.Size", "1");
    return Ice::initialize(init);
}

class ClosedConnection : public Ice::CloseCallback {
public:
    explicit ClosedConnection(std::function<void()> closed) : m_closed(std::move(closed)) {}
    void closed(const Ice::ConnectionPtr&) override { m_closed(); }

private:
    std::function<void()> m_closed;
};

// The screen thread's round for one frame of two chunks of 256 KiB, as the encode pipeline makes
// it: the full-update question, the chunks, the frame's end; `between` runs after the question.
// True when the frame was sent.
bool sendFrame(VideoStreamPipelineObserver& observer, int frame, const std::function<void()>& between = {})
{
    static const std::vector<std::uint8_t> bytes(256 * 1024, 0x5A);
    const std::uint64_t missed = observer.missedFrames();
    observer.requiresFullUpdate();
    if (between) {
        between();
    }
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

// A receiver on its own communicator whose observer holds every chunk's dispatch until opened,
// with small socket buffers and one dispatching thread, and the sender's stream observer of it.
struct StuckReceiver {
    StuckReceiver()
    {
        receiver = receiverWithSmallBuffers(64 * 1024);
        Ice::ObjectAdapterPtr adapter = receiver->createObjectAdapterWithEndpoints("Receiver", "tcp -h 127.0.0.1 -p 0");
        const Ice::ObjectPrx served = adapter->addWithUUID(servant);
        adapter->activate();
        // Bound to its connection, as a receiver's observer always is: a call after the
        // connection is gone fails instead of dialling again.
        dialled = fixture.communicator->stringToProxy(receiver->proxyToString(served));
        auto proxy = std::make_shared<EncodePipelineObserverProxy>(
            VideoStream::EncodePipelineObserverPrx::uncheckedCast(
                dialled->ice_fixed(dialled->ice_getConnection())->ice_oneway()),
            holder);
        observer = std::make_shared<VideoStreamPipelineObserver>(holder, "0", "Default", proxy);
        observer->markReady(false);
    }
    ~StuckReceiver()
    {
        // A test that failed before the drain must not wait for the held dispatch.
        servant->open();
        observer.reset();
        if (receiver) {
            receiver->destroy();
        }
    }

    // Frames until the first is missed (it comes soon, since sending waits for nothing); whether
    // each was sent. Fails the test when a whole frame is asked for meanwhile.
    std::vector<bool> sendUntilOneIsMissed()
    {
        std::vector<bool> sent;
        bool wholeAsked = false;
        while (observer->missedFrames() == 0 && sent.size() < 100) {
            sent.push_back(sendFrame(*observer, static_cast<int>(sent.size())));
            wholeAsked = wholeAsked || observer->requiresFullUpdate();
        }
        EXPECT_GT(observer->missedFrames(), 0u) << "100 frames of a stuck receiver were all sent";
        EXPECT_FALSE(wholeAsked) << "a whole frame was asked for while the receiver was stuck";
        return sent;
    }
    // Opens the observer and waits until the last frame sent has arrived.
    bool drain(const std::vector<bool>& sent)
    {
        int lastSent = -1;
        for (std::size_t frame = 0; frame < sent.size(); ++frame) {
            lastSent = sent[frame] ? static_cast<int>(frame) : lastSent;
        }
        servant->open();
        return servant->waitForChunk({lastSent, 1});
    }

    Fixture fixture;
    const ConnectionHolder holder{fixture.connection.get(), "c"};
    Ice::CommunicatorPtr receiver;
    IceUtil::Handle<GatedPipelineObserver> servant = new GatedPipelineObserver;
    Ice::ObjectPrx dialled;
    std::shared_ptr<VideoStreamPipelineObserver> observer;
};

std::vector<std::pair<int, int>> chunksOf(const std::vector<bool>& sent, const std::vector<int>& more)
{
    std::vector<std::pair<int, int>> chunks;
    for (std::size_t frame = 0; frame < sent.size(); ++frame) {
        if (sent[frame]) {
            chunks.emplace_back(static_cast<int>(frame), 0);
            chunks.emplace_back(static_cast<int>(frame), 1);
        }
    }
    for (int frame : more) {
        chunks.emplace_back(frame, 0);
        chunks.emplace_back(frame, 1);
    }
    return chunks;
}

// A receiver that stops reading misses whole frames once two frames wait for its connection, is
// not sent whole frames (for which every receiver of the pipeline would pay) while it is stuck,
// and once caught up gets nothing until a whole frame: a frame whose question came while it was
// stuck is skipped and a whole one asked for, which is sent, as is the partial one after it.
TEST(SenderObjectsTest, AStuckReceiverMissesWholeFramesAndResumesWithAWholeOne)
{
    StuckReceiver stuck;
    const std::vector<bool> sent = stuck.sendUntilOneIsMissed();
    const int next = static_cast<int>(sent.size());
    bool drained = false;
    EXPECT_FALSE(sendFrame(*stuck.observer, next, [&] { drained = stuck.drain(sent); }))
        << "a partial frame followed the missed ones";
    ASSERT_TRUE(drained) << "the frames sent did not arrive";
    EXPECT_TRUE(sendFrame(*stuck.observer, next + 1)) << "the whole frame was skipped";
    EXPECT_TRUE(sendFrame(*stuck.observer, next + 2));
    ASSERT_TRUE(stuck.servant->waitForChunk({next + 2, 1}));
    EXPECT_EQ(stuck.servant->records(), chunksOf(sent, {next + 1, next + 2}));
    for (const auto& issue : stuck.fixture.connection->issues()) {
        ADD_FAILURE() << "reported: " << issue.message;
    }

    // A call on the connection the receiver closed is reported as one that was waited for would be.
    std::promise<void> closed;
    stuck.dialled->ice_getConnection()->setCloseCallback(new ClosedConnection([&closed] { closed.set_value(); }));
    stuck.receiver->destroy();
    stuck.receiver = nullptr;
    ASSERT_EQ(closed.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    sendFrame(*stuck.observer, next + 3);
    ASSERT_TRUE(stuck.fixture.connection->waitForIssues(1, std::chrono::seconds(20)))
        << "the lost connection went unreported";
    const SenderIssue issue = stuck.fixture.connection->issues().front();
    EXPECT_EQ(issue.recommendation, 2) << issue.message;
    EXPECT_EQ(issue.reporter, "c");
}

// The same receiver caught up while the screen is still: the screen thread's rounds make no chunk,
// yet the first question after the drain asks for the whole frame, which is then sent.
TEST(SenderObjectsTest, AReceiverThatCaughtUpOnAStillScreenIsSentAWholeFrame)
{
    StuckReceiver stuck;
    const std::vector<bool> sent = stuck.sendUntilOneIsMissed();
    ASSERT_TRUE(stuck.drain(sent)) << "the frames sent did not arrive";
    // A still picture's round: the question and the frame's end, with nothing encoded.
    const bool wholeAsked = stuck.observer->requiresFullUpdate();
    stuck.observer->onDataSent({});
    EXPECT_TRUE(wholeAsked) << "the receiver that caught up is left with a picture lacking the missed frames";
    const int next = static_cast<int>(sent.size());
    EXPECT_TRUE(sendFrame(*stuck.observer, next)) << "the whole frame was skipped";
    ASSERT_TRUE(stuck.servant->waitForChunk({next, 1}));
    EXPECT_EQ(stuck.servant->records(), chunksOf(sent, {next}));
    EXPECT_FALSE(stuck.observer->requiresFullUpdate()) << "whole frames went on after the one owed";
}

// What a receiver's observers were told: the kind of each notice and the number it carried.
using Inbox = GatedLog<std::pair<std::string, long long>>;

// The number the newest notice of each kind carried.
std::map<std::string, long long> newestOf(const std::vector<std::pair<std::string, long long>>& told)
{
    std::map<std::string, long long> newest;
    for (const auto& notice : told) {
        newest[notice.first] = notice.second;
    }
    return newest;
}

long long numberOf(const std::map<std::string, Ice::ObjectPrx>& interfaces)
{
    return interfaces.empty() ? -1 : std::stoll(interfaces.begin()->first);
}

class CursorInbox : public VideoStream::CursorSourceObserver {
public:
    explicit CursorInbox(Inbox& inbox) : m_inbox(inbox) {}
    void onCurrentCursorCodecs(const VideoStream::CodecIdSeq& codecs, const Ice::Current&) override
    {
        m_inbox.add({"codecs", codecs.empty() ? -1 : codecs.begin()->id});
    }
    void onCursorPositionUpdate(Ice::Int x, Ice::Int, const Ice::Current&) override { m_inbox.add({"position", x}); }
    void onCursorShapeUpdated(const VideoStream::CursorShape& shape, Ice::Byte, const VideoStream::ByteSeq& image,
                              Ice::Byte, const VideoStream::ByteSeq&, const Ice::Current&) override
    {
        // The tag, unless the bytes are not the shape's own.
        const bool own = !image.empty() && *(image.end() - 1) == static_cast<Ice::Byte>(shape.tag);
        m_inbox.add({"shape", own ? shape.tag : -1});
    }

private:
    Inbox& m_inbox;
};

class ExperienceInbox : public VideoStream::ExperienceObserver {
public:
    explicit ExperienceInbox(Inbox& inbox) : m_inbox(inbox) {}
    void onExperienceChanged(const VideoStream::ExperienceState& state, const Ice::Current&) override
    {
        m_inbox.add({"experience", state.quality});
    }

private:
    Inbox& m_inbox;
};

class ControllerInbox : public VideoStream::VideoStreamControllerObserver {
public:
    explicit ControllerInbox(Inbox& inbox) : m_inbox(inbox) {}
    void onSourcesChanging(const Ice::Current&) override { m_inbox.add({"changing", 0}); }
    void onSourcesChanged(const VideoStream::SourceUpdateMap& sources, const Ice::Current&) override
    {
        m_inbox.add({"sources", sources.empty() ? -1 : std::stoll(sources.begin()->first)});
    }
    void onInterfacesChanged(const VideoStream::InterfaceMap& interfaces, const Ice::Current&) override
    {
        m_inbox.add({"controller interfaces", numberOf(interfaces)});
    }

private:
    Inbox& m_inbox;
};

class SourceInbox : public VideoStream::VideoStreamSourceObserver {
public:
    explicit SourceInbox(Inbox& inbox) : m_inbox(inbox) {}
    void onEncodePipelineCreated(const std::string& name, const VideoStream::PipelineConfiguration&,
                                 const Ice::Current&) override
    {
        m_inbox.add({"pipeline " + name, 1});
    }
    void onEncodePipelineDestroyed(const std::string& name, const Ice::Current&) override
    {
        m_inbox.add({"pipeline " + name, 0});
    }
    void onInterfacesChanged(const VideoStream::InterfaceMap& interfaces, const Ice::Current&) override
    {
        m_inbox.add({"source interfaces", numberOf(interfaces)});
    }

private:
    Inbox& m_inbox;
};

// A receiver that takes nothing from its connection while the cursor moves and changes shape
// (shapes of 64 KiB) and the experience, the sources and the interfaces keep changing: what the
// sender holds for it stays a few calls of each kind, not one per change, and once it reads again
// it is told the newest of each, a held shape with its own bytes.
TEST(SenderObjectsTest, NoticesToAReceiverThatTakesNothingAreBoundedAndEndWithTheNewest)
{
    constexpr int kSocketBuffer = 64 * 1024;
    Ice::CommunicatorPtr receiver = receiverWithSmallBuffers(kSocketBuffer);
    Inbox inbox;
    Ice::ObjectAdapterPtr adapter = receiver->createObjectAdapterWithEndpoints("Receiver", "tcp -h 127.0.0.1 -p 0");
    std::vector<Ice::ObjectPrx> served;
    for (const Ice::ObjectPtr& servant : std::vector<Ice::ObjectPtr>{
             new CursorInbox(inbox), new ExperienceInbox(inbox), new ControllerInbox(inbox), new SourceInbox(inbox)}) {
        served.push_back(adapter->addWithUUID(servant));
    }
    adapter->activate();

    Fixture fixture("", kSocketBuffer);
    const ConnectionHolder holder{fixture.connection.get(), "c"};
    // One connection for all, one-way, as the observable servants make them.
    std::vector<Ice::ObjectPrx> dialled;
    for (const Ice::ObjectPrx& proxy : served) {
        dialled.push_back(fixture.communicator->stringToProxy(receiver->proxyToString(proxy))->ice_oneway());
    }
    const Ice::ConnectionPtr connection = dialled.front()->ice_getConnection();
    for (Ice::ObjectPrx& proxy : dialled) {
        proxy = proxy->ice_fixed(connection);
    }
    auto cursor = std::make_shared<CursorSourceObserverProxy>(
        VideoStream::CursorSourceObserverPrx::uncheckedCast(dialled[0]), holder);
    auto experience = std::make_shared<ExperienceObserverProxy>(
        VideoStream::ExperienceObserverPrx::uncheckedCast(dialled[1]), holder);
    auto controller = std::make_shared<VideoStreamControllerObserverProxy>(
        VideoStream::VideoStreamControllerObserverPrx::uncheckedCast(dialled[2]), holder);
    auto source = std::make_shared<VideoStreamSourceObserverProxy>(
        VideoStream::VideoStreamSourceObserverPrx::uncheckedCast(dialled[3]), holder);

    struct Flood {
        std::string kind;
        int changes;
        std::function<void(int)> tell;
    };
    std::vector<std::uint8_t> image(64 * 1024);
    const std::vector<Flood> floods = {
        {"shape", 200,
         [&](int i) {
             VideoStream::CursorShape shape;
             shape.tag = i % 200;
             std::fill(image.begin(), image.end(), static_cast<std::uint8_t>(shape.tag));
             cursor->onCursorShapeUpdated(shape, 32, LegacyProtocol::WireByteView(image), 1,
                                          LegacyProtocol::WireByteView());
         }},
        {"position", 5000, [&](int i) { cursor->onCursorPositionUpdate(i, 0); }},
        {"codecs", 1000, [&](int i) { cursor->onCurrentCursorCodecs({VideoStream::CodecId(i % 100, "RAW")}); }},
        {"experience", 1000,
         [&](int i) {
             VideoStream::ExperienceState state;
             state.quality = i;
             experience->onExperienceChanged(state);
         }},
        {"changing", 1000, [&](int) { controller->onSourcesChanging(); }},
        {"sources", 1000,
         [&](int i) {
             controller->onSourcesChanged({{std::to_string(i), {}}});
         }},
        {"controller interfaces", 1000,
         [&](int i) {
             controller->onInterfacesChanged({{std::to_string(i), nullptr}});
         }},
        {"pipeline Default", 1000,
         [&](int i) {
             if (i % 2 == 0) {
                 source->onEncodePipelineCreated("Default", {});
             } else {
                 source->onEncodePipelineDestroyed("Default");
             }
         }},
        {"source interfaces", 1000,
         [&](int i) {
             source->onInterfacesChanged({{std::to_string(i), nullptr}});
         }},
    };
    // The shapes first: they fill the connection's buffers, so every later notice finds it full.
    for (const Flood& flood : floods) {
        for (int i = 0; i < flood.changes; ++i) {
            flood.tell(i);
        }
    }
    const std::map<std::string, long long> newest = {{"shape", 199},
                                                     {"position", 4999},
                                                     {"codecs", 99},
                                                     {"experience", 999},
                                                     {"changing", 0},
                                                     {"sources", 999},
                                                     {"controller interfaces", 999},
                                                     {"pipeline Default", 0},
                                                     {"source interfaces", 999}};

    inbox.open();
    EXPECT_TRUE(inbox.waitUntil([&](const auto& told) { return newestOf(told) == newest; }))
        << "the receiver was not told the newest of every kind";
    std::map<std::string, int> counts;
    for (const auto& notice : inbox.records()) {
        ++counts[notice.first];
    }
    for (const Flood& flood : floods) {
        const auto told = counts.find(flood.kind);
        ASSERT_NE(told, counts.end()) << flood.kind;
        // The connection's buffers hold a few shapes; of the rest, two calls of each kind and the
        // held ones, with room for two more: a pipeline's end and its making are held apart.
        const int held = flood.kind == "pipeline Default" ? 2 : 1;
        EXPECT_LE(told->second, flood.kind == "shape" ? 20 : 2 + held + 2) << flood.kind << " of " << flood.changes;
    }
    EXPECT_TRUE(fixture.connection->issues().empty());
    cursor.reset();
    experience.reset();
    controller.reset();
    source.reset();
    receiver->destroy();
}

// A source's pipeline replaced while its receiver takes nothing: the receiver, once it reads again,
// is told the old pipeline's end and then the new one, in that order, not the new one alone (it
// would stay attached to the removed pipeline).
TEST(SenderObjectsTest, APipelineReplacedBehindABackedUpReceiverIsToldGoneThenMade)
{
    constexpr int kSocketBuffer = 64 * 1024;
    Ice::CommunicatorPtr receiver = receiverWithSmallBuffers(kSocketBuffer);
    Inbox inbox;
    Ice::ObjectAdapterPtr adapter = receiver->createObjectAdapterWithEndpoints("Receiver", "tcp -h 127.0.0.1 -p 0");
    const Ice::ObjectPrx cursorServed = adapter->addWithUUID(new CursorInbox(inbox));
    const Ice::ObjectPrx sourceServed = adapter->addWithUUID(new SourceInbox(inbox));
    adapter->activate();

    Fixture fixture("", kSocketBuffer);
    const ConnectionHolder holder{fixture.connection.get(), "c"};
    const Ice::ObjectPrx cursorDialled =
        fixture.communicator->stringToProxy(receiver->proxyToString(cursorServed))->ice_oneway();
    const Ice::ConnectionPtr connection = cursorDialled->ice_getConnection();
    const Ice::ObjectPrx sourceDialled =
        fixture.communicator->stringToProxy(receiver->proxyToString(sourceServed))->ice_oneway()->ice_fixed(connection);
    auto cursor = std::make_shared<CursorSourceObserverProxy>(
        VideoStream::CursorSourceObserverPrx::uncheckedCast(cursorDialled->ice_fixed(connection)), holder);
    auto source = std::make_shared<VideoStreamSourceObserverProxy>(
        VideoStream::VideoStreamSourceObserverPrx::uncheckedCast(sourceDialled), holder);

    // Shapes of 64 KiB fill the connection's buffers; then the source's own window fills.
    std::vector<std::uint8_t> image(64 * 1024);
    for (int i = 0; i < 40; ++i) {
        VideoStream::CursorShape shape;
        shape.tag = i;
        std::fill(image.begin(), image.end(), static_cast<std::uint8_t>(i));
        cursor->onCursorShapeUpdated(shape, 32, LegacyProtocol::WireByteView(image), 1, LegacyProtocol::WireByteView());
    }
    for (std::size_t i = 0; i < ObserverCallWindow::kMaxUnwrittenCalls; ++i) {
        source->onInterfacesChanged({{std::to_string(i), nullptr}});
    }
    source->onEncodePipelineDestroyed("Default");
    source->onEncodePipelineCreated("Default", {});
    source->onInterfacesChanged({{"7", nullptr}});

    inbox.open();
    ASSERT_TRUE(inbox.waitUntil([](const auto& told) { return newestOf(told)["source interfaces"] == 7; }));
    std::vector<long long> pipeline;
    for (const auto& notice : inbox.records()) {
        if (notice.first == "pipeline Default") {
            pipeline.push_back(notice.second);
        }
    }
    EXPECT_EQ(pipeline, (std::vector<long long>{0, 1})) << "gone (0), then made (1)";
    cursor.reset();
    source.reset();
    receiver->destroy();
}

} // namespace
