// The codec adapters over payloads from our encoders and CharLS: placement in a surface whose
// lines are longer than its width, and payloads that lie about their size or are cut short.
#include "video/decoder/DecoderImpl.h"
#include "utilities/Log/testing/LogCapture.h"
#include "video/decoder/JpegLsDecoder.h"
#include "video/decoder/testing/EncodedUpdates.h"
#include "video/decoder/testing/Surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace LegacyDecoderTesting;
using LegacyProtocol::ImageCodec;
using OrvCodec::DecoderImpl;
using Utilities::Testing::LogCapture;

namespace {

std::shared_ptr<Imagery::Image> inputOf(std::vector<uint8_t>& payload, uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    auto in = std::make_shared<Imagery::Image>();
    in->data = payload.data();
    in->dataLength = payload.size();
    in->x = x;
    in->y = y;
    in->width = w;
    in->height = h;
    in->byteSize = w * h * 4;
    in->pixelStride = w;
    return in;
}

bool decodeInto(DecoderImpl& decoder, Surface& surface, std::vector<uint8_t> payload, uint32_t x, uint32_t y,
                uint32_t w, uint32_t h)
{
    return decoder.decode(inputOf(payload, x, y, w, h), surface.image());
}

bool lossless(ImageCodec codec)
{
    return codec == LegacyProtocol::RAW || codec == LegacyProtocol::JPEGLS1;
}

double psnr(const Picture& source, uint32_t sx, uint32_t sy, const Surface& surface, uint32_t x, uint32_t y, uint32_t w,
            uint32_t h)
{
    double error = 0;
    for (uint32_t row = 0; row < h; ++row)
        for (uint32_t column = 0; column < w; ++column)
            for (int shift = 0; shift <= 16; shift += 8) {
                const int a = int(source.at(sx + column, sy + row) >> shift & 0xFF);
                const int b = int(surface.at(x + column, y + row) >> shift & 0xFF);
                error += (a - b) * (a - b);
            }
    return error == 0 ? 1000 : 10 * std::log10(255.0 * 255.0 * 3 * w * h / error);
}

const Picture& source()
{
    static const Picture picture = desktopPicture(96, 64);
    return picture;
}

} // namespace

TEST(DecoderImplTest, FreshObjectHoldsRawAndListsTheCodecsInOrder)
{
    DecoderImpl decoder;
    EXPECT_EQ(decoder.getCodec(), LegacyProtocol::RAW);
    EXPECT_EQ(decoder.getQualityFactor(), 65);
    EXPECT_EQ(decoder.getSupportedCodecs(), (std::vector<ImageCodec>{LegacyProtocol::Tavix3, LegacyProtocol::Tavix2,
                                                                     LegacyProtocol::JPEGLS1, LegacyProtocol::RAW}));
    ASSERT_NE(decoder.decoder(), nullptr);
    const OrvCodec::IDecoder* raw = decoder.decoder();
    decoder.setCodec(LegacyProtocol::RAW);
    EXPECT_EQ(decoder.decoder(), raw);
    decoder.setCodec(LegacyProtocol::JPEGLS1);
    EXPECT_EQ(decoder.getCodec(), LegacyProtocol::JPEGLS1);
    EXPECT_NE(decoder.decoder(), nullptr);
}

TEST(DecoderImplTest, CodecOutsideTheKnownOnesIsRefusedAndDecodesNothing)
{
    LogCapture log(Utilities::Log::ERROR);
    DecoderImpl decoder;
    decoder.setCodec(static_cast<ImageCodec>(7));
    EXPECT_EQ(decoder.decoder(), nullptr);
    EXPECT_TRUE(log.anyLineHolds("image codec 7 is outside RAW (0) .. JPEGLS1 (3)"));
    Surface surface(8, 4);
    EXPECT_FALSE(decodeInto(decoder, surface, std::vector<uint8_t>(64, 0x11), 0, 0, 2, 2));
    EXPECT_EQ(surface.changedOutside(0, 0, 0, 0), 0u);
}

TEST(DecoderImplTest, RawUpdateWritesItsRectangleOnly)
{
    DecoderImpl decoder;
    Surface surface(10, 4, 0);
    const std::vector<uint8_t> pixels = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
    ASSERT_TRUE(decodeInto(decoder, surface, pixels, 3, 1, 2, 2));
    EXPECT_EQ(surface.at(3, 1), 1u);
    EXPECT_EQ(surface.at(4, 1), 2u);
    EXPECT_EQ(surface.at(3, 2), 3u);
    EXPECT_EQ(surface.at(4, 2), 4u);
    EXPECT_EQ(surface.changedOutside(3, 1, 2, 2), 0u);
}

class AdapterTest : public ::testing::TestWithParam<ImageCodec> {};

