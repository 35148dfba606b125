// The receive graph from the video source to BGRA pictures, with ffmpeg's H.264 decoder as the
// decoder task this platform lacks, and its pieces: the frame queue, the rate calculator and
// controller, the slice trailer checks, the reassembler's geometry and the BGRA converter.
#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/PropertiesSystem.h"
#include "Properties/testing/SettingInfo.h"
#include "crestal/CrestalRegistry.h"
#include "mediaStream/Morvel/Media_Image_Raw.h"
#include "mediaStream/Morvel/Morvel.h"
#include "mediaStream/Morvel/Output.h"
#include "mediaStream/receive/ConsumerFactoryBase.h"
#include "mediaStream/receive/FrameReassembler.h"
#include "mediaStream/receive/H264FrameQueue.h"
#include "mediaStream/receive/ImageConverterBGRA.h"
#include "mediaStream/receive/MediaControl.h"
#include "mediaStream/receive/MorvelMediaConsumer.h"
#include "mediaStream/receive/MorvelVideoSource.h"
#include "mediaStream/receive/RateCalculator.h"
#include "mediaStream/receive/RateController.h"
#include "mediaStream/receive/RateObserverT.h"
#include "mediaStream/receive/SlicedVideoSourceAdapter.h"
#include "mediaStream/receive/VideoRendererAdapter.h"
#include "mediaStream/receive/testing/DecodingConsumerFactory.h"
#include "mediaStream/receive/testing/H264TestStream.h"
#include "mediaStream/receive/testing/TestH264Decoder.h"
#include "utilities/Exception.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/Math/SampleWindowMovingAverage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace MediaStream {
namespace {

constexpr int kSession = 11;
using Unit = std::vector<std::uint8_t>;

// ---- frame queue ---------------------------------------------------------------------------

Unit nalUnits(std::initializer_list<int> types)
{
    Unit unit;
    for (int type : types) {
        unit.insert(unit.end(), {0, 0, 0, 1, static_cast<std::uint8_t>(0x60 | type), 0xAA});
    }
    return unit;
}

std::shared_ptr<H264FrameData> frameOf(const Unit& bytes, std::uint32_t number)
{
    auto frame = std::make_shared<H264FrameData>();
    frame->bytes = bytes;
    frame->frameNumber = number;
    return frame;
}

TEST(H264FrameQueue, ClassifiesFramesByTheirUnits)
{
    const struct {
        Unit bytes;
        bool pFrame;
    } cases[] = {
        {nalUnits({7, 8, 1}), false},           // the sender's recovery point
        {nalUnits({7, 8, 1, 1}), true},         //
        {nalUnits({7, 8, 5}), false},           //
        {nalUnits({6, 5, 5}), false},           //
        {nalUnits({1}), true},                  //
        {{0, 0, 1, 0x65, 0, 0, 1, 0x65}, true}, // 3-byte start codes are not seen
        {{0xAA, 0, 0, 0, 1}, true},             // a start code in the last bytes has no header
        {{}, true},
    };
    for (const auto& c : cases) {
        H264FrameQueue queue(4);
        ASSERT_TRUE(queue.enqueueFrame(frameOf(c.bytes, 1)));
        EXPECT_EQ(queue.popFrame(false)->pFrame, c.pFrame) << testing::PrintToString(c.bytes);
        H264NalParser parser;
        const int n = static_cast<int>(c.bytes.size());
        EXPECT_EQ(parser.isPFrame(parser.parseNals(c.bytes.data(), n)), c.pFrame);
    }
    H264NalParser parser;
    const Unit bytes = nalUnits({7, 8, 5});
    const auto nals = parser.parseNals(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_EQ(nals.size(), 3u);
    EXPECT_EQ(nals[2].offset, 12);
    EXPECT_EQ(nals[2].referenceBits, 0x60);
    EXPECT_EQ(parser.getTypes(nals), (std::vector<int>{7, 8, 5}));
}

TEST(H264FrameQueue, SkipsToTheNextKeyFrameOnlyWhenAsked)
{
    H264FrameQueue queue(30);
    EXPECT_EQ(queue.popFrame(true), nullptr);
    EXPECT_EQ(queue.getIFrameIndex(), 0xFFFFFFFFu);
    for (std::uint32_t n = 0; n < 3; ++n) {
        queue.enqueueFrame(frameOf(nalUnits({1}), n));
    }
    EXPECT_EQ(queue.popFrame(true)->frameNumber, 0u); // only P frames: nothing dropped
    queue.enqueueFrame(frameOf(nalUnits({7, 8, 5}), 3));
    queue.enqueueFrame(frameOf(nalUnits({1}), 4));
    EXPECT_EQ(queue.getIFrameIndex(), 3u);
    EXPECT_FLOAT_EQ(queue.calculateQueueTime(25), 4 * 40.0f);
    EXPECT_EQ(queue.popFrame(true)->frameNumber, 3u);
    EXPECT_EQ(queue.getQueueSize(), 1);
    // A capture rate of 0 gives a finite time (one frame a second).
    EXPECT_FLOAT_EQ(queue.calculateQueueTime(0), 1000.0f);
    queue.flushQueue();
    EXPECT_EQ(queue.getQueueSize(), 0);
    EXPECT_FLOAT_EQ(queue.calculateQueueTime(0), 0.0f);
}

TEST(H264FrameQueue, AFullQueueNeverBlocksAndKeepsWhatCanBeDecoded)
{
    H264FrameQueue queue(3);
    // key, P, P fill it; a P frame finds no room and is dropped, and so are the P frames after it
    // until a key frame comes, which replaces everything queued.
    queue.enqueueFrame(frameOf(nalUnits({5}), 0));
    queue.enqueueFrame(frameOf(nalUnits({1}), 1));
    queue.enqueueFrame(frameOf(nalUnits({1}), 2));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(queue.enqueueFrame(frameOf(nalUnits({1}), 3)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    queue.popFrame(false);
    EXPECT_FALSE(queue.enqueueFrame(frameOf(nalUnits({1}), 4))); // still waiting for a key frame
    EXPECT_TRUE(queue.enqueueFrame(frameOf(nalUnits({5}), 5)));
    EXPECT_TRUE(queue.enqueueFrame(frameOf(nalUnits({1}), 6)));
    EXPECT_TRUE(queue.enqueueFrame(frameOf(nalUnits({5}), 7))); // full: 1, 2 dropped before key 5
    EXPECT_EQ(queue.getQueueSize(), 3);
    EXPECT_EQ(queue.popFrame(false)->frameNumber, 5u);
    EXPECT_EQ(queue.droppedFrames(), 4u);
    // A key frame arriving at a full queue without another key frame replaces it.
    H264FrameQueue other(2);
    other.enqueueFrame(frameOf(nalUnits({1}), 0));
    other.enqueueFrame(frameOf(nalUnits({1}), 1));
    EXPECT_TRUE(other.enqueueFrame(frameOf(nalUnits({5}), 2)));
    EXPECT_EQ(other.getQueueSize(), 1);
    EXPECT_FALSE(other.enqueueFrame(nullptr));
}

// ---- rate calculator and controller --------------------------------------------------------

RateCalculator::RateCalcParams calcParams(int reported = 2)
{
    RateCalculator::RateCalcParams p;
    p.initialRate = 30;
    p.tolerance = 0.2f;
    p.reportedValue = reported;
    p.movingAverage = std::make_shared<Utilities::Math::SampleWindowMovingAverage>(50);
    p.stageId = 1;
    return p;
}

TEST(RateCalculator, RefusesUnsetParametersAndMovesItsBandOnlyOutsideIt)
{
    auto noRate = calcParams(), noTolerance = calcParams(), noAverage = calcParams(), noStage = calcParams();
    noRate.initialRate = -1;
    noTolerance.tolerance = -1;
    noAverage.movingAverage.reset();
    noStage.stageId = -1;
    for (const auto& p : {noRate, noTolerance, noAverage, noStage}) {
        try {
            RateCalculator calculator(p);
            ADD_FAILURE() << "accepted";
        } catch (const Utilities::Exception& e) {
            EXPECT_STREQ(e.what(), "Invalid params passed to RateCalculator");
        }
    }
    const float initial[] = {36, 30, 24};
    for (int v = 0; v < 3; ++v) {
        RateCalculator calculator(calcParams(v));
        EXPECT_FLOAT_EQ(calculator.getCalculatedRate(), initial[v]);
    }
    RateCalculator calculator(calcParams());
    calculator.addSample(25); // 40 fps: above [24, 36]
    EXPECT_FLOAT_EQ(calculator.getCalculatedRate(), 32);
    calculator.addSample(20); // average 22.5 ms, 44.4 fps: inside [32, 48]
    EXPECT_FLOAT_EQ(calculator.getCalculatedRate(), 32);
    RateCalculator fast(calcParams());
    fast.addSample(0);
    EXPECT_FLOAT_EQ(fast.getCalculatedRate(), 800); // below 1 ms counts as 1000 fps
    fast.setThresholds(900);
    EXPECT_FLOAT_EQ(fast.getCalculatedRate(), 720); // 1000 lies in [720, 1080]
}

class RecordingRates : public IRateAdapter {
public:
    void updateRateTo(int rate) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        rates.push_back(rate);
    }
    std::vector<int> snapshot()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return rates;
    }
    std::mutex mutex;
    std::vector<int> rates;
};

class MorvelOpen : public testing::Test {
protected:
    void SetUp() override { Morvel::begin(); }
    void TearDown() override
    {
        for (Morvel::Task* task : m_tasks) {
            Morvel::destroy(task);
        }
        Morvel::end();
        EXPECT_EQ(Morvel::mediaUsage2string(), "");
    }
    template <typename T> T* own(T* task)
    {
        m_tasks.push_back(task);
        return task;
    }
    std::vector<Morvel::Task*> m_tasks;
};

using RateControllerTest = MorvelOpen;

TEST_F(RateControllerTest, TakesTheSlowestStageAndBacksOffForFullQueues)
{
    auto* controller = own(new RateController("RateControllerS"));
    EXPECT_EQ(controller->calculateMinimumRate(), 1000);
    // 45.7 and 24.2 fps; a stage id reports per stage.
    auto feed = [&](int stage, double ms) {
        for (int i = 0; i < 5; ++i) {
            controller->addSample(ms, stage);
        }
    };
    feed(3, 1000.0 / 45.7);
    feed(4, 1000.0 / 24.2);
    EXPECT_EQ(controller->calculateMinimumRate(), 24);
    auto queue = std::make_shared<H264FrameQueue>(30);
    std::vector<std::shared_ptr<H264FrameQueue>> queues{queue};
    controller->setQueues(queues);
    for (std::uint32_t n = 0; n < 5; ++n) {
        queue->enqueueFrame(frameOf(nalUnits({1}), n));
    }
    EXPECT_EQ(controller->calculateMinimumRate(), 21);
    controller->commence(); // every calculator goes
    feed(5, 2500);          // 0.4 fps
    EXPECT_EQ(controller->calculateMinimumRate(), 1);
}

// ---- slice trailers and the reassembler's geometry ----------------------------------------

using SliceChecksTest = MorvelOpen;

TEST_F(SliceChecksTest, SliceCountsOutsideOneToThirtyOneAreRefused)
{
    auto* controller = own(new RateController("RateControllerC"));
    for (int slices : {0, -1, 32, 33, 1000}) {
        RateObserverParams p{"videosourceadapterC", slices, std::make_shared<Crell::Mutex>(), controller};
        EXPECT_THROW(SlicedVideoSourceAdapter adapter(&p), std::string) << slices;
        EXPECT_THROW(FrameReassembler reassembler(&p), std::string) << slices;
    }
    RateObserverParams p{"videosourceadapterC", 31, std::make_shared<Crell::Mutex>(), controller};
    own(new SlicedVideoSourceAdapter(&p));
    // The two-step reassembler: pins once the slices are given, and only once.
    auto* later = own(new FrameReassembler(std::string("framereassemblerLater")));
    std::vector<std::string> pins;
    later->getInputGroups(pins);
    EXPECT_TRUE(pins.empty());
    RateObserverParams two{"framereassemblerLater", 2, std::make_shared<Crell::Mutex>(), nullptr};
    later->setExtraParameters(&two);
    later->getOrderedInputPins("in", pins);
    EXPECT_EQ(pins, (std::vector<std::string>{"image0", "image1"}));
    EXPECT_THROW(later->setExtraParameters(&two), std::string);
}

std::shared_ptr<SlicedFrameGeometry> geometryOf(std::initializer_list<std::array<std::int64_t, 4>> slices)
{
    auto geometry = std::make_shared<SlicedFrameGeometry>(static_cast<std::uint32_t>(slices.size()));
    std::uint32_t i = 0;
    for (const auto& s : slices) {
        const Unit trailer =
            Testing::withTrailer({}, static_cast<std::int32_t>(s[0]), static_cast<std::int32_t>(s[1]),
                                 static_cast<std::uint32_t>(s[2]), static_cast<std::uint32_t>(s[3]), i, 0);
        geometry->slices[i++] = std::make_shared<FrameSlice>(FrameSlice::fromTrailer(trailer.data()));
    }
    return geometry;
}

TEST_F(SliceChecksTest, TheReassemblerSizesFramesFromTheGeometryAndRefusesHostileOnes)
{
    const struct {
        const char* name;
        std::shared_ptr<SlicedFrameGeometry> geometry;
        int width, height;
    } cases[] = {
        {"side by side", geometryOf({{0, 0, 960, 1080}, {960, 0, 960, 1080}}), 1920, 1080},
        {"strips", geometryOf({{0, 0, 1920, 270}, {0, 270, 1920, 270}, {0, 540, 1920, 270}, {0, 810, 1920, 270}}), 1920,
         1080},
        {"grid", geometryOf({{0, 0, 960, 540}, {960, 0, 960, 540}, {0, 540, 960, 540}, {960, 540, 960, 540}}), 1920,
         1080},
        {"huge slice", geometryOf({{0, 0, 0xFFFFFFFFll, 8}, {8, 0, 8, 8}}), 0, 0},
        {"sum too wide", geometryOf({{0, 0, 8000, 8}, {8000, 0, 8000, 8}}), 0, 0},
        {"negative place", geometryOf({{-8, 0, 8, 8}, {0, 0, 8, 8}}), 0, 0},
        {"empty", geometryOf({{0, 0, 0, 0}, {0, 0, 0, 0}}), 0, 0},
    };
    for (const auto& c : cases) {
        const int slices = static_cast<int>(c.geometry->sliceCount);
        RateObserverParams p{std::string("framereassembler") + c.name, slices, std::make_shared<Crell::Mutex>(),
                             nullptr};
        FrameReassembler* reassembler = own(new FrameReassembler(&p));
        reassembler->onGeometryChanged(c.geometry);
        EXPECT_EQ(reassembler->geometryInitialized(), c.width > 0) << c.name;
        if (c.width > 0) {
            EXPECT_EQ(reassembler->frameWidth(), c.width) << c.name;
            EXPECT_EQ(reassembler->frameHeight(), c.height) << c.name;
        }
    }
}

// ---- the BGRA converter --------------------------------------------------------------------

class Collecting : public Morvel::Output {
public:
    void push(const std::string&, const std::string&, Morvel::Media* media) override
    {
        _mediaBeginUsage(media);
        medias.push_back(media);
    }
    ~Collecting() override
    {
        for (auto* m : medias) {
            Morvel::endMediaUsage(m);
        }
    }
    std::vector<Morvel::Media*> medias;
};

const MirFormat kYuv(mirYUV420, MirType::UINT8, MirLayout::PLANAR, MirAlignment::ALIGN1, MirInterlace::PROGRE);

using ImageConverterTest = MorvelOpen;

TEST_F(ImageConverterTest, ConvertsYuv420PassesNaturalBgraAndRefusesTheRest)
{
    auto* converter = own(new ImageConverterBGRA("imgconverterbgraT"));
    // 1920 x 1080 planar 4:2:0: Y step 1920, Cb at 2 073 600, Cr at 2 592 000, out step 7680.
    auto* yuv = new Media_Image_Raw(1920, 1080, kYuv);
    ASSERT_EQ(yuv->getBufferSize(0), 3110400u);
    for (std::uint32_t i = 0; i < yuv->getBufferSize(0); ++i) {
        yuv->getData()[i] = static_cast<std::uint8_t>(i * 7 + (i >> 11));
    }
    Testing::Yuv420Picture picture{1920, 1080, Unit(yuv->getData(), yuv->getData() + yuv->getBufferSize(0))};
    const Unit expected = Testing::sideBySideBgra({&picture});
    {
        Collecting out;
        converter->process("in", {yuv}, out);
        ASSERT_EQ(out.medias.size(), 1u);
        auto* bgra = dynamic_cast<Media_Image_Raw*>(out.medias[0]);
        ASSERT_NE(bgra, nullptr);
        EXPECT_EQ(bgra->getRowStepSize(), 7680u);
        EXPECT_STREQ(bgra->getFormat().meaning, mirBGRA);
        EXPECT_EQ(std::memcmp(bgra->getData(), expected.data(), expected.size()), 0);
        // Natural BGRA goes on as the same media.
        Collecting again;
        _mediaBeginUsage(bgra);
        converter->process("in", {bgra}, again);
        ASSERT_EQ(again.medias.size(), 1u);
        EXPECT_EQ(again.medias[0], bgra);
    }
    // Refused: another format, a buffer shorter than its planes, a size the planes cannot have.
    MirFormat rgb(mirRGB, MirType::UINT8, MirLayout::PIXEL, MirAlignment::ALIGN1, MirInterlace::PROGRE);
    auto* wrongFormat = new Media_Image_Raw(16, 16, rgb);
    auto* shortBuffer = new Media_Image_Raw(64, 64, kYuv);
    shortBuffer->setBufferSize(0, 64 * 64);
    auto* tiny = new Media_Image_Raw(1, 1, kYuv);
    for (Morvel::Media* bad : std::vector<Morvel::Media*>{wrongFormat, shortBuffer, tiny}) {
        Collecting out;
        converter->process("in", {bad}, out);
        EXPECT_TRUE(out.medias.empty());
    }
    EXPECT_EQ(converter->refusedImages(), 3u);
}

// ---- renderer adapter, video source, slice bookkeeping --------------------------------------

class SizesAndFrames : public IVideoStreamObserver {
public:
    explicit SizesAndFrames(std::vector<std::string>& calls, std::string name) : m_calls(calls), m_name(std::move(name))
    {
    }
    void onUpdateDataFormat(int w, int h) override
    {
        m_calls.push_back(m_name + " size " + std::to_string(w) + "x" + std::to_string(h));
    }
    void onUpdateData(const void*, int size) override { m_calls.push_back(m_name + " data " + std::to_string(size)); }

private:
    std::vector<std::string>& m_calls;
    std::string m_name;
};

using RendererAdapterTest = MorvelOpen;

TEST_F(RendererAdapterTest, TellsTheSizeFirstAfterEveryStartAndOnChangesInNameOrder)
{
    RateObserverParams p{"vidrendR", 1, nullptr, nullptr};
    auto* renderer = own(new VideoRendererAdapter(&p));
    std::vector<std::string> calls;
    renderer->registerObserver("b", std::make_shared<SizesAndFrames>(calls, "b"));
    renderer->registerObserver("a", std::make_shared<SizesAndFrames>(calls, "a"));
    renderer->registerObserver("a", std::make_shared<SizesAndFrames>(calls, "duplicate"));
    const MirFormat bgra = ImageConverterBGRA::bgraFormat();
    auto show = [&](std::uint32_t w, std::uint32_t h) {
        Collecting out;
        renderer->process("in", {new Media_Image_Raw(w, h, bgra)}, out);
        EXPECT_EQ(out.medias.size(), 1u);
    };
    renderer->commence();
    show(8, 4);
    show(8, 4);
    show(4, 2);
    renderer->commence();
    show(4, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a size 8x4", "b size 8x4", "a data 128", "b data 128", "a data 128",
                                               "b data 128", "a size 4x2", "b size 4x2", "a data 32", "b data 32",
                                               "a size 4x2", "b size 4x2", "a data 32", "b data 32"}));
    EXPECT_EQ(renderer->getObserver("missing"), nullptr);
    renderer->unregisterObserver("missing");
    renderer->unregisterAllObservers();
    show(4, 2); // no observer: the image still goes on
    EXPECT_EQ(renderer->renderedCount(), 2u);
}

