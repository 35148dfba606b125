/*
 * Runs the software decoder on real encoded streams and compares its pictures, exceptions, log
 * lines and resource counts with what is expected. Most tests build a configuration with
 * configFor(), cut a stream into access units and feed them through decode(), holding or dropping
 * the checkouts to steer the frame pool. Reference pictures come from the ffmpeg command, while
 * failures are injected through FakeFFMPEGInterface, whose counters show whether the decoder
 * rebuilt its codec context. The order of units matters throughout: in "baseline" units 0 and 3
 * are IDR pictures, and the others need the pictures before them.
 */
#include "Extensions/Kinetra/H264/FFMPEGDecoder.h"
#include "Extensions/Kinetra/H264/FFMPEGDecoderMetaData.h"
#include "Extensions/Kinetra/H264/FFMPEGDecoderVT.h"
#include "Extensions/Kinetra/H264/H264DeclaredPicture.h"
#include "Extensions/Kinetra/H264/H264DecoderAccount.h"
#include "Extensions/Kinetra/H264/H264PictureBudget.h"
#include "Extensions/Kinetra/H264/testing/FakeFFMPEGInterface.h"
#include "Extensions/Kinetra/H264/testing/TestStreams.h"
#include "Extensions/Kinetra/VideoComponents/testing/FakeComponents.h"

#include "Properties/PropertiesSystem.h"
#include "utilities/Log/testing/LogCapture.h"
#include "video/Frames/IVideoFrame.h"
#include "video/Frames/VideoFrameAccessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

using H264Testing::FakeFFMPEGInterface;

namespace {

using Settings = std::map<std::string, std::string>;

// Registers the decoder's own properties with their default values, replaced where settings has an
// entry of the same name. A name in settings that the decoder does not declare is ignored without
// an error, so a misspelt key leaves the default in force.
DecoderConfig configFor(const H264Testing::TestStream& stream, const Settings& settings = {},
                        const std::string& codec = "H264", MediaId media = MediaId::Any)
{
    DecoderConfig config;
    config.codec.name = codec;
    config.codec.chroma = ChromaSampling::Chroma_420;
    config.size = {stream.width, stream.height};
    config.outputFormats = {MediaInfo(PixelLayout::BGRA, ComponentBits::Bits_8, media)};
    auto properties = std::make_shared<Utilities::PropertiesSystem>("Telvane");
    for (PropertyInfo info : FFMPEGDecoderMetaData().properties()) {
        const auto set = settings.find(info.name);
        if (set != settings.end())
            info.value = set->second;
        properties->registerProperty(info, Utilities::IProperty::CODE);
    }
    config.properties = properties;
    return config;
}

DecoderData unitOf(std::vector<std::uint8_t> bytes)
{
    DecoderData unit;
    unit.data = std::move(bytes);
    return unit;
}

// The picture of a checkout as tightly packed BGRA rows.
std::vector<std::uint8_t> pixels(const VideoPoolCheckout& checkout)
{
    IVideoFrame* frame = checkout.get();
    VideoFrameAccessor access(frame, MapMode::Read, true);
    const FrameData& data = access.readable();
    // Rows are copied one by one because bytesPerLine() may be larger than the visible row. The
    // reference from ffmpeg has no padding, so the bytes could not be compared otherwise.
    const std::size_t row = frame->getWidth() * 4u;
    std::vector<std::uint8_t> out;
    for (unsigned y = 0; y < frame->getHeight(); ++y)
        out.insert(out.end(), data.bits() + y * data.bytesPerLine(), data.bits() + y * data.bytesPerLine() + row);
    return out;
}

double psnr(const std::uint8_t* a, const std::uint8_t* b, std::size_t size)
{
    double sum = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Every fourth byte is alpha and carries no picture error. It is left out here, and the
        // mean below divides by three quarters of the size to match.
        if (i % 4 == 3)
            continue;
        const double d = static_cast<double>(a[i]) - b[i];
        sum += d * d;
    }
    const double mse = sum / (static_cast<double>(size) * 3 / 4);
    // Equal pictures would divide by zero, so they get a fixed 99. If every colour byte is off by
    // one, the mean square error is 1 and the result about 48.1 dB.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// A software decoder that claims hardware mode, to reach the hardware restart policy without a
// hardware decoder.
class HardwareModeDecoder : public FFMPEGDecoder {
public:
    HardwareModeDecoder(DecoderConfig config, std::shared_ptr<FFMPEGInterface> api)
        : FFMPEGDecoder(std::move(config), std::move(api), false)
    {
        // Called from this constructor's body because virtual calls made while the base is being
        // constructed would not reach the override below. By now hardwareAsked has been set to 0
        // as well, so the first request is counted.
        initialize();
    }
    int hardwareAsked = 0;

protected:
    bool enableHardwareSupport(AVCodecContext*) override
    {
        ++hardwareAsked;
        return true;
    }
};

// Republishes the base class's config accessor, so that a test can alter the configuration after
// the constructor has accepted it.
class RenamableDecoder : public FFMPEGDecoder {
public:
    explicit RenamableDecoder(DecoderConfig config) : FFMPEGDecoder(std::move(config), nullptr) {}
    using FFMPEGDecoder::config;
};

} // namespace