// A rectangle away from the corner of a surface with padded lines: the pixels land in the
// rectangle, row by row at the line length, and nowhere else.
TEST_P(AdapterTest, UpdateLandsInItsRectangleAtTheLineLength)
{
    const ImageCodec codec = GetParam();
    const uint32_t w = 37, h = 19;
    std::vector<uint8_t> payload = encodeUpdate(codec, source(), 20, 30, w, h);
    DecoderImpl decoder;
    decoder.setCodec(codec);
    Surface surface(80, 60, 13);
    ASSERT_TRUE(decodeInto(decoder, surface, payload, 11, 7, w, h));
    EXPECT_EQ(surface.changedOutside(11, 7, w, h), 0u);

    // The same payload in a surface that is exactly its size must give the same pixels.
    DecoderImpl reference;
    reference.setCodec(codec);
    Surface tight(w, h, 0);
    ASSERT_TRUE(decodeInto(reference, tight, payload, 0, 0, w, h));
    for (uint32_t row = 0; row < h; ++row)
        for (uint32_t column = 0; column < w; ++column)
            ASSERT_EQ(surface.at(11 + column, 7 + row), tight.at(column, row)) << column << "," << row;
    const double quality = psnr(source(), 20, 30, surface, 11, 7, w, h);
    if (lossless(codec)) {
        EXPECT_EQ(quality, 1000);
    } else {
        EXPECT_GT(quality, 28);
    }
}

// A failed update leaves the adapter ready: the next update of the same codec decodes.
TEST_P(AdapterTest, TruncatedPayloadFailsAndTheNextUpdateDecodes)
{
    const ImageCodec codec = GetParam();
    const uint32_t w = 40, h = 24;
    std::vector<uint8_t> payload = encodeUpdate(codec, desktopPicture(w, h, 9), 0, 0, w, h);
    std::vector<uint8_t> truncated(payload.begin(), payload.begin() + payload.size() / 2);
    if (codec == LegacyProtocol::JPEGLS1) {
        // A stream cut inside its scan, with a length that agrees: the codec itself runs dry.
        truncated = jpegLsPayload(std::vector<uint8_t>(payload.begin() + 8, payload.begin() + 8 + payload.size() / 2));
    }
    DecoderImpl decoder;
    decoder.setCodec(codec);
    Surface surface(64, 32);
    {
        LogCapture log(Utilities::Log::ERROR);
        EXPECT_FALSE(decodeInto(decoder, surface, truncated, 4, 2, w, h));
        EXPECT_FALSE(log.lines().empty());
        if (codec == LegacyProtocol::Tavix2) {
            EXPECT_EQ(log.linesWith("ReruzDecoder::decode: resetting decoder due to internal error").size(), 1u);
        }
    }
    EXPECT_EQ(surface.changedOutside(4, 2, w, h), 0u);

    ASSERT_TRUE(decodeInto(decoder, surface, payload, 4, 2, w, h));
    Surface fresh(64, 32);
    DecoderImpl reference;
    reference.setCodec(codec);
    ASSERT_TRUE(decodeInto(reference, fresh, payload, 4, 2, w, h));
    EXPECT_EQ(surface.pixels, fresh.pixels);
}

