// The source manager over the synthetic capturer plug-in and displays a test describes: one
// source per active display, pipelines from the configuration controllers, layout changes that
// keep, rebuild or replace sources, and its faults (a rebuild retried without the lock, a
// half-failed rebuild, removal over the table, observers that throw).
#include "Extensions/Kinetra/Pipeline/VideoSourceManager.h"
#include "Extensions/Kinetra/Pipeline/CursorUpdater.h"
#include "Extensions/Kinetra/Pipeline/StreamConfiguration.h"
#include "Extensions/Kinetra/Pipeline/VideoPipelineBuilder.h"
#include "Extensions/Kinetra/Pipeline/testing/CapturerPlugins.h"
#include "Extensions/Kinetra/Pipeline/testing/DecodingObserver.h"
#include "Extensions/Kinetra/Pipeline/testing/SyntheticScreen.h"
#include "Properties/PropertiesSystem.h"
#include "receiver/extensions/ILayoutMonitor.h"
#include "utilities/Displays/testing/FakeDisplaysInfo.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/Statistics/Statistics.h"
#include "video/Frames/testing/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <stdexcept>

using namespace Pipeline;
using namespace KinetraCaptureTesting;

namespace {

constexpr auto kManagerWait = std::chrono::seconds(20);

class FakeLayoutMonitor : public ILayoutMonitor {
public:
    void notifyEvent() override {}
    void addLayoutCallback(std::weak_ptr<std::function<void()>> added) override { callback = std::move(added); }
    void clearExpired() override {}
    // The layout changed, as the host's monitor reports it.
    bool fire()
    {
        if (auto strong = callback.lock()) {
            (*strong)();
            return true;
        }
        return false;
    }
    std::weak_ptr<std::function<void()>> callback;
};

// The displays the factory hook reports; unreadable on request.
struct Desktop {
    std::mutex mutex;
    std::condition_variable read;
    std::vector<OrvDisplayInt::DisplayProperties> displays;
    bool unreadable = false;
    int failures = 0;

    bool waitForFailures(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return read.wait_for(lock, kManagerWait, [&] { return failures >= count; });
    }

    DisplaysFactory factory()
    {
        return [this]() -> std::shared_ptr<OrvDisplayInt::IDisplaysInfo> {
            std::lock_guard<std::mutex> lock(mutex);
            if (unreadable) {
                ++failures;
                read.notify_all();
                throw std::runtime_error("displays unreadable");
            }
            return std::make_shared<OrvDisplayInt::Testing::FakeDisplaysInfo>(displays);
        };
    }
    void set(std::vector<bool> active)
    {
        std::lock_guard<std::mutex> lock(mutex);
        displays.clear();
        int x = 0;
        for (bool on : active) {
            OrvDisplayInt::DisplayProperties display;
            display.x = x;
            display.width = 128;
            display.height = 96;
            display.active = on;
            displays.push_back(display);
            x += 128;
        }
    }
};

class RecordingObserver : public VideoSourceManagerObserver {
public:
    void sourcesChanging() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++changing;
        if (throwOnChanging)
            throw Utilities::Exception("observer refuses the change");
    }
    void sourcesChanged(const SourceTable& sources) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        tables.push_back(sources);
        changed.notify_all();
    }
    void sourcesStopped() override { ++stopped; }
    bool isAttachedToPrimary() const override { return true; }

    bool waitForTables(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kManagerWait, [&] { return tables.size() >= count; });
    }
    SourceTable last()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return tables.back();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<SourceTable> tables;
    int changing = 0;
    int stopped = 0;
    bool throwOnChanging = false;
};

class VideoSourceManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SyntheticScreen::instance().reset();
        desktop.set({true, false, true});
    }
    void TearDown() override
    {
        manager.reset();
        SyntheticScreen::instance().reset();
    }

    void make()
    {
        manager = std::make_shared<VideoSourceManager>(plugins.properties(), statistics, monitor,
                                                       std::make_shared<VideoPipelineBuilder>(), desktop.factory());
        manager->attach(observer);
    }
    // A controller that gives every new source a RAW pipeline named "vs".
    void installController(std::function<void(unsigned short)> before = {})
    {
        std::weak_ptr<VideoSourceManager> weak = manager;
        manager->installConfigurationController(
            "vs", [this, weak, before](unsigned short id) -> std::pair<std::string, std::shared_ptr<IEncodePipeline>> {
                if (before)
                    before(id);
                StreamConfiguration configuration;
                configuration.codecs = {
                    CodecInformation{"RAW", 0, ComponentBits::Bits_8, ChromaSampling::Chroma_444, true}};
                configuration.properties = plugins.properties();
                configuration.statistics = statistics;
                auto source = weak.lock()->getSource(id).source;
                return {"vs",
                        weak.lock()->getPipelineBuilder()->createEncodePipeline(configuration, source->getSources())};
            });
    }
    // Fires a layout change and waits for the observer's answer to it.
    void changeLayout()
    {
        const std::size_t seen = observer->tables.size();
        ASSERT_TRUE(monitor->fire());
        ASSERT_TRUE(observer->waitForTables(seen + 1));
        manager->waitForThreadToExit();
    }

    CapturerPlugins plugins{{SYNTHETIC_CAPTURER_PLUGIN}, "240"};
    std::shared_ptr<Utilities::Statistics> statistics = Utilities::Statistics::create("ManagerTest");
    std::shared_ptr<FakeLayoutMonitor> monitor = std::make_shared<FakeLayoutMonitor>();
    Desktop desktop;
    std::shared_ptr<RecordingObserver> observer = std::make_shared<RecordingObserver>();
    std::shared_ptr<VideoSourceManager> manager;
};

} // namespace

TEST_F(VideoSourceManagerTest, OneSourcePerActiveDisplayAndLayoutChangesKeepRebuildOrReplaceThem)
{
    make();
    ASSERT_EQ(observer->tables.size(), 1u);
    EXPECT_EQ(manager->pipelineCount(), 2);
    EXPECT_EQ(manager->sourceCount(), 3);
    EXPECT_EQ(manager->getAttachCount(), 1u);
    EXPECT_TRUE(manager->getSource(1).pipelines.empty());
    EXPECT_THROW(manager->getSource(2), std::out_of_range);
    EXPECT_EQ(FramesTesting::messageOf([&] { manager->getPipeline(0, "vs"); }), "No vs pipeline created");
    EXPECT_EQ(FramesTesting::messageOf([&] { manager->hasPipeline(5, "vs"); }), "Invalid source id");
    EXPECT_TRUE(manager->cursorUpdater()->isRunning());

    installController();
    manager->setProductionSync(true);
    // Same layout: sources that still fit keep their objects (and get no controller pipelines).
    const auto firstSource = manager->getSource(0).source;
    changeLayout();
    EXPECT_EQ(observer->changing, 1);
    EXPECT_EQ(manager->getSource(0).source, firstSource);
    EXPECT_FALSE(manager->hasPipeline(0, "vs"));

    // A third active display gets a new source with the controller's pipeline; screen 0 refuses
    // its refresh, so it is rebuilt over its own pipelines.
    manager->installPipeline(
        0, "own",
        manager->getPipelineBuilder()->createEncodePipeline(
            [&] {
                StreamConfiguration c;
                c.codecs = {CodecInformation{"RAW", 0, ComponentBits::Bits_8, ChromaSampling::Chroma_444, true}};
                c.properties = plugins.properties();
                c.statistics = statistics;
                return c;
            }(),
            firstSource->getSources()));
    const auto ownPipeline = manager->getPipeline(0, "own");
    SyntheticScreen::instance().change(0, [](SyntheticScreen::Settings& s) { s.dirty = {{0, 0, 16, 16}}; });
    auto receiver = std::make_shared<DecodingObserver>("RAW", true, 128, 96);
    ownPipeline->addDispatcher(receiver);
    ASSERT_TRUE(receiver->waitUntil([](const DecodingObserver& o) { return !o.frames.empty(); }, kManagerWait));
    SyntheticScreen::instance().change(0, [](SyntheticScreen::Settings& s) { s.refreshFails = true; });
    desktop.set({true, true, true});
    changeLayout();
    ASSERT_EQ(manager->pipelineCount(), 3);
    EXPECT_NE(manager->getSource(0).source, firstSource);
    EXPECT_EQ(manager->getPipeline(0, "own"), ownPipeline);
    EXPECT_EQ(manager->getSource(0).source->getPipelines().count("own"), 1u);
    EXPECT_TRUE(manager->hasPipeline(2, "vs"));
    EXPECT_EQ(manager->getSource(2).source->getPipelines().count("vs"), 1u);
    EXPECT_EQ(observer->last().size(), 3u);
    // The rebuilt source, over a capturer of its own, feeds the pipeline it took over.
    EXPECT_EQ(SyntheticScreen::instance().counters(0).created, 2);
    const auto seen = receiver->read<std::size_t>([](const DecodingObserver& o) { return o.frames.size(); });
    ASSERT_TRUE(receiver->waitUntil([&](const DecodingObserver& o) { return o.frames.size() > seen; }, kManagerWait));

    // Removal walks the table, also while the displays already count more.
    desktop.set({true, true, true, true});
    manager->removePipelines("vs");
    manager->removePipelines("own");
    for (unsigned short id = 0; id < 3; ++id)
        EXPECT_TRUE(manager->getSource(id).pipelines.empty()) << id;

    manager.reset();
    EXPECT_EQ(observer->stopped, 1);
}

