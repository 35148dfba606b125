#include "Extensions/Kinetra/MediaStream/ClientPipelineManager.h"
#include "Extensions/Kinetra/MediaStream/CursorMediaPlaneRouter.h"
#include "Extensions/Kinetra/MediaStream/NotificationServant.h"
#include "Extensions/Kinetra/MediaStream/VideoServant.h"
#include "Extensions/Kinetra/MediaStream/testing/MediaStreamTestHost.h"

#include "Extensions/Kinetra/DecodePipeline/SingleVideoCodecSink.h"
#include "Extensions/Kinetra/H264/FFMPEGDecoder.h"
#include "Extensions/Kinetra/H264/H264DeclaredPicture.h"
#include "Extensions/Kinetra/H264/testing/BitWriter.h"
#include "Extensions/Kinetra/H264/testing/DisplaySps.h"
#include "Extensions/Kinetra/H264/testing/TestStreams.h"
#include "Extensions/Kinetra/H264/testing/TwoReadingSet.h"
#include "Extensions/Kinetra/VideoComponents/VideoComponentBuilder.h"
#include "utilities/Log/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <Ice/Ice.h>

using namespace KinetraMediaStream;
using namespace MediaStreamTesting;
using MediaStreamTranslations::FrameSlice;

namespace {

class RecordingControl : public IMediaStreamVideoControl {
public:
    void updateRate(float, std::weak_ptr<IFeedbackController>) override { ++rates; }
    void requestFullScreen() override { ++fullScreen; }
    void setQuality(unsigned int quality) override { qualities.push_back(quality); }
    std::atomic<int> rates{0};
    std::atomic<int> fullScreen{0};
    std::vector<unsigned int> qualities;
};

const std::vector<long long> kGeneration{0x1122334455667788LL, -42};

class VideoUnitsTest : public ::testing::Test {
protected:
    void SetUp() override { useH264Registry(); }
    void TearDown() override
    {
        manager.reset();
        VideoComponents::resetRegistry();
    }

    std::shared_ptr<ClientPipelineManager> makeManager(WaitingLimits limits = WaitingLimits())
    {
        manager = std::make_shared<ClientPipelineManager>(&connection, compositor, control,
                                                          ClientPipelineManager::SinkFactory(), limits);
        return manager;
    }

    // The stream's units, cut at its access unit delimiters (the first one an IDR with SPS).
    const std::vector<std::vector<std::uint8_t>>& units()
    {
        static const auto cut = H264Testing::accessUnits(H264Testing::stream("baseline").bytes);
        return cut;
    }

    // The ffmpeg command's own pictures of the stream, BGRA, one after the other.
    const std::vector<std::uint8_t>& reference()
    {
        static const auto bgra = H264Testing::ffmpegBgra(H264Testing::stream("baseline"), "bicubic");
        return bgra;
    }

    void expectFramesEqualFfmpeg(std::uint32_t source, std::size_t count)
    {
        const auto& stream = H264Testing::stream("baseline");
        const std::size_t size = std::size_t(stream.width) * stream.height * 4;
        const auto frames = compositor->framesOf(source);
        ASSERT_GE(frames.size(), count) << "source " << source;
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(frames[i].size(), size);
            EXPECT_TRUE(std::equal(frames[i].begin(), frames[i].end(), reference().begin() + i * size))
                << "source " << source << " frame " << i;
        }
    }

    MediaStreamConnection connection;
    std::shared_ptr<SceneCompositor> compositor = std::make_shared<SceneCompositor>();
    std::shared_ptr<RecordingControl> control = std::make_shared<RecordingControl>();
    std::shared_ptr<ClientPipelineManager> manager;
};

TEST_F(VideoUnitsTest, UnslicedStreamDecodesAsFfmpegDoes)
{
    makeManager();
    EXPECT_EQ(control->qualities, std::vector<unsigned>{65});
    for (std::size_t i = 0; i < 4; ++i)
        manager->onVideoUpdate(kGeneration, 0, 1, units()[i]);
    ASSERT_TRUE(compositor->waitForFrames(4));
    ASSERT_EQ(compositor->sceneList().size(), 1u);
    const SceneDescription scene = compositor->sceneList()[0];
    ASSERT_EQ(scene.size(), 1u);
    EXPECT_EQ(scene[0].rect.left, 0);
    EXPECT_EQ(scene[0].rect.right, 176);
    EXPECT_EQ(scene[0].rect.bottom, 144);
    EXPECT_EQ(compositor->resetCount(), 1);
    expectFramesEqualFfmpeg(0, 4);
}