class CountingSourceTask : public IMorvelVideoSourceObserver {
public:
    void notifyOfRemoval() override { ++removals; }
    void onHandleMedia(const std::vector<unsigned char>&) override { ++units; }
    void notifyCaptureRate(int rate) override { lastRate = rate; }
    int removals = 0, units = 0, lastRate = 0;
};

TEST(MorvelVideoSource, ForwardsToItsTasksAndTellsThemWhenItLetsGo)
{
    MorvelVideoSource source;
    CountingSourceTask first, second;
    source.handleMedia({1}); // nobody listens: dropped
    source.registerObserver("VideoSourceAdapter", &first);
    source.registerObserver("VideoSourceAdapter", &second); // duplicate: the first stays
    source.handleMedia({1, 2});
    source.notifyCaptureRate(24);
    EXPECT_EQ(first.units, 1);
    EXPECT_EQ(first.lastRate, 24);
    EXPECT_EQ(second.units, 0);
    source.unregisterObserver("other"); // not registered: nobody is told
    EXPECT_EQ(first.removals, 0);
    source.unregisterObserver("VideoSourceAdapter");
    EXPECT_EQ(first.removals, 1);
    source.handleMedia({1});
    EXPECT_EQ(first.units, 1);
    source.registerObserver("x", &second);
    source.removeObserver(&second);
    source.handleMedia({1});
    EXPECT_EQ(second.units, 0);
    EXPECT_EQ(second.removals, 0);
}

