// The built-in decoder over units made by our encoders and CharLS: pixel-exact frames in every
// codec, move units, the rectangles dropped silently and the moves refused, failed units, the
// bound on a frame's pending units, the decode modes and the description.
#include "Extensions/Kinetra/TavixDecoders/TavixDecoderMetaData.h"
#include "Extensions/Kinetra/TavixDecoders/testing/TavixUnits.h"
#include "Extensions/Kinetra/VideoComponents/BuiltInComponents.h"
#include "Extensions/Kinetra/VideoComponents/UnitBytesBudget.h"
#include "Extensions/Kinetra/VideoComponents/testing/FakeComponents.h"
#include "utilities/Exception.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/Statistics/Statistics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace TavixTesting;
using LegacyDecoderTesting::Picture;
using Utilities::Testing::LogCapture;

namespace {

constexpr std::uint32_t kWidth = 256, kHeight = 192, kTile = 64;

std::vector<std::uint32_t> referenceDecode(ImageCodec codec, const std::vector<DecoderData>& units)
{
    return TavixTesting::referenceDecode(codec, units, kWidth, kHeight);
}

std::vector<DecoderData> tiles(ImageCodec codec, const Picture& picture)
{
    std::vector<DecoderData> units;
    for (std::uint32_t y = 0; y < kHeight; y += kTile)
        for (std::uint32_t x = 0; x < kWidth; x += kTile)
            units.push_back(codedUnit(codec, picture, x, y, kTile, kTile));
    return units;
}

VideoPoolCheckout decodeFrame(TavixDecoders& decoder, std::vector<DecoderData> units,
                              DecodeMode mode = DecodeMode::Normal)
{
    for (DecoderData& unit : units)
        EXPECT_FALSE(decoder.decode(std::move(unit), mode));
    return decoder.decode(endUnit(), mode);
}

class CodecTest : public ::testing::TestWithParam<ImageCodec> {};

} // namespace

TEST_P(CodecTest, FrameOfTilesIsPixelExactAgainstTheReferenceDecode)
{
    const Picture picture = LegacyDecoderTesting::desktopPicture(kWidth, kHeight);
    TavixDecoders decoder(config(GetParam(), kWidth, kHeight));
    const std::vector<DecoderData> units = tiles(GetParam(), picture);
    const VideoPoolCheckout frame = decodeFrame(decoder, units);
    ASSERT_TRUE(frame);
    const std::vector<std::uint32_t> decoded = pixels(frame.getFrame());
    EXPECT_EQ(decoded, referenceDecode(GetParam(), units));
    if (isLossless(GetParam())) {
        // The lossless codecs give the source back, colour and the fourth byte alike.
        EXPECT_EQ(decoded, picture.pixels);
    }
}

// A unit that fails to decode costs only its own rectangle: the frame is handed on with every other
// tile as the reference decodes it.
TEST_P(CodecTest, TruncatedUnitLeavesTheRestOfTheFrame)
{
    const Picture picture = LegacyDecoderTesting::desktopPicture(kWidth, kHeight);
    TavixDecoders decoder(config(GetParam(), kWidth, kHeight));
    std::vector<DecoderData> units = tiles(GetParam(), picture);
    units[1].data.resize(units[1].data.size() / 2);
    const std::vector<std::uint32_t> reference = referenceDecode(GetParam(), tiles(GetParam(), picture));
    VideoPoolCheckout frame;
    {
        LogCapture log(Utilities::Log::ERROR);
        frame = decodeFrame(decoder, units);
    }
    ASSERT_TRUE(frame);
    const std::vector<std::uint32_t> decoded = pixels(frame.getFrame());
    std::size_t differing = 0;
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            const bool badTile = y < kTile && x >= kTile && x < 2 * kTile;
            if (!badTile && decoded[y * kWidth + x] != reference[y * kWidth + x])
                ++differing;
        }
    EXPECT_EQ(differing, 0u);
}

INSTANTIATE_TEST_SUITE_P(Codecs, CodecTest,
                         ::testing::Values(ImageCodec::RAW, ImageCodec::Tavix2, ImageCodec::Tavix3,
                                           ImageCodec::JPEGLS1),
                         [](const auto& info) { return Cxx::getParser<ImageCodec>().toString(info.param); });