namespace {

// The stream decoded as the ffmpeg command decodes it, by a decoder on its own and by one whose
// pictures are held to a connection's budget (from the decoder's own pools).
void expectFfmpegPictures(const char* name)
{
    SCOPED_TRACE(name);
    const auto& stream = H264Testing::stream(name);
    const auto reference = H264Testing::ffmpegBgra(stream, "bicubic");
    const std::size_t pictureSize = std::size_t(stream.width) * stream.height * 4;
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held to a budget" : "on its own");
        DecoderConfig config = configFor(stream, {{"Video.Decoders.FFMPEG.RescalingAlgorithmFlags", "SWS_BICUBIC"}});
        // Made in both rounds, so that the unheld one can show that nothing was allocated from it.
        // When held, the budget is charged for the stream's largest declared picture before the
        // account that draws on it, under the same number 1, goes to the decoder.
        const auto budget = std::make_shared<H264PictureBudget>();
        if (held) {
            budget->charge(1, H264DeclaredPicture::largestIn(stream.bytes, stream.bytes.size()), name);
            config.pictures = std::make_shared<H264DecoderAccount>(budget, 1, name);
        }
        auto decoder = FFMPEGDecoderMetaData().createDecoder(config);
        EXPECT_EQ(decoder->outputFormat().mediaId(), MediaId::CVMedia);
        std::size_t index = 0;
        for (auto& bytes : H264Testing::accessUnits(stream.bytes)) {
            // A unit may yield no picture when FFmpeg holds it back for reordering. The index
            // advances only with pictures that came out, which keeps it in step with the
            // reference.
            const VideoPoolCheckout checkout = decoder->decode(unitOf(std::move(bytes)), DecodeMode::Normal);
            if (!checkout)
                continue;
            // Guards the comparison below, which would read past the end of the reference if the
            // decoder returned more pictures than ffmpeg did. A failed ASSERT leaves this helper,
            // and the next stream is still tried.
            ASSERT_LE((index + 1) * pictureSize, reference.size());
            const auto ours = pixels(checkout);
            ASSERT_EQ(ours.size(), pictureSize);
            EXPECT_TRUE(std::equal(ours.begin(), ours.end(), reference.begin() + index * pictureSize))
                << "picture " << index << " PSNR "
                << psnr(ours.data(), reference.data() + index * pictureSize, pictureSize);
            ++index;
        }
        // Pictures held back for reordering stay inside FFmpeg until later units arrive.
        EXPECT_GE(index + 2, reference.size() / pictureSize);
        EXPECT_GT(index, 0u);
        EXPECT_EQ(budget->allocatedBytes() > 0, held);
        // The decoder has to be gone before the budget is read again, since its pools hold picture
        // buffers as long as it lives. A total other than zero afterwards means that some were not
        // given back.
        decoder.reset();
        EXPECT_EQ(budget->allocatedBytes(), 0u);
    }
}

} // namespace