// A rectangle that reaches beyond the surface is refused before anything is written.
TEST_P(AdapterTest, RectangleBeyondTheSurfaceIsRefused)
{
    const ImageCodec codec = GetParam();
    std::vector<uint8_t> payload = encodeUpdate(codec, source(), 0, 0, 16, 16);
    DecoderImpl decoder;
    decoder.setCodec(codec);
    Surface surface(20, 20);
    LogCapture log(Utilities::Log::ERROR);
    EXPECT_FALSE(decodeInto(decoder, surface, payload, 8, 0, 16, 16));
    EXPECT_TRUE(log.anyLineHolds("rectangle x 8 + width 16 exceeds surface width 20"));
    EXPECT_FALSE(decodeInto(decoder, surface, payload, 0, 0xFFFFFFF8u, 16, 16));
    EXPECT_EQ(surface.changedOutside(0, 0, 0, 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Codecs, AdapterTest,
                         ::testing::Values(LegacyProtocol::RAW, LegacyProtocol::Tavix2, LegacyProtocol::Tavix3,
                                           LegacyProtocol::JPEGLS1),
                         [](const ::testing::TestParamInfo<ImageCodec>& info) {
                             return std::string(Cxx::getParser<ImageCodec>().toString(info.param));
                         });

// Payloads whose framing claims more than they hold, or an image larger than their rectangle.
struct LyingCase {
    const char* name;
    ImageCodec codec;
    uint32_t encodedWidth, encodedHeight; // what the payload codes
    uint32_t rectWidth, rectHeight;       // what the update claims
    int cut;                              // bytes removed from the end
    const char* logged;
};

const LyingCase kLyingCases[] = {
    {"RawShorterThanItsRectangle", LegacyProtocol::RAW, 16, 8, 16, 9, 0, "is shorter than width 16 x height 9 x 4"},
    {"RawCutByOneByte", LegacyProtocol::RAW, 16, 8, 16, 8, 1, "payload of 511 bytes"},
    {"ZaDoreImageWiderThanItsRectangle", LegacyProtocol::Tavix3, 24, 16, 16, 16, 0, "width"},
    {"ZaDorePartsBeyondTheBytesReceived", LegacyProtocol::Tavix3, 24, 16, 24, 16, 5, "part lengths exceed the"},
    {"JpegLsImageWiderThanItsRectangle", LegacyProtocol::JPEGLS1, 24, 16, 16, 16, 0,
     "image 24x16 exceeds the rectangle 16x16"},
    {"JpegLsImageTallerThanItsRectangle", LegacyProtocol::JPEGLS1, 16, 24, 16, 16, 0,
     "image 16x24 exceeds the rectangle 16x16"},
    {"JpegLsLengthBeyondTheBytesReceived", LegacyProtocol::JPEGLS1, 16, 16, 16, 16, 3,
     "bytes received after the header"},
};

void PrintTo(const LyingCase& c, std::ostream* out)
{
    *out << c.name;
}

class LyingPayloadTest : public ::testing::TestWithParam<LyingCase> {};

TEST_P(LyingPayloadTest, RefusedBeforeAPixelIsWritten)
{
    const LyingCase& c = GetParam();
    std::vector<uint8_t> payload = encodeUpdate(c.codec, source(), 0, 0, c.encodedWidth, c.encodedHeight);
    payload.resize(payload.size() - size_t(c.cut));
    DecoderImpl decoder;
    decoder.setCodec(c.codec);
    Surface surface(40, 40);
    LogCapture log(Utilities::Log::ERROR);
    EXPECT_FALSE(decodeInto(decoder, surface, payload, 2, 3, c.rectWidth, c.rectHeight));
    EXPECT_TRUE(log.anyLineHolds(c.logged)) << (log.lines().empty() ? "nothing logged" : log.lines().front());
    EXPECT_EQ(surface.changedOutside(0, 0, 0, 0), 0u);
    // The refusal leaves nothing behind that would fail the next, honest update.
    EXPECT_TRUE(decodeInto(decoder, surface, encodeUpdate(c.codec, source(), 0, 0, c.rectWidth, c.rectHeight), 2, 3,
                           c.rectWidth, c.rectHeight));
}

INSTANTIATE_TEST_SUITE_P(Mends, LyingPayloadTest, ::testing::ValuesIn(kLyingCases),
                         [](const ::testing::TestParamInfo<LyingCase>& info) { return info.param.name; });

TEST(JpegLsDecoderTest, FirstWordOtherThan42IsACorruptStream)
{
    std::vector<uint8_t> payload = encodeUpdate(LegacyProtocol::JPEGLS1, source(), 0, 0, 8, 8);
    payload[0] = 41;
    DecoderImpl decoder;
    decoder.setCodec(LegacyProtocol::JPEGLS1);
    Surface surface(8, 8);
    LogCapture log(Utilities::Log::ERROR);
    EXPECT_FALSE(decodeInto(decoder, surface, payload, 0, 0, 8, 8));
    EXPECT_TRUE(log.anyLineHolds("JpegLsDecoder::decode: Corrupt data stream"));
}

TEST(JpegLsDecoderTest, ReadCallbackHandsOverTheStreamInPieces)
{
    std::vector<unsigned char> stream(40000, 7), buffer(16380);
    OrvCodec::JpegLsImageRead context;
    context.data = stream.data();
    context.length = 40000;
    std::vector<unsigned> counts;
    for (int i = 0; i < 4; ++i)
        counts.push_back(OrvCodec::JpegLsDecoderReadImage(&context, buffer.data(), 16380));
    EXPECT_EQ(counts, (std::vector<unsigned>{16380, 16380, 7240, 0}));
}

TEST(JpegLsDecoderTest, MessagesAreLoggedAtDebugOnly)
{
    {
        LogCapture log(Utilities::Log::INFO);
        OrvCodec::JpegLsDecoderMessageCallback(nullptr, "bad marker");
        EXPECT_TRUE(log.lines().empty());
    }
    LogCapture log(Utilities::Log::DEBUG);
    OrvCodec::JpegLsDecoderMessageCallback(nullptr, "bad marker");
    EXPECT_TRUE(log.anyLineHolds("JPEG-LS decoder message: bad marker"));
}

TEST(NcDecoderTest, FirstMainBitSetFailsAndLeavesTheRectangle)
{
    std::vector<uint8_t> payload = encodeUpdate(LegacyProtocol::Tavix3, source(), 0, 0, 16, 16);
    // The main part follows the header and the padded coefficient part.
    uint32_t dctLength;
    std::memcpy(&dctLength, payload.data() + 4, 4);
    payload[16 + ((dctLength + 7) & ~3u)] |= 0x80;
    DecoderImpl decoder;
    decoder.setCodec(LegacyProtocol::Tavix3);
    Surface surface(16, 16);
    LogCapture log(Utilities::Log::ERROR);
    EXPECT_FALSE(decodeInto(decoder, surface, payload, 0, 0, 16, 16));
    EXPECT_TRUE(log.anyLineHolds("NcDecoder::decode: Could not perform NC decoding"));
    EXPECT_EQ(surface.changedOutside(0, 0, 0, 0), 0u);
}
