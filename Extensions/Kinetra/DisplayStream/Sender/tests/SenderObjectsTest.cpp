// The DisplayStream sender's objects one by one over the real capture side (synthetic displays)
// and the real legacy sender system: the source manager's settings and their arbitration between
// receivers, the codec and display routers, the manager and cursor observers, the service's start,
// stop and failed start, and the failure paths of every constructor.
#include "Extensions/Kinetra/DisplayStream/Sender/CodecRouter.h"
#include "Extensions/Kinetra/DisplayStream/Sender/DisplayRouter.h"
#include "Extensions/Kinetra/DisplayStream/Sender/DisplayStreamCursorObserver.h"
#include "Extensions/Kinetra/DisplayStream/Sender/DisplayStreamManagerObserver.h"
#include "Extensions/Kinetra/DisplayStream/Sender/DisplayStreamPipelineMerger.h"
#include "Extensions/Kinetra/DisplayStream/Sender/DisplayStreamPipelineObserver.h"
#include "Extensions/Kinetra/DisplayStream/Sender/LegacyCodecKeys.h"
#include "Extensions/Kinetra/DisplayStream/Sender/testing/DisplayStreamSenderHost.h"
#include "Extensions/Kinetra/DisplayStream/Sender/testing/RecordingReceiverProxy.h"
#include "Extensions/Kinetra/DisplayStream/Sender/testing/ScriptedPipeline.h"
#include "Extensions/Kinetra/Pipeline/VideoPipelineBuilder.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentRegistry.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponents.h"
#include "Extensions/Kinetra/VideoComponents/testing/FakeComponents.h"
#include "Extensions/Kinetra/VideoProtocol/Generations.h"
#include "Properties/PropertiesSystem.h"
#include "receiver/extensions/ILegacyClient.h"
#include "receiver/extensions/IRemoteService.h"
#include "utilities/Displays/testing/FakeDisplaysInfo.h"
#include "utilities/Exception.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/Statistics/Statistics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <future>

using namespace DisplayStreamSenderTesting;
using LegacyProtocol::ExperienceMode;
using LegacyProtocol::ImageCodec;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

namespace {

// A receiver's observer of the sources, primary or not, counting what it was told.
class TestObserver : public Pipeline::VideoSourceManagerObserver {
public:
    explicit TestObserver(bool primary) : m_primary(primary) {}
    void sourcesChanging() override {}
    void sourcesChanged(const Pipeline::SourceTable&) override { ++changed; }
    void sourcesStopped() override {}
    bool isAttachedToPrimary() const override { return m_primary; }
    std::atomic<int> changed{0};

private:
    bool m_primary;
};

// A legacy router that answers nothing, to be displaced and given back.
class ProbeCodecRouter : public ICodecRouter {
public:
    void setCodec(ImageCodec) override {}
    ImageCodec getCodec() override { return ImageCodec::RAW; }
    void setQualityFactor(int) override {}
    int getQualityFactor() override { return 0; }
    std::vector<ImageCodec> getSupportedCodecs() override { return {}; }
    void setQualityBoost(bool) override {}
};

// The router a servant holds now, put back at once.
template <typename Router, typename Service> std::shared_ptr<Router> installedIn(Service& service)
{
    const std::weak_ptr<Router> held = service.installRouter(std::weak_ptr<Router>());
    service.installRouter(held);
    return held.lock();
}

// A sender system whose lens servant cannot be reached: the service's start fails at its last
// router, after the codec and display routers are installed.
class LenslessSenderSystem : public ISenderSystem {
public:
    explicit LenslessSenderSystem(std::shared_ptr<ISenderSystem> real) : m_real(std::move(real)) {}
    void receiverRegistered() override { m_real->receiverRegistered(); }
    ISenderDisplayService& senderDisplay() override { return m_real->senderDisplay(); }
    IStreamControlService& streamControl() override { return m_real->streamControl(); }
    ICodecService& codecControl() override { return m_real->codecControl(); }
    ILensService& lensControl() override { throw Utilities::Exception("no lens servant"); }
    ISenderDeviceFactory& deviceFactory() override { return m_real->deviceFactory(); }
    std::shared_ptr<IReceiverProxy> receiverProxy() override { return m_real->receiverProxy(); }

private:
    std::shared_ptr<ISenderSystem> m_real;
};

// A sender system that has only a receiver proxy.
class ProxyOnlySenderSystem : public LenslessSenderSystem {
public:
    explicit ProxyOnlySenderSystem(std::shared_ptr<IReceiverProxy> proxy)
        : LenslessSenderSystem(nullptr), m_proxy(std::move(proxy))
    {
    }
    std::shared_ptr<IReceiverProxy> receiverProxy() override { return m_proxy; }

private:
    std::shared_ptr<IReceiverProxy> m_proxy;
};

class SenderObjectsTest : public ::testing::Test {
protected:
    IRemoteService& remote(const DisplayStreamSenderHost::Attached& attached)
    {
        return dynamic_cast<IRemoteService&>(*attached.service);
    }

    DisplayStreamSenderHost host;
    std::shared_ptr<TestObserver> primary = std::make_shared<TestObserver>(true);
    std::shared_ptr<TestObserver> secondary = std::make_shared<TestObserver>(false);
};

} // namespace

// --- Source manager -----------------------------------------------------------------------