// The trailer's own width and height are ignored: the slice's sequence parameter set decides.
TEST_F(VideoUnitsTest, SequenceParameterSetOverridesTheTrailerSize)
{
    makeManager();
    manager->onVideoUpdate(kGeneration, 0, 2, withTrailer(units()[0], trailer(0, 0, 999, 77, 0, 2)));
    manager->onVideoUpdate(kGeneration, 1, 2, withTrailer(units()[0], trailer(176, 0, 5, 5, 1, 2)));
    ASSERT_EQ(compositor->sceneList().size(), 1u);
    const SceneDescription scene = compositor->sceneList()[0];
    ASSERT_EQ(scene.size(), 2u);
    EXPECT_EQ(scene[0].rect.right - scene[0].rect.left, 176);
    EXPECT_EQ(scene[0].rect.bottom - scene[0].rect.top, 144);
    EXPECT_EQ(scene[1].rect.left, 176);
    EXPECT_EQ(scene[1].rect.right, 352);
    EXPECT_EQ(scene[1].id, 1u);
    ASSERT_TRUE(compositor->waitForFrames(2));
    expectFramesEqualFfmpeg(0, 1);
    expectFramesEqualFfmpeg(1, 1);
}

struct TrailerCase {
    const char* name;
    Version sender;
    std::size_t length;
};

class TrailerVersionTable : public VideoUnitsTest, public ::testing::WithParamInterface<TrailerCase> {};