TEST(TavixDecodersTest, MoveUnitCopiesWhatTheJobsBeforeItWrote)
{
    const Picture picture = LegacyDecoderTesting::desktopPicture(kWidth, kHeight);
    TavixDecoders decoder(config(ImageCodec::RAW, kWidth, kHeight));
    std::vector<DecoderData> units;
    units.push_back(codedUnit(ImageCodec::RAW, picture, 0, 0, kWidth, kHeight));
    units.push_back(moveUnit(100, 50, 40, 30, 10, 20));
    const VideoPoolCheckout frame = decodeFrame(decoder, std::move(units));
    ASSERT_TRUE(frame);
    const std::vector<std::uint32_t> decoded = pixels(frame.getFrame());
    for (std::uint32_t y = 0; y < 30; ++y)
        for (std::uint32_t x = 0; x < 40; ++x)
            ASSERT_EQ(decoded[(50 + y) * kWidth + 100 + x], picture.at(10 + x, 20 + y)) << x << "," << y;
    EXPECT_EQ(decoded[0], picture.at(0, 0));
}

// A sender may send units outside the frame as fast as any others: each is dropped without a word
// and without touching the frame, and the rest of the frame goes on.
TEST(TavixDecodersTest, RectanglesThatLeaveTheFrameAreDroppedSilently)
{
    const Picture picture = LegacyDecoderTesting::desktopPicture(kWidth + 8, kHeight + 8);
    auto raw = [&](int x, int y, int w, int h) {
        return unit(codecByte(ImageCodec::RAW), rectangleRecord(x, y, w, h), std::vector<std::uint8_t>(64, 1));
    };
    struct Case {
        const char* name;
        std::function<DecoderData()> make;
    };
    const std::vector<Case> cases = {
        {"right edge one beyond", [&] { return codedUnit(ImageCodec::RAW, picture, kWidth - 15, 0, 16, 4); }},
        {"bottom edge one beyond", [&] { return codedUnit(ImageCodec::RAW, picture, 0, kHeight - 3, 4, 4); }},
        {"negative x", [&] { return raw(-4, 0, 4, 4); }},
        {"negative y", [&] { return raw(0, -1, 4, 4); }},
        {"negative width", [&] { return raw(8, 0, -4, 4); }},
        {"negative height", [&] { return raw(8, 8, 4, -4); }},
        {"width that wraps", [&] { return raw(8, 0, INT32_MAX, 4); }},
    };
    std::vector<std::uint32_t> untouched;
    {
        TavixDecoders decoder(config(ImageCodec::RAW, kWidth, kHeight));
        const VideoPoolCheckout frame = decoder.decode(endUnit(), DecodeMode::Normal);
        ASSERT_TRUE(frame);
        untouched = pixels(frame.getFrame());
    }
    for (const Case& c : cases) {
        TavixDecoders decoder(config(ImageCodec::RAW, kWidth, kHeight));
        LogCapture log(Utilities::Log::DEBUG);
        // A flood of them, frame after frame.
        for (int frameIndex = 0; frameIndex < 20; ++frameIndex) {
            for (int i = 0; i < 100; ++i)
                ASSERT_FALSE(decoder.decode(c.make(), DecodeMode::Normal)) << c.name;
            const VideoPoolCheckout frame = decoder.decode(endUnit(), DecodeMode::Normal);
            ASSERT_TRUE(frame) << c.name;
            EXPECT_EQ(pixels(frame.getFrame()), untouched) << c.name;
        }
        EXPECT_EQ(log.lines(), std::vector<std::string>{}) << c.name;
    }
    // A rectangle whose right and bottom edges are the frame's is inside, and decoded.
    TavixDecoders decoder(config(ImageCodec::RAW, kWidth, kHeight));
    const VideoPoolCheckout frame =
        decodeFrame(decoder, {codedUnit(ImageCodec::RAW, picture, kWidth - 16, kHeight - 4, 16, 4)});
    ASSERT_TRUE(frame);
    const std::vector<std::uint32_t> decoded = pixels(frame.getFrame());
    EXPECT_EQ(decoded[(kHeight - 1) * kWidth + kWidth - 1], picture.at(kWidth - 1, kHeight - 1));
}

