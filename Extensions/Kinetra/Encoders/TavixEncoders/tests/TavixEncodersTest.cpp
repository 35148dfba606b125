// The built-in encoder component: frames encoded through it and decoded by the built-in decoder,
// the chunk headers byte for byte, a failed chunk that still ends its frame, the worker pool's
// rules, the quality boost rules and the description.
#include "Extensions/Kinetra/Encoders/TavixEncoders/testing/EncoderFrames.h"
#include "Extensions/Kinetra/TavixDecoders/testing/TavixUnits.h"
#include "Extensions/Kinetra/VideoComponents/BuiltInComponents.h"
#include "Extensions/Kinetra/VideoComponents/testing/FakeComponents.h"
#include "utilities/Exception.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace EncoderTesting;
using Encoders::TavixEncoders;

namespace {

// Runs the encoder through its public calls and checks what leaves it. In the round trips a
// collecting dispatcher gathers the chunks of one frame, a fresh decoder takes them in the order
// they were dispatched, and the resulting picture is compared with the source. Chunk headers are
// read at fixed offsets: last-chunk flag at 0, left at 4, top at 8, width at 12, height at 16. The
// pool tests bypass the encoder and hand jobs with their own frame mappings straight to the
// workers, using promises and futures to fix the order of events.
std::int32_t int32At(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    std::int32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// The pixels replace those the constructor made, and their count is not checked against width and
// height. A caller that may get a short list compares the counts itself.
Testing::Image colours(const std::vector<std::uint32_t>& pixels, std::uint32_t width, std::uint32_t height)
{
    Testing::Image image(width, height);
    image.pixels = pixels;
    return image;
}

// Encodes the frame with the codec and decodes the dispatched chunks with the built-in decoder.
struct RoundTrip {
    std::vector<Pipeline::EncodedData> returned;
    std::vector<DecoderData> units;
    Testing::Image decoded;
};

// The dispatcher is installed for this one frame and removed before decoding, so a later call
// starts with an empty collection. The decoder is new each time: the picture can hold nothing from
// an earlier frame.
RoundTrip roundTrip(TavixEncoders& encoder, const IVideoFramePtr& frame, ImageCodec codec,
                    UpdateMode mode = UpdateMode::Full)
{
    auto dispatcher = std::make_shared<CollectingDispatcher>();
    encoder.installDispatcher(dispatcher);
    RoundTrip result;
    result.returned = encoder.encodeFrame(frame, mode);
    result.units = dispatcher->take();
    encoder.installDispatcher(nullptr);
    TavixDecoders decoder(TavixTesting::config(codec, frame->getWidth(), frame->getHeight()));
    VideoPoolCheckout picture;
    // Each unit is copied before it is moved into the decoder, because the tests still read the
    // headers and data in result.units. The picture is overwritten on each pass, so the one kept
    // is what the last unit returned.
    for (DecoderData unit : result.units)
        picture = decoder.decode(std::move(unit), DecodeMode::Normal);
    if (picture)
        result.decoded = colours(TavixTesting::pixels(picture.getFrame()), frame->getWidth(), frame->getHeight());
    return result;
}

struct CodecCase {
    const char* name;
    ImageCodec codec;
    // Least PSNR of the desktop picture; 0: pixel-exact.
    double minPsnr;
};

// The name does two jobs: it selects the codec in the encoder's configuration and becomes the
// suffix of the test's name. It must therefore be unique and hold only letters, digits and
// underscores.
const CodecCase kCodecs[] = {
    {"RAW", ImageCodec::RAW, 0},
    {"JPEGLS1", ImageCodec::JPEGLS1, 0},
    {"Tavix2", ImageCodec::Tavix2, 31.0},
    {"Tavix3", ImageCodec::Tavix3, 31.0},
};

class TavixEncodersRoundTrip : public ::testing::TestWithParam<CodecCase> {};

} // namespace

// A 1920 x 1080 full update: full-width bands of at most 136 rows covering every row once, one
// header of 32 bytes, the frame decoded within the codec's bound (exact for the lossless codecs).
TEST_P(TavixEncodersRoundTrip, FullFrameDecodesWithinTheCodecsBound)
{
    const CodecCase& codec = GetParam();
    TavixEncoders encoder(encoderConfig(codec.name, settings({{TavixEncoders::kThreadsKey, "3"}})));
    const Testing::Image source = Testing::desktopImage(1920, 1080);
    const RoundTrip trip = roundTrip(encoder, makeFrame(source, 24), codec.codec);
    // Seven bands of 136 rows reach only row 952, so 1080 rows need at least eight. The upper
    // number is left open, since bands may be lower than 136.
    ASSERT_GE(trip.units.size(), 8u);
    ASSERT_EQ(trip.returned.size(), trip.units.size());
    // Counts the long headers, of which a frame has exactly one. Its place in the list is not
    // checked.
    std::size_t last = 0;
    std::int64_t rows = 0;
    for (const DecoderData& unit : trip.units) {
        last += unit.sideData.size() == 32;
        EXPECT_EQ(unit.codec, TavixTesting::codecByte(codec.codec));
        const std::int32_t height = int32At(unit.sideData, 16);
        EXPECT_TRUE(height > 0 && height <= 136) << height;
        EXPECT_EQ(int32At(unit.sideData, 12), 1920);
        rows += height;
    }
    EXPECT_EQ(last, 1u);
    EXPECT_EQ(rows, 1080);
    EXPECT_FALSE(encoder.lastFrameFailed());
    ASSERT_EQ(trip.decoded.pixels.size(), source.pixels.size());
    // A bound of 0 selects the exact comparison; taken as a PSNR limit it would let almost any
    // picture pass.
    if (codec.minPsnr == 0)
        EXPECT_TRUE(Testing::sameColors(source, trip.decoded));
    else
        EXPECT_GE(Testing::psnr(source, trip.decoded), codec.minPsnr);
}

// Few-colour content is coded without loss by every codec.
TEST_P(TavixEncodersRoundTrip, TextContentIsPixelExact)
{
    const CodecCase& codec = GetParam();
    TavixEncoders encoder(encoderConfig(codec.name, settings({{TavixEncoders::kThreadsKey, "2"}})));
    const Testing::Image source = Testing::textImage(320, 200);
    const RoundTrip trip = roundTrip(encoder, makeFrame(source), codec.codec);
    ASSERT_FALSE(trip.units.empty());
    EXPECT_TRUE(Testing::sameColors(source, trip.decoded));
}

INSTANTIATE_TEST_SUITE_P(Codecs, TavixEncodersRoundTrip, ::testing::ValuesIn(kCodecs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TavixEncodersTest, ChunkHeadersByteForByte)
{
    Encoders::EncodeResultElement element;
    element.left = 16;
    element.top = 272;
    element.right = 1936;
    element.bottom = 408;
    const std::vector<std::uint8_t> middle = TavixEncoders::chunkHeader(element, false);
    // Little-endian fields: flag 0, left 16, top 272 (0x110), then sizes rather than edges: width
    // 1936 - 16 = 1920 (0x780) and height 408 - 272 = 136.
    const std::vector<std::uint8_t> expected = {0, 0, 0, 0, 16, 0, 0, 0, 0x10, 1, 0, 0, 0x80, 7, 0, 0, 136, 0, 0, 0};
    EXPECT_EQ(middle, expected);

    // The header's time stamp cannot be known in advance, so two readings of the same clock
    // enclose it. The steady clock never runs backwards, which makes both comparisons at the end
    // hold.
    const auto before = std::chrono::steady_clock::now().time_since_epoch();
    const std::vector<std::uint8_t> last = TavixEncoders::chunkHeader(element, true);
    const auto after = std::chrono::steady_clock::now().time_since_epoch();
    ASSERT_EQ(last.size(), 32u);
    // Only the position and size are compared with the short header; the first four bytes differ
    // because the flag is now 1.
    EXPECT_EQ(std::vector<std::uint8_t>(last.begin() + 4, last.begin() + 20),
              std::vector<std::uint8_t>(expected.begin() + 4, expected.end()));
    EXPECT_EQ(int32At(last, 0), 1);
    EXPECT_EQ(int32At(last, 20), 0);
    // The stamp starts at 24, after four zero bytes, and counts nanoseconds in 64 bits.
    std::int64_t stamp;
    std::memcpy(&stamp, last.data() + 24, 8);
    EXPECT_GE(stamp, std::chrono::duration_cast<std::chrono::nanoseconds>(before).count());
    EXPECT_LE(stamp, std::chrono::duration_cast<std::chrono::nanoseconds>(after).count());
}

TEST(TavixEncodersTest, PartialUpdatesAndEmptyFrames)
{
    TavixEncoders encoder(encoderConfig("RAW", settings({{TavixEncoders::kThreadsKey, "2"}})));
    // A null pointer of either accepted frame type gives an empty list, not an exception.
    EXPECT_TRUE(encoder.encodeFrame(IVideoFramePtr(), UpdateMode::Full).empty());
    EXPECT_TRUE(encoder.encodeFrame(std::shared_ptr<VideoFramePool>(), UpdateMode::Full).empty());

    const Testing::Image source = Testing::desktopImage(256, 128);
    // The last argument leaves the change tracker clean, so the partial update finds nothing to
    // encode until an area is added below.
    const IVideoFramePtr clean = makeFrame(source, 0, false);
    EXPECT_TRUE(encoder.encodeFrame(clean, UpdateMode::Partial).empty());

    // One changed area: one chunk, which is also the last.
    clean->changeTracker()->addDirty(32, 16, 64, 32);
    const RoundTrip partial = roundTrip(encoder, clean, ImageCodec::RAW, UpdateMode::Partial);
    ASSERT_EQ(partial.units.size(), 1u);
    EXPECT_EQ(partial.units[0].sideData.size(), 32u);
    EXPECT_EQ(int32At(partial.units[0].sideData, 4), 32);
    EXPECT_EQ(int32At(partial.units[0].sideData, 8), 16);
    // addDirty took a width and a height, not edges: 64 x 32 pixels of 4 bytes are 8192 bytes. The
    // chunk covers just the changed area.
    EXPECT_EQ(partial.units[0].data.size(), 64u * 32 * 4);

    // A full update encodes the whole frame even when the tracker is clean.
    const RoundTrip full = roundTrip(encoder, makeFrame(source, 0, false), ImageCodec::RAW, UpdateMode::Full);
    EXPECT_TRUE(Testing::sameColors(source, full.decoded));
}

// A chunk too wide for a worker's result area fails; the frame still ends with the 32-byte
// header, and the decoder completes the frame from what arrived.
TEST(TavixEncodersTest, FailedChunkStillEndsTheFrame)
{
    TavixEncoders encoder(encoderConfig("RAW", settings({{TavixEncoders::kThreadsKey, "1"}})));
    // 400000 pixels in one row: RAW needs 1.6 MB, more than the 1.25 MiB area.
    const Testing::Image wide(400000, 2, 0x123456);
    const IVideoFramePtr frame = makeFrame(wide, 0, false);
    auto dispatcher = std::make_shared<CollectingDispatcher>();
    encoder.installDispatcher(dispatcher);
    const auto returned = encoder.encodeFrame(frame, UpdateMode::Full);
    const auto units = dispatcher->take();
    // The one chunk is both the failed one and the last, so it has the flag and the long header
    // but no data.
    ASSERT_EQ(units.size(), 1u);
    EXPECT_TRUE(encoder.lastFrameFailed());
    EXPECT_EQ(units[0].sideData.size(), 32u);
    EXPECT_EQ(int32At(units[0].sideData, 0), 1);
    EXPECT_TRUE(units[0].data.empty());
    // The failed chunk is still listed for the caller, with size 0.
    ASSERT_EQ(returned.size(), 1u);
    EXPECT_EQ(returned[0].dataSize, 0u);

    // The next frame is encoded normally.
    const Testing::Image small = Testing::textImage(64, 32);
    const RoundTrip next = roundTrip(encoder, makeFrame(small), ImageCodec::RAW);
    // The failure flag describes the latest frame only. The same encoder and its single worker go
    // on after the failure.
    EXPECT_FALSE(encoder.lastFrameFailed());
    EXPECT_TRUE(Testing::sameColors(small, next.decoded));
}

TEST(TavixEncodersTest, ThreadCountsAndRefusedConfigurations)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> values;
        std::uint32_t workers;
    };
    // hardware_concurrency may return 0 when the number is unknown; one worker is then expected.
    const std::uint32_t hardware = std::max(1u, std::thread::hardware_concurrency());
    const Case cases[] = {
        {"explicit capped", {{TavixEncoders::kThreadsKey, "4"}, {TavixEncoders::kMaxThreadsKey, "2"}}, 2},
        {"auto capped", {{TavixEncoders::kMaxAutoThreadsKey, "1"}}, 1},
        {"auto", {}, std::min(hardware, 16u)},
    };
    for (const Case& c : cases) {
        TavixEncoders encoder(encoderConfig("Tavix3", settings(c.values)));
        EXPECT_EQ(encoder.workerCount(), c.workers) << c.name;
    }
    // Without a property system the declared defaults apply.
    EXPECT_EQ(TavixEncoders(encoderConfig("RAW", nullptr)).workerCount(), std::min(hardware, 16u));
    // Here the processor count is an argument, so the results do not depend on the machine. An
    // explicit 4 is cut to the overall limit 2; a 0 means automatic, where 24 processors are cut
    // to 16 and 8 stay 8.
    EXPECT_EQ(Encoders::ThreadedEncoder::workersFor({4, 16, 2}, 8), 2u);
    EXPECT_EQ(Encoders::ThreadedEncoder::workersFor({0, 16, 32}, 24), 16u);
    EXPECT_EQ(Encoders::ThreadedEncoder::workersFor({0, 16, 32}, 8), 8u);
    // No worker would ever run a job: refused instead of hanging the first frame.
    EXPECT_THROW(TavixEncoders(encoderConfig("RAW", settings({{TavixEncoders::kMaxAutoThreadsKey, "0"}}))),
                 Utilities::Exception);
    EXPECT_THROW(TavixEncoders(encoderConfig(
                     "RAW", settings({{TavixEncoders::kThreadsKey, "3"}, {TavixEncoders::kMaxThreadsKey, "0"}}))),
                 Utilities::Exception);
    // Each input departs from the accepted format in one respect, the first in its layout and the
    // second in its bit depth.
    for (const MediaInfo& input : {MediaInfo(PixelLayout::RGBA, ComponentBits::Bits_8, MediaId::Any),
                                   MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_10, MediaId::Any)}) {
        // A plain EXPECT_THROW would check only the type; catching the exception here allows its
        // text to be compared too.
        try {
            TavixEncoders encoder(encoderConfig("RAW", settings(), input));
            ADD_FAILURE() << "accepted";
        } catch (const Utilities::Exception& error) {
            EXPECT_STREQ(error.what(), "Invalid input format");
        }
    }
    // The constructor refuses this codec although validateConfig lets it pass, as the description
    // test below shows.
    EXPECT_ANY_THROW(TavixEncoders(encoderConfig("Move", settings())));
}

