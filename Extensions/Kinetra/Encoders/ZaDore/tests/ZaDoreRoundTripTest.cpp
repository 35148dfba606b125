// The ZaDore encoder against the ZaDore decoder on generated desktop content.
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreEncoder.h"
#include "Extensions/Kinetra/Encoders/testing/DesktopImages.h"
#include "video/ZaDore/ZaDoreDecoder.h"
#include "video/ZaDore/ZaDorePayload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using Testing::Image;

namespace {

// What one encode() call gave: its result code and the three streams, already cut to the lengths
// the encoder reported.
struct Streams {
    int result = 0;
    std::vector<uint8_t> mode, coefficients, skip;

    std::vector<uint8_t> payload() const
    {
        return ZaDorePayload::pack(mode.data(), mode.size(), coefficients.data(), coefficients.size(), skip.data(),
                                   skip.size());
    }
};

// Encoder and reference belong to the caller, so successive calls code a sequence of frames, each
// against what the one before left in the reference. A negative capacity stands for the full
// max_stream_size(); zero is taken as a real capacity.
Streams encodeWith(ZaDoreEncoder& encoder, Image& reference, const Image& source, int capacity = -1)
{
    Streams out;
    const int full = static_cast<int>(ZaDoreEncoder::max_stream_size(source.width, source.height));
    const int size = capacity < 0 ? full : capacity;
    out.mode.resize(static_cast<size_t>(size));
    out.coefficients.resize(static_cast<size_t>(size));
    out.skip.resize(static_cast<size_t>(size));
    int modeLength = size, coefficientLength = size, skipLength = size;
    out.result = encoder.encode(reference.pixels.data(), static_cast<int>(reference.width), source.pixels.data(),
                                static_cast<int>(source.width), source.width, source.height, out.mode.data(),
                                modeLength, out.coefficients.data(), coefficientLength, out.skip.data(), skipLength);
    // A stream that did not fit reports length -1. Clamping makes it empty; without that the cast
    // to size_t would ask for an enormous buffer.
    out.mode.resize(static_cast<size_t>(std::max(modeLength, 0)));
    out.coefficients.resize(static_cast<size_t>(std::max(coefficientLength, 0)));
    out.skip.resize(static_cast<size_t>(std::max(skipLength, 0)));
    return out;
}

// Codes every block (reference and source one buffer).
Streams encodeFull(const Image& source, int quality, bool boost = true)
{
    ZaDoreEncoder encoder;
    encoder.set_quality(quality);
    encoder.setOption(NcQualityBoost, boost);
    // The encoder takes a writable reference, and source is const, so a copy serves as both.
    Image copy = source;
    ZaDoreEncoder& e = encoder;
    Streams out;
    const size_t size = ZaDoreEncoder::max_stream_size(source.width, source.height);
    out.mode.resize(size);
    out.coefficients.resize(size);
    out.skip.resize(size);
    int modeLength = static_cast<int>(size), coefficientLength = modeLength, skipLength = modeLength;
    // Passing one pointer twice is what makes the encoder code every block. An equal image in a
    // separate buffer would have its blocks skipped instead, as
    // IdenticalFrameCodesOnlyTheHeaderAndOneSkipRun shows.
    out.result = e.encode(copy.pixels.data(), static_cast<int>(copy.width), copy.pixels.data(),
                          static_cast<int>(copy.width), copy.width, copy.height, out.mode.data(), modeLength,
                          out.coefficients.data(), coefficientLength, out.skip.data(), skipLength);
    out.mode.resize(static_cast<size_t>(modeLength));
    out.coefficients.resize(static_cast<size_t>(coefficientLength));
    out.skip.resize(static_cast<size_t>(skipLength));
    return out;
}

// Returns the decoder's own result, 1 for success and -1 for a rejected stream. The target's
// earlier pixels matter, since skipped blocks keep them. Pass a decoder to carry its state from
// call to call; otherwise a fresh one is used.
int decodeInto(Image& target, const Streams& streams, ZaDoreDecoder* decoder = nullptr)
{
    ZaDoreDecoder own;
    ZaDoreDecoder& d = decoder ? *decoder : own;
    return d.decode(target.pixels.data(), static_cast<int>(target.width), static_cast<int>(target.width),
                    static_cast<int>(target.height), streams.mode.data(), streams.mode.size(),
                    streams.coefficients.data(), streams.coefficients.size(), streams.skip.data(), streams.skip.size());
}

// Writes the packed payload to a file when the environment variable names a folder, and does
// nothing otherwise. Large payloads and images are left out. The name must differ between callers,
// or a later file replaces an earlier one.
void keepSeed(const std::string& name, uint32_t width, uint32_t height, const Streams& streams)
{
    const char* folder = std::getenv("TELVANE_WRITE_SEEDS");
    const std::vector<uint8_t> payload = streams.payload();
    if (!folder || payload.size() > 4096 || width > 256 || height > 256)
        return;
    std::ofstream file(std::string(folder) + "/zadore-" + name, std::ios::binary);
    // Each side is stored less one, so that 1 to 256 fits a byte: 120 x 60 becomes 119, 0, 59, 0.
    // A side of zero would wrap to 255.
    const uint8_t size[4] = {static_cast<uint8_t>(width - 1), 0, static_cast<uint8_t>(height - 1), 0};
    file.write(reinterpret_cast<const char*>(size), 4);
    file.write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
}

// Writes the highest bit of each byte first, the order in which the expected codes below are
// spelled: 0x8C gives "10001100".
std::string bitString(const std::vector<uint8_t>& bytes)
{
    std::string bits;
    for (uint8_t byte : bytes)
        for (int b = 7; b >= 0; --b)
            bits += ((byte >> b) & 1) ? '1' : '0';
    return bits;
}

struct Content {
    const char* name;
    Image (*make)(uint32_t, uint32_t);
    // When set, the decoded colours must equal the source at every quality tried, and no PSNR
    // bound applies.
    bool lossless;
};

const Content kContents[] = {
    {"text", [](uint32_t w, uint32_t h) { return Testing::textImage(w, h); }, true},
    {"flat", [](uint32_t w, uint32_t h) { return Testing::flatImage(w, h); }, true},
    {"gradient", [](uint32_t w, uint32_t h) { return Testing::gradientImage(w, h); }, false},
    {"photo", [](uint32_t w, uint32_t h) { return Testing::photoImage(w, h); }, false},
    {"desktop", [](uint32_t w, uint32_t h) { return Testing::desktopImage(w, h); }, false},
};

struct Size {
    uint32_t width;
    uint32_t height;
};

// Includes images smaller than a block, single rows and columns, partial edge blocks and one size
// of whole blocks, 200 x 120. Only 131 x 47, 200 x 120 and 257 x 71 are large enough for the
// bounds in kQualities.
const Size kSizes[] = {{1, 1}, {1, 9}, {13, 1}, {5, 3}, {13, 8}, {12, 9}, {37, 17}, {131, 47}, {200, 120}, {257, 71}};

// The least PSNR (dB) per quality on the lossy contents at a size of at least 64 x 40; smaller
// images must reach 34 dB at quality 100.
struct QualityBound {
    int quality;
    double minPsnr;
};
// Keep the qualities ascending: the round trip compares each PSNR with that of the entry before.
const QualityBound kQualities[] = {{10, 25.0}, {40, 29.0}, {70, 31.0}, {100, 39.0}};
constexpr double kSmallImageMinPsnr = 34.0;

// Runs over the full product of contents and sizes, 5 * 10 = 50 tests, each of which goes through
// all the qualities.
class ZaDoreRoundTrip : public ::testing::TestWithParam<std::tuple<Content, Size>> {};

TEST_P(ZaDoreRoundTrip, DecodesWhatWasEncoded)
{
    const Content& content = std::get<0>(GetParam());
    const Size size = std::get<1>(GetParam());
    const Image source = content.make(size.width, size.height);
    double previousPsnr = 0;
    for (const QualityBound& bound : kQualities) {
        SCOPED_TRACE("quality " + std::to_string(bound.quality));
        const Streams streams = encodeFull(source, bound.quality);
        ASSERT_EQ(streams.result, 0);
        // Every block is coded, so a pixel still showing this fill is one the decoder failed to
        // write.
        Image decoded(size.width, size.height, 0xFF00FF);
        ASSERT_EQ(decodeInto(decoded, streams), 1);
        if (bound.quality == 70)
            keepSeed(std::string(content.name) + "-" + std::to_string(size.width) + "x" + std::to_string(size.height),
                     size.width, size.height, streams);
        const double quality = Testing::psnr(source, decoded);
        if (content.lossless) {
            EXPECT_TRUE(Testing::sameColors(source, decoded));
            // Exact colours are stricter than a PSNR bound, so the checks below are for lossy
            // contents.
            continue;
        }
        if (size.width >= 64 && size.height >= 40) {
            EXPECT_GE(quality, bound.minPsnr);
        } else if (bound.quality == 100) {
            EXPECT_GE(quality, kSmallImageMinPsnr);
        }
        // More quality may cost at most 0.2 dB against the previous step: after 30.0 dB, 29.8
        // still passes. The starting value of 0 lets the first quality through.
        EXPECT_GE(quality, previousPsnr - 0.2);
        previousPsnr = quality;
    }
}

INSTANTIATE_TEST_SUITE_P(Contents, ZaDoreRoundTrip,
                         ::testing::Combine(::testing::ValuesIn(kContents), ::testing::ValuesIn(kSizes)),
                         [](const ::testing::TestParamInfo<ZaDoreRoundTrip::ParamType>& info) {
                             // Gives names such as text_13x8. The size has to be in the name,
                             // because each content occurs with every size and test names must be
                             // unique.
                             const Size size = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param).name) + "_" + std::to_string(size.width) + "x" +
                                    std::to_string(size.height);
                         });

