// The proxy wrappers and observer servants against a sender object tree on 127.0.0.1. Every
// proxy the sender hands over names a decoy endpoint; the receiver must reach the objects over
// the session's own connection and never dial what the sender names.

#include "Extensions/Kinetra/VideoStream/CursorSourceObserverService.h"
#include "Extensions/Kinetra/VideoStream/CursorSourceProxy.h"
#include "Extensions/Kinetra/VideoStream/EncodePipelineObserverService.h"
#include "Extensions/Kinetra/VideoStream/EncodePipelineProxy.h"
#include "Extensions/Kinetra/VideoStream/ExperienceControlProxy.h"
#include "Extensions/Kinetra/VideoStream/PipelineControlProxy.h"
#include "Extensions/Kinetra/VideoStream/VideoStreamControllerObserverService.h"
#include "Extensions/Kinetra/VideoStream/VideoStreamControllerProxy.h"
#include "Extensions/Kinetra/VideoStream/VideoStreamSourceObserverService.h"
#include "Extensions/Kinetra/VideoStream/VideoStreamSourceProxy.h"
#include "Extensions/Kinetra/VideoStream/VideoStreamTranslations.h"
#include "Extensions/Kinetra/VideoStream/testing/SenderTree.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

namespace {

using VideoStreamTesting::SenderTree;

template <class Wrapper> InterfaceCreator creatorOf()
{
    return [](Ice::ObjectPrx object) -> IVideoStreamInterfaceProxyPtr { return std::make_shared<Wrapper>(object); };
}

// Hands out what the sender pushed once it has arrived.
template <class T> class Arrival {
public:
    void put(T value)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_value = std::move(value);
            m_arrived = true;
        }
        m_changed.notify_all();
    }
    T take()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const bool arrived = m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return m_arrived; });
        EXPECT_TRUE(arrived) << "the sender's notice did not arrive";
        m_arrived = false;
        return m_value;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    T m_value = T();
    bool m_arrived = false;
};

// The domain observers: each records what its servant hands over; offered "ExperienceControl"
// and "PipelineControl" become wrappers, an offered "Empty" an empty one, anything else nothing.
IVideoStreamInterfaceProxyPtr makeInterface(const std::string& name, const Ice::ObjectPrx& object)
{
    if (name == "ExperienceControl") {
        return std::make_shared<ExperienceControlProxy>(object);
    }
    if (name == "PipelineControl") {
        return std::make_shared<PipelineControlProxy>(object);
    }
    return nullptr;
}

class ControllerObserver : public IVideoStreamControllerObserver {
public:
    void onSourcesChanging() override { changing.put(true); }
    void onSourcesChanged(DomainSourceUpdates updates) override { sources.put(std::move(updates)); }
    void onInterfacesChanged(VideoInterfaces offered) override { interfaces.put(std::move(offered)); }
    IVideoStreamInterfaceProxyPtr createDomainInterface(const std::string& name, Ice::ObjectPrx object) override
    {
        return makeInterface(name, object);
    }
    Arrival<bool> changing;
    Arrival<DomainSourceUpdates> sources;
    Arrival<VideoInterfaces> interfaces;
};

class SourceObserver : public IVideoStreamSourceObserver {
public:
    void onEncodePipelineCreated(const std::string& name, DomainPipelineConfiguration configuration) override
    {
        created.put(std::make_pair(name, std::move(configuration)));
    }
    void onEncodePipelineDestroyed(const std::string& name) override { destroyed.put(name); }
    void onInterfacesChanged(VideoInterfaces offered) override { interfaces.put(std::move(offered)); }
    IVideoStreamInterfaceProxyPtr createDomainInterface(const std::string& name, Ice::ObjectPrx object) override
    {
        return makeInterface(name, object);
    }
    Arrival<std::pair<std::string, DomainPipelineConfiguration>> created;
    Arrival<std::string> destroyed;
    Arrival<VideoInterfaces> interfaces;
};