// The component the system builds decodes every picture as the ffmpeg command does: exactly, with
// the same scaler filter (bicubic for both), its pictures held to a budget or not.
TEST(FFMPEGDecoderStreamTest, PicturesEqualFfmpegsBgraDecode)
{
    // B pictures in "main" exercise reordering, "wide" has a width that is not a multiple of 16,
    // and "slices" spreads each picture over four slices.
    for (const char* name : {"baseline", "main", "high", "wide", "slices"})
        expectFfmpegPictures(name);
}

// Covers the decoder without a scaler setting, built directly and so producing RawMedia where the
// factory's component gives CVMedia. One picture is compared, by closeness instead of equality: 40
// dB allows a mean square error of about 6.5, or some 2.5 levels per colour byte.
TEST(FFMPEGDecoderTest, DefaultBilinearScalerStaysCloseToFfmpeg)
{
    const auto& stream = H264Testing::stream("baseline");
    const auto reference = H264Testing::ffmpegBgra(stream, "bilinear");
    FFMPEGDecoder decoder(configFor(stream), nullptr);
    EXPECT_EQ(decoder.outputFormat().mediaId(), MediaId::RawMedia);
    EXPECT_EQ(decoder.scalerFlags(), 0x2u);
    const auto units = H264Testing::accessUnits(stream.bytes);
    const auto checkout = decoder.decode(unitOf(units[0]), DecodeMode::Normal);
    ASSERT_TRUE(checkout);
    const auto ours = pixels(checkout);
    // The command line's scaler rounds chroma differently from a plain bilinear context.
    EXPECT_GE(psnr(ours.data(), reference.data(), ours.size()), 40.0);
}

TEST(FFMPEGDecoderTest, SkipAndDecodeOnlyModes)
{
    const auto& stream = H264Testing::stream("baseline");
    const auto reference = H264Testing::ffmpegBgra(stream, "bicubic");
    const std::size_t pictureSize = std::size_t(stream.width) * stream.height * 4;
    auto api = std::make_shared<FakeFFMPEGInterface>();
    FFMPEGDecoder decoder(configFor(stream, {{"Video.Decoders.FFMPEG.RescalingAlgorithmFlags", "SWS_BICUBIC"}}), api);
    const auto units = H264Testing::accessUnits(stream.bytes);

    // A skipped unit must not even reach the parser, which the call count shows. The DecodeOnly
    // call that follows is therefore the first time FFmpeg sees this IDR picture.
    EXPECT_FALSE(decoder.decode(unitOf(units[0]), DecodeMode::Skip));
    EXPECT_EQ(api->parseCalls, 0);
    // The IDR picture decoded without being shown is still the reference of the next one.
    EXPECT_FALSE(decoder.decode(unitOf(units[0]), DecodeMode::DecodeOnly));
    const auto checkout = decoder.decode(unitOf(units[1]), DecodeMode::Normal);
    ASSERT_TRUE(checkout);
    const auto ours = pixels(checkout);
    // The offset of one picture selects the second reference picture. It can match exactly only if
    // the DecodeOnly call really decoded the first, because unit 1 is predicted from it.
    EXPECT_TRUE(std::equal(ours.begin(), ours.end(), reference.begin() + pictureSize));
}