TEST_F(SenderObjectsTest, TheSourceManagerStartsFromTheHostsSettings)
{
    struct Row {
        const char* maxRate;
        const char* compatibility;
        unsigned upperRate;
        const char* pipelineId;
    };
    for (const Row& row : {Row{"60", "0", 60, "Default"}, Row{"0", "1", 240, "DisplayStreamPipeline"},
                           Row{"fast", "0", 240, "Default"}, Row{"100000", "0", 65535, "Default"}}) {
        SCOPED_TRACE(row.maxRate);
        host.plugins.properties()->setPropertyValue("MaxImageUpdateRate", row.maxRate, Utilities::IProperty::CODE);
        host.plugins.properties()->setPropertyValue("Video.Protocol.AllowCompatibilityPipelines", row.compatibility,
                                                    Utilities::IProperty::CODE);
        auto manager = std::make_shared<DisplayStreamSourceManager>(&host.system, host.manager);
        EXPECT_EQ(manager->id(), "Display Stream Source Manager");
        EXPECT_EQ(manager->rateLimiter()->upperLimit(), row.upperRate);
        EXPECT_EQ(manager->rateLimiter()->currentValue(), row.upperRate);
        EXPECT_EQ(manager->defaultPipelineId(), row.pipelineId);
        const auto configuration = manager->configuration();
        EXPECT_EQ(configuration.experience.desiredRate, row.upperRate);
        ASSERT_EQ(configuration.codecs.size(), 1u);
        EXPECT_EQ(configuration.codecs[0].name, "RAW");
        EXPECT_TRUE(configuration.codecs[0].lossless);
        EXPECT_EQ(configuration.codecs[0].extra, LegacyCodecKeys::key(ImageCodec::RAW));
        EXPECT_EQ(configuration.experience.quality, (Pipeline::ExperienceConfiguration::LimitPair{65, 65}));
        EXPECT_FALSE(configuration.experience.automation);
        EXPECT_TRUE(configuration.experience.orientation);
        EXPECT_EQ(configuration.pacingMode, 1);
        EXPECT_EQ(configuration.processingMode, 1);
        EXPECT_EQ(manager->getCodec(), ImageCodec::RAW);
    }
    // Without video sources, or on the receiving side, the extension offers no DisplayStream
    // sender and no service, and its start goes on.
    EXPECT_TRUE(DisplayStream::createProtocolObjects(2, &host.system, nullptr).empty());
    EXPECT_TRUE(DisplayStream::createProtocolObjects(1, &host.system, host.manager).empty());
    DisplayStreamTesting::PropertyConnection connection(host.plugins.properties());
    EXPECT_THROW(DisplayStream::createService(&connection, {}), Utilities::Exception);
}

TEST_F(SenderObjectsTest, OnlyThePrimaryReceiverSetsQualityAndTheAdaptiveModeKeepsItsMinimum)
{
    auto& manager = *host.sourceManager;
    manager.setQuality(40, secondary, false);
    EXPECT_EQ(manager.quality(), 65);
    manager.setQuality(40, std::weak_ptr<Pipeline::VideoSourceManagerObserver>(), false);
    EXPECT_EQ(manager.quality(), 65);

    manager.setQuality(40, primary, false);
    EXPECT_EQ(manager.configuration().experience.quality, (Pipeline::ExperienceConfiguration::LimitPair{40, 40}));
    manager.setMinimumImageQuality(30, primary, false);
    EXPECT_EQ(manager.configuration().experience.quality, (Pipeline::ExperienceConfiguration::LimitPair{40, 40}))
        << "a minimum counts only while the quality adapts";
    manager.setExperienceMode(ExperienceMode::AdjustImageQuality, primary, false);
    EXPECT_EQ(manager.configuration().experience.quality, (Pipeline::ExperienceConfiguration::LimitPair{30, 40}));
    EXPECT_EQ(manager.getMinimumImageQuality(), 30u);
    manager.setQuality(50, primary, false);
    EXPECT_EQ(manager.configuration().experience.quality, (Pipeline::ExperienceConfiguration::LimitPair{30, 50}));
    manager.setExperienceMode(ExperienceMode::FixedImageQuality, primary, false);
    EXPECT_EQ(manager.getMinimumImageQuality(), 50u);
    manager.setDesiredBandwidth(1000, secondary, false);
    EXPECT_EQ(manager.configuration().experience.desiredBandwidth, 0u);
    manager.setDesiredBandwidth(1000, primary, false);
    EXPECT_EQ(manager.configuration().experience.desiredBandwidth, 1000u);
}

TEST_F(SenderObjectsTest, TheUpdateRateIsTheLowestRequestOfTheReceiversThatStillExist)
{
    auto& manager = *host.sourceManager;
    auto other = std::make_shared<TestObserver>(true);
    manager.setExperienceMode(ExperienceMode::AdjustBandwidth, primary, false);
    manager.setMinimumUpdateRate(20, primary, false);
    manager.setMinimumUpdateRate(10, other, false);
    EXPECT_EQ(manager.configuration().experience.desiredRate, 10u);
    other.reset();
    manager.setMinimumUpdateRate(25, primary, false);
    EXPECT_EQ(manager.configuration().experience.desiredRate, 25u) << "a gone receiver's request no longer counts";
    manager.setMinimumUpdateRate(500, primary, false);
    EXPECT_EQ(manager.configuration().experience.desiredRate, 240u);
    manager.setExperienceMode(ExperienceMode::FixedImageQuality, primary, false);
    manager.setMinimumUpdateRate(5, primary, false);
    EXPECT_EQ(manager.configuration().experience.desiredRate, 240u) << "a fixed quality runs at the upper rate";
}