// Rows of one colour, which the encoder checks by colour alone once a block's row is its left
// colour, mixed with rows of a few colours that break such a stretch at any row: every block is
// a palette block, so the decoder must give back every pixel. Cases differ in how often a row is
// one colour and whether that colour is the one on its left.
struct FlatRowsCase {
    const char* name;
    int uniformPercent;
    int leftColourPercent;
};

const FlatRowsCase kFlatRowsCases[] = {
    {"mostly_flat", 90, 90},
    {"flat_of_other_colours", 90, 20},
    {"half_flat", 50, 70},
    {"rarely_flat", 15, 50},
};

class ZaDoreFlatRows : public ::testing::TestWithParam<FlatRowsCase> {};

TEST_P(ZaDoreFlatRows, DecodeToTheSourcePixels)
{
    const FlatRowsCase& c = GetParam();
    const uint32_t colours[3] = {0x102030, 0xF0E0D0, 0x00FF00};
    std::mt19937 random(146);
    // The first size has whole blocks only; the second leaves blocks 5 pixels wide and 5 high at
    // its edges (61 = 7 * 8 + 5, 45 = 5 * 8 + 5).
    for (const Size size : {Size{64, 64}, Size{61, 45}}) {
        Image source(size.width, size.height, 0);
        for (uint32_t y = 0; y < size.height; ++y) {
            // Each step fills one row of one block, so flat and mixed rows can alternate at any
            // height within a block.
            for (uint32_t x = 0; x < size.width; x += 8) {
                uint32_t* row = source.pixels.data() + static_cast<size_t>(y) * size.width + x;
                // The last block of a row may be narrower: at width 61 and x = 56 this is min(8,
                // 5) = 5.
                const uint32_t n = std::min(8u, size.width - x);
                const bool uniform = static_cast<int>(random() % 100) < c.uniformPercent;
                // The pixel just left of the block in the same image row, already filled because x
                // ascends. At x = 0 there is none, and row[-1] would lie in the row above or
                // before the buffer, so a colour is drawn instead.
                const uint32_t left = x > 0 ? row[-1] : colours[random() % 3];
                // The fallback draw can hit the left colour again, so it turns up more often than
                // the percentage says: at 20, about 20 + 80 / 3, or 47 in 100.
                const uint32_t colour =
                    static_cast<int>(random() % 100) < c.leftColourPercent ? left : colours[random() % 3];
                // The top byte is random while the colour sits in the low 24 bits, so a row counts
                // as one colour only if the comparison ignores that byte.
                for (uint32_t j = 0; j < n; ++j)
                    row[j] = (uniform ? colour : colours[random() % 3]) | (random() & 0xFF000000u);
            }
        }
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const Streams streams = encodeFull(source, 85);
        ASSERT_EQ(streams.result, 0);
        Image decoded(size.width, size.height, 0xFF00FF);
        ASSERT_EQ(decodeInto(decoded, streams), 1);
        EXPECT_TRUE(Testing::sameColors(source, decoded));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ZaDoreFlatRows, ::testing::ValuesIn(kFlatRowsCases),
                         [](const ::testing::TestParamInfo<FlatRowsCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ZaDoreRoundTripTest, QualityImprovesPsnrOnPhotoContent)
{
    const Image source = Testing::photoImage(96, 64);
    Image low(source.width, source.height), high(source.width, source.height);
    ASSERT_EQ(decodeInto(low, encodeFull(source, 20)), 1);
    ASSERT_EQ(decodeInto(high, encodeFull(source, 90)), 1);
    // The margin of 3 dB asks for a clear gain, not merely one above rounding noise.
    EXPECT_GT(Testing::psnr(source, high), Testing::psnr(source, low) + 3);
}

TEST(ZaDoreRoundTripTest, QualityHundredAndOneUsesTheFixedTables)
{
    const Image source = Testing::photoImage(64, 48);
    Image decoded(source.width, source.height);
    ASSERT_EQ(decodeInto(decoded, encodeFull(source, 101)), 1);
    // One dB above the least PSNR that the round trip asks of large images at quality 100.
    EXPECT_GE(Testing::psnr(source, decoded), 40.0);
}

TEST(ZaDoreRoundTripTest, SkippedBlocksKeepTheReceiversPixels)
{
    // One encoder and one reference serve both frames, so the second is coded as a change to the
    // first. screen plays the receiver, which sees only the streams.
    ZaDoreEncoder encoder;
    encoder.set_quality(80);
    const Image first = Testing::desktopImage(120, 60, 3);
    Image reference(first.width, first.height, 0);
    Image screen(first.width, first.height, 0x777777);
    const Streams initial = encodeWith(encoder, reference, first);
    ASSERT_EQ(initial.result, 0);
    ASSERT_EQ(decodeInto(screen, initial), 1);
    // The comparison is exact although the coding is lossy: the reference receives the source's
    // pixels, not the decoded ones. Unchanged areas therefore match in the next frame and are
    // skipped.
    EXPECT_EQ(reference.pixels, first.pixels) << "the reference takes every coded block";

    Image second = first;
    Testing::fillRect(second, 40, 20, 17, 9, 0xFF8800);
    // The screen holds lossy pixels, so untouched blocks are compared with this copy and not with
    // the source.
    const Image before = screen;
    const Streams delta = encodeWith(encoder, reference, second);
    ASSERT_EQ(delta.result, 0);
    EXPECT_LT(delta.mode.size() + delta.coefficients.size(), initial.mode.size() + initial.coefficients.size());
    ASSERT_EQ(decodeInto(screen, delta), 1);
    keepSeed("delta-120x60", 120, 60, delta);
    for (uint32_t y = 0; y < first.height; ++y)
        for (uint32_t x = 0; x < first.width; ++x) {
            // The rectangle covers x 40 to 56 and y 20 to 28, so it touches block columns 5 to 7
            // and block rows 2 and 3. Whole blocks are recoded, which lets pixels change outside
            // the rectangle, up to x = 63 and y = 31.
            const bool changedBlock = x / 8 >= 40 / 8 && x / 8 <= 56 / 8 && y / 8 >= 20 / 8 && y / 8 <= 28 / 8;
            if (!changedBlock) {
                ASSERT_EQ(screen.at(x, y), before.at(x, y)) << x << "," << y;
            } else if (second.at(x, y) == 0xFF8800) {
                // Within recoded blocks only the pixels of the fill colour must be exact; the
                // others may come back slightly different.
                ASSERT_EQ(screen.at(x, y), 0xFF8800u) << x << "," << y;
            }
        }
}

TEST(ZaDoreRoundTripTest, IdenticalFrameCodesOnlyTheHeaderAndOneSkipRun)
{
    ZaDoreEncoder encoder;
    encoder.set_quality(65);
    const Image frame = Testing::textImage(24, 16);
    // Equal pixels in a buffer of their own: all 3 * 2 = 6 blocks match the reference and form the
    // single skip run checked below.
    Image reference = frame;
    const Streams streams = encodeWith(encoder, reference, frame);
    ASSERT_EQ(streams.result, 0);
    // 0, S(24), S(16), S(65): 28 bits.
    EXPECT_EQ(bitString(streams.mode).substr(0, 28), "0"
                                                     "100011000"
                                                     "100010000"
                                                     "101000001");
    // Each size code here is a 1 followed by eight bits of value, so the header takes 1 + 3 * 9 =
    // 28 bits, and padding fills the fourth byte.
    EXPECT_EQ(streams.mode.size(), 4u);
    EXPECT_TRUE(streams.coefficients.empty());
    // R(6): three zeros and 110.
    EXPECT_EQ(bitString(streams.skip), "00011000");
    // The fill is compared in full after decoding, so any write into a skipped block would show.
    Image screen(frame.width, frame.height, 0x5A5A5A);
    ASSERT_EQ(decodeInto(screen, streams), 1);
    EXPECT_TRUE(std::all_of(screen.pixels.begin(), screen.pixels.end(), [](uint32_t p) { return p == 0x5A5A5A; }));
}

TEST(ZaDoreRoundTripTest, BlackBlockEqualToItsPredictionCostsTwoBits)
{
    // Coding through encodeFull matters: against a separate black reference this block would be
    // skipped and cost no block bits.
    const Streams streams = encodeFull(Image(8, 8, 0x000000), 65);
    ASSERT_EQ(streams.result, 0);
    // Header, then 0 (palette block) and R(0) = 1; the skip stream is R(0) and R(0).
    EXPECT_EQ(bitString(streams.mode), "0"
                                       "100001000"
                                       "100001000"
                                       "101000001"
                                       "01"
                                       "00");
    // Two one-bit codes, then six zero bits to fill the byte.
    EXPECT_EQ(bitString(streams.skip), "11000000");
}

TEST(ZaDoreRoundTripTest, WideImagesUseTheLongSizeCode)
{
    // 256 is the first width that eight bits cannot hold; 255 would still fit the short code. The
    // substring checked below starts at 1 to pass over the header's leading bit, and the width is
    // the first size after it.
    const Image source = Testing::flatImage(256, 1);
    const Streams streams = encodeFull(source, 65);
    // S(256): one zero and 9 bits.
    EXPECT_EQ(bitString(streams.mode).substr(1, 10), "0100000000");
    Image decoded(256, 1);
    ASSERT_EQ(decodeInto(decoded, streams), 1);
    EXPECT_TRUE(Testing::sameColors(source, decoded));
}

TEST(ZaDoreRoundTripTest, BlockModesAgreeWithTheDecoder)
{
    const Image source = Testing::desktopImage(160, 48, 8);
    for (uint32_t mode : {0u, 1u, 2u}) {
        SCOPED_TRACE("block mode " + std::to_string(mode));
        // A new encoder for each mode, so no option or state carries over from the one before.
        ZaDoreEncoder encoder;
        encoder.set_quality(75);
        encoder.setOption(NcBlockMode, mode);
        Image reference(source.width, source.height, 0);
        const Streams streams = encodeWith(encoder, reference, source);
        ASSERT_EQ(streams.result, 0);
        // Must be the same fill as the reference: a block of the source that is already black is
        // skipped, and the decoder then leaves what is here.
        Image decoded(source.width, source.height, 0);
        ASSERT_EQ(decodeInto(decoded, streams), 1);
        EXPECT_GE(Testing::psnr(source, decoded), 30.0);
    }
}

TEST(ZaDoreRoundTripTest, StreamsThatDoNotFitAreReported)
{
    const Image source = Testing::photoImage(64, 64);
    ZaDoreEncoder encoder;
    encoder.set_quality(90);
    Image reference(source.width, source.height, 0);
    // The coefficient buffer has 32 guard bytes beyond the 64 the encoder is told about, and their
    // fill reveals a write past the capacity.
    std::vector<uint8_t> mode(64), coefficients(64 + 32, 0xEE), skip(64);
    int modeLength = 64, coefficientLength = 64, skipLength = 64;
    EXPECT_EQ(encoder.encode(reference.pixels.data(), 64, source.pixels.data(), 64, 64, 64, mode.data(), modeLength,
                             coefficients.data(), coefficientLength, skip.data(), skipLength),
              -1);
    // The stream that overflowed is marked by its own length, while the skip stream, which did
    // fit, still reports a usable one.
    EXPECT_EQ(coefficientLength, -1);
    EXPECT_GE(skipLength, 0);
    EXPECT_TRUE(std::all_of(coefficients.begin() + 64, coefficients.end(), [](uint8_t b) { return b == 0xEE; }))
        << "wrote past capacity";
}

TEST(ZaDoreRoundTripTest, PlanesRoundTrip)
{
    const Image source = Testing::photoImage(37, 21);
    // The chroma planes are half the luma size rounded up, 19 x 11, and interleaved, so one buffer
    // with rows of 38 bytes holds both.
    std::vector<uint8_t> luma(37 * 21), chroma(19 * 11 * 2);
    for (uint32_t y = 0; y < 21; ++y)
        for (uint32_t x = 0; x < 37; ++x)
            luma[y * 37 + x] = static_cast<uint8_t>(source.at(x, y) >> 8);
    // Each row rises by 2 per byte and each row starts 3 higher, with odd bytes, the second chroma
    // plane, raised by 40. The largest value is 60 + 74 + 30 + 40 = 204, so nothing wraps.
    for (size_t i = 0; i < chroma.size(); ++i)
        chroma[i] = static_cast<uint8_t>(60 + (i % 38) * 2 + (i / 38) * 3 + (i & 1) * 40);
    // The last two numbers of each plane are the distance between samples and between rows, in
    // bytes. The third plane is the second one's buffer shifted by a byte.
    const plane_t planes[3] = {
        {luma.data(), 37, 21, 1, 37}, {chroma.data(), 19, 11, 2, 38}, {chroma.data() + 1, 19, 11, 2, 38}};
    ZaDoreEncoder encoder;
    std::vector<uint8_t> coded(ZaDoreEncoder::max_stream_size(37, 21) * 2);
    int length = static_cast<int>(coded.size());
    ASSERT_GT(encoder.encode_planes(planes, 3, coded.data(), length), 0);
    coded.resize(static_cast<size_t>(length));
    // No quality was set on this encoder, so this is the planar default from construction.
    EXPECT_EQ(coded[0], 65) << "the planar quality leads the stream";

    std::vector<uint8_t> lumaOut(luma.size()), chromaOut(chroma.size());
    const plane_t out[3] = {
        {lumaOut.data(), 37, 21, 1, 37}, {chromaOut.data(), 19, 11, 2, 38}, {chromaOut.data() + 1, 19, 11, 2, 38}};
    ZaDoreDecoder decoder;
    ASSERT_EQ(decoder.decode_planes(out, 3, coded.data(), coded.size()), 1);
    // Indexes both vectors by the size of the first, so they must be equally long. The bytes are
    // promoted to int before subtraction, so a negative difference squares correctly.
    auto mse = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        double error = 0;
        for (size_t i = 0; i < a.size(); ++i)
            error += (a[i] - b[i]) * (a[i] - b[i]);
        return error / static_cast<double>(a.size());
    };
    // The luma carries the photo's grain; the chroma planes are smooth ramps.
    EXPECT_LT(mse(luma, lumaOut), 40.0);
    EXPECT_LT(mse(chroma, chromaOut), 8.0);

    // With room for one byte the call must fail, and the length, which went in as the capacity,
    // must come back as -1.
    int tiny = 1;
    std::vector<uint8_t> small(1);
    EXPECT_EQ(encoder.encode_planes(planes, 3, small.data(), tiny), -1);
    EXPECT_EQ(tiny, -1);
}

TEST(ZaDoreRoundTripTest, EveryTruncationIsRejectedCleanly)
{
    const Image source = Testing::desktopImage(40, 24, 5);
    const Streams streams = encodeFull(source, 70);
    ASSERT_EQ(streams.result, 0);
    // One decoder takes all the rejected streams, so state left behind by a failure would disturb
    // a later call, at the latest the intact decode at the end.
    ZaDoreDecoder decoder;
    for (int part = 0; part < 3; ++part) {
        const std::vector<uint8_t>& whole =
            part == 0 ? streams.mode : (part == 1 ? streams.coefficients : streams.skip);
        // Runs from the empty stream to one byte short of the whole, so even the loss of the last
        // byte has to be noticed.
        for (size_t cut = 0; cut < whole.size(); ++cut) {
            // A fresh copy for each cut: exactly one stream is shortened while the other two stay
            // whole.
            Streams shorter = streams;
            std::vector<uint8_t>& target = part == 0 ? shorter.mode : (part == 1 ? shorter.coefficients : shorter.skip);
            target.resize(cut);
            Image screen(source.width, source.height);
            EXPECT_EQ(decodeInto(screen, shorter, &decoder), -1) << "part " << part << " cut at " << cut;
        }
    }
    Image screen(source.width, source.height);
    EXPECT_EQ(decodeInto(screen, streams, &decoder), 1) << "a rejected payload leaves the decoder usable";
}

TEST(ZaDoreRoundTripTest, ImageLargerThanTheCallersIsRejected)
{
    const Streams streams = encodeFull(Testing::flatImage(40, 20), 65);
    // One column narrower than the coded 40 x 20 image.
    std::vector<uint32_t> small(39 * 20, 0x111111);
    ZaDoreDecoder decoder;
    EXPECT_EQ(decoder.decode(small.data(), 39, 39, 20, streams.mode.data(), streams.mode.size(),
                             streams.coefficients.data(), streams.coefficients.size(), streams.skip.data(),
                             streams.skip.size()),
              -1);
    // Rejection has to come before the first pixel is written.
    EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](uint32_t p) { return p == 0x111111; }));
    // Now only the height is too small. The claimed 40 * 19 = 760 pixels still lie within the 39 *
    // 20 = 780 of the buffer.
    EXPECT_EQ(decoder.decode(small.data(), 40, 40, 19, streams.mode.data(), streams.mode.size(),
                             streams.coefficients.data(), streams.coefficients.size(), streams.skip.data(),
                             streams.skip.size()),
              -1);
}