TEST(FFMPEGDecoderTest, UnitOfTwoPicturesReturnsTheSecond)
{
    const auto& stream = H264Testing::stream("baseline");
    const auto reference = H264Testing::ffmpegBgra(stream, "bicubic");
    const std::size_t pictureSize = std::size_t(stream.width) * stream.height * 4;
    FFMPEGDecoder decoder(configFor(stream, {{"Video.Decoders.FFMPEG.RescalingAlgorithmFlags", "SWS_BICUBIC"}}),
                          nullptr);
    const auto units = H264Testing::accessUnits(stream.bytes);
    // Joining two access units makes a single decode() call produce two pictures, of which one can
    // be returned.
    auto both = units[0];
    both.insert(both.end(), units[1].begin(), units[1].end());
    const auto checkout = decoder.decode(unitOf(both), DecodeMode::Normal);
    ASSERT_TRUE(checkout);
    const auto ours = pixels(checkout);
    EXPECT_TRUE(std::equal(ours.begin(), ours.end(), reference.begin() + pictureSize));
    // The first picture's frame went back: with this one held, the other three of the pool's four
    // can still be taken.
    std::vector<VideoPoolCheckout> held{checkout};
    // The checkout above and these three make four frames in use. If the first picture's frame had
    // not gone back, the last of them would need a fifth.
    for (std::size_t i = 2; i < 5; ++i) {
        held.push_back(decoder.decode(unitOf(units[i]), DecodeMode::Normal));
        EXPECT_TRUE(held.back()) << i;
    }
}

// The sender's SPS decides the size of every frame the decoder makes: a size past the bound is
// refused by name before any frame exists, and frames are only made when pictures need them.
TEST(FFMPEGDecoderTest, PictureSizePastTheBoundIsRefusedBeforeAnyFrame)
{
    // The first row is 7681 * 4320 = 33181920 pixels, 4320 over the limit, so it tests the bound
    // closely. The last has an area of 0, which the limit alone would let through.
    struct Row {
        const char* name;
        unsigned width, height;
    } const rows[] = {{"JustPastAnEightKArea", 7681, 4320}, {"SixteenKSquare", 16384, 16384}, {"NoWidth", 0, 1080}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        H264Testing::TestStream shape;
        shape.width = row.width;
        shape.height = row.height;
        // Installed before the decoder is built, because the refusal is logged from within the
        // constructor.
        Utilities::Testing::LogCapture log(Utilities::Log::WARN);
        auto api = std::make_shared<FakeFFMPEGInterface>();
        EXPECT_THROW(FFMPEGDecoder(configFor(shape), api), Utilities::Exception);
        // No codec context was allocated, so the size was checked ahead of any FFmpeg setup.
        EXPECT_EQ(api->contexts, 0);
        EXPECT_EQ(log.linesWith("picture of " + std::to_string(row.width) + "x" + std::to_string(row.height) +
                                " is empty or exceeds the limit of 33177600 pixels")
                      .size(),
                  1u);
    }
}

TEST(FFMPEGDecoderTest, FramesAreMadeAsPicturesNeedThem)
{
    const auto& stream = H264Testing::stream("baseline");
    const auto units = H264Testing::accessUnits(stream.bytes);
    FFMPEGDecoder decoder(configFor(stream), nullptr);
    EXPECT_EQ(decoder.framesMade(), 0u);
    std::vector<VideoPoolCheckout> held;
    held.push_back(decoder.decode(unitOf(units[0]), DecodeMode::Normal));
    EXPECT_EQ(decoder.framesMade(), 1u);
    // Dropping the checkout returns the frame to the pool. The next two pictures are not kept
    // either, so one frame serves all three.
    held.clear();
    for (int i = 1; i < 3; ++i)
        decoder.decode(unitOf(units[i]), DecodeMode::Normal);
    EXPECT_EQ(decoder.framesMade(), 1u) << "a returned frame is used again";
    // Units 3, 4 and 5 are held together: the first takes the idle frame and the other two need
    // new ones, 1 + 2 = 3.
    for (std::size_t i = 3; i < units.size(); ++i)
        held.push_back(decoder.decode(unitOf(units[i]), DecodeMode::Normal));
    EXPECT_EQ(decoder.framesMade(), 3u);
}