TEST(TavixEncodersTest, QualityBoostRules)
{
    // Legacy control is switched off explicitly, because with it setQuality would not touch the
    // boost.
    auto properties = settings({{TavixEncoders::kLegacyQualityKey, "0"}, {TavixEncoders::kThreadsKey, "1"}});
    TavixEncoders encoder(encoderConfig("Tavix3", properties));
    EXPECT_TRUE(encoder.qualityBoost()) << "ForceQualityBoost defaults to on";
    // The values sit on both sides of the two limits: the boost is on up to 25 and from 75, and
    // off between them.
    for (const auto& [quality, boost] :
         std::vector<std::pair<unsigned, bool>>{{25, true}, {26, false}, {74, false}, {75, true}}) {
        encoder.setQuality(quality);
        EXPECT_EQ(encoder.qualityBoost(), boost) << quality;
    }
    // The force flag stays off until the setting changes.
    encoder.allowBoostTextQuality(true);
    // The boost was on after quality 75, yet allowing it turns it off: this call follows the force
    // flag, not the last quality.
    EXPECT_FALSE(encoder.qualityBoost());
    // The setting is on by default, so it goes to 0 first to make the following 1 a real change.
    properties->setPropertyValue(TavixEncoders::kForceQualityBoostKey, "0", Utilities::IProperty::CODE);
    properties->setPropertyValue(TavixEncoders::kForceQualityBoostKey, "1", Utilities::IProperty::CODE);
    EXPECT_TRUE(encoder.qualityBoost());
    // Disallowing wins over the force flag but does not clear it, so allowing the boost again
    // brings it back.
    encoder.allowBoostTextQuality(false);
    EXPECT_FALSE(encoder.qualityBoost());
    encoder.allowBoostTextQuality(true);
    EXPECT_TRUE(encoder.qualityBoost());

    // The living encoder follows the change. Quality 50 lies between the limits and would
    // otherwise turn the boost off.
    properties->setPropertyValue(TavixEncoders::kLegacyQualityKey, "1", Utilities::IProperty::CODE);
    encoder.setQuality(50);
    EXPECT_TRUE(encoder.qualityBoost()) << "legacy quality control leaves the boost alone";
}