// ---- the whole graph -----------------------------------------------------------------------

class RecordingVideo : public IVideoStreamObserver {
public:
    void onUpdateDataFormat(int width, int height) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        formats.emplace_back(width, height);
    }
    void onUpdateData(const void* data, int size) override
    {
        if (delay.count() > 0) {
            std::this_thread::sleep_for(delay);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        frames.emplace_back(bytes, bytes + size);
        m_changed.notify_all();
    }
    bool waitFrames(std::size_t n)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return frames.size() >= n; });
    }
    std::size_t count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return frames.size();
    }

    std::chrono::milliseconds delay{0};
    std::vector<std::pair<int, int>> formats;
    std::vector<Unit> frames;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

class ReceiveGraphTest : public testing::Test {
protected:
    void SetUp() override
    {
        Crestal::CrestalRegistry::instance()->clear();
        m_factory.createMediaControl();
    }
    void TearDown() override
    {
        if (HasFailure()) {
            const auto lines = m_log.lines();
            for (std::size_t i = lines.size() > 60 ? lines.size() - 60 : 0; i < lines.size(); ++i) {
                std::fprintf(stderr, "log: %s\n", lines[i].c_str());
            }
        }
        auto* registry = Crestal::CrestalRegistry::instance();
        const std::string key = Crestal::CrestalRegistry::getIdName(kSession, "MorvelMediaConsumer");
        if (registry->contains(key)) {
            registry->get<MorvelMediaConsumer>(key)->stop();
        }
        registry->clear();
        EXPECT_FALSE(Morvel::isOpen());
        EXPECT_EQ(Morvel::mediaUsage2string(), "");
    }
    std::shared_ptr<MorvelMediaConsumer> consumer()
    {
        return Crestal::CrestalRegistry::instance()->get<MorvelMediaConsumer>(
            Crestal::CrestalRegistry::getIdName(kSession, "MorvelMediaConsumer"));
    }
    std::shared_ptr<MorvelVideoSource> source()
    {
        return Crestal::CrestalRegistry::instance()->get<MorvelVideoSource>(
            Crestal::CrestalRegistry::getIdName(kSession, "MorvelVideoSource"));
    }
    void startGraph()
    {
        auto graph = consumer();
        graph->start();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (graph->tasks().front()->getGraphState() != Morvel::MORVEL_GRAPH_RUNNING &&
               std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(graph->tasks().front()->getGraphState(), Morvel::MORVEL_GRAPH_RUNNING);
    }
    template <typename T> T* task(const std::string& prefix)
    {
        for (Morvel::Task* t : consumer()->tasks()) {
            if (t->getName().rfind(prefix, 0) == 0) {
                return dynamic_cast<T*>(t);
            }
        }
        return nullptr;
    }
    // A graph for that many slices, started, with its observer.
    std::shared_ptr<RecordingVideo> startedGraph(unsigned int slices)
    {
        auto video = std::make_shared<RecordingVideo>();
        m_factory.createMediaPipeline("vs", video, kSession, slices);
        startGraph();
        return video;
    }
    // Feeds one unit set at a time, each after the picture of the one before has come.
    void feed(const std::vector<std::vector<Unit>>& frames, RecordingVideo& video)
    {
        for (const auto& units : frames) {
            const std::size_t before = video.count();
            for (const Unit& unit : units) {
                source()->handleMedia(unit);
            }
            ASSERT_TRUE(video.waitFrames(before + 1)) << "picture " << before;
        }
    }

    Utilities::Testing::LogCapture m_log{Utilities::Log::DEBUG};
    Testing::DecodingConsumerFactory m_factory;
};

std::vector<Unit> bgraPictures(const std::vector<Testing::Yuv420Picture>& left,
                               const std::vector<Testing::Yuv420Picture>* right)
{
    std::vector<Unit> out;
    for (std::size_t n = 0; n < left.size(); ++n) {
        out.push_back(right ? Testing::sideBySideBgra({&left[n], &(*right)[n]}) : Testing::sideBySideBgra({&left[n]}));
    }
    return out;
}

TEST_F(ReceiveGraphTest, UnslicedUnitsBecomeFfmpegsPicturesInBgra)
{
    const auto units = Testing::encodeH264(64, 48, 12, 5);
    ASSERT_EQ(units.size(), 12u);
    const auto expected = bgraPictures(Testing::decodeH264(units), nullptr);
    auto video = std::make_shared<RecordingVideo>();
    m_factory.createMediaPipeline("vs", video, kSession, 1);
    const std::string names[] = {"RateControllervs", "videosourceadaptervs", "mfxdecodervs", "imgconverterbgravs",
                                 "vidrendvs"};
    ASSERT_EQ(consumer()->tasks().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(consumer()->tasks()[i]->getName(), names[i]);
    }
    EXPECT_EQ(consumer()->getVideoRendererAdapterObserver(), video);
    source()->handleMedia(units[0]); // before the start: dropped
    startGraph();
    std::vector<std::vector<Unit>> frames;
    for (const auto& unit : units) {
        frames.push_back({unit});
    }
    feed(frames, *video);
    ASSERT_EQ(video->frames.size(), expected.size());
    for (std::size_t n = 0; n < expected.size(); ++n) {
        EXPECT_TRUE(video->frames[n] == expected[n]) << "picture " << n;
    }
    EXPECT_EQ(video->formats, (std::vector<std::pair<int, int>>{{64, 48}}));
}

std::vector<std::vector<Unit>> slicedUnits(const std::vector<Unit>& left, const std::vector<Unit>& right, int w, int h)
{
    std::vector<std::vector<Unit>> frames;
    for (std::size_t n = 0; n < left.size(); ++n) {
        const auto number = static_cast<std::uint32_t>(n);
        frames.push_back({Testing::withTrailer(left[n], 0, 0, w, h, 0, number),
                          Testing::withTrailer(right[n], w, 0, w, h, 1, number)});
    }
    return frames;
}

TEST_F(ReceiveGraphTest, SlicedUnitsAreDecodedApartAndJoinedInBgra)
{
    const auto left = Testing::encodeH264(64, 48, 8, 4, 0);
    const auto right = Testing::encodeH264(64, 48, 8, 4, 1);
    const auto leftPictures = Testing::decodeH264(left);
    const auto rightPictures = Testing::decodeH264(right);
    const auto expected = bgraPictures(leftPictures, &rightPictures);
    auto video = std::make_shared<RecordingVideo>();
    // A rebuild replaces the unsliced graph, keeps its observer and starts the new one.
    m_factory.createMediaPipeline("vs", video, kSession, 1);
    m_factory.recreateVideoStream("vs", kSession, 2);
    const std::string names[] = {"framereassemblervs", "RateControllervs", "videosourceadaptervs",
                                 "mfxdecodervs0",      "mfxdecodervs1",    "vidrendvs"};
    ASSERT_EQ(consumer()->tasks().size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(consumer()->tasks()[i]->getName(), names[i]);
    }
    startGraph();
    feed(slicedUnits(left, right, 64, 48), *video);
    ASSERT_EQ(video->frames.size(), expected.size());
    for (std::size_t n = 0; n < expected.size(); ++n) {
        EXPECT_TRUE(video->frames[n] == expected[n]) << "picture " << n;
    }
    EXPECT_EQ(video->formats, (std::vector<std::pair<int, int>>{{128, 48}}));
}

TEST_F(ReceiveGraphTest, HostileTrailersAreDroppedBeforeAnythingIsRead)
{
    const auto left = Testing::encodeH264(64, 48, 3, 3, 0);
    const auto right = Testing::encodeH264(64, 48, 3, 3, 1);
    const auto video = startedGraph(2);
    auto* adapter = task<SlicedVideoSourceAdapter>("videosourceadapter");
    ASSERT_NE(adapter, nullptr);
    const Unit hostile[] = {
        {},
        {0, 0, 0, 1},
        Unit(32, 0),                                                 // a trailer and no unit
        Testing::withTrailer(left[0], 0, 0, 64, 48, 2, 0),           // slice index = N
        Testing::withTrailer(left[0], 0, 0, 64, 48, 0xFFFFFFFFu, 0), //
        Testing::withTrailer(left[0], 0, 0, 64, 48, 31, 0),          // would be a bit of the mask
    };
    for (const Unit& unit : hostile) {
        source()->handleMedia(unit);
    }
    for (const auto& queue : adapter->queues()) {
        EXPECT_EQ(queue->getQueueSize(), 0);
    }
    EXPECT_EQ(adapter->receivedMask(), 0u);
    // The stream goes on undisturbed.
    const auto leftPictures = Testing::decodeH264(left);
    const auto rightPictures = Testing::decodeH264(right);
    feed(slicedUnits(left, right, 64, 48), *video);
    EXPECT_TRUE(video->frames == bgraPictures(leftPictures, &rightPictures));
}

TEST_F(ReceiveGraphTest, SliceBookkeepingFollowsTheFrameNumbers)
{
    const auto left = Testing::encodeH264(64, 48, 2, 2, 0);
    const auto video = startedGraph(2);
    auto* adapter = task<SlicedVideoSourceAdapter>("videosourceadapter");
    auto* reassembler = task<FrameReassembler>("framereassembler");
    ASSERT_TRUE(adapter && reassembler);
    auto slice = [&](std::uint32_t index, std::uint32_t frame) {
        source()->handleMedia(Testing::withTrailer(left[0], 64 * index, 0, 64, 48, index, frame));
    };
    slice(0, 0);
    EXPECT_FALSE(reassembler->geometryInitialized());
    slice(1, 0); // frame 0 complete: the geometry is told
    EXPECT_TRUE(reassembler->geometryInitialized());
    EXPECT_EQ(adapter->currentFrame(), 1u);
    EXPECT_EQ(adapter->completedTally(), 2u);
    EXPECT_EQ(reassembler->frameWidth(), 128);
    slice(0, 1);
    slice(1, 1);
    EXPECT_EQ(adapter->completedTally(), 4u);
    EXPECT_EQ(adapter->currentFrame(), 2u);
    slice(1, 7); // another frame: the bookkeeping starts again from it
    EXPECT_EQ(adapter->currentFrame(), 7u);
    EXPECT_EQ(adapter->receivedMask(), 2u);
    EXPECT_EQ(adapter->completedTally(), 0u);
    EXPECT_EQ(m_log.linesWith("slice/frame mismatch").size(), 1u);
}

TEST_F(ReceiveGraphTest, AGeometryThatDoesNotTileTheFrameLeavesTheRestBlack)
{
    const auto left = Testing::encodeH264(64, 48, 2, 2, 0);
    const auto right = Testing::encodeH264(64, 48, 2, 2, 1);
    const auto video = startedGraph(2);
    // Both slices claim the place (0, 0) and a 64 x 96 frame; the second row is never drawn.
    std::vector<std::vector<Unit>> frames;
    for (std::uint32_t n = 0; n < 2; ++n) {
        frames.push_back(
            {Testing::withTrailer(left[n], 0, 0, 64, 48, 0, n), Testing::withTrailer(right[n], 0, 48, 64, 48, 1, n)});
    }
    frames[1][1] = Testing::withTrailer(right[1], 0, 0, 64, 48, 1, 1);
    feed(frames, *video);
    ASSERT_EQ(video->frames.size(), 2u);
    const Unit& second = video->frames[1];
    ASSERT_EQ(second.size(), 64u * 96 * 4);
    for (std::size_t i = 64 * 48 * 4; i < second.size(); ++i) {
        ASSERT_EQ(second[i], 0) << i;
    }
}

TEST_F(ReceiveGraphTest, ASlowedConsumerLowersTheRateAskedOfTheSender)
{
    const auto units = Testing::encodeH264(64, 48, 24, 30);
    // The frames per second the consumer really took in during the last run: on a loaded machine
    // its 45 ms a frame become more, and the rate asked follows what was measured.
    double achieved = 0;
    auto run = [&](std::chrono::milliseconds delay, int frames) {
        const auto started = std::chrono::steady_clock::now();
        auto video = std::make_shared<RecordingVideo>();
        video->delay = delay;
        m_factory.createMediaPipeline("vs", video, kSession, 1);
        auto rates = std::make_shared<RecordingRates>();
        task<RateController>("RateController")->setAdapter(rates);
        startGraph();
        std::vector<std::vector<Unit>> feedFrames;
        for (int n = 0; n < frames; ++n) {
            feedFrames.push_back({units[static_cast<std::size_t>(n)]});
        }
        feed(feedFrames, *video);
        // Let the controller evaluate the last frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        source()->handleMedia(units[static_cast<std::size_t>(frames)]);
        video->waitFrames(static_cast<std::size_t>(frames) + 1);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
        achieved = 1000.0 * (frames + 1) / took.count();
        consumer()->stop();
        auto* registry = Crestal::CrestalRegistry::instance();
        registry->remove(Crestal::CrestalRegistry::getIdName(kSession, "MorvelVideoSource"));
        registry->remove(Crestal::CrestalRegistry::getIdName(kSession, "MorvelMediaConsumer"));
        return rates->snapshot();
    };
    const auto fast = run(std::chrono::milliseconds(0), 8);
    ASSERT_FALSE(fast.empty());
    EXPECT_GT(fast.back(), 100);
    const auto slow = run(std::chrono::milliseconds(45), 14);
    ASSERT_FALSE(slow.empty());
    EXPECT_LE(slow.back(), 20);
    EXPECT_GE(slow.back(), std::min(10.0, achieved / 2)) << "the consumer took " << achieved << " frames a second";
}

TEST_F(ReceiveGraphTest, WithoutADecoderNoGraphIsLeftAndTheFrameworkIsClosedAgain)
{
    ConsumerFactoryBase product;
    product.createMediaPipeline("vs", std::make_shared<RecordingVideo>(), kSession, 1);
    auto* registry = Crestal::CrestalRegistry::instance();
    EXPECT_FALSE(registry->contains(Crestal::CrestalRegistry::getIdName(kSession, "MorvelMediaConsumer")));
    EXPECT_TRUE(registry->contains(Crestal::CrestalRegistry::getIdName(kSession, "MorvelVideoSource")));
    EXPECT_TRUE(product.taskList().empty());
    EXPECT_FALSE(Morvel::isOpen());
    source()->handleMedia(Unit{0, 0, 0, 1, 0x65}); // nobody listens
    // A rebuild without a consumer changes nothing.
    product.recreateVideoStream("vs", kSession, 2);
    EXPECT_FALSE(registry->contains(Crestal::CrestalRegistry::getIdName(kSession, "MorvelMediaConsumer")));
    // A second video source for the session is the registry's error, rethrown.
    EXPECT_THROW(m_factory.createMediaPipeline("vs", nullptr, kSession, 1), Crestal::RegistryNotFoundException);
    EXPECT_FALSE(Morvel::isOpen());
}

TEST(ReceiveGraphPieces, DecodeThreadCountsAndFirstCallsAreNotMeasured)
{
    ConsumerFactoryBase factory;
    EXPECT_EQ(factory.getNumThreads(0), 20u); // settings absent: 20 for one session
    const struct {
        const char* threads;
        const char* sessions;
        unsigned int expected;
    } counts[] = {{"0", "3", 60}, {"0", "6", 100}, {"150", "1", 100}, {"7", "6", 7}, {"-4", "1", 100}, {"0", "0", 20}};
    for (const auto& c : counts) {
        auto settings = std::make_shared<Utilities::PropertiesSystem>(
            "Telvane", std::initializer_list<PropertyInfo>{settingInfo("ImageCodec.DecodePipeline.Threads", c.threads),
                                                           settingInfo("Session.NumSessions", c.sessions)});
        PropertiesGlobalAccessor::Initialize(settings);
        EXPECT_EQ(factory.getNumThreads(0), c.expected) << c.threads << " " << c.sessions;
        PropertiesGlobalAccessor::ClearInstance();
    }
    Morvel::begin();
    auto* controller = new RateController("RateControllerM");
    auto* converter = new RateObserverT<ImageConverterBGRA>("imgconverterbgraM");
    Collecting out;
    // A failed step leaves its input to the caller.
    Morvel::Media* refused = new Media_Image_Raw(4, 4, kYuv);
    EXPECT_THROW(converter->process("in", {refused}, out), const char*);
    Morvel::endMediaUsage(refused);
    converter->setController(controller);
    converter->process("in", {new Media_Image_Raw(4, 4, kYuv)}, out);
    EXPECT_EQ(controller->calculateMinimumRate(), 1000); // first call: nothing reported
    converter->process("in", {new Media_Image_Raw(4, 4, kYuv)}, out);
    EXPECT_LT(controller->calculateMinimumRate(), 1000); // the second is
    auto* other = new RateObserverT<ImageConverterBGRA>("imgconverterbgraN");
    EXPECT_GT(other->stageId(), converter->stageId());
    Morvel::destroy(other);
    for (auto* m : out.medias) {
        Morvel::endMediaUsage(m);
    }
    out.medias.clear();
    Morvel::destroy(controller);
    Morvel::destroy(converter);
    Morvel::end();
}

} // namespace
} // namespace MediaStream