// A stream whose later SPS declares a picture past the bound is refused by FFmpeg itself, before
// it allocates the picture, and the sender is asked for a full frame.
TEST(FFMPEGDecoderTest, StreamPictureLargerThanTheBoundIsNotDecoded)
{
    const auto& small = H264Testing::stream("baseline");
    const auto& large = H264Testing::stream("oversize");
    // Makes sure that the stream still exceeds the bound; if either changed, the rest of the test
    // could pass without meeting the refusal.
    ASSERT_GT(std::uint64_t{large.width} * large.height, FFMPEGDecoder::kMaxPicturePixels);
    FFMPEGDecoder decoder(configFor(small), nullptr);
    ASSERT_TRUE(decoder.decode(unitOf(H264Testing::accessUnits(small.bytes)[0]), DecodeMode::Normal));
    VideoPoolCheckout picture;
    // Both an empty checkout and a request for a full frame count as a refusal. An exception of
    // another type is not caught and fails the test.
    try {
        picture = decoder.decode(unitOf(large.bytes), DecodeMode::Normal);
    } catch (const RequireFullFrameException&) {
    }
    EXPECT_FALSE(picture);
    // The refusal may restart the decoder, whose new pool has made nothing yet.
    EXPECT_LE(decoder.framesMade(), 1u);
}

TEST(FFMPEGDecoderTest, ScalerFlagsAndLogLevels)
{
    // Names are combined with a bitwise or and unknown ones add nothing, so bicubic's 0x4 remains.
    // An empty setting falls back to bilinear, 0x2, and point with area gives 0x10 | 0x20 = 0x30.
    EXPECT_EQ(FFMPEGDecoder::parseScalerFlags("SWS_BICUBIC,SWS_NOTHING"), 0x4u);
    EXPECT_EQ(FFMPEGDecoder::parseScalerFlags(""), 0x2u);
    EXPECT_EQ(FFMPEGDecoder::parseScalerFlags("SWS_POINT,SWS_AREA"), 0x30u);
    EXPECT_EQ(FFMPEGDecoder::parseLogLevel("warning"), 24);
    // Level names are case-sensitive: an unrecognised one yields -8, FFmpeg's quiet level, and not
    // the level of "warning".
    EXPECT_EQ(FFMPEGDecoder::parseLogLevel("Warning"), -8);
    EXPECT_EQ(FFMPEGDecoder::parseLogLevel("trace"), 56);
}

// Each decoder error of the send step, injected through the call layer.
struct SendErrorCase {
    const char* name;
    int code;
    // Selects the exception expected: RequireFullFrameException when true, a plain
    // Utilities::Exception when false. It also decides how text is compared, as a prefix for the
    // first and as the whole message for the second.
    bool fullFrame;
    const char* text;
    int contextsAfter; // contexts made: 1 without a restart
};

// Fails one send with the case's code, then checks the exception, the number of contexts and that
// decoding resumes. It has to return void, because FAIL() returns from the function it stands in.
void expectSendError(const SendErrorCase& c)
{
    SCOPED_TRACE(c.name);
    const auto& stream = H264Testing::stream("baseline");
    const auto units = H264Testing::accessUnits(stream.bytes);
    // Declared outside the inner block so that it outlives the decoder. The totals of made and
    // freed objects can be compared only once the decoder's destructor has run.
    auto api = std::make_shared<FakeFFMPEGInterface>();
    {
        FFMPEGDecoder decoder(configFor(stream), api);
        // A single code, used up by the first send. The queue is then empty, so the later decode
        // of the same IDR unit reaches the real libavcodec.
        api->sendResults = {c.code};
        try {
            decoder.decode(unitOf(units[0]), DecodeMode::Normal);
            FAIL() << "no error";
        } catch (const RequireFullFrameException& error) {
            EXPECT_TRUE(c.fullFrame);
            EXPECT_EQ(std::string(error.what()).find(c.text), 0u) << error.what();
        } catch (const Utilities::Exception& error) {
            EXPECT_FALSE(c.fullFrame);
            EXPECT_STREQ(error.what(), c.text);
        }
        EXPECT_EQ(api->contexts, c.contextsAfter);
        // Whatever the error released, the decoder goes on with the next IDR picture.
        EXPECT_TRUE(decoder.decode(unitOf(units[0]), DecodeMode::Normal));
    }
    EXPECT_EQ(api->contexts, api->contextsFreed);
    EXPECT_EQ(api->frames, api->framesFreed);
    EXPECT_EQ(api->parsers, api->parsersFreed);
    EXPECT_EQ(api->scalers, api->scalersFreed);
}