// A move that cannot be made inside the frame is refused, naming what leaves it.
TEST(TavixDecodersTest, MovesThatLeaveTheFrameAreRefusedNamingTheField)
{
    struct Case {
        const char* name;
        DecoderData unit;
        const char* field;
    };
    std::vector<Case> cases;
    cases.push_back({"short move", moveUnit(0, 0, 4, 4, 8, 8, 11), "shorter than its 12-byte record"});
    cases.push_back({"move source beyond", moveUnit(0, 0, 16, 4, kWidth - 15, 0), "source x"});
    cases.push_back({"move to negative", moveUnit(0, -2, 4, 4, 8, 8), "destination y"});
    cases.push_back({"move of negative size", moveUnit(0, 0, -4, 4, 8, 8), "source x"});
    for (Case& c : cases) {
        TavixDecoders decoder(config(ImageCodec::RAW, kWidth, kHeight));
        LogCapture log(Utilities::Log::WARN);
        EXPECT_FALSE(decoder.decode(std::move(c.unit), DecodeMode::Normal)) << c.name;
        // The refused unit costs only itself: the frame is still handed on.
        EXPECT_TRUE(decoder.decode(endUnit(), DecodeMode::Normal)) << c.name;
        EXPECT_FALSE(log.linesWith(c.field).empty()) << c.name;
    }
}

TEST(TavixDecodersTest, PendingLimitsFollowTheFrameSize)
{
    struct Row {
        std::uint32_t width, height;
        std::size_t units;
    };
    for (const Row& row : {Row{256, 192, 192 + 600}, Row{1920, 1080, 120 * 68 + 600}, Row{7680, 4320, 480 * 270 + 600},
                           Row{17, 1, 2 + 600}}) {
        const TavixDecoders::PendingLimits limits = TavixDecoders::pendingLimits(row.width, row.height);
        EXPECT_EQ(limits.maxUnits, row.units) << row.width << "x" << row.height;
        EXPECT_EQ(limits.maxBytes, std::size_t(512) << 20);
    }
}

// With the limits of its frame size, a frame that never ends is dropped after a frame's worth of
// the smallest units: 256 x 192 has 192 blocks of 16 x 16, and room for 600 more units.
TEST(TavixDecodersTest, FrameThatNeverEndsIsDroppedAtItsSizesLimit)
{
    const Picture picture = LegacyDecoderTesting::desktopPicture(kWidth, kHeight);
    TavixDecoders decoder(config(ImageCodec::RAW, kWidth, kHeight));
    LogCapture log(Utilities::Log::WARN);
    for (int i = 0; i < 192 + 600; ++i)
        ASSERT_FALSE(decoder.decode(codedUnit(ImageCodec::RAW, picture, 0, 0, 4, 4), DecodeMode::Normal)) << i;
    EXPECT_TRUE(log.linesWith("pending units").empty());
    EXPECT_THROW(decoder.decode(codedUnit(ImageCodec::RAW, picture, 0, 0, 4, 4), DecodeMode::Normal),
                 RequireFullFrameException);
    EXPECT_EQ(log.linesWith("pending units of the frame full (792 units").size(), 1u);
}

// A frame cut into one unit per 16 x 16 block, the finest a sender marks, is decoded whole.
TEST(TavixDecodersTest, FrameOfEveryBlockIsAdmitted)
{
    const Picture picture = LegacyDecoderTesting::desktopPicture(kWidth, kHeight);
    TavixDecoders decoder(config(ImageCodec::RAW, kWidth, kHeight));
    std::vector<DecoderData> units;
    for (std::uint32_t y = 0; y < kHeight; y += 16)
        for (std::uint32_t x = 0; x < kWidth; x += 16)
            units.push_back(codedUnit(ImageCodec::RAW, picture, x, y, 16, 16));
    const VideoPoolCheckout frame = decodeFrame(decoder, std::move(units));
    ASSERT_TRUE(frame);
    EXPECT_EQ(pixels(frame.getFrame()), picture.pixels);
}

