// The synthetic capturer plug-in through a desktop source and the single-codec encode pipeline
// into encoded chunks, decoded as a receiver would: whole pictures, changed areas only, a whole
// picture after the source is refreshed, the experience controller's quality steps, capturers
// that refuse access, and the pipeline's faults (initialisation failures, a stopped pipeline, a
// capture thread ending by an exception).
#include "Extensions/Kinetra/Encoders/TavixEncoders/TavixEncoders.h"
#include "Extensions/Kinetra/Pipeline/BasicExperienceController.h"
#include "Extensions/Kinetra/Pipeline/DesktopSource.h"
#include "Extensions/Kinetra/Pipeline/SingleVideoCodecEncodePipeline.h"
#include "Extensions/Kinetra/Pipeline/VideoPipelineBuilder.h"
#include "Extensions/Kinetra/Pipeline/testing/CapturerPlugins.h"
#include "Extensions/Kinetra/Pipeline/testing/DecodingObserver.h"
#include "Extensions/Kinetra/Pipeline/testing/SyntheticCapturer.h"
#include "Extensions/Kinetra/Pipeline/testing/SyntheticScreen.h"
#include "Extensions/Kinetra/VideoComponents/ProductionSync.h"
#include "Properties/PropertiesSystem.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/Statistics/Statistics.h"
#include "utilities/testing/WaitUntil.h"
#include "video/Frames/testing/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Pipeline;
using namespace KinetraCaptureTesting;
using Rect = SyntheticScreen::Rect;

namespace {

constexpr auto kEncodeWait = std::chrono::seconds(20);

CodecInformation codec(const std::string& name)
{
    return CodecInformation{name, 0, ComponentBits::Bits_8, ChromaSampling::Chroma_444,
                            name == "RAW" || name == "JPEGLS1"};
}

class EncodePipelineTest : public ::testing::Test {
protected:
    void SetUp() override { SyntheticScreen::instance().reset(); }
    void TearDown() override { SyntheticScreen::instance().reset(); }

    std::shared_ptr<DesktopSource> makeSource(std::uint32_t id = 0)
    {
        CapturerConfig config;
        config.id = id;
        config.formats = {MediaInfo(PixelLayout::Any, ComponentBits::Any, MediaId::Any)};
        config.properties = plugins.properties();
        config.statistics = statistics;
        config.productionSync = std::make_shared<ProductionSync>(1);
        return std::make_shared<DesktopSource>(config);
    }
    StreamConfiguration stream(const std::string& codecName, ExperienceConfiguration experience = {})
    {
        StreamConfiguration configuration;
        configuration.codecs = {codec(codecName)};
        configuration.experience = experience;
        configuration.properties = plugins.properties();
        configuration.statistics = statistics;
        configuration.pacingMode = 2;
        return configuration;
    }
    std::shared_ptr<IEncodePipeline> pipelineFor(const std::shared_ptr<DesktopSource>& source,
                                                 const StreamConfiguration& configuration)
    {
        return VideoPipelineBuilder().createEncodePipeline(configuration, source->getSources());
    }

    // A RAW pipeline on a running source of screen 0, decoded as a receiver would.
    struct Streaming {
        std::shared_ptr<DesktopSource> source;
        std::shared_ptr<IEncodePipeline> pipeline;
        std::shared_ptr<DecodingObserver> observer;
    };
    Streaming streamRaw(const SyntheticScreen::Settings& screen)
    {
        SyntheticScreen::instance().configure(0, screen);
        Streaming streaming{makeSource(), nullptr,
                            std::make_shared<DecodingObserver>("RAW", true, screen.width, screen.height)};
        streaming.pipeline = pipelineFor(streaming.source, stream("RAW"));
        streaming.pipeline->addDispatcher(streaming.observer);
        streaming.source->attach("test", streaming.pipeline);
        streaming.source->setRunning(true);
        return streaming;
    }