TEST(FFMPEGDecoderTest, SendErrorsThrowAndRestartAsTheCodeAsks)
{
    // A count of 2 means the decoder replaced its context, which is expected for invalid data and
    // unknown errors alone. A code without a message of its own is reported by number: ENOMEM is
    // 12, hence "Error -12". An invalid packet is the caller's mistake, so no full frame is asked
    // for.
    const SendErrorCase cases[] = {
        SendErrorCase{"InvalidData", AVERROR_INVALIDDATA, true, "IDR Frame Needed: Invalid data", 2},
        SendErrorCase{"Unknown", AVERROR_UNKNOWN, true, "IDR Frame Needed: Unknown Error", 2},
        SendErrorCase{"InputChanged", AVERROR_INPUT_CHANGED, true, "IDR Frame Needed: Input Changed", 1},
        SendErrorCase{"Other", AVERROR(ENOMEM), true, "IDR Frame Needed: Error -12", 1},
        SendErrorCase{"InvalidPacket", AVERROR(EINVAL), false, "invalid packet!", 1}};
    for (const SendErrorCase& c : cases)
        expectSendError(c);
}

TEST(FFMPEGDecoderTest, FourthHardwareRestartForcesSoftwareForGood)
{
    const auto& stream = H264Testing::stream("baseline");
    const auto units = H264Testing::accessUnits(stream.bytes);
    auto api = std::make_shared<FakeFFMPEGInterface>();
    HardwareModeDecoder decoder(configFor(stream), api);
    EXPECT_TRUE(decoder.hardwareMode());
    Utilities::Testing::LogCapture log;
    // Each round fails one send with an error that forces a restart. The first three restarts stay
    // in hardware mode, and the fourth switches to software.
    for (int i = 1; i <= 4; ++i) {
        api->sendResults = {AVERROR_INVALIDDATA};
        EXPECT_THROW(decoder.decode(unitOf(units[0]), DecodeMode::Normal), RequireFullFrameException);
        EXPECT_EQ(decoder.softwareForced(), i == 4) << i;
    }
    EXPECT_FALSE(decoder.hardwareMode());
    // One request at construction and one for each of the first three restarts make 4. The fourth
    // restart no longer asks, although it is logged like the others.
    EXPECT_EQ(decoder.hardwareAsked, 4);
    EXPECT_EQ(log.linesWith("Too many retries for hw decoding, forcing software decoding.").size(), 1u);
    EXPECT_EQ(log.linesWith("FFMPEG decoder restarting").size(), 4u);
}

TEST(FFMPEGDecoderTest, SoftwareRestartsAreBoundedUntilAPictureDecodes)
{
    const auto& stream = H264Testing::stream("baseline");
    const auto units = H264Testing::accessUnits(stream.bytes);
    auto api = std::make_shared<FakeFFMPEGInterface>();
    FFMPEGDecoder decoder(configFor(stream), api);
    Utilities::Testing::LogCapture log;
    const auto failOnce = [&] {
        api->sendResults = {AVERROR_INVALIDDATA};
        EXPECT_THROW(decoder.decode(unitOf(units[0]), DecodeMode::Normal), RequireFullFrameException);
    };
    // Goes three failures past the limit. Those still throw but build no new context, so the total
    // is the first context plus one for each permitted restart.
    for (std::uint32_t i = 0; i < FFMPEGDecoder::kMaxSoftwareRestarts + 3; ++i)
        failOnce();
    EXPECT_EQ(api->contexts, 1 + static_cast<int>(FFMPEGDecoder::kMaxSoftwareRestarts));
    // Three failures hit the limit, yet the message appears once, so a stream that keeps failing
    // does not flood the log.
    EXPECT_EQ(log.linesWith("times without a picture").size(), 1u);
    // A decoded picture clears the count of restarts. The failure after it may therefore restart
    // again, which adds one more context.
    EXPECT_TRUE(decoder.decode(unitOf(units[0]), DecodeMode::Normal));
    failOnce();
    EXPECT_EQ(api->contexts, 2 + static_cast<int>(FFMPEGDecoder::kMaxSoftwareRestarts));
}