TEST_P(TrailerVersionTable, TrailerLengthFollowsTheSenderVersion)
{
    connection.version = GetParam().sender;
    makeManager();
    const std::size_t length = GetParam().length;
    EXPECT_EQ(MediaStreamTranslations::trailerLength(GetParam().sender), length);
    manager->onVideoUpdate(kGeneration, 0, 2, withTrailer(units()[0], trailer(0, 0, 176, 144, 0, 2, length)));
    manager->onVideoUpdate(kGeneration, 1, 2, withTrailer(units()[0], trailer(176, 8, 176, 144, 1, 2, length)));
    ASSERT_EQ(compositor->sceneList().size(), 1u);
    EXPECT_EQ(compositor->sceneList()[0].at(1).rect.top, 8);
    ASSERT_TRUE(compositor->waitForFrames(2));
    // The decoder saw the unit without its trailer: its picture is ffmpeg's.
    expectFramesEqualFfmpeg(1, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrailerVersionTable,
                         ::testing::Values(TrailerCase{"Before77", Version(7, 6, 9, 9), 28},
                                           TrailerCase{"At77", Version(7, 7, 0, 0), 32},
                                           TrailerCase{"Later", Version(8, 1, 0, 0), 32}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoUnitsTest, SceneIsConfiguredOnlyAtTheLastSlice)
{
    makeManager();
    for (std::uint32_t slice = 0; slice < 2; ++slice) {
        for (std::size_t i = 0; i < 3; ++i)
            manager->onVideoUpdate(kGeneration, slice, 3,
                                   withTrailer(units()[i], trailer(176 * slice, 0, 1, 1, slice, 3)));
    }
    EXPECT_TRUE(compositor->sceneList().empty());
    EXPECT_EQ(manager->pipelineCount(), 2u);
    EXPECT_EQ(compositor->frameCount(), 0u);
    manager->onVideoUpdate(kGeneration, 2, 3, withTrailer(units()[0], trailer(352, 0, 1, 1, 2, 3)));
    ASSERT_EQ(compositor->sceneList().size(), 1u);
    const SceneDescription scene = compositor->sceneList()[0];
    ASSERT_EQ(scene.size(), 3u);
    for (std::uint32_t slice = 0; slice < 3; ++slice)
        EXPECT_EQ(scene[slice].rect.left, int(176 * slice));
    // The units queued before the scene existed are decoded once it does.
    ASSERT_TRUE(compositor->waitForFrames(7));
    expectFramesEqualFfmpeg(0, 3);
    expectFramesEqualFfmpeg(1, 3);
    expectFramesEqualFfmpeg(2, 1);
}

TEST_F(VideoUnitsTest, SequenceChangeResetsTheScene)
{
    makeManager();
    manager->onVideoUpdate(kGeneration, 0, 1, units()[0]);
    EXPECT_EQ(compositor->resetCount(), 1);
    manager->onVideoUpdate(kGeneration, 0, 1, units()[1]);
    EXPECT_EQ(compositor->resetCount(), 1);
    // Only the second value differs: a new generation, whose pipeline needs a new intra unit.
    const std::vector<long long> next{kGeneration[0], kGeneration[1] + 1};
    manager->onVideoUpdate(next, 0, 1, units()[0]);
    EXPECT_EQ(compositor->resetCount(), 2);
    EXPECT_EQ(compositor->sceneList().size(), 2u);
    EXPECT_TRUE(manager->sequenceHasChanged(kGeneration));
    EXPECT_FALSE(manager->sequenceHasChanged(next));
}

TEST_F(VideoUnitsTest, UnitWithoutSequenceParameterSetAsksForAnIntraFrame)
{
    makeManager();
    manager->onVideoUpdate(kGeneration, 0, 1, units()[1]);
    EXPECT_EQ(control->fullScreen, 1);
    EXPECT_EQ(manager->pipelineCount(), 0u);
    ASSERT_EQ(connection.issues().size(), 1u);
    EXPECT_EQ(connection.issues()[0].recommendation, 0);
    EXPECT_EQ(connection.issues()[0].reporter, "I don't know");
    EXPECT_EQ(connection.issues()[0].message, "Unable to retrieve the size of the stream to decode");
    EXPECT_TRUE(connection.refusals().empty()) << "a report for the log alone, not a refused display";
    EXPECT_TRUE(compositor->sceneList().empty());
    manager->onVideoUpdate(kGeneration, 0, 1, units()[0]);
    EXPECT_EQ(manager->pipelineCount(), 1u);
    ASSERT_EQ(compositor->sceneList().size(), 1u);
    ASSERT_TRUE(compositor->waitForFrames(1));
    expectFramesEqualFfmpeg(0, 1);
}

struct HostileCase {
    const char* name;
    std::vector<long long> sequence;
    std::uint8_t sliceCount;
    // The unit's bytes: the stream's first unit followed by this trailer, or only these bytes.
    std::vector<std::uint8_t> tail;
    bool alone;
};

const std::vector<HostileCase> kHostileCases = {
    {"ShorterThanItsTrailer", kGeneration, 2, std::vector<std::uint8_t>(10, 0), true},
    {"TrailerCountDiffersFromTheUnits", kGeneration, 2, trailer(0, 0, 0, 0, 0, 3), false},
    {"SliceIndexAtTheCount", kGeneration, 2, trailer(0, 0, 0, 0, 2, 2), false},
    {"Slice300", kGeneration, 2, trailer(0, 0, 0, 0, 300, 2), false},
    // 256 would fold onto slice 0 in a low byte.
    {"Slice256", kGeneration, 2, trailer(0, 0, 0, 0, 256, 2), false},
    {"SliceCountZero", kGeneration, 0, {}, false},
    {"OneSequenceValue", {7}, 1, {}, false},
    {"PositionBeyondTheLimit", kGeneration, 2, trailer(0x7FFFFFF0u, 0, 0, 0, 0, 2), false},
    // Each slice is a pipeline with its own decode thread.
    {"SlicesPastThePipelineLimit", kGeneration, 17, trailer(0, 0, 0, 0, 0, 17), false},
};

class HostileUnitTable : public VideoUnitsTest, public ::testing::WithParamInterface<HostileCase> {};

// A hostile unit is refused by name before it builds anything; a good unit afterwards still works.
TEST_P(HostileUnitTable, IsRefusedAndChangesNothing)
{
    const HostileCase& row = GetParam();
    makeManager();
    VideoServant servant(manager);
    MediaStream::StreamSequence sequence(row.sequence.begin(), row.sequence.end());
    MediaStream::MediaData data(row.alone ? row.tail : withTrailer(units()[0], row.tail));
    EXPECT_THROW(servant.sendData(sequence, 0, row.sliceCount, data, Ice::Current()), InvalidUnitException);
    EXPECT_EQ(manager->pipelineCount(), 0u);
    EXPECT_TRUE(compositor->sceneList().empty());
    MediaStream::MediaData good(units()[0]);
    servant.sendData(MediaStream::StreamSequence(kGeneration.begin(), kGeneration.end()), 0, 1, good, Ice::Current());
    EXPECT_EQ(manager->pipelineCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileUnitTable, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoUnitsTest, SliceCountChangeWithinAGenerationIsRefused)
{
    makeManager();
    manager->onVideoUpdate(kGeneration, 0, 2, withTrailer(units()[0], trailer(0, 0, 0, 0, 0, 2)));
    EXPECT_THROW(manager->onVideoUpdate(kGeneration, 1, 3, withTrailer(units()[0], trailer(0, 0, 0, 0, 1, 3))),
                 InvalidUnitException);
    EXPECT_EQ(manager->pipelineCount(), 1u);
}

// A sender that never sends the last slice's first unit cannot make the waiting pipelines hold
// more than the limits: they are dropped and an intra frame is asked for.
TEST_F(VideoUnitsTest, WaitingPipelinesAreBounded)
{
    WaitingLimits limits;
    limits.maxUnits = 4;
    makeManager(limits);
    for (std::size_t i = 0; i < 4; ++i)
        manager->onVideoUpdate(kGeneration, 0, 2, withTrailer(units()[i % 3], trailer(0, 0, 0, 0, 0, 2)));
    EXPECT_EQ(manager->pipelineCount(), 1u);
    EXPECT_EQ(control->fullScreen, 0);
    manager->onVideoUpdate(kGeneration, 0, 2, withTrailer(units()[1], trailer(0, 0, 0, 0, 0, 2)));
    EXPECT_EQ(manager->pipelineCount(), 0u);
    EXPECT_EQ(control->fullScreen, 1);
    // The slice starts again from its next intra unit.
    manager->onVideoUpdate(kGeneration, 0, 2, withTrailer(units()[0], trailer(0, 0, 0, 0, 0, 2)));
    EXPECT_EQ(manager->pipelineCount(), 1u);
}

TEST_F(VideoUnitsTest, QualityFollowsTheSetting)
{
    makeManager();
    for (const char* text : {"80", "0x20", "not a number"})
        connection.set("ImageCodec.Quality", text);
    EXPECT_EQ(control->qualities, (std::vector<unsigned>{65, 80, 32, 0}));
}

TEST_F(VideoUnitsTest, CursorReachesTheLocalCursor)
{
    makeManager();
    CursorMediaPlaneRouter router(manager);
    LegacyProtocol::ICursorShapeData shape;
    shape.hotSpotX = -3;
    shape.hotSpotY = 4;
    shape.width = 2;
    shape.height = 1;
    shape.andMask.bitsPerPixel = 0x101;
    shape.andMask.data = {1};
    shape.xorMask.bitsPerPixel = 32;
    shape.xorMask.data = std::vector<std::uint8_t>(8, 7);
    router.sendData(shape);
    router.sendPosition(-1, 20);
    const auto& cursor = *compositor->localCursor;
    ASSERT_EQ(cursor.shapes.size(), 1u);
    EXPECT_EQ(cursor.shapes[0].hotSpot.x, -3);
    EXPECT_EQ(cursor.shapes[0].width, 2);
    EXPECT_EQ(cursor.shapes[0].xorBitsPerPixel, 32);
    EXPECT_EQ(cursor.shapes[0].andBitsPerPixel, 1);
    EXPECT_EQ(cursor.shapes[0].xorPixels.size(), 8u);
    ASSERT_EQ(cursor.positions.size(), 1u);
    // A negative short reaches the cursor zero-extended.
    EXPECT_EQ(cursor.positions[0].x, 65535);
    EXPECT_EQ(cursor.positions[0].y, 20);
}

TEST_F(VideoUnitsTest, NotificationTextBecomesAnIssue)
{
    NotificationServant servant(ConnectionHolder{&connection, "object-7"});
    servant.notify(99, "Sender is busy", Ice::Current());
    ASSERT_EQ(connection.issues().size(), 1u);
    EXPECT_EQ(connection.issues()[0].recommendation, 2);
    EXPECT_EQ(connection.issues()[0].reporter, "object-7");
    EXPECT_EQ(connection.issues()[0].message, "Sender is busy");
    EXPECT_TRUE(connection.refusals().empty());
    try {
        NotificationServant none(ConnectionHolder{});
        ADD_FAILURE();
    } catch (const Utilities::Exception& error) {
        EXPECT_STREQ(error.what(), "Invalid connection supplied");
    }
}

TEST_F(VideoUnitsTest, ConstructionRefusesMissingParts)
{
    struct Row {
        IConnection* connection;
        std::shared_ptr<ICompositor> compositor;
        std::shared_ptr<IMediaStreamVideoControl> control;
        const char* text;
    };
    for (const Row& row : {Row{nullptr, compositor, control, "Invalid connection supplied"},
                           Row{&connection, nullptr, control, "Invalid compositor supplied"},
                           Row{&connection, compositor, nullptr, "Invalid sender display proxy supplied"}}) {
        try {
            ClientPipelineManager refused(row.connection, row.compositor, row.control);
            ADD_FAILURE() << row.text;
        } catch (const Utilities::Exception& error) {
            EXPECT_EQ(std::string(error.what()),
                      std::string("ClientPipelineManager::ClientPipelineManager - ") + row.text);
        }
    }
}

} // namespace

namespace {

// Sinks over real decoders, each noted in decoders.
ClientPipelineManager::SinkFactory realDecoders(std::vector<std::shared_ptr<FFMPEGDecoder>>& decoders)
{
    return [&decoders](const DecoderConfig& config, const SinkInterfaces& interfaces) -> std::shared_ptr<IVideoSink> {
        auto decoder =
            std::dynamic_pointer_cast<FFMPEGDecoder>(VideoComponents::createBuilder()->getBestDecoder(config));
        decoders.push_back(decoder);
        return std::make_shared<SingleVideoCodecSink>(decoder, interfaces);
    };
}

// The VUI of a low-latency encoder: nothing but the bitstream restriction, no picture reordered and
// one buffered (without it the decoder may reorder up to 16 pictures, whatever the order type).
void lowLatencyVui(H264Testing::BitWriter& w)
{
    w.bit(true).bit(false).bit(false).bit(false).bit(false).bit(false).bit(false).bit(false).bit(false);
    w.bit(true).bit(true).ue(0).ue(0).ue(15).ue(15).ue(0).ue(1);
}

// A baseline SPS alone, of the size given in whole macroblocks, uncropped, with a low-latency VUI.
std::vector<std::uint8_t> spsOf(std::uint32_t width, std::uint32_t height)
{
    H264Testing::BitWriter w;
    w.bits(66, 8).zeros(8).bits(40, 8).ue(0).ue(0).ue(2).ue(1).bit(false);
    w.ue(width / 16 - 1).ue(height / 16 - 1).bit(true).bit(true).bit(false);
    lowLatencyVui(w);
    return w.unit(3, 7);
}

} // namespace

// A sender's SPS decides how large each slice's decoder frames are: slices past the connection's
// budget are refused by name before a pipeline is made for them, and the pipeline made costs no
// frame before it has a picture to decode.
TEST_F(VideoUnitsTest, DeclaredPicturesStayWithinTheConnectionsBudget)
{
    std::vector<std::shared_ptr<FFMPEGDecoder>> decoders;
    manager = std::make_shared<ClientPipelineManager>(&connection, compositor, control, realDecoders(decoders));
    Utilities::Testing::LogCapture log(Utilities::Log::WARN);
    const auto sps = spsOf(7680, 4320);
    std::size_t refused = 0;
    for (std::uint32_t i = 0; i < 8; ++i) {
        try {
            manager->onVideoUpdate(kGeneration, static_cast<std::uint8_t>(i), 8,
                                   withTrailer(sps, trailer(0, 0, 0, 0, i, 8)));
        } catch (const InvalidUnitException&) {
            ++refused;
        }
    }
    // A low-latency 8K stream's decoder holds 667,699,200 bytes: six fit.
    EXPECT_EQ(refused, 2u);
    EXPECT_EQ(manager->pipelineCount(), 6u);
    EXPECT_EQ(manager->pixelsInUse(), 6u * 7680u * 4320u);
    EXPECT_LE(manager->bytesInUse(), H264PictureBudget::kLimits.maxBytes);
    ASSERT_EQ(decoders.size(), 6u);
    for (const auto& decoder : decoders) {
        ASSERT_TRUE(decoder);
        EXPECT_EQ(decoder->framesMade(), 0u);
    }
    EXPECT_EQ(
        log.linesWith("past the connection's " + std::to_string(H264PictureBudget::kLimits.maxBytes) + "-byte budget")
            .size(),
        2u);
    // A new generation starts with the whole budget.
    manager->onVideoUpdate({1, 2}, 0, 1, units()[0]);
    EXPECT_EQ(manager->pixelsInUse(), 176u * 144u);
    ASSERT_TRUE(compositor->waitForFrames(1));
}

namespace {

struct LayoutCase {
    const char* name;
    std::uint8_t displays;
    std::uint32_t width, height;
};

const std::vector<LayoutCase> kLayoutCases = {
    {"Eight4096x2304", 8, 4096, 2304}, {"Four7680x4320", 4, 7680, 4320}, {"Three5120x2880", 3, 5120, 2880},
    {"Two6016x3384", 2, 6016, 3384},   {"Four4096x2304", 4, 4096, 2304},
};

class DisplayLayoutTable : public VideoUnitsTest, public ::testing::WithParamInterface<LayoutCase> {};

// A sender with several displays sends one slice for each: every slice gets its decoder and the
// scene is configured with all of them, however large the displays.
TEST_P(DisplayLayoutTable, EverySliceOfARealLayoutIsDecoded)
{
    const LayoutCase& row = GetParam();
    std::vector<std::shared_ptr<FFMPEGDecoder>> decoders;
    manager = std::make_shared<ClientPipelineManager>(&connection, compositor, control, realDecoders(decoders));
    const auto sps = H264Testing::displaySps(row.width, row.height);
    for (std::uint32_t i = 0; i < row.displays; ++i) {
        EXPECT_NO_THROW(manager->onVideoUpdate(kGeneration, static_cast<std::uint8_t>(i), row.displays,
                                               withTrailer(sps, trailer(i * row.width, 0, 0, 0, i, row.displays))))
            << "slice " << i;
    }
    EXPECT_EQ(manager->pipelineCount(), row.displays);
    ASSERT_EQ(compositor->sceneList().size(), 1u);
    const SceneDescription scene = compositor->sceneList().back();
    ASSERT_EQ(scene.size(), row.displays);
    for (const SourceInfo& source : scene) {
        EXPECT_EQ(source.rect.right - source.rect.left, int(row.width));
        EXPECT_EQ(source.rect.bottom - source.rect.top, int(row.height));
    }
    EXPECT_EQ(connection.issues().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Layouts, DisplayLayoutTable, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// An 8K set of the old High 4:4:4 profile (144), whose sets carry the chroma format and depths.
std::vector<std::uint8_t> oldHigh444Sps()
{
    H264Testing::BitWriter w;
    w.bits(144, 8).zeros(8).bits(51, 8).ue(0).ue(3).bit(false).ue(0).ue(0).bit(false).bit(false);
    w.ue(0).ue(2).ue(1).bit(false).ue(7680 / 16 - 1).ue(4320 / 16 - 1).bit(true).bit(true).bit(false);
    lowLatencyVui(w);
    return w.unit(3, 7);
}

struct GrowthCase {
    const char* name;
    std::vector<std::uint8_t> grown;
    std::size_t refused;
};

class SlicesGrownTo8K : public VideoUnitsTest, public ::testing::WithParamInterface<GrowthCase> {};

} // namespace

// Sixteen slices that start small and whose later sets grow to 8K: the decoders that would pass the
// connection's bytes are refused their growth, with a WARN line each, the others keep decoding.
// Six low-latency 4:2:0 decoders fit (667,699,200 bytes each), five 4:4:4 ones (767,232,000).
TEST_P(SlicesGrownTo8K, AreHeldToTheBudget)
{
    const GrowthCase& row = GetParam();
    std::vector<std::shared_ptr<FFMPEGDecoder>> decoders;
    manager = std::make_shared<ClientPipelineManager>(&connection, compositor, control, realDecoders(decoders));
    const auto tiny = H264Testing::accessUnits(H264Testing::stream("tiny").bytes).front();
    for (std::uint32_t i = 0; i < 16; ++i)
        manager->onVideoUpdate(kGeneration, static_cast<std::uint8_t>(i), 16,
                               withTrailer(tiny, trailer(0, 0, 0, 0, i, 16)));
    ASSERT_EQ(manager->pipelineCount(), 16u);
    Utilities::Testing::LogCapture log(Utilities::Log::WARN);
    std::size_t refused = 0;
    for (std::uint32_t i = 0; i < 16; ++i) {
        try {
            manager->onVideoUpdate(kGeneration, static_cast<std::uint8_t>(i), 16,
                                   withTrailer(row.grown, trailer(0, 0, 0, 0, i, 16)));
        } catch (const InvalidUnitException&) {
            ++refused;
        }
    }
    EXPECT_EQ(refused, row.refused);
    EXPECT_LE(manager->bytesInUse(), H264PictureBudget::kLimits.maxBytes);
    EXPECT_EQ(log.linesWith("-byte budget").size(), row.refused);
    EXPECT_EQ(manager->pipelineCount(), 16u);
}

INSTANTIATE_TEST_SUITE_P(Sets, SlicesGrownTo8K,
                         ::testing::Values(GrowthCase{"Baseline", spsOf(7680, 4320), 10},
                                           GrowthCase{"OldHigh444", oldHigh444Sps(), 11}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// One unit of a slice: the first access unit (IDR with its SPS) of a test stream.
struct PictureStep {
    std::uint32_t slice;
    const char* stream;
    bool accepted;
};

struct PictureCase {
    const char* name;
    std::uint8_t slices;
    std::vector<PictureStep> steps;
    std::uint64_t pixelsInUse;
};

// What a decoder holds for the first unit of a test stream.
std::uint64_t bytesOf(const char* stream)
{
    const auto unit = H264Testing::accessUnits(H264Testing::stream(stream).bytes).front();
    return H264DeclaredPicture::largestIn(unit, unit.size()).bytesHeld();
}

// Two 176x144 pictures and a 16x16 one: small, so a decoder that makes what a refused unit asks
// for costs little.
std::uint64_t smallBudget()
{
    return 2 * bytesOf("baseline") + bytesOf("tiny");
}
constexpr std::uint64_t kTiny = 16 * 16, kBaseline = 176 * 144;

const std::vector<PictureCase> kPictureCases = {
    {"LargerIdrsWithinTheBudgetAreDecoded",
     2,
     {{0, "tiny", true}, {1, "tiny", true}, {0, "baseline", true}, {1, "baseline", true}},
     2 * kBaseline},
    {"ALaterIdrPastTheBudgetIsRefused", 2, {{0, "tiny", true}, {1, "tiny", true}, {0, "main", false}}, 2 * kTiny},
    // Each slice's pipeline is built for 16x16, its decoder makes 176x144 pictures.
    {"ACropHidingALargerPictureCostsThatPicture",
     3,
     {{0, "cropped", true}, {1, "cropped", true}, {2, "cropped", false}},
     2 * kBaseline},
    // The decoder may keep the larger picture's frames and use its SPS again without resending it.
    {"ASmallerPictureFreesNothing",
     2,
     {{0, "baseline", true}, {1, "tiny", true}, {0, "tiny", true}, {1, "medium", false}},
     kBaseline + kTiny},
};

class PictureBudgetTable : public VideoUnitsTest, public ::testing::WithParamInterface<PictureCase> {};

// Every SPS a slice's units carry asks its decoder for pictures of its size, whatever size the
// slice's pipeline was built for: each counts against the connection's budget, and a unit
// that would pass it is refused with a WARN line before it reaches the decoder.
TEST_P(PictureBudgetTable, EveryPictureADecoderIsAskedForCounts)
{
    const PictureCase& row = GetParam();
    const H264PictureBudget::Limits budget{16, smallBudget()};
    manager = std::make_shared<ClientPipelineManager>(&connection, compositor, control,
                                                      ClientPipelineManager::SinkFactory(), WaitingLimits(), budget);
    Utilities::Testing::LogCapture log(Utilities::Log::WARN);
    std::size_t accepted = 0, refused = 0;
    for (const PictureStep& step : row.steps) {
        const std::vector<std::uint8_t> unit = H264Testing::accessUnits(H264Testing::stream(step.stream).bytes).front();
        const auto send = [&] {
            manager->onVideoUpdate(kGeneration, static_cast<std::uint8_t>(step.slice), row.slices,
                                   withTrailer(unit, trailer(0, 0, 0, 0, step.slice, row.slices)));
        };
        if (step.accepted) {
            EXPECT_NO_THROW(send()) << step.stream << " to slice " << step.slice;
            ++accepted;
        } else {
            EXPECT_THROW(send(), InvalidUnitException) << step.stream << " to slice " << step.slice;
            ++refused;
        }
    }
    EXPECT_EQ(manager->pixelsInUse(), row.pixelsInUse);
    EXPECT_EQ(log.linesWith("past the connection's " + std::to_string(smallBudget()) + "-byte budget").size(), refused);
    if (manager->pipelineCount() == row.slices)
        EXPECT_TRUE(compositor->waitForFrames(accepted));
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureBudgetTable, ::testing::ValuesIn(kPictureCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// Four 8K displays as x264 writes them by default (four references, two reordered) are admitted
// whole; a fifth is refused, and the connection hears why, once: the person is told, not only the
// log. The four admitted are shown without it.
TEST_F(VideoUnitsTest, FourX264EightKDisplaysAreAdmittedAndAFifthsRefusalIsReported)
{
    std::vector<std::shared_ptr<FFMPEGDecoder>> decoders;
    manager = std::make_shared<ClientPipelineManager>(&connection, compositor, control, realDecoders(decoders));
    const auto sets =
        H264Testing::beforeFirstPicture(H264Testing::accessUnits(H264Testing::stream("default8k").bytes).front());
    Utilities::Testing::LogCapture log(Utilities::Log::WARN);
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_NO_THROW(manager->onVideoUpdate(kGeneration, static_cast<std::uint8_t>(i), 5,
                                               withTrailer(sets, trailer(i * 7680, 0, 0, 0, i, 5))))
            << "display " << i;
    }
    EXPECT_EQ(manager->pipelineCount(), 4u);
    EXPECT_TRUE(connection.issues().empty());
    EXPECT_TRUE(compositor->sceneList().empty());

    EXPECT_THROW(manager->onVideoUpdate(kGeneration, 4, 5, withTrailer(sets, trailer(4 * 7680, 0, 0, 0, 4, 5))),
                 InvalidUnitException);
    const auto issues = connection.issues();
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].recommendation, 0);
    EXPECT_EQ(issues[0].reporter, "I don't know");
    EXPECT_EQ(issues[0].message.rfind("Refused a MediaStream video unit: H264PictureBudget - slice 4 declares a "
                                      "picture of 7680x4320",
                                      0),
              0u)
        << issues[0].message;
    EXPECT_NE(issues[0].message.find("-byte budget"), std::string::npos) << issues[0].message;
    // The person's report: the display, its picture and the budget's figures.
    const auto refusals = connection.refusals();
    ASSERT_EQ(refusals.size(), 1u);
    const H264DeclaredPicture declared = H264DeclaredPicture::largestIn(sets, sets.size());
    EXPECT_EQ(refusals[0].display, "slice 4");
    EXPECT_EQ(refusals[0].width, 7680u);
    EXPECT_EQ(refusals[0].height, 4320u);
    EXPECT_EQ(refusals[0].referenceFrames, declared.referenceFrames);
    EXPECT_EQ(refusals[0].reorderFrames, declared.reorderFrames);
    EXPECT_EQ(refusals[0].bytes, declared.bytesHeld());
    EXPECT_EQ(refusals[0].budgetBytes, H264PictureBudget::kLimits.maxBytes);
    EXPECT_EQ(refusals[0].bytesInUse, 4 * declared.bytesHeld());
    EXPECT_EQ(refusals[0].decoderLimit, 0u);
    EXPECT_NE(issues[0].message.find(std::to_string(refusals[0].bytes) + " bytes held"), std::string::npos)
        << "the log and the person read the same figures: " << issues[0].message;
    ASSERT_EQ(compositor->sceneList().size(), 1u);
    EXPECT_EQ(compositor->sceneList()[0].size(), 4u);

    // The refused display's later units are refused as it was, without a second report or WARN;
    // the others' go on.
    EXPECT_THROW(manager->onVideoUpdate(kGeneration, 4, 5, withTrailer(sets, trailer(4 * 7680, 0, 0, 0, 4, 5))),
                 InvalidUnitException);
    EXPECT_NO_THROW(manager->onVideoUpdate(kGeneration, 0, 5, withTrailer(sets, trailer(0, 0, 0, 0, 0, 5))));
    EXPECT_EQ(connection.issues().size(), 1u);
    EXPECT_EQ(connection.refusals().size(), 1u);
    EXPECT_EQ(log.linesWith("-byte budget").size(), 1u);
    EXPECT_EQ(manager->pipelineCount(), 4u);
    for (const auto& decoder : decoders)
        EXPECT_EQ(decoder->framesMade(), 0u);
}

// Slices the budget refuses leave the others to be decoded and shown: once every slice has come,
// the scene is configured with the slices admitted, and their pictures are ffmpeg's. A new
// generation tries every slice again.
TEST_F(VideoUnitsTest, TheSlicesAdmittedAreShownBesideRefusedOnes)
{
    const H264PictureBudget::Limits budget{16, 2 * bytesOf("baseline")};
    manager = std::make_shared<ClientPipelineManager>(&connection, compositor, control,
                                                      ClientPipelineManager::SinkFactory(), WaitingLimits(), budget);
    const auto send = [this](const std::vector<long long>& generation, std::uint32_t slice, std::size_t unit) {
        manager->onVideoUpdate(generation, static_cast<std::uint8_t>(slice), 4,
                               withTrailer(units()[unit], trailer(176 * slice, 0, 0, 0, slice, 4)));
    };
    send(kGeneration, 0, 0);
    send(kGeneration, 1, 0);
    EXPECT_THROW(send(kGeneration, 3, 0), InvalidUnitException);
    EXPECT_TRUE(compositor->sceneList().empty()) << "slice 2 has not come yet";
    EXPECT_THROW(send(kGeneration, 2, 0), InvalidUnitException);
    ASSERT_EQ(compositor->sceneList().size(), 1u);
    const SceneDescription scene = compositor->sceneList()[0];
    ASSERT_EQ(scene.size(), 2u);
    EXPECT_EQ(scene[0].rect.left, 0);
    EXPECT_EQ(scene[1].rect.left, 176);
    for (std::size_t i = 1; i < 3; ++i) {
        send(kGeneration, 0, i);
        send(kGeneration, 1, i);
        EXPECT_THROW(send(kGeneration, 2, i), InvalidUnitException);
    }
    ASSERT_TRUE(compositor->waitForFrames(6));
    expectFramesEqualFfmpeg(0, 3);
    expectFramesEqualFfmpeg(1, 3);
    EXPECT_TRUE(compositor->framesOf(2).empty());
    EXPECT_EQ(control->fullScreen, 0);
    EXPECT_EQ(connection.issues().size(), 2u);
    // Each refused slice reaches the person once this generation, named as the log names it.
    ASSERT_EQ(connection.refusals().size(), 2u);
    EXPECT_EQ(connection.refusals()[0].display, "slice 3");
    EXPECT_EQ(connection.refusals()[1].display, "slice 2");
    EXPECT_EQ(connection.refusals()[0].budgetBytes, budget.maxBytes);

    const std::vector<long long> next{kGeneration[0] + 1, kGeneration[1]};
    send(next, 3, 0);
    EXPECT_EQ(manager->pipelineCount(), 1u);
}

// A set the decoder reads otherwise than the budget's reader (charged as 16x32, decoded as 8K) is
// held at the size the decoder makes: one slice's 8K picture fits beside the budget's charges and is
// counted, the other slice's is refused where its decoder allocates it, and the person hears of that
// as of any refused display, once; that slice decodes again from its next intra picture.
TEST_F(VideoUnitsTest, ASetReadOtherwiseIsHeldToTheBudgetWhereItsPicturesAreMade)
{
    const std::uint64_t small = bytesOf("baseline");
    const H264PictureBudget::Limits budget{16, 2 * small + (std::uint64_t(100) << 20)};
    manager = std::make_shared<ClientPipelineManager>(&connection, compositor, control,
                                                      ClientPipelineManager::SinkFactory(), WaitingLimits(), budget);
    const auto eightK = H264Testing::accessUnits(H264Testing::withSet(H264Testing::stream("ultrafast8k").bytes,
                                                                      H264Testing::twoReadingSet()))
                            .front();
    const auto send = [this](std::uint32_t slice, const std::vector<std::uint8_t>& unit) {
        manager->onVideoUpdate(kGeneration, static_cast<std::uint8_t>(slice), 2,
                               withTrailer(unit, trailer(176 * slice, 0, 0, 0, slice, 2)));
    };
    Utilities::Testing::LogCapture log(Utilities::Log::WARN);
    send(0, units()[0]);
    send(1, units()[0]);
    send(0, eightK);
    // The slices decode on threads of their own: slice 1's picture is asked for once slice 0's
    // is shown, so that it is the one refused.
    ASSERT_TRUE(compositor->waitForFrames(3));
    send(1, eightK);
    EXPECT_EQ(manager->pixelsInUse(), 2u * 176u * 144u) << "the reader's charge is the small one";
    send(1, units()[0]);
    // Slice 0: its first picture and the 8K one; slice 1: its first and, after the refused one, the next.
    ASSERT_TRUE(compositor->waitForFrames(4));
    EXPECT_EQ(compositor->framesOf(0).size(), 2u);
    EXPECT_EQ(compositor->framesOf(1).size(), 2u);
    const auto refusals = connection.refusals();
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].display, "slice 1");
    EXPECT_EQ(refusals[0].width, 7680u);
    EXPECT_EQ(refusals[0].height, 4320u);
    EXPECT_EQ(refusals[0].budgetBytes, budget.maxBytes);
    EXPECT_EQ(log.linesWith("picture refused").size(), 1u);
    // The 8K picture slice 0 decoded counts at what it holds.
    EXPECT_GT(manager->bytesInUse(), 2 * small + (std::uint64_t(49) << 20));
    EXPECT_LE(manager->bytesInUse(), budget.maxBytes);
}