    CapturerPlugins plugins{{SYNTHETIC_CAPTURER_PLUGIN}, "240"};
    std::shared_ptr<Utilities::Statistics> statistics = Utilities::Statistics::create("CaptureTest");
};

// 160 x 128, repainted in the middle by every image after the first.
SyntheticScreen::Settings repaintedInTheMiddle(std::uint64_t frameLimit)
{
    SyntheticScreen::Settings screen;
    screen.width = 160;
    screen.height = 128;
    screen.dirty = {Rect{48, 48, 80, 72}};
    screen.frameLimit = frameLimit;
    return screen;
}

bool lastPictureIs(const DecodingObserver& observer, const std::vector<std::uint32_t>& expected)
{
    return !observer.pictures.empty() && observer.pictures.back() == expected;
}

} // namespace

TEST_F(EncodePipelineTest, PluginCapturerFramesArriveWholeAndThenOnlyTheirChangedAreas)
{
    const SyntheticScreen::Settings screen = repaintedInTheMiddle(6);
    const auto [source, pipeline, observer] = streamRaw(screen);
    EXPECT_EQ(plugins.loaded().size(), 1u);

    const auto expected = DecodingObserver::colours(SyntheticScreen::pictureAfter(screen, 6));
    ASSERT_TRUE(
        observer->waitUntil([&](const DecodingObserver& o) { return lastPictureIs(o, expected); }, kEncodeWait));
    source->setRunning(false);
    pipeline->stop();

    observer->read<int>([&](const DecodingObserver& o) {
        // The first frame is the whole screen; every later one only the repainted area, as the
        // differencer's blocks (of up to 32 pixels) cover it.
        EXPECT_GE(o.frames.size(), 2u);
        std::size_t withPixels = 0;
        for (std::size_t i = 1; i < o.frames.size(); ++i) {
            for (const auto& r : o.frames[i].rectangles) {
                EXPECT_GE(r[0], 32);
                EXPECT_GE(r[1], 32);
                EXPECT_LE(r[0] + r[2], 96);
                EXPECT_LE(r[1] + r[3], 96);
            }
            withPixels += o.frames[i].rectangles.empty() ? 0 : 1;
        }
        EXPECT_GE(withPixels, 1u);
        EXPECT_EQ(o.started, 1);
        EXPECT_EQ(o.lastInfo.width, 160);
        EXPECT_EQ(o.lastInfo.height, 128);
        EXPECT_FALSE(o.frames.front().rectangles.empty());
        if (!o.frames.front().rectangles.empty())
            EXPECT_EQ(o.frames.front().rectangles.front()[2], 160);
        EXPECT_EQ(o.stops, std::vector<std::string>{"Normal Stop"});
        return 0;
    });
    EXPECT_GE(SyntheticScreen::instance().counters(0).cleanUps, 1);
}

// A layout change refreshes the source, which binds its capturer to the pipeline again and so
// reconfigures the differencer while the screen stays as it was: the whole frame asked for then,
// and the pictures after it, are the screen, not the differencer's new copy with only the areas
// repainted since. One image before the refresh: the restarted frame count then shows no gap.
TEST_F(EncodePipelineTest, AWholeFrameAfterTheSourceIsRefreshedIsTheScreen)
{
    const SyntheticScreen::Settings screen = repaintedInTheMiddle(1);
    const auto [source, pipeline, observer] = streamRaw(screen);
    ASSERT_TRUE(observer->waitUntil(
        [&](const DecodingObserver& o) {
            return lastPictureIs(o, DecodingObserver::colours(SyntheticScreen::pictureAfter(screen, 1)));
        },
        kEncodeWait));

    ASSERT_EQ(source->updateState(std::make_shared<ProductionSync>(1)), 0);
    observer->requestFullVideoUpdate();
    SyntheticScreen::instance().change(0, [](SyntheticScreen::Settings& s) { s.frameLimit = 3; });
    const auto expected = DecodingObserver::colours(SyntheticScreen::pictureAfter(screen, 3));
    EXPECT_TRUE(observer->waitUntil([&](const DecodingObserver& o) { return lastPictureIs(o, expected); }, kEncodeWait))
        << "the receiver's picture is not the screen after the refresh";
    source->setRunning(false);
    pipeline->stop();
    observer->read<int>([](const DecodingObserver& o) {
        EXPECT_EQ(o.started, 2) << "the pipeline was not bound again";
        return 0;
    });
}