TEST(FFMPEGDecoderTest, FailedScalerEndsTheCallWithoutUsingFreedObjects)
{
    const auto& stream = H264Testing::stream("baseline");
    const auto units = H264Testing::accessUnits(stream.bytes);
    auto api = std::make_shared<FakeFFMPEGInterface>();
    FFMPEGDecoder decoder(configFor(stream), api);
    // Set after construction, so the failure strikes inside decode(), where the scaler is
    // requested for a picture that has already been decoded.
    api->failScaler = true;
    try {
        decoder.decode(unitOf(units[0]), DecodeMode::Normal);
        FAIL() << "no error";
    } catch (const Utilities::Exception& error) {
        EXPECT_STREQ(error.what(), "Could not get sws context");
    }
    // The codec context was released during the failing call itself. The decode below then has to
    // work with a new one, and it can because unit 0 is an IDR picture that needs no earlier
    // reference.
    EXPECT_EQ(api->contextsFreed, 1);
    api->failScaler = false;
    EXPECT_TRUE(decoder.decode(unitOf(units[0]), DecodeMode::Normal));
}

TEST(FFMPEGDecoderTest, SoftwareSettingAndUnusualWidthLogTheirMode)
{
    // Both decoders log their mode while being constructed, so the capture must exist before
    // either of them.
    Utilities::Testing::LogCapture log(Utilities::Log::INFO);
    const auto& baseline = H264Testing::stream("baseline");
    // With the setting at "0" the decoder does not call enableHardwareSupport() at all. The
    // override would have answered true, so software mode here comes from the setting.
    HardwareModeDecoder off(configFor(baseline, {{"Video.Decoders.FFMPEG.UseHwAcceleration", "0"}}), nullptr);
    EXPECT_EQ(off.hardwareAsked, 0);
    EXPECT_FALSE(off.hardwareMode());
    EXPECT_EQ(log.linesWith("AVC Decoder created in software mode").size(), 1u);

    // Empties the capture so that the single software mode line expected below can come only from
    // the second decoder.
    log.clear();
    const auto& wide = H264Testing::stream("wide");
    FFMPEGDecoderVT vt(configFor(wide), nullptr);
    EXPECT_FALSE(vt.hardwareMode());
    EXPECT_EQ(log.linesWith("Resolution with unusual width found: 1366. Switching to software decoder.").size(), 1u);
    EXPECT_EQ(log.linesWith("AVC Decoder created in software mode").size(), 1u);
}

TEST(FFMPEGDecoderTest, ExaminerFollowsTheExactCodecName)
{
    const auto& stream = H264Testing::stream("baseline");
    const auto units = H264Testing::accessUnits(stream.bytes);
    // Builds a fresh queue for each examiner, since an examiner may remove units from the one it
    // is given. The IDR picture stands third, behind two pictures that depend on an earlier one.
    const auto queueOf = [&] {
        std::deque<DecoderData> queue;
        for (int i : {1, 1, 0, 1, 1, 1})
            queue.push_back(unitOf(units[static_cast<std::size_t>(i)]));
        return queue;
    };
    FFMPEGDecoder h264(configFor(stream), nullptr);
    auto queue = queueOf();
    // The examiner drops the two units ahead of the IDR picture, which leaves 6 - 2 = 4, and
    // decoding can start normally from there.
    EXPECT_EQ(h264.getQueueExaminer()(queue), DecodeMode::Normal);
    EXPECT_EQ(queue.size(), 4u);

    // The validation refuses any other name, so only a configuration changed afterwards reaches it.
    RenamableDecoder other(configFor(stream));
    other.config().codec.name = "h264";
    // Under the lower-case name the same six units are left alone and the mode is DecodeOnly, so
    // the search for an IDR picture depends on the exact spelling "H264".
    queue = queueOf();
    EXPECT_EQ(other.getQueueExaminer()(queue), DecodeMode::DecodeOnly);
    EXPECT_EQ(queue.size(), 6u);
}

