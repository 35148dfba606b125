/*
 * Checks the decode sink from the outside: units go in through onDataReceived or addWork, and the
 * tests compare the pictures, feedback calls, log lines and trackers that come out. The fixture
 * tests use a decoder for raw test pictures, while the last group runs TavixDecoders against a
 * byte budget shared by four sinks. Units queued before start stay queued, which lets a test fill
 * a queue to an exact state and only then let decoding begin. Results are awaited through the
 * recorders, and the sink is stopped before their members are read directly.
 */
#include "Extensions/Kinetra/DecodePipeline/SingleVideoCodecSink.h"
#include "Extensions/Kinetra/DecodePipeline/testing/RawUnitDecoder.h"
#include "Extensions/Kinetra/DecodePipeline/testing/RecordingCompositor.h"
#include "video/Frames/testing/ExceptionMessage.h"

#include "Extensions/Kinetra/H264/H264PictureBudget.h"
#include "Extensions/Kinetra/TavixDecoders/TavixDecoders.h"
#include "Extensions/Kinetra/VideoComponents/CodecInformation.h"
#include "Extensions/Kinetra/VideoComponents/UnitBytesBudget.h"

#include "utilities/Log/testing/LogCapture.h"
#include "utilities/Statistics/Statistics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

using namespace DecodeTesting;
using Utilities::Testing::LogCapture;

constexpr unsigned kWidth = 32;
constexpr unsigned kHeight = 16;
const MediaInfo kBgra(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia);
const MediaInfo kRgba(PixelLayout::RGBA, ComponentBits::Bits_8, MediaId::RawMedia);

// Builds a unit whose picture depends on seed, so a test can tell by content which unit produced a
// frame. The payload is 32 * 16 * 4 = 2048 bytes, the figure behind the byte counts in these
// tests. The codec value lets a unit ask the decoder for special behaviour, such as
// kRequireFullFrame.
DecoderData rawUnit(unsigned seed, std::uint8_t codec = 0)
{
    DecoderData unit;
    unit.codec = codec;
    unit.data = rawPicture(kWidth, kHeight, seed);
    unit.timer.start();
    return unit;
}

// Holds one decoder, compositor, feedback recorder and statistics root for each test. Sinks made
// by makeSink share them, so recorded frames and counts add up across sinks and restarts.
class SingleVideoCodecSinkTest : public ::testing::Test {
protected:
    // The formats must be in place before makeSink, since the sink has settled whether it needs a
    // converter by the time it is constructed.
    void SetUp() override { compositor->formats = {kBgra}; }
    std::unique_ptr<SingleVideoCodecSink> makeSink(SinkQueueLimits limits = {})
    {
        // The id has to be set before the sink is built: it appears in the log prefix "[4]", in
        // the tracker path "Root:Pipeline:4:Decode" and in the sourceIds of composited frames.
        decoder->m_config.source.id = 4;
        return std::make_unique<SingleVideoCodecSink>(decoder, SinkInterfaces{compositor, feedback, statistics},
                                                      limits);
    }
    // Collects the full tracker paths into a set, so the comparison does not depend on the order
    // of the tree.
    std::set<std::string> trackerNames()
    {
        std::set<std::string> names;
        for (const auto& entry : statistics->getTrackerTree())
            names.insert(entry.first);
        return names;
    }

    std::shared_ptr<RawUnitDecoder> decoder = std::make_shared<RawUnitDecoder>(kWidth, kHeight);
    std::shared_ptr<RecordingCompositor> compositor = std::make_shared<RecordingCompositor>();
    std::shared_ptr<RecordingFeedback> feedback = std::make_shared<RecordingFeedback>();
    std::shared_ptr<Utilities::Statistics> statistics = Utilities::Statistics::create("Root");
};