TEST(TavixEncodersTest, QueuedJobsCompleteWhenThePoolGoes)
{
    // Atomic because the pool's worker counts while the test's own thread reads.
    std::atomic<int> consumed{0};
    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();
    // A deferred mapping runs in the worker that reads it: it tells it has begun, then fails.
    std::shared_future<std::shared_ptr<Encoders::FrameMapping>> pending =
        std::async(std::launch::deferred, [&]() -> std::shared_ptr<Encoders::FrameMapping> {
            // A deferred function runs once, at the first wait for its result, so this promise is
            // set only once although four jobs share the mapping.
            started.set_value();
            released.wait();
            throw std::runtime_error("mapping failed");
        }).share();
    auto pool = std::make_unique<Encoders::ThreadedEncoder>(
        [&](const Encoders::EncodeResultElement& element) {
            // Size 0 is how the consumer learns that a job failed.
            EXPECT_EQ(element.size, 0u);
            ++consumed;
        },
        ThreadUsage{1, 16, 32}, LegacyProtocol::RAW, 65, false, nullptr);
    std::vector<std::future<void>> futures;
    for (int i = 0; i < 4; ++i)
        futures.push_back(pool->submitJob({{0, 0, 1, 1}, pending}));
    // The only worker is busy with the first job; the other three stay queued.
    started.get_future().wait();
    // Destruction waits for the busy worker, and that worker waits for the release given below.
    // Resetting the pool on this thread would therefore block for good.
    std::thread destroyer([&] { pool.reset(); });
    // The queued jobs must become ready while the first is still held, so it is the pool's
    // destruction that completes them. The time limit turns a hang into a failure.
    for (std::size_t i = 1; i < futures.size(); ++i)
        EXPECT_EQ(futures[i].wait_for(std::chrono::seconds(10)), std::future_status::ready);
    release.set_value();
    destroyer.join();
    // The busy job finished (size 0: its mapping failed) before the worker saw the stop.
    EXPECT_EQ(futures[0].wait_for(std::chrono::seconds(0)), std::future_status::ready);
    // Only the busy job reached the consumer; the three queued ones were completed without a call
    // to it.
    EXPECT_EQ(consumed.load(), 1);
}