TEST(FFMPEGDecoderMetaDataTest, Description)
{
    const FFMPEGDecoderMetaData metadata;
    EXPECT_EQ(metadata.name(), "FFMPEGDecoder");
    EXPECT_EQ(metadata.speed(), 3);
    const auto rows = metadata.properties();
    // An ASSERT, because the lines below index up to rows[4] and would read past the end of a
    // shorter list.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].name, "Video.Decoders.FFMPEG.RescalingAlgorithmFlags");
    EXPECT_EQ(rows[3].options, "quiet;panic;fatal;error;warning;info;verbose;debug;trace");
    EXPECT_EQ(rows[4].value, "Auto");
    EXPECT_EQ(rows[4].kind, 4);
    // A second call must describe the same properties in the same order, as other code here picks
    // them by position.
    const auto again = metadata.properties();
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].name + rows[i].value + rows[i].description,
                  again[i].name + again[i].value + again[i].description);
}

TEST(FFMPEGDecoderMetaDataTest, SupportCheckSetting)
{
    const FFMPEGDecoderMetaData metadata;
    // The comparison is exact: "Off" alone disables the decoder, and "off" counts as supported
    // like any other value in the table.
    for (const auto& [value, supported] :
         std::vector<std::pair<std::string, bool>>{{"Off", false}, {"off", true}, {"Auto", true}, {"On", true}}) {
        KinetraTesting::FakeSystemInterface system;
        PropertyInfo info = metadata.properties()[4];
        info.value = value;
        system.props =
            std::make_shared<Utilities::PropertiesSystem>("Telvane", std::initializer_list<PropertyInfo>{info});
        EXPECT_EQ(metadata.isSupported(&system), supported) << value;
    }
    // A system without properties is an error and not a "no": the check throws instead of
    // returning false, as it does for a null system.
    KinetraTesting::FakeSystemInterface bare;
    try {
        metadata.isSupported(&bare);
        FAIL();
    } catch (const Utilities::Exception& error) {
        EXPECT_STREQ(error.what(), "Invalid properties, unable to check for support");
    }
    EXPECT_THROW(metadata.isSupported(nullptr), Utilities::Exception);
}

TEST(FFMPEGDecoderMetaDataTest, CreateDecoderChecksTheConfiguration)
{
    const FFMPEGDecoderMetaData metadata;
    const auto& stream = H264Testing::stream("baseline");
    // Each refused configuration starts from a valid one and changes a single thing, so the
    // exception can be put down to that change: the pixel layout, the spelling of the codec name,
    // or the lossless flag.
    auto nv12 = configFor(stream);
    nv12.outputFormats = {MediaInfo(PixelLayout::NV12, ComponentBits::Bits_8, MediaId::Any)};
    try {
        metadata.createDecoder(nv12);
        FAIL();
    } catch (const Utilities::Exception& error) {
        EXPECT_NE(std::string(error.what()).find("No matching formats to create decoder"), std::string::npos);
    }
    EXPECT_THROW(metadata.createDecoder(configFor(stream, {}, "h264")), Utilities::Exception);
    auto lossless = configFor(stream);
    lossless.codec.lossless = true;
    EXPECT_THROW(metadata.createDecoder(lossless), Utilities::Exception);
    // Any is accepted for bit depth and chroma sampling, so a sender that leaves both open still
    // gets a decoder.
    auto anyDepth = configFor(stream);
    anyDepth.codec.bits = ComponentBits::Any;
    anyDepth.codec.chroma = ChromaSampling::Any;
    EXPECT_EQ(metadata.createDecoder(anyDepth)->name(), "FFMPEGDecoder");
}