// A sender that sends pieces and never ends its frame is held to the limits: what is pending is
// dropped with a WARN and the sink is told to ask for a full frame; the next frame decodes.
TEST(TavixDecodersTest, PendingUnitsBeyondTheLimitsAreDropped)
{
    const Picture picture = LegacyDecoderTesting::desktopPicture(kWidth, kHeight);
    auto piece = [&] { return codedUnit(ImageCodec::RAW, picture, 0, 0, kTile, kTile); };
    // Each unit counts at its record plus its payload's allocation.
    std::size_t threePieces = 0;
    for (int i = 0; i < 3; ++i)
        threePieces += sizeof(TavixDecoderData) + piece().data.capacity();
    struct Case {
        const char* name;
        TavixDecoders::PendingLimits limits;
        std::size_t accepted;
    };
    for (const Case& c : {Case{"units", {5, std::size_t(512) << 20}, 5}, Case{"bytes", {1000, threePieces}, 3}}) {
        TavixDecoders decoder(config(ImageCodec::RAW, kWidth, kHeight), c.limits);
        LogCapture log(Utilities::Log::WARN);
        for (std::size_t i = 0; i < c.accepted; ++i)
            EXPECT_FALSE(decoder.decode(piece(), DecodeMode::Normal)) << c.name;
        EXPECT_THROW(decoder.decode(piece(), DecodeMode::Normal), RequireFullFrameException) << c.name;
        EXPECT_EQ(log.linesWith("pending units of the frame full").size(), 1u) << c.name;
        // What was pending is gone: the next frame holds only its own units and decodes.
        EXPECT_FALSE(
            decoder.decode(codedUnit(ImageCodec::RAW, picture, kTile, kTile, kTile, kTile), DecodeMode::Normal));
        const VideoPoolCheckout frame = decoder.decode(endUnit(), DecodeMode::Normal);
        ASSERT_TRUE(frame) << c.name;
        EXPECT_EQ(pixels(frame.getFrame())[kTile * kWidth + kTile], picture.at(kTile, kTile)) << c.name;
    }
}

// A unit carries at most what its rectangle needs: a RAW unit its pixels' bytes, a move unit its
// record, a compressed one twice its pixels' bytes and 4 KiB of headers. A larger one is refused as
// it arrives and its rectangle keeps what it showed; the rest of the frame decodes.
TEST(TavixDecodersTest, UnitsLargerThanTheirRectangleAllowsAreRefused)
{
    const Picture picture = LegacyDecoderTesting::desktopPicture(kWidth, kHeight);
    const std::size_t compressedLimit = 2 * 4 * 4 * 4 + TavixDecoders::kCompressedHeaderBytes;
    struct {
        const char* name;
        ImageCodec codec;
        DecoderData unit;
        bool refused;
    } cases[] = {
        {"RAW of its pixels' bytes", ImageCodec::RAW,
         unit(codecByte(ImageCodec::RAW), rectangleRecord(8, 8, 2, 2), std::vector<std::uint8_t>(16, 0x5A)), false},
        {"RAW a byte more", ImageCodec::RAW,
         unit(codecByte(ImageCodec::RAW), rectangleRecord(8, 8, 2, 2), std::vector<std::uint8_t>(17, 0x5A)), true},
        {"RAW of 2,000,000 bytes for 1x1", ImageCodec::RAW,
         unit(codecByte(ImageCodec::RAW), rectangleRecord(8, 8, 1, 1), std::vector<std::uint8_t>(2000000, 0x5A)), true},
        {"Tavix2 at its bound", ImageCodec::Tavix2,
         unit(codecByte(ImageCodec::Tavix2), rectangleRecord(8, 8, 4, 4),
              std::vector<std::uint8_t>(compressedLimit, 0x5A)),
         false},
        {"Tavix2 a byte more", ImageCodec::Tavix2,
         unit(codecByte(ImageCodec::Tavix2), rectangleRecord(8, 8, 4, 4),
              std::vector<std::uint8_t>(compressedLimit + 1, 0x5A)),
         true},
        {"move longer than its record", ImageCodec::RAW, moveUnit(8, 8, 4, 4, 0, 0, 13), true},
    };
    for (auto& c : cases) {
        TavixDecoders decoder(config(c.codec, kWidth, kHeight));
        // Ours decodes the whole frame first, so the refused unit's rectangle shows the picture.
        std::vector<DecoderData> units;
        units.push_back(codedUnit(c.codec, picture, 0, 0, kWidth, kHeight));
        units.push_back(std::move(c.unit));
        // Garbage within the bound fails to decode, at ERROR.
        LogCapture log(Utilities::Log::WARN);
        const VideoPoolCheckout frame = decodeFrame(decoder, std::move(units));
        ASSERT_TRUE(frame) << c.name;
        EXPECT_EQ(log.linesWith("bytes refused").size(), c.refused ? 1u : 0u) << c.name;
        if (c.refused)
            EXPECT_EQ(pixels(frame.getFrame())[8 * kWidth + 8], picture.at(8, 8)) << c.name;
    }
    // A RAW unit at its bound is decoded.
    TavixDecoders decoder(config(ImageCodec::RAW, kWidth, kHeight));
    const VideoPoolCheckout frame =
        decodeFrame(decoder, {unit(codecByte(ImageCodec::RAW), rectangleRecord(8, 8, 1, 1), {0x11, 0x22, 0x33, 0x44})});
    ASSERT_TRUE(frame);
    EXPECT_EQ(pixels(frame.getFrame())[8 * kWidth + 8], 0x44332211u);
}