// A quality change reaches the worker before its next job, never during one.
TEST(TavixEncodersTest, QualityChangeAppliesFromTheNextJob)
{
    // A plain vector is enough: the worker appends before the job's future becomes ready, and this
    // thread reads only after get().
    std::vector<std::uint32_t> sizes;
    Encoders::ThreadedEncoder pool([&](const Encoders::EncodeResultElement& element) { sizes.push_back(element.size); },
                                   ThreadUsage{1, 16, 32}, LegacyProtocol::Tavix2, 10, false, nullptr);
    // A photo, because few-colour content is coded without loss and its size would hardly show the
    // quality.
    const IVideoFramePtr frame = makeFrame(Testing::photoImage(256, 128));
    std::promise<std::shared_ptr<Encoders::FrameMapping>> mapped;
    // Both jobs use this one ready mapping, so the pixels are the same and only the quality can
    // change the size.
    mapped.set_value(std::make_shared<Encoders::FrameMapping>(frame));
    const auto mapping = mapped.get_future().share();
    // Waiting here finishes the first job at quality 10 before the factor is raised.
    pool.submitJob({{0, 0, 256, 128}, mapping}).get();
    pool.setQualityFactor(100);
    pool.submitJob({{0, 0, 256, 128}, mapping}).get();
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_GT(sizes[1], sizes[0] * 2);
}