// Each case leaves out exactly one part, so the message shows which check fired. A null decoder is
// reported with a general message that lacks the constructor's prefix.
TEST_F(SingleVideoCodecSinkTest, ConstructorRefusesMissingParts)
{
    using FramesTesting::messageOf;
    EXPECT_EQ(messageOf([&] {
                  SingleVideoCodecSink(decoder, SinkInterfaces{nullptr, feedback, statistics});
              }),
              "SingleVideoCodecSink::SingleVideoCodecSink - Invalid compositor supplied");
    EXPECT_EQ(messageOf([&] {
                  SingleVideoCodecSink(decoder, SinkInterfaces{compositor, nullptr, statistics});
              }),
              "SingleVideoCodecSink::SingleVideoCodecSink - Invalid feedback controller supplied");
    EXPECT_EQ(messageOf([&] {
                  SingleVideoCodecSink(decoder, SinkInterfaces{compositor, feedback, nullptr});
              }),
              "SingleVideoCodecSink::SingleVideoCodecSink - Invalid statistics controller supplied");
    EXPECT_EQ(messageOf([&] {
                  SingleVideoCodecSink(nullptr, SinkInterfaces{compositor, feedback, statistics});
              }),
              "Resource is not valid");
}

TEST_F(SingleVideoCodecSinkTest, FramesArePixelExactAndInOrderAcrossStopAndStart)
{
    LogCapture log(Utilities::Log::INFO);
    auto sink = makeSink();
    EXPECT_FALSE(sink->hasConverter());
    EXPECT_TRUE(log.anyLineHolds("[4] Using decoder: RawUnitDecoder [RAW]"));
    // Stopping a sink that was never started must do no harm, and the units queued next must
    // survive until start.
    sink->stop();
    for (unsigned seed = 0; seed < 3; ++seed)
        sink->onDataReceived(rawUnit(seed));
    sink->start();
    // A second start on a running sink must neither lose nor repeat a unit; the exact frame list
    // below would show either.
    sink->start();
    ASSERT_TRUE(compositor->waitForFrames(3));
    sink->stop();
    // Queued while stopped, decoded after the next start.
    sink->addWork(rawUnit(3));
    sink->addWork(rawUnit(4));
    // Still three, as no unit may be decoded between stop and the next start.
    EXPECT_EQ(compositor->frameCount(), 3u);
    sink->start();
    ASSERT_TRUE(compositor->waitForFrames(5));
    // The wait returns as soon as the fifth frame is recorded, which says nothing about the
    // feedback call for that frame. Stopping first makes the counts below final and the unlocked
    // reads valid.
    sink->stop();
    for (unsigned seed = 0; seed < 5; ++seed)
        EXPECT_EQ(compositor->frames[seed], rawPicture(kWidth, kHeight, seed)) << seed;
    // The parentheses matter: this is five entries of 4, whereas braces would give the two entries
    // 5 and 4.
    EXPECT_EQ(compositor->sourceIds, std::vector<std::uint32_t>(5, 4));
    EXPECT_EQ(decoder->modes, std::vector<DecodeMode>(5, DecodeMode::Normal));
    EXPECT_EQ(decoder->endOfStreams, 3);
    EXPECT_EQ(feedback->experiences, 5);
    EXPECT_EQ(feedback->lastNode, sink->statisticsNode());
}

// Sends four units: a full-frame demand, one cut to 5 bytes, another demand and a good picture.
// Two requests are expected, so the broken unit is logged without adding a request, and the one
// frame that arrives proves that decoding went on past all three.
TEST_F(SingleVideoCodecSinkTest, ARequiredFullFrameAsksTheSenderAndDecodingGoesOn)
{
    LogCapture log(Utilities::Log::ERROR);
    auto sink = makeSink();
    sink->onDataReceived(rawUnit(0, RawUnitDecoder::kRequireFullFrame));
    DecoderData broken = rawUnit(1);
    broken.data.resize(5);
    sink->onDataReceived(std::move(broken));
    sink->onDataReceived(rawUnit(0, RawUnitDecoder::kRequireFullFrame));
    sink->onDataReceived(rawUnit(2));
    sink->start();
    ASSERT_TRUE(compositor->waitForFrames(1));
    sink->stop();
    EXPECT_EQ(feedback->fullScreenRequestCount(), 2);
    EXPECT_EQ(compositor->frames, std::vector<std::vector<std::uint8_t>>{rawPicture(kWidth, kHeight, 2)});
    EXPECT_TRUE(log.anyLineHolds("RAW unit of 5 bytes, expected 2048"));
}