class PipelineObserver : public IEncodePipelineObserver {
public:
    void onStreamStarted(const VideoStream::StreamInfo& info) override { started.put(info); }
    void onStreamStopped(int code, const std::string& reason) override
    {
        stopped.put(std::to_string(code) + " " + reason);
    }
    void onStreamUpdated(DecoderData data) override { units.put(std::move(data)); }
    void onInterfacesChanged(VideoInterfaces offered) override { interfaces.put(std::move(offered)); }
    IVideoStreamInterfaceProxyPtr createDomainInterface(const std::string& name, Ice::ObjectPrx object) override
    {
        return makeInterface(name, object);
    }
    Arrival<VideoStream::StreamInfo> started;
    Arrival<std::string> stopped;
    Arrival<DecoderData> units;
    Arrival<VideoInterfaces> interfaces;
};

class CursorObserver : public ICursorSourceObserver {
public:
    void onCurrentCursorCodecs(const VideoStream::CodecIdSeq& codecs) override { codecCount.put(codecs.size()); }
    void onCursorPositionUpdate(int x, int y) override { position.put(std::make_pair(x, y)); }
    void onCursorShapeUpdated(const VideoStream::CursorShape& shape, Ice::Byte imageBits,
                              const VideoStream::ByteSeq& image, Ice::Byte maskBits,
                              const VideoStream::ByteSeq& mask) override
    {
        shapes.put(std::to_string(shape.size.width) + "x" + std::to_string(shape.size.height) + " " +
                   std::to_string(imageBits) + ":" + std::string(image.begin(), image.end()) + " " +
                   std::to_string(maskBits) + ":" + std::string(mask.begin(), mask.end()));
    }
    Arrival<std::size_t> codecCount;
    Arrival<std::pair<int, int>> position;
    Arrival<std::string> shapes;
};

class ProxiesTest : public ::testing::Test {
public:
    void TearDown() override { EXPECT_FALSE(tree.decoyWasDialled()) << "an endpoint the sender named was dialled"; }

    VideoStreamControllerProxy controllerProxy() { return VideoStreamControllerProxy(tree.controller()); }
    // The first source as the controller lists it.
    VideoStreamSourceProxyPtr firstSource()
    {
        VideoStreamControllerProxy controller = controllerProxy();
        return controller.getVideoSources().at("0").source;
    }

    SenderTree tree;
};

// One road from the controller to a call on a sender object that the sender named by proxy.
struct RoadCase {
    const char* name;
    std::function<void(ProxiesTest&, SenderTree&)> travel;
    const char* arrivingCall;
};

void PrintTo(const RoadCase& value, std::ostream* out)
{
    *out << value.name;
}

class ForeignEndpointTest : public ProxiesTest, public ::testing::WithParamInterface<RoadCase> {
public:
    void travel() { GetParam().travel(*this, tree); }
};

TEST_P(ForeignEndpointTest, IsNotDialledAndTheCallTravelsOverTheSessionConnection)
{
    tree.sessionConnection();
    travel();
    EXPECT_TRUE(tree.log.waitFor(GetParam().arrivingCall)) << "calls seen: " << tree.log.calls().size();
}