TEST_F(EncodePipelineTest, ExperienceControllerLowersQualityWhileTheRateIsShortAndReencodesWhenItEnds)
{
    SyntheticScreen::Settings screen;
    screen.width = 64;
    screen.height = 48;
    screen.dirty = {Rect{0, 0, 32, 16}};
    SyntheticScreen::instance().configure(0, screen);

    ExperienceConfiguration experience;
    experience.automation = true;
    experience.quality = {20, 90};
    // Never reached: automatic control takes over at once.
    experience.desiredRate = 100000;
    experience.evaluationInterval = 2;
    auto source = makeSource();
    auto pipeline =
        std::dynamic_pointer_cast<SingleVideoCodecEncodePipeline>(pipelineFor(source, stream("Tavix3", experience)));
    ASSERT_TRUE(pipeline);
    auto encoder = std::dynamic_pointer_cast<Encoders::TavixEncoders>(pipeline->encoder());
    auto controller = std::dynamic_pointer_cast<BasicExperienceController>(pipeline->experienceController());
    ASSERT_TRUE(encoder && controller);

    auto observer = std::make_shared<DecodingObserver>("Tavix3", false, 64, 48);
    pipeline->addDispatcher(observer);
    source->attach("test", pipeline);
    source->setRunning(true);
    ASSERT_TRUE(observer->waitUntil([&](const DecodingObserver&) { return encoder->quality() == 20; }, kEncodeWait));
    EXPECT_TRUE(controller->getAutomationState());
    EXPECT_FALSE(encoder->qualityBoost());

    // The screen stops changing and automatic control is switched off: full quality at once, and
    // the areas sent at reduced quality come again although nothing changed.
    SyntheticScreen::instance().change(0, [](SyntheticScreen::Settings& s) { s.dirty.clear(); });
    const std::size_t before = observer->read<std::size_t>([](const DecodingObserver& o) { return o.frames.size(); });
    experience.automation = false;
    pipeline->updateExperience(experience);
    EXPECT_EQ(encoder->quality(), 90u);
    ASSERT_TRUE(observer->waitUntil(
        [&](const DecodingObserver& o) {
            for (std::size_t i = before; i < o.frames.size(); ++i)
                for (const auto& r : o.frames[i].rectangles)
                    if (r[0] == 0 && r[1] == 0 && r[0] + r[2] >= 32 && r[3] >= 16)
                        return true;
            return false;
        },
        kEncodeWait));
    // The controller takes the new experience on the encode thread, at its next frame.
    EXPECT_TRUE(Utilities::Testing::waitUntil([&] { return !controller->getAutomationState(); }));
    source->setRunning(false);
}

TEST_F(EncodePipelineTest, RefusingCapturers)
{
    // Refused twice at creation: the builder retries and the stream runs. Denied captures make
    // the source ask for access again and carry on.
    SyntheticScreen::Settings screen;
    screen.refusedCreations = 2;
    screen.deniedCaptures = 3;
    screen.frameLimit = 2;
    SyntheticScreen::instance().configure(0, screen);
    auto source = makeSource();
    auto pipeline = pipelineFor(source, stream("RAW"));
    auto observer = std::make_shared<DecodingObserver>("RAW", true, 128, 96);
    pipeline->addDispatcher(observer);
    source->attach("test", pipeline);
    source->setRunning(true);
    const auto expected = DecodingObserver::colours(SyntheticScreen::pictureAfter(screen, 2));
    ASSERT_TRUE(
        observer->waitUntil([&](const DecodingObserver& o) { return lastPictureIs(o, expected); }, kEncodeWait));
    source->setRunning(false);
    EXPECT_EQ(SyntheticScreen::instance().counters(0).regainAccess, 3);

    // A screen that refuses every attempt of both kinds: no capturer, and the source says so where
    // it is needed.
    for (std::uint32_t screen : {1u, 1u + SyntheticCapturer::kBackupScreenOffset})
        SyntheticScreen::instance().change(screen, [](SyntheticScreen::Settings& s) { s.refusedCreations = 1000; });
    auto refused = makeSource(1);
    EXPECT_EQ(FramesTesting::messageOf([&] { refused->getSources(); }),
              "VideoComponentBuilder::getBestCapturer - Failed to find valid capturer");
    EXPECT_EQ(refused->getCursorInfo(), nullptr);
}