// Expects exactly eight trackers while a sink without a converter lives, and none after it is
// destroyed. The inner block sets the sink's lifetime, and node is declared inside it so that the
// test's own reference does not keep the statistics alive.
TEST_F(SingleVideoCodecSinkTest, TrackersComeAndGoWithTheSink)
{
    {
        auto sink = makeSink();
        EXPECT_EQ(decoder->statisticsRoot, sink->statisticsNode());
        const std::set<std::string> expected{
            "Root:Pipeline:4:Decode:ReceivedData", "Root:Pipeline:4:Decode:Decode",
            "Root:Pipeline:4:Decode:Composite",    "Root:Pipeline:4:Decode:ExperienceAutomation",
            "Root:Pipeline:4:Decode:UPS",          "Root:Pipeline:4:Decode:NewTimer",
            "Root:Pipeline:4:Decode:QueuedTasks",  "Root:Pipeline:4:Decode:DroppedUnits"};
        EXPECT_EQ(trackerNames(), expected);
        sink->start();
        sink->onDataReceived(rawUnit(1));
        ASSERT_TRUE(compositor->waitForFrames(1));
        sink->stop();
        auto node = sink->statisticsNode();
        // One unit was received, so the average is that unit's payload size: 32 * 16 * 4 = 2048.
        EXPECT_EQ(node->getIDataTracker("ReceivedData")->getAverage(), kWidth * kHeight * 4.0);
    }
    EXPECT_TRUE(trackerNames().empty());
}

TEST_F(SingleVideoCodecSinkTest, ConverterServesACompositorOfAnotherFormat)
{
    // Neither format is the decoder's BGRA, which forces a conversion; of the two, the first one
    // listed is the expected target.
    compositor->formats = {kRgba, MediaInfo(PixelLayout::NV12, ComponentBits::Bits_8, MediaId::RawMedia)};
    compositor->device = std::make_shared<RawHardwareDevice>();
    LogCapture log(Utilities::Log::INFO);
    auto sink = makeSink();
    ASSERT_TRUE(sink->hasConverter());
    EXPECT_TRUE(log.anyLineHolds("[4] Using Converter: [BGRA,Bits_8,RawMedia] -> [RGBA,Bits_8,RawMedia]"));
    EXPECT_EQ(trackerNames().count("Root:Pipeline:4:Decode:Convert"), 1u);
    sink->onDataReceived(rawUnit(5));
    sink->start();
    ASSERT_TRUE(compositor->waitForFrames(1));
    sink->stop();
    std::vector<std::uint8_t> expected = rawPicture(kWidth, kHeight, 5);
    // Going from BGRA to RGBA exchanges bytes 0 and 2 of each four-byte pixel: 10, 20, 30, 255
    // becomes 30, 20, 10, 255. The index i + 2 stays in range because the picture holds whole
    // pixels.
    for (std::size_t i = 0; i < expected.size(); i += 4)
        std::swap(expected[i], expected[i + 2]);
    EXPECT_EQ(compositor->layouts.front(), PixelLayout::RGBA);
    EXPECT_EQ(compositor->frames.front(), expected);
}

TEST_F(SingleVideoCodecSinkTest, AFullQueueDropsItsBacklogCountsAndAsksForAFullFrame)
{
    LogCapture log(Utilities::Log::WARN);
    // Five units take 10,240 bytes, far below the limit of 1,048,576, so it is the limit of three
    // units that is reached.
    auto sink = makeSink(SinkQueueLimits{3, std::size_t(1) << 20});
    for (unsigned seed = 0; seed < 5; ++seed)
        sink->onDataReceived(rawUnit(seed));
    // Units 0, 1 and 2 fill the queue. Unit 3 finds it full, so those three are dropped together
    // and unit 3 takes their place; unit 4 then fits beside it. That makes one warning, three
    // dropped units and two frames, the first from seed 3.
    EXPECT_EQ(sink->droppedUnits(), 3u);
    EXPECT_EQ(log.linesWith("[4] Decode queue full (3 units").size(), 1u);
    sink->start();
    ASSERT_TRUE(compositor->waitForFrames(2));
    ASSERT_TRUE(feedback->waitForFullScreenRequests(1));
    sink->stop();
    EXPECT_EQ(compositor->frames.front(), rawPicture(kWidth, kHeight, 3));
    EXPECT_EQ(sink->statisticsNode()->getIDataTracker("DroppedUnits")->getAverage(), 3.0);

    // The byte limit works the same way.
    auto small = makeSink(SinkQueueLimits{100, kWidth * kHeight * 4 + 1});
    small->onDataReceived(rawUnit(0));
    small->onDataReceived(rawUnit(1));
    EXPECT_EQ(small->droppedUnits(), 1u);
}