INSTANTIATE_TEST_SUITE_P(
    Roads, ForeignEndpointTest,
    ::testing::Values(
        RoadCase{"PulledSourcesAndPipelines",
                 [](ProxiesTest& test, SenderTree&) {
                     test.firstSource()->getConfigurations().at("Default").pipeline->requestNextFrame(true, 0);
                 },
                 "pipeline.requestNextFrame(full)"},
        RoadCase{"OneSourceAndOnePipeline",
                 [](ProxiesTest& test, SenderTree&) {
                     VideoStreamControllerProxy controller(test.controllerProxy());
                     controller.getVideoSource("1").source->getConfiguration("Default").pipeline->pause();
                 },
                 "pipeline.pause"},
        RoadCase{"CursorSource",
                 [](ProxiesTest& test, SenderTree&) {
                     VideoStreamControllerProxy controller(test.controllerProxy());
                     controller.getCursorSource()->enableCodecs({VideoStream::CodecId(1, "Cursor")});
                 },
                 "cursor.enableCodecs(1)"},
        RoadCase{"SourceInterfaceAndTheCreatedPipeline",
                 [](ProxiesTest& test, SenderTree&) {
                     VideoStreamSourceProxyPtr source = test.firstSource();
                     source->installInterfaceCreator("PipelineControl", creatorOf<PipelineControlProxy>());
                     auto control =
                         std::dynamic_pointer_cast<PipelineControlProxy>(source->getInterfaces().at("PipelineControl"));
                     ASSERT_TRUE(control);
                     control->createEncodePipeline("Default", {}).pipeline->resume();
                 },
                 "pipeline.resume"},
        RoadCase{"PipelineInterface",
                 [](ProxiesTest& test, SenderTree&) {
                     EncodePipelineProxyPtr pipeline = test.firstSource()->getConfiguration("Default").pipeline;
                     pipeline->installInterfaceCreator("ExperienceControl", creatorOf<ExperienceControlProxy>());
                     auto experience = std::dynamic_pointer_cast<ExperienceControlProxy>(
                         pipeline->getInterfaces().at("ExperienceControl"));
                     ASSERT_TRUE(experience);
                     experience->updateQuality(55);
                 },
                 "experience.updateQuality(55)"},
        RoadCase{"PushedSources",
                 [](ProxiesTest& test, SenderTree& tree) {
                     auto observer = std::make_shared<ControllerObserver>();
                     const Ice::Identity identity =
                         tree.serveOnReceiver(new VideoStreamControllerObserverService(observer), "controllerObserver");
                     test.controllerProxy().registerObserver(identity);
                     tree.controllerObservers->observers().at(0)->onSourcesChanged(tree.sources());
                     DomainSourceUpdates sources = observer->sources.take();
                     ASSERT_EQ(sources.size(), 2u);
                     sources.at("1").source->getConfigurations().at("Default").pipeline->requestNextFrame(false, 0);
                 },
                 "pipeline.requestNextFrame"},
        RoadCase{"PushedPipeline",
                 [](ProxiesTest& test, SenderTree& tree) {
                     auto observer = std::make_shared<SourceObserver>();
                     const Ice::Identity identity =
                         tree.serveOnReceiver(new VideoStreamSourceObserverService(observer), "sourceObserver");
                     test.firstSource()->registerObserver(identity);
                     tree.sourceObservers->observers().at(0)->onEncodePipelineCreated("Second",
                                                                                      tree.pipelineConfiguration());
                     auto created = observer->created.take();
                     EXPECT_EQ(created.first, "Second");
                     EXPECT_EQ(created.second.info, tree.pipelineConfiguration().info);
                     ASSERT_TRUE(created.second.pipeline);
                     created.second.pipeline->pause();
                 },
                 "pipeline.pause"},
        RoadCase{
            "PushedInterfaces",
            [](ProxiesTest& test, SenderTree& tree) {
                auto observer = std::make_shared<PipelineObserver>();
                const Ice::Identity identity =
                    tree.serveOnReceiver(new EncodePipelineObserverService(observer), "pipelineObserver");
                test.firstSource()->getConfiguration("Default").pipeline->registerObserver(identity);
                tree.pipelineObservers->observers().at(0)->onInterfacesChanged(
                    {{"ExperienceControl", tree.offered("experience")}, {"Unknown", tree.offered("unknown")}});
                VideoInterfaces offered = observer->interfaces.take();
                ASSERT_EQ(offered.size(), 1u) << "a name without a wrapper is left out";
                std::dynamic_pointer_cast<ExperienceControlProxy>(offered.at("ExperienceControl"))->updateQuality(7);
            },
            "experience.updateQuality(7)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProxiesTest, BoundProxiesUseTheSessionConnectionOnly)
{
    const Ice::ConnectionPtr session = tree.sessionConnection();
    EncodePipelineProxyPtr pipeline = firstSource()->getConfiguration("Default").pipeline;
    EXPECT_EQ(pipeline->proxy()->ice_getConnection(), session);
    EXPECT_FALSE(pipeline->proxy()->ice_isOneway());
    // Once the session's connection is gone the bound proxy fails; it does not reach out anew.
    session->close(Ice::ConnectionCloseForcefully);
    EXPECT_THROW(pipeline->pause(), Ice::LocalException);
}

TEST_F(ProxiesTest, PulledInterfacesHoldOnlyNamesWithACreatorAndKeepEmptyResults)
{
    VideoStreamSourceProxyPtr source = firstSource();
    EXPECT_TRUE(source->getInterfaces().empty()) << "no creator installed yet";
    source->installInterfaceCreator("PipelineControl", creatorOf<PipelineControlProxy>());
    source->installInterfaceCreator("Unknown", [](Ice::ObjectPrx) { return IVideoStreamInterfaceProxyPtr(); });
    const VideoInterfaces offered = source->getInterfaces();
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered.at("PipelineControl")->getId(), "PipelineControlProxy");
    EXPECT_FALSE(offered.at("Unknown")) << "an empty result stays under its name";
}

TEST_F(ProxiesTest, EverySourceGetsAWrapperOfItsOwn)
{
    VideoStreamControllerProxy controller = controllerProxy();
    const DomainSourceUpdates two = controller.getVideoSources();
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NE(two.at("0").source, two.at("1").source);
    EXPECT_EQ(two.at("1").info.name, "Display 1");
    EXPECT_NE(controller.getVideoSource("0").source, two.at("0").source) << "each conversion makes a new wrapper";
    tree.offeredSources.clear();
    EXPECT_TRUE(controller.getVideoSources().empty());
}

TEST_F(ProxiesTest, StreamNoticesReachTheDomainObserver)
{
    tree.sessionConnection();
    auto observer = std::make_shared<PipelineObserver>();
    const Ice::Identity identity =
        tree.serveOnReceiver(new EncodePipelineObserverService(observer), "pipelineObserver");
    EncodePipelineProxy(tree.offered("pipeline")->ice_fixed(tree.sessionConnection())).registerObserver(identity);
    const VideoStream::EncodePipelineObserverPrx sender = tree.pipelineObservers->observers().at(0);
    EXPECT_TRUE(sender->ice_isOneway());

    const std::vector<Ice::Byte> payload = {0, 0, 0, 1, 0x67, 0xFF};
    sender->onStreamUpdated(7, VideoStream::ByteSeq(), VideoStream::ByteSeq(payload));
    DecoderData unit = observer->units.take();
    EXPECT_EQ(unit.codec, 7);
    EXPECT_TRUE(unit.sideData.empty());
    EXPECT_EQ(unit.data, payload);

    const std::vector<Ice::Byte> header = {9, 8};
    sender->onStreamUpdated(1, VideoStream::ByteSeq(header), VideoStream::ByteSeq());
    unit = observer->units.take();
    EXPECT_EQ(unit.sideData, header);
    EXPECT_TRUE(unit.data.empty());

    sender->onStreamStarted(tree.pipelineConfiguration().info);
    EXPECT_EQ(observer->started.take().size, VideoStream::Size(1920, 1080));
    sender->onStreamStopped(3, "source gone");
    EXPECT_EQ(observer->stopped.take(), "3 source gone");
    sender->onInterfacesChanged({});
    EXPECT_TRUE(observer->interfaces.take().empty());
}

TEST_F(ProxiesTest, CursorNoticesArriveWithTheirPlanes)
{
    tree.sessionConnection();
    auto observer = std::make_shared<CursorObserver>();
    const Ice::Identity identity = tree.serveOnReceiver(new CursorSourceObserverService(observer), "cursorObserver");
    VideoStreamControllerProxy controller = controllerProxy();
    controller.getCursorSource()->registerObserver(identity);
    const VideoStream::CursorSourceObserverPrx sender = tree.cursorObservers->observers().at(0);

    sender->onCurrentCursorCodecs({VideoStream::CodecId(1, "a"), VideoStream::CodecId(2, "b")});
    EXPECT_EQ(observer->codecCount.take(), 2u);
    sender->onCursorPositionUpdate(-5, 17);
    EXPECT_EQ(observer->position.take(), std::make_pair(-5, 17));
    const std::vector<Ice::Byte> image = {'i', 'm', 'g'};
    sender->onCursorShapeUpdated(VideoStream::CursorShape(VideoStream::Size(2, 1), VideoStream::Point(0, 0), -1), 32,
                                 VideoStream::ByteSeq(image), 0, VideoStream::ByteSeq());
    EXPECT_EQ(observer->shapes.take(), "2x1 32:img 0:");
}

TEST_F(ProxiesTest, ControllerAndSourceNoticesReachTheDomainObservers)
{
    tree.sessionConnection();
    auto controllerObserver = std::make_shared<ControllerObserver>();
    auto sourceObserver = std::make_shared<SourceObserver>();
    VideoStreamControllerProxy controller = controllerProxy();
    controller.registerObserver(
        tree.serveOnReceiver(new VideoStreamControllerObserverService(controllerObserver), "controllerObserver"));
    firstSource()->registerObserver(
        tree.serveOnReceiver(new VideoStreamSourceObserverService(sourceObserver), "sourceObserver"));

    const VideoStream::VideoStreamControllerObserverPrx toController = tree.controllerObservers->observers().at(0);
    toController->onSourcesChanging();
    EXPECT_TRUE(controllerObserver->changing.take());
    toController->onSourcesChanged({});
    EXPECT_TRUE(controllerObserver->sources.take().empty());
    toController->onInterfacesChanged({{"PipelineControl", tree.offered("control")}, {"Empty", tree.offered("x")}});
    EXPECT_EQ(controllerObserver->interfaces.take().size(), 1u) << "an empty wrapper is left out of a pushed map";

    const VideoStream::VideoStreamSourceObserverPrx toSource = tree.sourceObservers->observers().at(0);
    toSource->onEncodePipelineDestroyed("Default");
    EXPECT_EQ(sourceObserver->destroyed.take(), "Default");
}

TEST_F(ProxiesTest, ObservableServantRefusesANullObserverAndTurnsOthersOneWay)
{
    auto observers = std::make_shared<VideoStreamTesting::ObserverList<VideoStream::EncodePipelineObserverPrx>>();
    struct Servant : IObservable<VideoStream::EncodePipeline, VideoStream::EncodePipelineObserverPrx> {
        using IObservable::IObservable;
        void requestNextFrame(bool, Ice::Short, const Ice::Current&) override {}
        void pause(const Ice::Current&) override {}
        void resume(const Ice::Current&) override {}
        VideoStream::InterfaceMap getInterfaces(const Ice::Current&) override { return {}; }
    };
    IceUtil::Handle<Servant> servant = new Servant(observers);
    try {
        servant->registerObserverAsProxy(nullptr);
        ADD_FAILURE() << "a null observer was accepted";
    } catch (const Utilities::Exception& error) {
        EXPECT_EQ(std::string(error.what()),
                  "IObservable::registerObserverAsProxy - Failed to register proxy: null object.");
    }
    EXPECT_THROW(servant->registerObserver(Ice::stringToIdentity("observer")), IceUtil::NullHandleException)
        << "a registration without a connection";

    Ice::CommunicatorPtr communicator = Ice::initialize();
    servant->registerObserverAsProxy(communicator->stringToProxy("observer:tcp -h 127.0.0.1 -p 9")->ice_twoway());
    ASSERT_EQ(observers->observers().size(), 1u);
    EXPECT_TRUE(observers->observers()[0]->ice_isOneway());
    communicator->destroy();
}

TEST_F(ProxiesTest, ANullProxyIsRefusedOnEveryCall)
{
    EncodePipelineProxy pipeline(nullptr);
    EXPECT_FALSE(pipeline.proxy());
    EXPECT_THROW(pipeline.pause(), IceUtil::NullHandleException);
    EXPECT_THROW(pipeline.getInterfaces(), IceUtil::NullHandleException);
    EXPECT_THROW(PipelineControlProxy(nullptr).removeEncodePipeline("Default"), IceUtil::NullHandleException);
    EXPECT_THROW(ExperienceControlProxy(nullptr).updateQuality(1), IceUtil::NullHandleException);
    EXPECT_EQ(ExperienceControlProxy(nullptr).getId(), "ExperienceControlProxy");
}

} // namespace