// A sender that floods refused units fills one line a second, not one a unit: units larger than
// their rectangle allows, and moves that are short or leave the frame.
TEST(TavixDecodersTest, RefusedUnitsAreLoggedAtMostOnceASecond)
{
    struct Case {
        const char* name;
        std::function<DecoderData()> make;
        const char* line;
    } cases[] = {
        {"oversized RAW",
         [] {
             return unit(codecByte(ImageCodec::RAW), rectangleRecord(0, 0, 1, 1), std::vector<std::uint8_t>(100, 1));
         },
         "bytes refused"},
        {"short move", [] { return moveUnit(0, 0, 4, 4, 8, 8, 11); }, "shorter than its 12-byte record"},
        {"move leaving the frame", [] { return moveUnit(0, 0, 16, 4, kWidth - 15, 0); }, "leaves the frame"},
    };
    for (const Case& c : cases) {
        TavixDecoders decoder(config(ImageCodec::RAW, kWidth, kHeight));
        LogCapture log(Utilities::Log::WARN);
        const auto start = std::chrono::steady_clock::now();
        // Frames of 100 units each, so that the moves are refused as each frame is decoded.
        for (int frame = 0; frame < 200; ++frame) {
            for (int i = 0; i < 100; ++i)
                ASSERT_FALSE(decoder.decode(c.make(), DecodeMode::Normal)) << c.name;
            ASSERT_TRUE(decoder.decode(endUnit(), DecodeMode::Normal)) << c.name;
        }
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
        const std::size_t lines = log.linesWith(c.line).size();
        EXPECT_GE(lines, 1u) << c.name;
        EXPECT_LE(lines, std::size_t(seconds) + 1) << c.name;
    }
}

// A refused unit that ends its frame holds nothing while the frame is decoded: a large one
// neither counts against the connection nor costs the frame's valid units.
TEST(TavixDecodersTest, RefusedFrameEndGivesItsBytesBack)
{
    const Picture picture = LegacyDecoderTesting::desktopPicture(kWidth, kHeight);
    auto account = std::make_shared<UnitBytesBudget>(std::size_t(1) << 20);
    DecoderConfig shared = config(ImageCodec::RAW, kWidth, kHeight);
    shared.unitBytes = account;
    TavixDecoders decoder(shared);
    ASSERT_FALSE(decoder.decode(codedUnit(ImageCodec::RAW, picture, 0, 0, kTile, kTile), DecodeMode::Normal));
    LogCapture log(Utilities::Log::WARN);
    // The end record's rectangle is empty: its 2,000,000 bytes are refused as it arrives.
    VideoPoolCheckout frame;
    ASSERT_NO_THROW(
        frame = decoder.decode(unit(codecByte(ImageCodec::RAW), endRecord(), std::vector<std::uint8_t>(2000000, 0x5A)),
                               DecodeMode::Normal));
    ASSERT_TRUE(frame);
    EXPECT_EQ(pixels(frame.getFrame())[kWidth + 1], picture.at(1, 1));
    EXPECT_EQ(log.linesWith("bytes refused").size(), 1u);
    EXPECT_TRUE(log.linesWith("pending units of the frame full").empty());
    EXPECT_LT(account->peak(), std::uint64_t(64) << 10);
    EXPECT_EQ(account->held(), 0u);
}