TEST_F(EncodePipelineTest, ConfigurationsWithoutExactlyOneCodecAreRefused)
{
    auto source = makeSource();
    StreamConfiguration two = stream("RAW");
    two.codecs.push_back(codec("Tavix2"));
    for (const StreamConfiguration& configuration : {two, StreamConfiguration{}})
        EXPECT_EQ(FramesTesting::messageOf([&] { pipelineFor(source, configuration); }),
                  "Invalid number of codecs supplied, unable to create source objects");
    SingleSourcePipelineConfiguration built =
        SingleVideoCodecEncodePipeline::buildSingleSource(stream("RAW"), source->getSources().front());
    built.streamConfiguration.codecs.clear();
    EXPECT_EQ(FramesTesting::messageOf([&] { SingleVideoCodecEncodePipeline pipeline(std::move(built)); }),
              "SingleVideoCodecEncodePipeline::SingleVideoCodecEncodePipeline - Configuration is invalid");
}

TEST_F(EncodePipelineTest, FailedInitialisationIsLoggedAndAStoppedPipelineDoesNotMakeTheSourceSpin)
{
    auto source = makeSource();
    auto pipeline = pipelineFor(source, stream("RAW"));
    auto observer = std::make_shared<DecodingObserver>("RAW", true, 128, 96);
    pipeline->addDispatcher(observer);
    {
        Utilities::Testing::LogCapture log(Utilities::Log::ERROR);
        pipeline->initialize({});
        EXPECT_TRUE(log.anyLineHolds("Failed to initialize an encode pipeline. Reason: "));
    }
    // Logged and returned: the observers get no stream-stopped notice of it.
    EXPECT_TRUE(observer->read<bool>([](const DecodingObserver& o) { return o.stops.empty(); }));

    // Attached and then stopped: every image is refused, so the source waits instead of capturing
    // at its full 240 images a second.
    source->attach("test", pipeline);
    pipeline->stop();
    source->setRunning(true);
    const auto startCaptures = SyntheticScreen::instance().counters(0).captures;
    const auto start = std::chrono::steady_clock::now();
    SyntheticScreen::instance().waitForImages(0, startCaptures + 1000, std::chrono::milliseconds(600));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto captures = SyntheticScreen::instance().counters(0).captures - startCaptures;
    source->setRunning(false);
    EXPECT_LE(double(captures), 4 + 4 * seconds) << captures << " captures in " << seconds << " s";
}