TEST_F(SenderObjectsTest, TheCodecIsChosenOnlyWhileNoPipelineRunsAndPipelinesLastUntilTheLastReceiver)
{
    host.setLayout({Rect{0, 0, 64, 48}, Rect{64, 0, 128, 48}});
    auto& manager = *host.sourceManager;
    manager.setCodec(ImageCodec::Tavix3);
    EXPECT_EQ(manager.getCodec(), ImageCodec::Tavix3);
    EXPECT_FALSE(manager.configuration().codecs[0].lossless);
    EXPECT_EQ(manager.configuration().codecs[0].extra, LegacyCodecKeys::key(ImageCodec::Tavix3));

    manager.installObserver(primary);
    manager.installObserver(secondary);
    EXPECT_EQ(primary->changed.load(), 1) << "the sources are reported before installObserver returns";
    EXPECT_TRUE(manager.isActive());
    EXPECT_TRUE(host.manager->hasPipeline(1, manager.defaultPipelineId()));
    manager.setCodec(ImageCodec::RAW);
    EXPECT_EQ(manager.getCodec(), ImageCodec::Tavix3);

    manager.setQuality(30, primary, true);
    EXPECT_EQ(host.manager->getPipeline(0, "Default")->currentExperience().quality.maximum, 30u);

    manager.onDisconnect();
    EXPECT_TRUE(manager.isActive());
    manager.onDisconnect();
    EXPECT_FALSE(manager.isActive());
    EXPECT_EQ(manager.observerCount(), 0);
    manager.onDisconnect();
    EXPECT_EQ(manager.observerCount(), 0) << "never below zero";
}

TEST_F(SenderObjectsTest, WithoutSourcesInstallingFailsAndLeavesTheManagerUsableFromAnyThread)
{
    auto empty = []() -> std::shared_ptr<OrvDisplayInt::IDisplaysInfo> {
        return std::make_shared<OrvDisplayInt::Testing::FakeDisplaysInfo>(
            std::vector<OrvDisplayInt::DisplayProperties>{});
    };
    auto videoSources = std::make_shared<Pipeline::VideoSourceManager>(
        host.plugins.properties(), Utilities::Statistics::create("Empty"), std::make_shared<QuietLayoutMonitor>(),
        std::make_shared<VideoPipelineBuilder>(), empty);
    auto manager = std::make_shared<DisplayStreamSourceManager>(&host.system, videoSources);
    EXPECT_THROW(
        {
            try {
                manager->installObserver(primary);
            } catch (const Utilities::Exception& e) {
                EXPECT_THAT(e.what(), ::testing::HasSubstr("Invalid source id"));
                throw;
            }
        },
        Utilities::Exception);
    EXPECT_THROW(manager->setCodec(ImageCodec::Tavix2), Utilities::Exception);
    EXPECT_EQ(manager->observerCount(), 0);
    // The lock was let go on the way out: another thread gets it.
    auto other = std::async(std::launch::async, [&] {
        manager->setQuality(20, primary, true);
        return manager->quality();
    });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(other.get(), 20);
}

namespace {

// A pipeline whose experience update runs a hook (on the caller's thread, while the source
// manager holds its lock).
class HookedPipeline : public ScriptedPipeline {
public:
    std::function<void()> onExperience;
    void updateExperience(Pipeline::ExperienceConfiguration experience) override
    {
        ScriptedPipeline::updateExperience(experience);
        if (onExperience)
            onExperience();
    }
};

// The sender's builder, whose first encode pipeline runs a hook before it is made.
class HookedBuilder : public VideoPipelineBuilder {
public:
    std::function<void()> beforeFirstPipeline;
    std::shared_ptr<Pipeline::IEncodePipeline>
    createEncodePipeline(const Pipeline::StreamConfiguration& configuration,
                         const std::vector<std::shared_ptr<IScreenCapturer>>& capturers) override
    {
        if (!m_fired.exchange(true) && beforeFirstPipeline)
            beforeFirstPipeline();
        return VideoPipelineBuilder::createEncodePipeline(configuration, capturers);
    }

private:
    std::atomic<bool> m_fired{false};
};

// A connection's observer that keeps the merger its activation made.
class MergerKeepingObserver : public DisplayStreamManagerObserver {
public:
    using DisplayStreamManagerObserver::DisplayStreamManagerObserver;
    std::shared_ptr<DisplayStreamPipelineMerger> activate() override
    {
        made = DisplayStreamManagerObserver::activate();
        return made;
    }
    std::shared_ptr<DisplayStreamPipelineMerger> made;
};

// An observer whose report of the sources runs a hook (under the video source manager's lock).
class HookedObserver : public TestObserver {
public:
    HookedObserver() : TestObserver(true) {}
    std::function<void()> onChanged;
    void sourcesChanged(const Pipeline::SourceTable& sources) override
    {
        TestObserver::sourcesChanged(sources);
        if (onChanged)
            onChanged();
    }
};

} // namespace