// The sinks of one connection hold their queued units to its one account: a unit that does not
// fit beside the other sinks' goes (with this queue's stale backlog), counted, logged, and answered
// with a full frame; the bytes come back as the units are decoded.
TEST_F(SingleVideoCodecSinkTest, QueuedUnitsCountAgainstTheConnectionsAccount)
{
    const std::uint64_t unitBytes = rawUnit(0).data.size();
    // Room for exactly three units, 6144 bytes, which the first sink uses up before the second
    // receives anything.
    auto account = std::make_shared<UnitBytesBudget>(3 * unitBytes);
    auto first =
        std::make_unique<SingleVideoCodecSink>(decoder, SinkInterfaces{compositor, feedback, statistics, account});
    auto otherDecoder = std::make_shared<RawUnitDecoder>(kWidth, kHeight);
    // The second sink gets its own recorder, so a full-frame request can be traced to the sink
    // that lost a unit.
    auto otherFeedback = std::make_shared<RecordingFeedback>();
    auto second = std::make_unique<SingleVideoCodecSink>(
        otherDecoder, SinkInterfaces{compositor, otherFeedback, statistics, account});
    for (unsigned seed = 0; seed < 3; ++seed)
        first->onDataReceived(rawUnit(seed));
    EXPECT_EQ(account->held(), 3 * unitBytes);
    {
        LogCapture log(Utilities::Log::WARN);
        second->onDataReceived(rawUnit(3));
        EXPECT_EQ(log.linesWith("the connection's units hold " + std::to_string(3 * unitBytes)).size(), 1u);
    }
    // The second queue had no backlog, so the one dropped unit is the arriving one itself, and the
    // account keeps the first sink's three.
    EXPECT_EQ(second->droppedUnits(), 1u);
    EXPECT_EQ(account->held(), 3 * unitBytes);
    first->start();
    ASSERT_TRUE(compositor->waitForFrames(3));
    first->stop();
    EXPECT_EQ(account->held(), 0u);
    second->onDataReceived(rawUnit(4));
    EXPECT_EQ(account->held(), unitBytes);
    second->start();
    ASSERT_TRUE(otherFeedback->waitForFullScreenRequests(1));
    // The compositor is shared and its count runs on: three frames from the first sink and one
    // from the second.
    ASSERT_TRUE(compositor->waitForFrames(4));
    second->stop();
    EXPECT_EQ(account->held(), 0u);
    // What a sink still queues goes back with it.
    second->onDataReceived(rawUnit(5));
    EXPECT_EQ(account->held(), unitBytes);
    second.reset();
    EXPECT_EQ(account->held(), 0u);
}