TEST_F(VideoSourceManagerTest, UnreadableDisplaysAreRetriedWithoutHoldingTheLock)
{
    make();
    {
        std::lock_guard<std::mutex> lock(desktop.mutex);
        desktop.unreadable = true;
    }
    Utilities::Testing::LogCapture log(Utilities::Log::ERROR);
    ASSERT_TRUE(monitor->fire());
    // While the rebuild retries, the manager still answers (and holds no source).
    ASSERT_TRUE(desktop.waitForFailures(4));
    EXPECT_GE(log.linesWith("Error creating pipeline: displays unreadable").size(), 3u);
    EXPECT_EQ(manager->pipelineCount(), 0);
    EXPECT_FALSE(manager->cursorUpdater()->isRunning());

    // The next layout change ends the retries (the observers get the empty table) and succeeds.
    {
        std::lock_guard<std::mutex> lock(desktop.mutex);
        desktop.unreadable = false;
    }
    ASSERT_TRUE(monitor->fire());
    ASSERT_TRUE(observer->waitForTables(3));
    manager->waitForThreadToExit();
    EXPECT_EQ(manager->pipelineCount(), 2);
    EXPECT_TRUE(manager->cursorUpdater()->isRunning());
}

TEST_F(VideoSourceManagerTest, AHalfFailedRebuildLeavesNoEntryWithoutASource)
{
    make();
    desktop.set({true, true, true});
    installController([](unsigned short id) {
        if (id == 2)
            throw Utilities::Exception("no pipeline for source 2");
    });
    Utilities::Testing::LogCapture log(Utilities::Log::ERROR);
    EXPECT_FALSE(manager->recreateAllPipelines());
    EXPECT_TRUE(log.anyLineHolds("ERROR - Error creating pipeline: no pipeline for source 2"));
    EXPECT_EQ(manager->pipelineCount(), 2);
    EXPECT_TRUE(manager->getSource(0).source);
    EXPECT_TRUE(manager->getSource(1).source);
    EXPECT_THROW(manager->getSource(2), std::out_of_range);
    EXPECT_EQ(FramesTesting::messageOf([&] { manager->removePipeline(2, "vs"); }), "Invalid source id");
    EXPECT_FALSE(manager->cursorUpdater()->isRunning());
}

TEST_F(VideoSourceManagerTest, AnObserverThatRefusesTheChangeEndsTheRunAndFreesTheLock)
{
    make();
    observer->throwOnChanging = true;
    Utilities::Testing::LogCapture log(Utilities::Log::ERROR);
    ASSERT_TRUE(monitor->fire());
    manager->waitForThreadToExit();
    EXPECT_TRUE(log.anyLineHolds("ERROR - observer refuses the change"));
    EXPECT_EQ(observer->tables.size(), 1u);
    EXPECT_EQ(manager->pipelineCount(), 2);
}