// What a decoder keeps of a frame until its last unit counts against the connection's account,
// which its other decoders share: past it the pending units go with a WARN and a full frame is
// asked for. A decoder gives back what it holds when its frame ends or it goes.
TEST(TavixDecodersTest, PendingUnitsAreChargedToTheConnection)
{
    const Picture picture = LegacyDecoderTesting::desktopPicture(kWidth, kHeight);
    auto piece = [&] { return codedUnit(ImageCodec::RAW, picture, 0, 0, 16, 16); };
    const std::uint64_t perUnit = sizeof(TavixDecoderData) + piece().data.capacity();
    auto account = std::make_shared<UnitBytesBudget>(8 * perUnit);
    DecoderConfig shared = config(ImageCodec::RAW, kWidth, kHeight);
    shared.unitBytes = account;
    TavixDecoders first(shared);
    auto second = std::make_unique<TavixDecoders>(shared);
    for (int i = 0; i < 5; ++i)
        ASSERT_FALSE(first.decode(piece(), DecodeMode::Normal));
    EXPECT_EQ(account->held(), 5 * perUnit);
    for (int i = 0; i < 3; ++i)
        ASSERT_FALSE(second->decode(piece(), DecodeMode::Normal));
    EXPECT_EQ(account->held(), 8 * perUnit);
    {
        LogCapture log(Utilities::Log::WARN);
        EXPECT_THROW(second->decode(piece(), DecodeMode::Normal), RequireFullFrameException);
        EXPECT_EQ(log.linesWith("pending units of the frame full").size(), 1u);
    }
    EXPECT_EQ(account->held(), 5 * perUnit);
    EXPECT_TRUE(first.decode(endUnit(), DecodeMode::Normal));
    EXPECT_EQ(account->held(), 0u);
    ASSERT_FALSE(second->decode(piece(), DecodeMode::Normal));
    EXPECT_EQ(account->held(), perUnit);
    second.reset();
    EXPECT_EQ(account->held(), 0u);
    EXPECT_EQ(account->peak(), 8 * perUnit);
}

TEST(TavixDecodersTest, ModesAndFrameEnds)
{
    const Picture picture = LegacyDecoderTesting::desktopPicture(kWidth, kHeight);
    TavixDecoders decoder(config(ImageCodec::RAW, kWidth, kHeight));
    // Skip and DecodeOnly give nothing back and return their frame to the pool: more frames than
    // the pool holds pass.
    for (int i = 0; i < 2 * TavixDecoders::kPoolFrames; ++i) {
        EXPECT_FALSE(decodeFrame(decoder, tiles(ImageCodec::RAW, picture), DecodeMode::Skip));
        EXPECT_FALSE(decodeFrame(decoder, tiles(ImageCodec::RAW, picture), DecodeMode::DecodeOnly));
    }
    // An empty record is a unit of size 0 at the origin that does not end the frame.
    EXPECT_FALSE(decoder.decode(unit(0, {}, {}), DecodeMode::Normal));
    const VideoPoolCheckout frame = decodeFrame(decoder, tiles(ImageCodec::RAW, picture));
    ASSERT_TRUE(frame);
    EXPECT_EQ(pixels(frame.getFrame()), picture.pixels);
    EXPECT_EQ(decoder.name(), "TavixDecoders");
    EXPECT_EQ(decoder.frameInfo().width(), kWidth);
    decoder.destroy();
    EXPECT_THROW(decoder.decode(endUnit(), DecodeMode::Normal), Utilities::Exception);
}

// The decode time of every decoded frame lands in the decoder's node below the root it is given,
// and the node goes with the decoder.
TEST(TavixDecodersTest, DecodeTimeIsTrackedPerDecodedFrameBelowTheRoot)
{
    const Picture picture = LegacyDecoderTesting::desktopPicture(kWidth, kHeight);
    const auto root = Utilities::Statistics::create("Root");
    const std::string path = "Root:Decoders:TavixDecoder:Tavix3:Decode";
    {
        TavixDecoders decoder(config(ImageCodec::Tavix3, kWidth, kHeight));
        // Without a root a frame decodes and nothing is recorded anywhere.
        ASSERT_TRUE(decodeFrame(decoder, tiles(ImageCodec::Tavix3, picture)));
        decoder.setStatisticsRoot(root);
        const auto trackers = root->getTrackerTree();
        ASSERT_EQ(trackers.count(path), 1u) << "no decode tracker at " << path;
        std::vector<float> samples;
        const auto count = [&samples](float value, unsigned long long) { samples.push_back(value); };
        trackers.at(path)->trackData("test", count, [](float, unsigned long long) {});
        EXPECT_TRUE(decodeFrame(decoder, tiles(ImageCodec::Tavix3, picture)));
        EXPECT_FALSE(decodeFrame(decoder, tiles(ImageCodec::Tavix3, picture), DecodeMode::DecodeOnly));
        EXPECT_FALSE(decodeFrame(decoder, tiles(ImageCodec::Tavix3, picture), DecodeMode::Skip));
        ASSERT_EQ(samples.size(), 2u) << "one sample for each decoded frame, none for the skipped one";
        EXPECT_GT(samples[0], 0.0f);
    }
    EXPECT_TRUE(root->getTrackerTree().empty());
}