// Four RAW pipelines of one connection for 16 x 16 sources, fed 2,000,000-byte units for a 1 x 1
// rectangle: while they do not decode, their queues keep no more than the connection's budget for
// units between them (its own count says so); while they decode, each decoder refuses every such
// unit as it comes and keeps none of it, so once each frame is ended nothing is held.
TEST(ConnectionUnitBytesTest, FourRawPipelinesOfOversizedUnitsStayWithinTheConnectionsBudget)
{
    H264PictureBudget budget;
    const std::shared_ptr<UnitBytesBudget>& account = budget.unitBytes();
    auto compositor = std::make_shared<RecordingCompositor>();
    compositor->formats = {kBgra};
    auto statistics = Utilities::Statistics::create("Root");
    CodecInformation raw;
    raw.name = "RAW";
    raw.lossless = true;
    const auto rawCodec = static_cast<std::uint8_t>(codecKey(raw) & 0xFF);
    // The side data is 4 leading bytes followed by the rectangle as four 32-bit numbers: left,
    // top, width, height. A 1 x 1 rectangle allows 1 * 1 * 4 = 4 payload bytes, so 2,000,000 is
    // refused.
    auto oversized = [rawCodec] {
        DecoderData unit;
        unit.codec = rawCodec;
        unit.sideData.assign(20, 0);
        const std::int32_t rectangle[4] = {0, 0, 1, 1};
        std::memcpy(unit.sideData.data() + 4, rectangle, sizeof rectangle);
        unit.data.assign(2000000, 0x5A);
        return unit;
    };
    // The longer side data with first byte 1 marks the last unit of a frame. It carries no
    // payload, so it ends the frame although the units before it were refused.
    auto frameEnd = [rawCodec] {
        DecoderData unit;
        unit.codec = rawCodec;
        unit.sideData.assign(32, 0);
        unit.sideData[0] = 1;
        return unit;
    };
    auto makeSinks = [&] {
        std::vector<std::unique_ptr<SingleVideoCodecSink>> sinks;
        for (std::uint32_t i = 0; i < 4; ++i) {
            DecoderConfig config;
            config.codec = raw;
            config.source.id = i;
            config.size = {16, 16};
            config.outputFormats = {kBgra};
            // The decoder and its sink draw on the same account, so units held by either count
            // toward one limit.
            config.unitBytes = account;
            sinks.push_back(std::make_unique<SingleVideoCodecSink>(
                std::make_shared<TavixDecoders>(config),
                SinkInterfaces{compositor, std::make_shared<RecordingFeedback>(), statistics, account}));
        }
        return sinks;
    };
    LogCapture log(Utilities::Log::WARN);
    {
        // 2,400,000,000 bytes sent, none decoded.
        auto sinks = makeSinks();
        for (int round = 0; round < 300; ++round)
            for (auto& sink : sinks)
                sink->onDataReceived(oversized());
        // Makes sure that units really were held; the peak check alone would also pass if nothing
        // had been queued.
        EXPECT_GT(account->held(), 0u);
        EXPECT_LE(account->peak(), account->limit());
    }
    // The sinks were destroyed with the block above, still holding queued units, and must have
    // given those bytes back.
    EXPECT_EQ(account->held(), 0u);

    auto sinks = makeSinks();
    for (auto& sink : sinks)
        sink->start();
    for (int round = 0; round < 50; ++round)
        for (auto& sink : sinks)
            sink->onDataReceived(oversized());
    for (auto& sink : sinks)
        sink->onDataReceived(frameEnd());
    // One frame from each of the four sinks, brought about by the frame ends.
    ASSERT_TRUE(compositor->waitForFrames(4));
    EXPECT_EQ(account->held(), 0u);
    EXPECT_LE(account->peak(), account->limit());
    EXPECT_FALSE(log.linesWith("bytes refused: a RAW unit carries at most 4 bytes").empty());
    // One line a second at most for each decoder, not one a unit.
    EXPECT_LT(log.linesWith("bytes refused").size(), 4u * 50u);
}