TEST_F(SenderObjectsTest, ARebuildOfTheSourcesNeverWaitsForASettingThatWaitsForTheSources)
{
    host.setLayout({Rect{0, 0, 64, 48}, Rect{64, 0, 128, 48}});
    // A desktop that gains its second display at the rebuild.
    auto displays = std::make_shared<std::vector<OrvDisplayInt::DisplayProperties>>(1);
    (*displays)[0].width = 64;
    (*displays)[0].height = 48;
    (*displays)[0].active = true;
    auto videoSources = std::make_shared<Pipeline::VideoSourceManager>(
        host.plugins.properties(), Utilities::Statistics::create("Growing"), std::make_shared<QuietLayoutMonitor>(),
        std::make_shared<VideoPipelineBuilder>(), [displays]() -> std::shared_ptr<OrvDisplayInt::IDisplaysInfo> {
            return std::make_shared<OrvDisplayInt::Testing::FakeDisplaysInfo>(*displays);
        });
    auto manager = std::make_shared<DisplayStreamSourceManager>(&host.system, videoSources);
    manager->installObserver(primary);
    auto hooked = std::make_shared<HookedPipeline>();
    videoSources->installPipeline(0, manager->defaultPipelineId(), hooked);

    std::promise<void> settingHoldsManager, rebuildHoldsSources;
    auto settingIn = settingHoldsManager.get_future();
    auto rebuildIn = rebuildHoldsSources.get_future();
    std::atomic<bool> settingSeen{false}, rebuildSeen{false};
    // The setting, holding the source manager's lock, goes on to ask the video source manager.
    hooked->onExperience = [&] {
        if (settingSeen.exchange(true))
            return;
        settingHoldsManager.set_value();
        rebuildIn.wait_for(std::chrono::seconds(30));
        videoSources->pipelineCount();
    };
    // The rebuild, holding the video source manager's lock, makes the new display's pipeline.
    auto observer = std::make_shared<HookedObserver>();
    observer->onChanged = [&] {
        if (rebuildSeen.exchange(true))
            return;
        rebuildHoldsSources.set_value();
        videoSources->recreateAllPipelines();
    };
    auto setting = std::async(std::launch::async, [&] { manager->setDesiredBandwidth(1, primary, true); });
    ASSERT_EQ(settingIn.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    displays->push_back((*displays)[0]);
    displays->back().x = 64;
    auto rebuild = std::async(std::launch::async, [&] { videoSources->attach(observer); });
    EXPECT_EQ(setting.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(rebuild.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_TRUE(videoSources->hasPipeline(1, manager->defaultPipelineId())) << "the maker built the new display's";
    manager->onDisconnect();
}

// The first receiver's pipelines are built for the displays a fresh query counts. While a layout
// change is pending the query and the video source manager's table differ: a display plugged in
// but not held yet is passed over (the pending rebuild brings its pipeline), and one unplugged but
// still held gets none.
TEST_F(SenderObjectsTest, TheFirstReceiversPipelinesFollowTheDisplayQueryWhileALayoutChangeIsPending)
{
    struct Row {
        const char* name;
        int heldDisplays;
        int queriedDisplays;
        std::vector<bool> pipelines;
    };
    const Row rows[] = {
        {"displayPluggedIn", 1, 2, {true}},
        {"displayUnplugged", 2, 1, {true, false}},
        {"noChange", 2, 2, {true, true}},
    };
    host.setLayout({Rect{0, 0, 64, 48}, Rect{64, 0, 128, 48}});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto displays = std::make_shared<std::vector<OrvDisplayInt::DisplayProperties>>();
        auto resize = [&](int count) {
            displays->resize(std::size_t(count));
            for (int i = 0; i < count; ++i) {
                (*displays)[std::size_t(i)].x = 64 * i;
                (*displays)[std::size_t(i)].width = 64;
                (*displays)[std::size_t(i)].height = 48;
                (*displays)[std::size_t(i)].active = true;
            }
        };
        resize(row.heldDisplays);
        auto videoSources = std::make_shared<Pipeline::VideoSourceManager>(
            host.plugins.properties(), Utilities::Statistics::create("Pending"), std::make_shared<QuietLayoutMonitor>(),
            std::make_shared<VideoPipelineBuilder>(), [displays]() -> std::shared_ptr<OrvDisplayInt::IDisplaysInfo> {
                return std::make_shared<OrvDisplayInt::Testing::FakeDisplaysInfo>(*displays);
            });
        ASSERT_EQ(videoSources->pipelineCount(), row.heldDisplays);
        resize(row.queriedDisplays);
        ASSERT_EQ(videoSources->sourceCount(), row.queriedDisplays);

        auto manager = std::make_shared<DisplayStreamSourceManager>(&host.system, videoSources);
        ASSERT_NO_THROW(manager->installObserver(primary));
        EXPECT_TRUE(manager->isActive());
        for (std::size_t id = 0; id < row.pipelines.size(); ++id)
            EXPECT_EQ(videoSources->hasPipeline(static_cast<unsigned short>(id), manager->defaultPipelineId()),
                      row.pipelines[id])
                << id;
        // The rebuild brings every queried display's through the maker.
        EXPECT_TRUE(videoSources->recreateAllPipelines());
        ASSERT_EQ(videoSources->pipelineCount(), row.queriedDisplays);
        for (int id = 0; id < row.queriedDisplays; ++id)
            EXPECT_TRUE(videoSources->hasPipeline(static_cast<unsigned short>(id), manager->defaultPipelineId())) << id;
        manager->onDisconnect();
    }
}

// The first receiver's pipelines are built one display after the other, without the video source
// manager's lock: a layout change on the layout thread may take a display away meanwhile. The
// receiver is then attached with the displays that remain, through the display router's first
// request, and its merger gets their pictures.
TEST_F(SenderObjectsTest, ADisplayThatGoesWhileTheFirstPipelinesAreBuiltLeavesTheOthersToTheReceiver)
{
    host.setLayout({Rect{0, 0, 64, 48}, Rect{64, 0, 128, 48}});
    auto displays = std::make_shared<std::vector<OrvDisplayInt::DisplayProperties>>(2);
    for (std::size_t i = 0; i < displays->size(); ++i) {
        (*displays)[i].x = 64 * static_cast<int>(i);
        (*displays)[i].width = 64;
        (*displays)[i].height = 48;
        (*displays)[i].active = true;
    }
    auto builder = std::make_shared<HookedBuilder>();
    auto videoSources = std::make_shared<Pipeline::VideoSourceManager>(
        host.plugins.properties(), Utilities::Statistics::create("Shrinking"), std::make_shared<QuietLayoutMonitor>(),
        builder, [displays]() -> std::shared_ptr<OrvDisplayInt::IDisplaysInfo> {
            return std::make_shared<OrvDisplayInt::Testing::FakeDisplaysInfo>(*displays);
        });
    ASSERT_EQ(videoSources->pipelineCount(), 2);
    // While display 0's pipeline is built, the second display is unplugged and the layout thread
    // rebuilds the table for the one left.
    builder->beforeFirstPipeline = [&] {
        displays->resize(1);
        videoSources->layoutChanged();
        videoSources->waitForThreadToExit();
    };
    auto manager = std::make_shared<DisplayStreamSourceManager>(&host.system, videoSources);
    auto proxy = std::make_shared<RecordingReceiverProxy>();
    auto system = std::make_shared<ProxyOnlySenderSystem>(proxy);
    DisplayStreamTesting::PropertyConnection connection(host.plugins.properties());
    auto observer =
        std::make_shared<MergerKeepingObserver>(ConnectionHolder{&connection, "shrinking"}, system, manager);
    DisplayRouter router(manager, observer);

    ASSERT_NO_THROW(router.requestImageUpdate(true));
    ASSERT_EQ(videoSources->pipelineCount(), 1);
    EXPECT_TRUE(videoSources->hasPipeline(0, manager->defaultPipelineId()));
    EXPECT_EQ(manager->observerCount(), 1) << "the receiver was never attached";
    EXPECT_EQ(videoSources->getAttachCount(), 1u);
    ASSERT_TRUE(observer->made);
    EXPECT_EQ(observer->made->observerCount(), 1u) << "the receiver's merger has no display";
    ASSERT_NO_THROW(router.requestImageUpdate(false));
    EXPECT_EQ(manager->observerCount(), 1) << "attached once";
}

// A codec the registry does not know is named as the registry names it, so that the pipeline's
// builder refuses it rather than build one for a codec nobody registered.
TEST_F(SenderObjectsTest, ACodecTheRegistryLacksIsNamedUnknown)
{
    host.setLayout({Rect{0, 0, 64, 48}});
    auto& manager = *host.sourceManager;
    manager.setCodec(ImageCodec::JPEGLS1);
    EXPECT_EQ(manager.configuration().codecs[0].name, "JPEGLS1");
    // A registry without the built-in components; the fixture's own goes with the fixture.
    VideoComponents::initializeWithRegistry(std::make_shared<VideoComponentRegistry>(nullptr, false));
    manager.setCodec(ImageCodec::Tavix3);
    EXPECT_EQ(manager.configuration().codecs[0].name, "Unknown");
    EXPECT_EQ(manager.configuration().codecs[0].extra, LegacyCodecKeys::key(ImageCodec::Tavix3));
    EXPECT_FALSE(manager.configuration().codecs[0].lossless);
}

// --- Routers --------------------------------------------------------------------------------

TEST_F(SenderObjectsTest, TheCodecRouterOffersThePreferredCodecsUntilAPipelineRuns)
{
    struct Row {
        const char* text;
        std::vector<ImageCodec> codecs;
    };
    for (const Row& row :
         {Row{"NC Tavix2 JPEG-LS RAW", {ImageCodec::Tavix3, ImageCodec::Tavix2, ImageCodec::JPEGLS1, ImageCodec::RAW}},
          Row{"NC", {ImageCodec::Tavix3}}, Row{"JPEG-LS", {ImageCodec::JPEGLS1}},
          Row{"RAW RAW", {ImageCodec::RAW, ImageCodec::RAW}}, Row{"Bogus", {ImageCodec::Tavix3}}}) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(CodecRouter::parsePreferred(row.text), row.codecs);
    }

    auto attached = host.attach(1);
    ASSERT_TRUE(attached.started);
    auto router = installedIn<ICodecRouter>(attached.senderSystem->codecControl());
    ASSERT_TRUE(std::dynamic_pointer_cast<CodecRouter>(router));
    EXPECT_THAT(router->getSupportedCodecs(),
                ElementsAre(ImageCodec::Tavix3, ImageCodec::Tavix2, ImageCodec::JPEGLS1, ImageCodec::RAW));
    EXPECT_EQ(router->getCodec(), ImageCodec::RAW);
    EXPECT_EQ(router->getQualityFactor(), 65);
    router->setQualityBoost(false);
    EXPECT_EQ(attached.connection->properties()->getPropertyValue(CodecRouter::kBoostKey), "0");
    router->setQualityBoost(true);
    EXPECT_EQ(attached.connection->properties()->getPropertyValue(CodecRouter::kBoostKey), "1");
    router->setCodec(ImageCodec::JPEGLS1);

    auto receiver = host.receiver(attached, "RAW");
    auto display = installedIn<ISenderDisplayVideoRouter>(attached.senderSystem->senderDisplay());
    ASSERT_TRUE(display);
    display->requestImageUpdate(false);
    EXPECT_TRUE(host.sourceManager->isActive());
    EXPECT_THAT(router->getSupportedCodecs(), ElementsAre(ImageCodec::JPEGLS1));
    router->setCodec(ImageCodec::Tavix2);
    EXPECT_EQ(router->getCodec(), ImageCodec::JPEGLS1);
    host.detach(attached);
}

TEST_F(SenderObjectsTest, TheDisplayRouterActivatesOnceAndPassesSettingsBitForBit)
{
    auto attached = host.attach(1);
    auto display = installedIn<ISenderDisplayVideoRouter>(attached.senderSystem->senderDisplay());
    ASSERT_TRUE(display);
    const auto* service = dynamic_cast<DisplayStreamService*>(attached.service.get());
    ASSERT_TRUE(service);
    display->setDesiredBandwidth(-1);
    EXPECT_EQ(host.sourceManager->configuration().experience.desiredBandwidth, 4294967295u);
    EXPECT_FALSE(service->managerObserver()->isActivated());

    auto receiver = host.receiver(attached, "RAW");
    display->requestImageUpdate(false);
    display->requestImageUpdate(true);
    EXPECT_TRUE(service->managerObserver()->isActivated());
    EXPECT_EQ(host.sourceManager->observerCount(), 1) << "activated and attached once";
    display.reset();
    host.detach(attached);
    EXPECT_EQ(host.sourceManager->observerCount(), 0);
}

// --- Observers ------------------------------------------------------------------------------

TEST_F(SenderObjectsTest, TheDesktopSizeIsSentFromTheSecondLayoutOnAndOnlyDefaultPipelinesAreMerged)
{
    auto proxy = std::make_shared<RecordingReceiverProxy>();
    auto system = std::make_shared<ProxyOnlySenderSystem>(proxy);
    DisplayStreamTesting::PropertyConnection connection(host.plugins.properties());
    auto observer =
        std::make_shared<DisplayStreamManagerObserver>(ConnectionHolder{&connection, "id"}, system, host.sourceManager);
    auto merger = observer->activate();
    Pipeline::SourceTable sources;
    sources[0].pipelines["Default"] = std::make_shared<ScriptedPipeline>();
    sources[1].pipelines["Other"] = std::make_shared<ScriptedPipeline>();
    observer->sourcesChanged(sources);
    EXPECT_TRUE(proxy->calls().sizes.empty());
    EXPECT_EQ(merger->observerCount(), 1u);
    ASSERT_TRUE(observer->cursorObserver());
    // The cursor updater may still hold the dropped cursor observer for a call; it must not reach
    // the receiver or the connection any more.
    const std::shared_ptr<DisplayStreamCursorObserver> dropped = observer->cursorObserver();
    observer->sourcesChanging();
    EXPECT_FALSE(observer->cursorObserver());
    // While it was live, the source manager's cursor updater may have sent the cursor's place.
    const std::size_t sentWhileLive = proxy->calls().positions.size();
    dropped->onCursorMoved({5, 6});
    EXPECT_EQ(proxy->calls().positions.size(), sentWhileLive) << "a dropped cursor observer still sent";
    EXPECT_THAT(proxy->calls().positions, Not(Contains(std::pair<short, short>{5, 6})));
    EXPECT_EQ(merger->observerCount(), 0u);
    observer->sourcesChanged(sources);
    ASSERT_EQ(proxy->calls().sizes.size(), 1u);
    EXPECT_EQ(proxy->calls().sizes[0].width, 128);
    EXPECT_EQ(proxy->calls().sizes[0].height, 96);

    // Never activated, an observer leaves the source manager alone.
    host.sourceManager->installObserver(primary);
    {
        auto idle = std::make_shared<DisplayStreamManagerObserver>(ConnectionHolder{&connection, "idle"}, system,
                                                                   host.sourceManager);
    }
    EXPECT_EQ(host.sourceManager->observerCount(), 1);
}

TEST_F(SenderObjectsTest, CursorPositionsBeyondSixteenBitsAreNotSent)
{
    auto proxy = std::make_shared<RecordingReceiverProxy>();
    DisplayStreamTesting::PropertyConnection connection(host.plugins.properties());
    DisplayStreamCursorObserver cursor(ConnectionHolder{&connection, "id"}, proxy);
    for (const Utilities::Geometry::PointT<int>& position :
         {Utilities::Geometry::PointT<int>{-5, 7}, {40000, 7}, {70000, 7}, {3, -40000}, {32767, -32768}})
        cursor.onCursorMoved(position);
    EXPECT_THAT(proxy->calls().positions,
                ElementsAre(std::pair<short, short>{-5, 7}, std::pair<short, short>{32767, -32768}));
}

// --- Service --------------------------------------------------------------------------------

// A refusal is an answer to the host, logged at INFO with its reason, never an exception.
TEST_F(SenderObjectsTest, TheServiceStartsOnlyWhereTheSettingAllowsTheDisplayStream)
{
    struct Row {
        const char* allow;
        bool starts;
    };
    for (const Row& row : {Row{"DisplayStream MediaStream", true}, Row{"MediaStream", false},
                           Row{"displaystream", false}, Row{"DisplayStreams MediaStream", false}}) {
        SCOPED_TRACE(row.allow);
        Utilities::Testing::LogCapture log(Utilities::Log::INFO);
        auto attached = host.attach(1, {{"Legacy.Video.AllowOverride", row.allow}});
        EXPECT_EQ(attached.started, row.starts);
        EXPECT_EQ(bool(installedIn<ICodecRouter>(attached.senderSystem->codecControl())), row.starts);
        EXPECT_EQ(bool(installedIn<ILensRouter>(attached.senderSystem->lensControl())), row.starts);
        EXPECT_EQ(attached.connection->properties()->getPropertyValue("Legacy.Video.OverrideInstalled"),
                  row.starts ? "1" : "0");
        const std::vector<std::string> refusals = log.linesWith("Not starting DisplayStream service: ");
        if (row.starts) {
            EXPECT_TRUE(refusals.empty());
        } else {
            ASSERT_EQ(refusals.size(), 1u);
            EXPECT_THAT(refusals[0], ::testing::HasSubstr(" INFO  - "));
            EXPECT_THAT(refusals[0], ::testing::EndsWith("DisplayStreamService::start - Not starting DisplayStream "
                                                         "service: Not allowed to override the display stream\n"));
        }
        EXPECT_EQ(attached.service->getId(), "Display Stream Service");
        EXPECT_EQ(attached.service->features(), 18u);
        EXPECT_EQ(attached.service->mode(), 2u);
        host.detach(attached);
    }
}

TEST_F(SenderObjectsTest, StopAndDestructionGiveTheServantsTheirEarlierRouters)
{
    auto attached = host.attach(1);
    remote(attached).stop();
    auto probe = std::make_shared<ProbeCodecRouter>();
    attached.senderSystem->codecControl().installRouter(std::weak_ptr<ICodecRouter>(probe));
    ASSERT_TRUE(remote(attached).start());
    EXPECT_TRUE(
        std::dynamic_pointer_cast<CodecRouter>(installedIn<ICodecRouter>(attached.senderSystem->codecControl())));
    remote(attached).stop();
    EXPECT_EQ(installedIn<ICodecRouter>(attached.senderSystem->codecControl()), probe);
    EXPECT_EQ(attached.connection->properties()->getPropertyValue("Legacy.Video.OverrideInstalled"), "0");

    ASSERT_TRUE(remote(attached).start());
    attached.service.reset();
    EXPECT_EQ(installedIn<ICodecRouter>(attached.senderSystem->codecControl()), probe);
    EXPECT_FALSE(installedIn<ILensRouter>(attached.senderSystem->lensControl()));
    host.detach(attached);
}

TEST_F(SenderObjectsTest, AFailedStartAnswersFalseAndTakesBackWhatItInstalled)
{
    auto attached = host.attach(1);
    remote(attached).stop();
    auto probe = std::make_shared<ProbeCodecRouter>();
    attached.senderSystem->codecControl().installRouter(std::weak_ptr<ICodecRouter>(probe));
    auto service = DisplayStream::createService(attached.connection.get(), host.protocolObjects);
    Utilities::Testing::LogCapture log(Utilities::Log::INFO);
    // Before initialize there is no sender system; after it the lens servant is missing, once the
    // codec and display routers are in; then the setting refuses. Each is an answer with its
    // reason in the log, and nothing of the service stays installed.
    bool started = true;
    EXPECT_NO_THROW(started = dynamic_cast<IRemoteService&>(*service).start());
    EXPECT_FALSE(started);
    dynamic_cast<ILegacyClient&>(*service).initialize(std::make_shared<LenslessSenderSystem>(attached.senderSystem));
    started = true;
    EXPECT_NO_THROW(started = dynamic_cast<IRemoteService&>(*service).start());
    EXPECT_FALSE(started);
    EXPECT_EQ(installedIn<ICodecRouter>(attached.senderSystem->codecControl()), probe);
    attached.connection->properties()->setPropertyValue("Legacy.Video.AllowOverride", "MediaStream",
                                                        Utilities::IProperty::CODE);
    dynamic_cast<ILegacyClient&>(*service).initialize(attached.senderSystem);
    started = true;
    EXPECT_NO_THROW(started = dynamic_cast<IRemoteService&>(*service).start());
    EXPECT_FALSE(started);
    const std::vector<std::string> refusals = log.linesWith("Not starting DisplayStream service: ");
    ASSERT_EQ(refusals.size(), 3u);
    EXPECT_THAT(refusals[1], ::testing::EndsWith("Not starting DisplayStream service: no lens servant\n"));
    EXPECT_THAT(refusals[2], ::testing::EndsWith("Not starting DisplayStream service: Not allowed to override the "
                                                 "display stream\n"));
    for (const std::string& line : refusals)
        EXPECT_THAT(line, ::testing::HasSubstr(" INFO  - DisplayStreamService::start - ")) << line;
    EXPECT_EQ(installedIn<ICodecRouter>(attached.senderSystem->codecControl()), probe);
    EXPECT_FALSE(installedIn<ISenderDisplayVideoRouter>(attached.senderSystem->senderDisplay()));
    EXPECT_EQ(attached.connection->properties()->getPropertyValue("Legacy.Video.OverrideInstalled"), "0");
    // With the setting allowing it again, the same service starts.
    attached.connection->properties()->setPropertyValue("Legacy.Video.AllowOverride", "DisplayStream",
                                                        Utilities::IProperty::CODE);
    EXPECT_TRUE(dynamic_cast<IRemoteService&>(*service).start());
    EXPECT_TRUE(
        std::dynamic_pointer_cast<CodecRouter>(installedIn<ICodecRouter>(attached.senderSystem->codecControl())));
    service.reset();
    EXPECT_EQ(installedIn<ICodecRouter>(attached.senderSystem->codecControl()), probe);
    host.detach(attached);
}

// --- Failure paths --------------------------------------------------------------------------

TEST_F(SenderObjectsTest, EveryConstructorRefusesWhatItCannotWorkWithAndLeavesNothingBehind)
{
    auto attached = host.attach(1);
    auto proxy = std::make_shared<RecordingReceiverProxy>();
    auto system = std::make_shared<ProxyOnlySenderSystem>(proxy);
    DisplayStreamTesting::PropertyConnection connection(host.plugins.properties());
    const ConnectionHolder holder{&connection, "id"};
    const ConnectionHolder noConnection{nullptr, "id"};
    auto observer = std::make_shared<DisplayStreamManagerObserver>(holder, system, host.sourceManager);
    auto properties = attached.connection->properties();
    const auto counter = std::make_shared<const std::atomic<std::int32_t>>(0);
    struct Row {
        const char* name;
        std::function<void()> make;
        const char* text;
    };
    const Row rows[] = {
        {"SourceManagerWithoutSystem", [&] { DisplayStreamSourceManager(nullptr, host.manager); },
         "DisplayStreamSourceManager::DisplayStreamSourceManager - Invalid system interface supplied"},
        {"SourceManagerWithoutSources", [&] { DisplayStreamSourceManager(&host.system, nullptr); },
         "DisplayStreamSourceManager::DisplayStreamSourceManager - Invalid source manager supplied"},
        {"ServiceWithoutSourceManager", [&] { DisplayStreamService(attached.connection.get(), nullptr); },
         "DisplayStreamService::DisplayStreamService - Invalid source manager supplied"},
        {"ServiceWithoutConnection", [&] { DisplayStreamService(nullptr, host.sourceManager); },
         "Invalid connection object"},
        {"ServiceGivenNoSenderSystem",
         [&] { dynamic_cast<ILegacyClient&>(*attached.service).initialize(std::shared_ptr<ISenderSystem>()); },
         "DisplayStreamService::initialize - Invalid legacy system supplied"},
        {"ManagerObserverWithoutConnection",
         [&] { DisplayStreamManagerObserver(noConnection, system, host.sourceManager); },
         "DisplayStreamManagerObserver::DisplayStreamManagerObserver - Invalid connection supplied"},
        {"ManagerObserverWithoutSenderSystem",
         [&] { DisplayStreamManagerObserver(holder, nullptr, host.sourceManager); },
         "DisplayStreamManagerObserver::DisplayStreamManagerObserver - Invalid sender system supplied"},
        {"ManagerObserverWithoutSourceManager", [&] { DisplayStreamManagerObserver(holder, system, nullptr); },
         "DisplayStreamManagerObserver::DisplayStreamManagerObserver - Invalid source manager supplied"},
        {"ActivationWithoutReceiver",
         [&] {
             DisplayStreamManagerObserver(holder, std::make_shared<ProxyOnlySenderSystem>(nullptr), host.sourceManager)
                 .activate();
         },
         "DisplayStreamPipelineMerger::DisplayStreamPipelineMerger - Invalid receiver proxy supplied"},
        {"CursorObserverWithoutProxy", [&] { DisplayStreamCursorObserver(holder, nullptr); },
         "DisplayStreamCursorObserver needs a receiver proxy pointer"},
        {"CursorObserverWithoutConnection", [&] { DisplayStreamCursorObserver(noConnection, proxy); },
         "StreamCursorUpdaterObserver needs a valid connection"},
        {"CodecRouterWithoutProperties", [&] { CodecRouter(nullptr, host.sourceManager, observer); },
         "CodecRouter::CodecRouter - Invalid properties supplied"},
        {"CodecRouterWithoutSourceManager", [&] { CodecRouter(properties, nullptr, observer); },
         "CodecRouter::CodecRouter - Invalid source manager supplied"},
        {"CodecRouterWithoutObserver", [&] { CodecRouter(properties, host.sourceManager, nullptr); },
         "CodecRouter::CodecRouter - Invalid manager observer supplied"},
        {"DisplayRouterWithoutSourceManager", [&] { DisplayRouter(nullptr, observer); },
         "DisplayRouter::DisplayRouter - Invalid source manager supplied"},
        {"DisplayRouterWithoutObserver", [&] { DisplayRouter(host.sourceManager, nullptr); },
         "DisplayRouter::DisplayRouter - Invalid manager observer supplied"},
        {"MergerWithoutConnection", [&] { DisplayStreamPipelineMerger::create(nullptr, proxy, {}); },
         "DisplayStreamPipelineMerger::DisplayStreamPipelineMerger - Invalid connection supplied"},
        {"MergerWithoutProxy", [&] { DisplayStreamPipelineMerger::create(&connection, nullptr, {}); },
         "DisplayStreamPipelineMerger::DisplayStreamPipelineMerger - Invalid receiver proxy supplied"},
        {"PipelineObserverWithoutConnection",
         [&] { DisplayStreamPipelineObserver(0, nullptr, proxy, {}, counter, {}, 0, 0); },
         "DisplayStreamPipelineObserver::DisplayStreamPipelineObserver - Invalid connection supplied"},
        {"PipelineObserverWithoutProxy",
         [&] { DisplayStreamPipelineObserver(0, &connection, nullptr, {}, counter, {}, 0, 0); },
         "DisplayStreamPipelineObserver::DisplayStreamPipelineObserver - Invalid receiver proxy supplied"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            row.make();
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), row.text);
        }
    }
    // The refused activation left the observers and the source manager as they were.
    EXPECT_FALSE(observer->isActivated());
    EXPECT_EQ(host.sourceManager->observerCount(), 0);
    host.detach(attached);
}

TEST(LegacyCodecKeysTest, TheFourCodecsHaveDistinctPieceIdsFromTheirOwnKeys)
{
    const auto ids = LegacyCodecKeys::pieceIds();
    ASSERT_EQ(ids.size(), 4u);
    for (const auto& entry : ids)
        EXPECT_EQ(entry.first, LegacyCodecKeys::key(entry.second) & 0xFF);
    // The key is the codec registry's, whatever the registry holds.
    EXPECT_EQ(LegacyCodecKeys::key(ImageCodec::Tavix2),
              codecKey(CodecInformation{"Tavix2", 0, ComponentBits::Bits_8, static_cast<ChromaSampling>(0), false}));
}