TEST(TavixDecodersTest, ConstructionRefusesWhatItCannotDecode)
{
    DecoderConfig noFormat = config(ImageCodec::RAW, 64, 64);
    noFormat.outputFormats = {MediaInfo(PixelLayout::NV12, ComponentBits::Bits_8, MediaId::RawMedia)};
    EXPECT_THROW(TavixDecoders{noFormat}, Utilities::Exception);
    DecoderConfig move = config(ImageCodec::RAW, 64, 64);
    move.codec.name = "Move";
    move.codec.lossless = false;
    EXPECT_ANY_THROW(TavixDecoders{move});
}

TEST(TavixDecoderMetaDataTest, DescriptionSupportCheckAndBuiltIn)
{
    const TavixDecoderMetaData meta;
    EXPECT_EQ(meta.name(), "TavixDecoders");
    EXPECT_EQ(meta.speed(), 3);
    const auto properties = meta.properties();
    ASSERT_EQ(properties.size(), 4u);
    EXPECT_EQ(properties[1].name, "Video.Decoders.Tavix.Threads");
    EXPECT_EQ(properties[3].value, "32");
    EXPECT_TRUE(meta.isSupported(nullptr));
    KinetraTesting::FakeSystemInterface system;
    EXPECT_THROW(meta.isSupported(&system), Utilities::Exception);
    system.props = std::make_shared<Utilities::PropertiesSystem>("Telvane");
    for (const auto& info : properties)
        system.props->registerProperty(info, Utilities::IProperty::CODE);
    for (const auto& [value, supported] :
         std::vector<std::pair<std::string, bool>>{{"Auto", true}, {"On", true}, {"Off", false}, {"Sometimes", true}}) {
        system.props->setPropertyValue(TavixDecoderMetaData::kSupportCheckKey, value, Utilities::IProperty::CODE);
        EXPECT_EQ(meta.isSupported(&system), supported) << value;
    }
    const BuiltInComponents builtIns = BuiltInComponents::standard();
    ASSERT_FALSE(builtIns.decoders.empty());
    EXPECT_EQ(builtIns.decoders.front()()->name(), "TavixDecoders");
    EXPECT_TRUE(meta.create(config(ImageCodec::Tavix2, 64, 64)));
}

// Writes the fuzzer's seeds (one frame of 32x32 tiles per codec over a 96x64 picture, with a move
// unit) into the folder named by TAVIX_FUZZ_SEED_DIR; does nothing otherwise.
TEST(TavixDecodersFuzzSeeds, WrittenOnRequest)
{
    const char* folder = std::getenv("TAVIX_FUZZ_SEED_DIR");
    if (folder == nullptr)
        GTEST_SKIP() << "TAVIX_FUZZ_SEED_DIR not set";
    const Picture picture = LegacyDecoderTesting::desktopPicture(96, 64);
    for (ImageCodec codec : {ImageCodec::RAW, ImageCodec::Tavix2, ImageCodec::Tavix3, ImageCodec::JPEGLS1}) {
        std::vector<std::uint8_t> seed{static_cast<std::uint8_t>(codec)};
        auto append = [&](std::uint8_t flags, const DecoderData& unit) {
            seed.push_back(flags);
            seed.push_back(static_cast<std::uint8_t>(unit.sideData.size()));
            seed.insert(seed.end(), unit.sideData.begin(), unit.sideData.end());
            seed.push_back(static_cast<std::uint8_t>(unit.data.size() & 0xFF));
            seed.push_back(static_cast<std::uint8_t>(unit.data.size() >> 8));
            seed.insert(seed.end(), unit.data.begin(), unit.data.end());
        };
        for (std::uint32_t y = 0; y < 64; y += 32)
            for (std::uint32_t x = 0; x < 96; x += 32)
                append(0, codedUnit(codec, picture, x, y, 32, 32));
        append(1, moveUnit(40, 8, 16, 16, 0, 0));
        append(2, endUnit());
        std::ofstream(std::string(folder) + "/" + Cxx::getParser<ImageCodec>().toString(codec), std::ios::binary)
            .write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
    }
}