// The largest layout a connection is made for streams within its units' budget: four 8K displays,
// each with a frame of its finest units (one per 16 x 16 block) waiting in its decoder for the last
// of them and another queued behind it, 1,111,449,600 bytes or so of the 1,342,177,280. Four 4K
// RAW pipelines, each sent two frames in bands while it does not decode, show every unit arriving
// and every frame decoded.
TEST(ConnectionUnitBytesTest, TheLargestRealLayoutStreamsWithinTheConnectionsBudget)
{
    // 480 * 270 = 129,600 blocks for a display and 518,400 for four. A queued unit counts as 1024
    // picture bytes plus 32 bytes of side data, 1056 in all.
    const std::uint64_t blocks8K = (7680 / 16) * (4320 / 16);
    const std::uint64_t pendingUnit = sizeof(TavixDecoderData) + 16 * 16 * 4, queuedUnit = 16 * 16 * 4 + 32;
    EXPECT_LE(4 * blocks8K * (pendingUnit + queuedUnit), UnitBytesBudget::kDefaultLimit);

    constexpr std::uint32_t kSide = 3840, kTall = 2160, kBand = 16;
    H264PictureBudget budget;
    const std::shared_ptr<UnitBytesBudget>& account = budget.unitBytes();
    auto compositor = std::make_shared<RecordingCompositor>();
    compositor->formats = {kBgra};
    std::mutex mutex;
    std::condition_variable composited;
    int frames = 0;
    // Counting here instead of recording avoids keeping eight copies of 33,177,600 bytes. The four
    // sinks can call this at the same time, hence the mutex.
    compositor->onFrame = [&](const ScreenInfo&) {
        std::lock_guard<std::mutex> lock(mutex);
        ++frames;
        composited.notify_all();
    };
    auto statistics = Utilities::Statistics::create("Root");
    CodecInformation raw;
    raw.name = "RAW";
    raw.lossless = true;
    const auto rawCodec = static_cast<std::uint8_t>(codecKey(raw) & 0xFF);
    // Makes one strip of the full width, 3840 * 16 * 4 = 245,760 bytes, and 135 of them cover the
    // height of 2160. The strip at top 2144 is the last, since 2144 + 16 reaches 2160, and it
    // alone carries the end-of-frame side data.
    auto band = [rawCodec](std::uint32_t top, bool last) {
        DecoderData unit;
        unit.codec = rawCodec;
        unit.sideData.assign(last ? 32 : 20, 0);
        unit.sideData[0] = last ? 1 : 0;
        const std::int32_t rectangle[4] = {0, std::int32_t(top), std::int32_t(kSide), std::int32_t(kBand)};
        std::memcpy(unit.sideData.data() + 4, rectangle, sizeof rectangle);
        unit.data.assign(std::size_t(kSide) * kBand * 4, std::uint8_t(top));
        return unit;
    };
    std::vector<std::unique_ptr<SingleVideoCodecSink>> sinks;
    for (std::uint32_t i = 0; i < 4; ++i) {
        DecoderConfig config;
        config.codec = raw;
        config.source.id = i;
        config.size = {kSide, kTall};
        config.outputFormats = {kBgra};
        config.unitBytes = account;
        sinks.push_back(std::make_unique<SingleVideoCodecSink>(
            std::make_shared<TavixDecoders>(config),
            SinkInterfaces{compositor, std::make_shared<RecordingFeedback>(), statistics, account}));
    }
    LogCapture log(Utilities::Log::WARN);
    // Both frames are queued whole before any sink starts: 2 * 135 * 4 = 1080 units, or
    // 265,420,800 bytes, must fit at once.
    for (int frame = 0; frame < 2; ++frame)
        for (std::uint32_t top = 0; top < kTall; top += kBand)
            for (auto& sink : sinks)
                sink->onDataReceived(band(top, top + kBand >= kTall));
    for (auto& sink : sinks)
        sink->start();
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Two frames from each of four sinks make 8. EXPECT lets the stops below run even after a
        // timeout, and the lock ends with this block so that onFrame can still take the mutex
        // while the sinks stop.
        EXPECT_TRUE(composited.wait_for(lock, std::chrono::seconds(60), [&] { return frames == 8; }));
    }
    for (auto& sink : sinks)
        sink->stop();
    for (auto& sink : sinks)
        EXPECT_EQ(sink->droppedUnits(), 0u);
    // An empty log at this level also rules out refused units, which droppedUnits would not show.
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(account->held(), 0u);
}

// With an empty queue the decode thread has nothing to do but wait, and the last stop must still
// return. Two stops yield a single end of stream, and nothing is decoded.
TEST_F(SingleVideoCodecSinkTest, StopWakesAnIdleDecodeThread)
{
    auto sink = makeSink();
    sink->stop();
    sink->start();
    sink->stop();
    EXPECT_EQ(decoder->decodes, 0);
    EXPECT_EQ(decoder->endOfStreams, 1);
}

} // namespace
