#include "Extensions/Kinetra/DecodePipeline/SingleVideoCodecSink.h"
#include "Extensions/Kinetra/DecodePipeline/testing/RawUnitDecoder.h"
#include "Extensions/Kinetra/DecodePipeline/testing/RecordingCompositor.h"
#include "video/Frames/testing/ExceptionMessage.h"

#include "utilities/Log/testing/LogCapture.h"
#include "utilities/Statistics/Statistics.h"

#include <gtest/gtest.h>

namespace {

using namespace DecodeTesting;
using Utilities::Testing::LogCapture;

constexpr unsigned kWidth = 32;
constexpr unsigned kHeight = 16;
const MediaInfo kBgra(PixelLayout::BGRA, ComponentBits::Bits_8, MediaId::RawMedia);
const MediaInfo kRgba(PixelLayout::RGBA, ComponentBits::Bits_8, MediaId::RawMedia);

DecoderData rawUnit(unsigned seed, std::uint8_t codec = 0)
{
    DecoderData unit;
    unit.codec = codec;
    unit.data = rawPicture(kWidth, kHeight, seed);
    unit.timer.start();
    return unit;
}

class SingleVideoCodecSinkTest : public ::testing::Test {
protected:
    void SetUp() override { compositor->formats = {kBgra}; }
    std::unique_ptr<SingleVideoCodecSink> makeSink(SinkQueueLimits limits = {})
    {
        decoder->m_config.source.id = 4;
        return std::make_unique<SingleVideoCodecSink>(decoder, SinkInterfaces{compositor, feedback, statistics},
                                                      limits);
    }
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
    sink->stop();
    for (unsigned seed = 0; seed < 3; ++seed)
        sink->onDataReceived(rawUnit(seed));
    sink->start();
    sink->start();
    ASSERT_TRUE(compositor->waitForFrames(3));
    sink->stop();
    // Queued while stopped, decoded after the next start.
    sink->addWork(rawUnit(3));
    sink->addWork(rawUnit(4));
    EXPECT_EQ(compositor->frameCount(), 3u);
    sink->start();
    ASSERT_TRUE(compositor->waitForFrames(5));
    sink->stop();
    for (unsigned seed = 0; seed < 5; ++seed)
        EXPECT_EQ(compositor->frames[seed], rawPicture(kWidth, kHeight, seed)) << seed;
    EXPECT_EQ(compositor->sourceIds, std::vector<std::uint32_t>(5, 4));
    EXPECT_EQ(decoder->modes, std::vector<DecodeMode>(5, DecodeMode::Normal));
    EXPECT_EQ(decoder->endOfStreams, 3);
    EXPECT_EQ(feedback->experiences, 5);
    EXPECT_EQ(feedback->lastNode, sink->statisticsNode());
}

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
        EXPECT_EQ(node->getIDataTracker("ReceivedData")->getAverage(), kWidth * kHeight * 4.0);
    }
    EXPECT_TRUE(trackerNames().empty());
}

TEST_F(SingleVideoCodecSinkTest, ConverterServesACompositorOfAnotherFormat)
{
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
    for (std::size_t i = 0; i < expected.size(); i += 4)
        std::swap(expected[i], expected[i + 2]);
    EXPECT_EQ(compositor->layouts.front(), PixelLayout::RGBA);
    EXPECT_EQ(compositor->frames.front(), expected);
}

TEST_F(SingleVideoCodecSinkTest, AFullQueueDropsItsBacklogCountsAndAsksForAFullFrame)
{
    LogCapture log(Utilities::Log::WARN);
    auto sink = makeSink(SinkQueueLimits{3, std::size_t(1) << 20});
    for (unsigned seed = 0; seed < 5; ++seed)
        sink->onDataReceived(rawUnit(seed));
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