TEST(TavixEncodersMetaDataTest, DescriptionChecksAndBuiltIn)
{
    const Encoders::TavixEncodersMetaData meta;
    EXPECT_EQ(meta.name(), "TavixEncoders");
    EXPECT_EQ(meta.speed(), 3);
    const auto properties = meta.properties();
    const std::vector<std::string> keys = {
        "Video.Encoders.Tavix.SupportCheck",      "Video.Encoders.Tavix.Threads",
        "Video.Encoders.Tavix.MaxAutoThreads",    "Video.Encoders.Tavix.MaxThreads",
        "Video.Encoders.Tavix.ForceQualityBoost", "Video.Encoders.Tavix.UseLegacyQualityControl"};
    // The size is asserted first, since the loop indexes both lists; the order of the properties
    // is checked as well.
    ASSERT_EQ(properties.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(properties[i].name, keys[i]);

    KinetraTesting::FakeSystemInterface system;
    // The fake system has no properties yet, and without them the support check throws instead of
    // assuming a default.
    EXPECT_THROW(meta.isSupported(&system), Utilities::Exception);
    system.props = settings();
    for (const auto& [value, supported] :
         std::vector<std::pair<std::string, bool>>{{"Off", false}, {"On", true}, {"Auto", true}}) {
        system.props->setPropertyValue(Encoders::TavixEncodersMetaData::kSupportCheckKey, value,
                                       Utilities::IProperty::CODE);
        EXPECT_EQ(meta.isSupported(&system), supported) << value;
    }

    struct Case {
        const char* codec;
        bool lossless;
        bool valid;
    };
    // The lossless wish must agree with the codec: Tavix3 is refused with it and RAW without it.
    // H264 is refused as a codec this component does not offer.
    for (const Case& c : {Case{"Tavix3", false, true}, Case{"Move", false, true}, Case{"Tavix3", true, false},
                          Case{"RAW", false, false}, Case{"H264", false, false}, Case{"JPEGLS1", true, true}}) {
        EncoderConfig config = encoderConfig(c.codec, settings({{TavixEncoders::kThreadsKey, "1"}}));
        config.codec.lossless = c.lossless;
        if (!c.valid) {
            EXPECT_THROW(meta.validateConfig(config), Utilities::Exception) << c.codec;
            continue;
        }
        EXPECT_NO_THROW(meta.validateConfig(config)) << c.codec;
        // Passing validation does not promise an encoder: Move is valid here, but creating it
        // throws.
        if (std::string(c.codec) == "Move")
            EXPECT_ANY_THROW(meta.create(config));
        else
            EXPECT_EQ(meta.create(config)->name(), "TavixEncoders");
    }
    const BuiltInComponents builtIns = BuiltInComponents::standard();
    ASSERT_EQ(builtIns.encoders.size(), 1u);
    // The list holds factories, so the entry is called first and the description it makes is then
    // asked for its name.
    EXPECT_EQ(builtIns.encoders.front()()->name(), "TavixEncoders");
}