TEST(ZaDoreEncoderTest, TablesHoldTheirGoldenValues)
{
    ZaDoreEncoder encoder;
    // The planar tables for quality 65, installed at construction.
    EXPECT_EQ(encoder.video_table(0)[0], 7067);
    EXPECT_EQ(encoder.video_table(0)[63], 824);
    EXPECT_EQ(encoder.video_table(1)[63], 412);
    encoder.set_quality(101);
    const int32_t fixed[4][4] = {{16384, 15420, 20724, 15420},
                                 {15420, 14512, 19504, 14512},
                                 {20724, 19504, 26213, 19504},
                                 {15420, 14512, 19504, 14512}};
    // All four tables repeat the same 4 x 4 pattern over their 8 x 8 entries: index 18 is row 2,
    // column 2 and gives 26213, and index 63 is row 7, column 7, which folds to 3, 3 and gives
    // 14512.
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(encoder.quant_table(t)[i], fixed[(i / 8) % 4][(i % 8) % 4]) << t << "/" << i;
}

TEST(ZaDoreEncoderTest, ForwardTransformOfAFlatBlockIsItsDc)
{
    int16_t samples[64], coefficients[64];
    std::fill_n(samples, 64, 100);
    ZaDoreEncoder::forward_transform(samples, coefficients);
    // The first coefficient is the plain sum of the samples, 64 * 100, with no scaling. At that
    // gain a flat block of 512 would already reach 32768, beyond int16_t.
    EXPECT_EQ(coefficients[0], 6400);
    for (int i = 1; i < 64; ++i)
        EXPECT_EQ(coefficients[i], 0) << i;
}

} // namespace