TEST_F(EncodePipelineTest, CaptureThreadEndingByAnExceptionIsLoggedAndARestartRunsANewThread)
{
    // A pipeline whose update throws, as a faulty pipeline would.
    class Throwing : public IEncodePipeline {
    public:
        void start() override {}
        void stop() override {}
        void addDispatcher(std::weak_ptr<VideoSourceObserver>) override {}
        StreamInfo getStreamInfo() override { return {}; }
        void updateExperience(ExperienceConfiguration) override {}
        void onDisconnect() override {}
        void initialize(const Sources&) override {}
        bool update(const ImageUpdate&) override { throw Utilities::Exception("pipeline broke"); }
        void repeat() override {}
        ExperienceConfiguration currentExperience() const override { return {}; }
    };
    auto source = makeSource();
    source->attach("throwing", std::make_shared<Throwing>());
    Utilities::Testing::LogCapture log(Utilities::Log::ERROR);
    source->setRunning(true);
    const auto deadline = std::chrono::steady_clock::now() + kEncodeWait;
    while (!log.anyLineHolds("pipeline broke") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(log.anyLineHolds("pipeline broke"));
    // The source reads as running until it is stopped; the next start runs a new thread.
    EXPECT_TRUE(source->isRunning());
    source->remove("throwing");
    source->setRunning(false);
    const auto made = SyntheticScreen::instance().counters(0).images;
    SyntheticScreen::instance().change(0, [made](SyntheticScreen::Settings& s) { s.frameLimit = made + 1; });
    auto pipeline = pipelineFor(source, stream("RAW"));
    auto observer = std::make_shared<DecodingObserver>("RAW", true, 128, 96);
    pipeline->addDispatcher(observer);
    source->attach("test", pipeline);
    source->setRunning(true);
    EXPECT_TRUE(source->isRunning());
    EXPECT_TRUE(observer->waitUntil([](const DecodingObserver& o) { return !o.frames.empty(); }, kEncodeWait));
    source->setRunning(false);
}

TEST_F(EncodePipelineTest, StopEndsAPullWaitForAReceiverThatNeverAsks)
{
    class NeverAsks : public VideoSourceObserver {
    public:
        void onStreamStarted(const StreamInfo&) override {}
        void onStreamStopped(int, const std::string& text) override
        {
            std::lock_guard<std::mutex> lock(mutex);
            stops.push_back(text);
        }
        std::string getId() override { return "never"; }
        void streamProduced(const EncodedData&) override {}
        bool isReadyForNextFrame() override
        {
            std::lock_guard<std::mutex> lock(mutex);
            asked = true;
            changed.notify_all();
            return false;
        }
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::string> stops;
        bool asked = false;
    };
    auto source = makeSource();
    StreamConfiguration pull = stream("RAW");
    pull.pacingMode = 1;
    auto pipeline = std::dynamic_pointer_cast<SingleVideoCodecEncodePipeline>(pipelineFor(source, pull));
    auto observer = std::make_shared<NeverAsks>();
    pipeline->addDispatcher(observer);
    source->attach("test", pipeline);
    source->setRunning(true);
    {
        // The screen thread waits for this receiver now.
        std::unique_lock<std::mutex> lock(observer->mutex);
        ASSERT_TRUE(observer->changed.wait_for(lock, kEncodeWait, [&] { return observer->asked; }));
    }
    // Returns although the receiver never asked; then runs again as before.
    pipeline->stop();
    EXPECT_FALSE(pipeline->isRunning());
    {
        std::lock_guard<std::mutex> lock(observer->mutex);
        EXPECT_EQ(observer->stops, std::vector<std::string>{"Normal Stop"});
    }
    pipeline->start();
    EXPECT_TRUE(pipeline->isRunning());
    source->setRunning(false);
    pipeline->stop();
}

TEST_F(EncodePipelineTest, ImagesComeFromTheBackupCapturerWhileThePrimaryIsDenied)
{
    plugins.properties()->setPropertyValue("Video.Capturers.Reliable", SyntheticCapturer::kBackupName,
                                           Utilities::IProperty::CODE);
    SyntheticScreen::Settings primary;
    primary.deniedCaptures = 1000000;
    SyntheticScreen::instance().configure(0, primary);
    SyntheticScreen::Settings backup;
    backup.width = 128;
    backup.height = 96;
    backup.dirty = {Rect{0, 0, 64, 32}};
    backup.frameLimit = 3;
    SyntheticScreen::instance().configure(SyntheticCapturer::kBackupScreenOffset, backup);

    auto source = makeSource();
    const auto capturers = source->getSources();
    ASSERT_EQ(capturers.size(), 2u);
    EXPECT_EQ(capturers[0]->getName(), SyntheticCapturer::kName);
    EXPECT_EQ(capturers[1]->getName(), SyntheticCapturer::kBackupName);
    auto pipeline = pipelineFor(source, stream("RAW"));
    auto observer = std::make_shared<DecodingObserver>("RAW", true, 128, 96);
    pipeline->addDispatcher(observer);
    {
        Utilities::Testing::LogCapture log(Utilities::Log::INFO);
        source->attach("test", pipeline);
        EXPECT_TRUE(log.anyLineHolds("[0] Using backup capturer: SyntheticBackupCapturer"));
        EXPECT_TRUE(log.anyLineHolds("[0] Active backup image processors: "));
    }
    source->setRunning(true);
    const auto expected = DecodingObserver::colours(SyntheticScreen::pictureAfter(backup, 3));
    ASSERT_TRUE(
        observer->waitUntil([&](const DecodingObserver& o) { return lastPictureIs(o, expected); }, kEncodeWait));
    source->setRunning(false);
    EXPECT_GE(SyntheticScreen::instance().counters(0).regainAccess, 3);
    EXPECT_EQ(SyntheticScreen::instance().counters(0).images, 0u);
}
