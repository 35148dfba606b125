// The RERUZ encoder against the RERUZ decoder on generated desktop content.
#include "Extensions/Kinetra/Encoders/RERUZ/RERUZ_Encoder.h"
#include "Extensions/Kinetra/Encoders/testing/DesktopImages.h"
#include "video/RERUZ/RERUZ_Decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using Testing::Image;

namespace {

// Runs generated images through the encoder and decoder and checks colours, PSNR, stream sizes and
// error codes. Most tests go through two helpers: one encodes a whole image or the changes against
// a previous one, the other decodes into an image that may already hold a frame. Tests about
// overflow or lasting errors drive an encoder directly, since they need one object across several
// calls. The remaining tests look below whole images, at the bit strings of the prefix codes, the
// quantiser tables and the transforms. Some streams can also be kept on disk as fuzzing seeds.
struct Encoded {
    uint32_t result = 0;
    std::vector<uint8_t> bytes;
};

// Uses a new encoder for each call, so no state passes between calls. With previous set, the
// encoder works on changes and may write to that image through the row pointers, so pass a copy if
// the old frame is still needed. The caller must check result.
Encoded encode(const Image& image, uint32_t quality, bool boost = false, Image* previous = nullptr)
{
    RERUZ_Encoder encoder;
    EXPECT_EQ(encoder.set_compression_quality(quality), 0u);
    encoder.setQualityBoost(boost);
    Encoded out;
    out.bytes.resize(RERUZ_Encoder::max_stream_size(image.width, image.height));
    std::vector<const uint32_t*> rows(image.height);
    for (uint32_t y = 0; y < image.height; ++y)
        rows[y] = image.pixels.data() + static_cast<size_t>(y) * image.width;
    size_t length = 0;
    if (previous) {
        std::vector<uint32_t*> previousRows = previous->rows();
        out.result = encoder.encode_changes(image.width, image.height, length, out.bytes.data(), out.bytes.size(),
                                            rows.data(), previousRows.data());
    } else {
        out.result =
            encoder.encode_image(image.width, image.height, length, out.bytes.data(), out.bytes.size(), rows.data());
    }
    // Cuts the worst-case buffer to the coded length, so that size comparisons and truncation
    // tests see the stream alone.
    out.bytes.resize(length);
    return out;
}

// Without a decoder argument a fresh one is used. The target's pixels matter beforehand: a stream
// of changes leaves uncoded areas as they were, so the target must already hold the previous
// frame.
uint32_t decodeInto(Image& target, const std::vector<uint8_t>& stream, RERUZ_Decoder* decoder = nullptr)
{
    RERUZ_Decoder own;
    RERUZ_Decoder& d = decoder ? *decoder : own;
    std::vector<uint32_t*> rows = target.rows();
    return d.decode_image(target.width, target.height, stream.data(), stream.size(), rows.data());
}

// Writes streams as fuzzing seeds when TELVANE_WRITE_SEEDS names a folder.
void keepSeed(const std::string& name, uint32_t width, uint32_t height, const std::vector<uint8_t>& stream)
{
    const char* folder = std::getenv("TELVANE_WRITE_SEEDS");
    // The header below stores each dimension minus one in a single byte, so 256 is the largest
    // size that fits: it becomes 255, while 257 would wrap to 0.
    if (!folder || stream.size() > 4096 || width > 256 || height > 256)
        return;
    std::ofstream file(std::string(folder) + "/reruz-" + name, std::ios::binary);
    // Two bytes per dimension, low byte first, each less one: 128 x 64 is written as 127, 0, 63,
    // 0.
    const uint8_t size[4] = {static_cast<uint8_t>(width - 1), 0, static_cast<uint8_t>(height - 1), 0};
    file.write(reinterpret_cast<const char*>(size), 4);
    file.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
}

struct Content {
    const char* name;
    Image (*make)(uint32_t, uint32_t);
    // True demands exact colours after a round trip at each tested quality; false applies the PSNR
    // limits instead.
    bool lossless;
};

// The lambdas are needed because a function pointer carries no default arguments, and the
// generators take further parameters. Having no captures, they convert to the plain pointer type.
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

// Only 131 x 47, 200 x 120 and 257 x 71 reach 64 x 40 and so face the per-quality PSNR limits. The
// smaller ones test cells that are only partly covered by the image.
const Size kSizes[] = {{1, 1}, {5, 3}, {13, 8}, {12, 9}, {37, 17}, {64, 16}, {131, 47}, {200, 120}, {257, 71}};

// The least PSNR (dB) each quality must reach on the lossy contents at a size of at least 64 x 40.
// Smaller images squeeze whole gradients into a few pixels; they must reach 36 dB at quality 100.
struct QualityBound {
    uint32_t quality;
    double minPsnr;
};
// Keep the qualities rising: the round-trip test compares each PSNR with that of the entry before
// it.
const QualityBound kQualities[] = {{10, 26.0}, {40, 30.0}, {70, 31.0}, {100, 40.0}};
constexpr double kSmallImageMinPsnr = 36.0;

class RERUZRoundTrip : public ::testing::TestWithParam<std::tuple<Content, Size>> {};

TEST_P(RERUZRoundTrip, DecodesWhatWasEncoded)
{
    const Content& content = std::get<0>(GetParam());
    const Size size = std::get<1>(GetParam());
    const Image source = content.make(size.width, size.height);
    // Starting at zero lets the first quality pass the comparison with its predecessor.
    double previousPsnr = 0;
    for (const QualityBound& bound : kQualities) {
        SCOPED_TRACE("quality " + std::to_string(bound.quality));
        const Encoded encoded = encode(source, bound.quality);
        ASSERT_EQ(encoded.result, 0u);
        // Filled with a conspicuous colour, so a pixel the decoder skips counts as an error
        // instead of matching by chance.
        Image decoded(size.width, size.height, 0xFF00FF);
        ASSERT_EQ(decodeInto(decoded, encoded.bytes), 0u);
        if (bound.quality == 70)
            keepSeed(std::string(content.name) + "-" + std::to_string(size.width) + "x" + std::to_string(size.height),
                     size.width, size.height, encoded.bytes);
        const double quality = Testing::psnr(source, decoded);
        // Lossless contents leave the loop body here and never reach the PSNR limits or the
        // comparison between qualities.
        if (content.lossless) {
            EXPECT_TRUE(Testing::sameColors(source, decoded));
            continue;
        }
        if (size.width >= 64 && size.height >= 40) {
            EXPECT_GE(quality, bound.minPsnr);
        } else if (bound.quality == 100) {
            EXPECT_GE(quality, kSmallImageMinPsnr);
        }
        // Higher quality is never worse beyond rounding noise.
        EXPECT_GE(quality, previousPsnr - 0.2);
        previousPsnr = quality;
    }
}

INSTANTIATE_TEST_SUITE_P(Contents, RERUZRoundTrip,
                         ::testing::Combine(::testing::ValuesIn(kContents), ::testing::ValuesIn(kSizes)),
                         [](const ::testing::TestParamInfo<RERUZRoundTrip::ParamType>& info) {
                             const Size size = std::get<1>(info.param);
                             // Test names must be unique and may hold only letters, digits and
                             // underscores, hence forms such as text_37x17.
                             return std::string(std::get<0>(info.param).name) + "_" + std::to_string(size.width) + "x" +
                                    std::to_string(size.height);
                         });

TEST(RERUZRoundTripTest, QualityImprovesPsnrOnPhotoContent)
{
    const Image source = Testing::photoImage(96, 64);
    double psnr[2];
    const uint32_t qualities[2] = {20, 90};
    for (int i = 0; i < 2; ++i) {
        Image decoded(source.width, source.height);
        ASSERT_EQ(decodeInto(decoded, encode(source, qualities[i]).bytes), 0u);
        psnr[i] = Testing::psnr(source, decoded);
    }
    // A gain of 3 dB means the mean squared error has roughly halved.
    EXPECT_GT(psnr[1], psnr[0] + 3);
}

TEST(RERUZRoundTripTest, QualityBoostKeepsEdgesInPhotoAreas)
{
    // Text over a photo forces DCT cells with hard edges, which the boost codes with finer tables.
    Image source = Testing::photoImage(128, 64);
    const Image text = Testing::textImage(128, 64);
    // Copies only the pixels that have exactly the text colour, which leaves the photo visible
    // between the strokes.
    for (size_t i = 0; i < source.pixels.size(); ++i)
        if (text.pixels[i] == 0x101010)
            source.pixels[i] = 0x101010;
    Image plain(source.width, source.height), boosted(source.width, source.height);
    const Encoded withoutBoost = encode(source, 50, false);
    const Encoded withBoost = encode(source, 50, true);
    ASSERT_EQ(decodeInto(plain, withoutBoost.bytes), 0u);
    ASSERT_EQ(decodeInto(boosted, withBoost.bytes), 0u);
    EXPECT_GT(Testing::psnr(source, boosted), Testing::psnr(source, plain));
    keepSeed("boost-128x64", 128, 64, withBoost.bytes);
}

TEST(RERUZRoundTripTest, ChangedBlocksOnlyAreCodedAndApplied)
{
    const Image first = Testing::textImage(150, 70, 7);
    // A separate copy, because encoding the changes updates it in place; the test later expects it
    // to equal the second frame.
    Image previous = first;
    Image screen(first.width, first.height);
    // The decoder's side must hold the first frame before the changes can be applied to it.
    ASSERT_EQ(decodeInto(screen, encode(first, 70).bytes), 0u);

    Image second = first;
    Testing::fillRect(second, 20, 10, 30, 12, 0x2050A0);
    // This rectangle ends at 141 + 9 = 150 and 60 + 10 = 70, the image's bottom right corner, so a
    // changed block cut off by both edges is covered.
    Testing::fillRect(second, 141, 60, 9, 10, 0x000000);
    const Encoded delta = encode(second, 70, false, &previous);
    ASSERT_EQ(delta.result, 0u);
    const Encoded full = encode(second, 70);
    EXPECT_LT(delta.bytes.size(), full.bytes.size());
    EXPECT_TRUE(Testing::sameColors(previous, second)) << "the previous frame takes the coded changes";
    ASSERT_EQ(decodeInto(screen, delta.bytes), 0u);
    EXPECT_TRUE(Testing::sameColors(screen, second));
    keepSeed("delta-150x70", 150, 70, delta.bytes);
}

TEST(RERUZRoundTripTest, UnchangedFrameIsTwentyBits)
{
    const Image frame = Testing::desktopImage(64, 40);
    Image previous = frame;
    // Frame and previous are equal, so no block is coded. The bits are 010111100, 00 and
    // 010101100, which regroup as 01011110, 00001010 and 1100 plus four zeros of padding.
    const Encoded encoded = encode(frame, 70, false, &previous);
    ASSERT_EQ(encoded.result, 0u);
    // 188 in 9 bits, update mode 0 in 2 bits, 172 in 9 bits, padded with zeros.
    EXPECT_EQ(encoded.bytes, (std::vector<uint8_t>{0x5E, 0x0A, 0xC0}));
    // The colour occurs nowhere in the stream, so finding it in all pixels afterwards shows that
    // the decoder wrote nothing.
    Image screen(frame.width, frame.height, 0x123456);
    ASSERT_EQ(decodeInto(screen, encoded.bytes), 0u);
    EXPECT_TRUE(std::all_of(screen.pixels.begin(), screen.pixels.end(), [](uint32_t p) { return p == 0x123456; }));
}

TEST(RERUZRoundTripTest, UniformImageCostsFewBitsPerStrip)
{
    const Image frame(256, 64, 0x336699);
    const Encoded encoded = encode(frame, 70);
    ASSERT_EQ(encoded.result, 0u);
    EXPECT_LE(encoded.bytes.size(), 16u);
    EXPECT_EQ(encoded.bytes[0], 0x5E);
    // The top three bits are the last bit of the 9-bit start marker, 0, and the two mode bits, 10;
    // together they read 010, which is 2.
    EXPECT_EQ(encoded.bytes[1] >> 5, 0x2) << "update mode 2 follows the start marker";
    Image decoded(256, 64);
    ASSERT_EQ(decodeInto(decoded, encoded.bytes), 0u);
    EXPECT_TRUE(Testing::sameColors(decoded, frame));
}

TEST(RERUZRoundTripTest, FrameThatDoesNotFitIsReportedAndCanBeCodedAgain)
{
    const Image first = Testing::photoImage(64, 32);
    Image previous(first.width, first.height, 0);
    const Image original = previous;
    // The same encoder is used for both attempts on purpose: an overflow must not stick to it,
    // unlike an invalid size or quality.
    RERUZ_Encoder encoder;
    ASSERT_EQ(encoder.set_compression_quality(80), 0u);
    std::vector<const uint32_t*> rows(first.height);
    for (uint32_t y = 0; y < first.height; ++y)
        rows[y] = first.pixels.data() + static_cast<size_t>(y) * first.width;
    std::vector<uint32_t*> previousRows = previous.rows();
    std::vector<uint8_t> small(40, 0xEE);
    // The encoder is told only of the first 40 bytes; the 16 after them must keep their fill
    // value.
    std::vector<uint8_t> guard(small.size() + 16, 0xEE);
    // A nonzero start shows that the encoder itself sets the length to 0 on overflow.
    size_t length = 99;
    EXPECT_EQ(encoder.encode_changes(first.width, first.height, length, guard.data(), small.size(), rows.data(),
                                     previousRows.data()),
              uint32_t(RERUZ_Base::OutputOverflow));
    EXPECT_EQ(length, 0u);
    EXPECT_TRUE(std::all_of(guard.begin() + small.size(), guard.end(), [](uint8_t b) { return b == 0xEE; }))
        << "wrote past capacity";
    EXPECT_EQ(previous.pixels, original.pixels) << "a frame that did not fit must not update the previous frame";

    std::vector<uint8_t> big(RERUZ_Encoder::max_stream_size(first.width, first.height));
    // The retry compares with the same previous rows. Had the failed attempt updated them, blocks
    // would count as unchanged and be missing from this stream.
    ASSERT_EQ(encoder.encode_changes(first.width, first.height, length, big.data(), big.size(), rows.data(),
                                     previousRows.data()),
              0u);
    big.resize(length);
    // Black like the previous frame at the start, since blocks left out of the stream keep what is
    // here.
    Image decoded(first.width, first.height, 0);
    ASSERT_EQ(decodeInto(decoded, big), 0u);
    EXPECT_GE(Testing::psnr(first, decoded), 31.0);
}

// Every capacity short of the stream, photo cells full of coefficients included: the overflow is
// reported, nothing lands beyond the capacity and what was written is the stream's beginning.
TEST(RERUZRoundTripTest, EveryShortCapacityOverflowsWithinItsBytes)
{
    const Image image = Testing::desktopImage(96, 40);
    const Encoded full = encode(image, 95, true);
    ASSERT_EQ(full.result, 0u);
    std::vector<const uint32_t*> rows(image.height);
    for (uint32_t y = 0; y < image.height; ++y)
        rows[y] = image.pixels.data() + static_cast<size_t>(y) * image.width;
    // One encoder serves all capacities, so anything an overflow left behind would spoil a later
    // round. Quality and boost must match those of the reference stream.
    RERUZ_Encoder encoder;
    ASSERT_EQ(encoder.set_compression_quality(95), 0u);
    encoder.setQualityBoost(true);
    std::vector<uint8_t> out(full.bytes.size() + 16);
    // The bound is inclusive: the last round offers exactly the stream's size and must succeed, so
    // the encoder may not ask for spare room.
    for (size_t capacity = 0; capacity <= full.bytes.size(); ++capacity) {
        std::fill(out.begin(), out.end(), 0xEE);
        size_t length = 99;
        const uint32_t result =
            encoder.encode_image(image.width, image.height, length, out.data(), capacity, rows.data());
        const bool fits = capacity == full.bytes.size();
        ASSERT_EQ(result, fits ? 0u : uint32_t(RERUZ_Base::OutputOverflow)) << "capacity " << capacity;
        ASSERT_EQ(length, fits ? full.bytes.size() : 0u) << "capacity " << capacity;
        // Compares all bytes up to the capacity, so the encoder has to fill the short buffer to
        // its end rather than stop early.
        ASSERT_TRUE(std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(capacity), full.bytes.begin()))
            << "capacity " << capacity;
        ASSERT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(capacity), out.end(),
                                [](uint8_t b) { return b == 0xEE; }))
            << "wrote past capacity " << capacity;
    }
}

TEST(RERUZRoundTripTest, NoiseAtFullQualityFitsTheStatedBound)
{
    Image noise(67, 45);
    Testing::Random random(9);
    for (uint32_t& p : noise.pixels)
        p = random.next() & 0xFFFFFF;
    // The helper offers exactly max_stream_size bytes, so a zero result means the bound held for
    // noise, which leaves little to compress.
    const Encoded encoded = encode(noise, 100, true);
    ASSERT_EQ(encoded.result, 0u);
    Image decoded(noise.width, noise.height);
    ASSERT_EQ(decodeInto(decoded, encoded.bytes), 0u);
    EXPECT_GE(Testing::psnr(noise, decoded), 30.0);
}

TEST(RERUZRoundTripTest, DecoderCarriesNothingBetweenImages)
{
    const Image a = Testing::desktopImage(90, 50, 11), b = Testing::photoImage(90, 50, 12);
    const Encoded ea = encode(a, 60), eb = encode(b, 60);
    // Decodes both images in turn; the second result is compared with a fresh decoder's output,
    // not with the source, because the coding is lossy.
    RERUZ_Decoder shared;
    Image first(a.width, a.height), second(b.width, b.height), fresh(b.width, b.height);
    ASSERT_EQ(decodeInto(first, ea.bytes, &shared), 0u);
    ASSERT_EQ(decodeInto(second, eb.bytes, &shared), 0u);
    ASSERT_EQ(decodeInto(fresh, eb.bytes), 0u);
    EXPECT_EQ(second.pixels, fresh.pixels);
}

TEST(RERUZRoundTripTest, EveryTruncationIsRejectedCleanly)
{
    const Image source = Testing::desktopImage(48, 40, 5);
    const Encoded encoded = encode(source, 70);
    ASSERT_EQ(encoded.result, 0u);
    // Runs from an empty stream to one that lacks only its last byte. Either error code is
    // accepted, as a short cut may remove the start marker itself.
    for (size_t cut = 0; cut < encoded.bytes.size(); ++cut) {
        const std::vector<uint8_t> part(encoded.bytes.begin(), encoded.bytes.begin() + static_cast<ptrdiff_t>(cut));
        Image target(source.width, source.height);
        const uint32_t result = decodeInto(target, part);
        EXPECT_TRUE(result == RERUZ_Base::CorruptStream || result == RERUZ_Base::NoStartMarker)
            << "cut at " << cut << ": " << result;
    }
}

TEST(RERUZEncoderTest, InvalidSizesAndQualitiesAreSticky)
{
    RERUZ_Encoder encoder;
    EXPECT_EQ(encoder.set_compression_quality(101), uint32_t(RERUZ_Base::InvalidQuality));
    // A valid quality still returns the earlier error, so an encoder that has failed this way has
    // to be replaced.
    EXPECT_EQ(encoder.set_compression_quality(50), uint32_t(RERUZ_Base::InvalidQuality));

    RERUZ_Encoder sized;
    ASSERT_EQ(sized.set_compression_quality(50), 0u);
    uint8_t out[16];
    size_t length = 0;
    const uint32_t* rows[1] = {nullptr};
    EXPECT_EQ(sized.encode_image(0, 1, length, out, sizeof out, rows), uint32_t(RERUZ_Base::InvalidDimensions));
    const uint32_t pixel = 0;
    // The second call has a valid size and a readable row, so its error can only come from the
    // call before.
    rows[0] = &pixel;
    EXPECT_EQ(sized.encode_image(1, 1, length, out, sizeof out, rows), uint32_t(RERUZ_Base::InvalidDimensions));
}

// Bit strings of the two prefix codes.
struct CodeCase {
    const char* name;
    // 0 selects encode_0; other values select encode_1.
    int code;
    uint32_t value;
    uint32_t k;
    const char* bits;
};

// Each code is a run of 1 bits naming a group, a 0, then the offset within the group. With code 0
// and k = 3 the groups start at 0, 8 and 24 with 3, 4 and 5 offset bits, so 23 = 8 + 15 gives 10
// 1111. With code 1 and k = 2 they start at 0, 4, 8, 16 and 24 with 2, 2, 3, 3 and 4 bits, so
// widths grow more slowly.
const CodeCase kCodes[] = {
    {"e0_k3_0", 0, 0, 3, "0000"},
    {"e0_k3_7", 0, 7, 3, "0111"},
    {"e0_k3_8", 0, 8, 3, "100000"},
    {"e0_k3_23", 0, 23, 3, "101111"},
    {"e0_k3_24", 0, 24, 3, "11000000"},
    {"e0_k0_0", 0, 0, 0, "0"},
    {"e1_k2_3", 1, 3, 2, "011"},
    {"e1_k2_4", 1, 4, 2, "1000"},
    {"e1_k2_8", 1, 8, 2, "110000"},
    {"e1_k2_16", 1, 16, 2, "1110000"},
    {"e1_k2_24", 1, 24, 2,
     "11110"
     "0000"},
    {"e1_k2_56", 1, 56, 2,
     "1111110"
     "00000"},
    {"e1_k2_88", 1, 88, 2,
     "11111110"
     "000000"},
    {"e1_k0_0", 1, 0, 0, "0"},
    {"e1_k1_2", 1, 2, 1, "100"},
    // More 1 bits than one write of the coder takes at once.
    {"e1_k0_26_ones", 1, 8388619, 0,
     "11111111111111111111111111"
     "0"
     "00000000000000000000101"},
};

class RERUZCodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(RERUZCodeTest, WritesTheBitString)
{
    const CodeCase& c = GetParam();
    RERUZ_Encoder encoder;
    // Eight bytes suffice for the longest case: 26 ones, a zero and 23 offset bits make 50 bits,
    // or 7 bytes.
    uint8_t out[8] = {};
    encoder.start_writer(out, sizeof out);
    if (c.code == 0)
        encoder.encode_0(c.value, c.k);
    else
        encoder.encode_1(c.value, c.k);
    const size_t bytes = encoder.stop();
    std::string bits;
    // Unpacks each byte from its highest bit down, the order in which the writer fills it.
    for (size_t i = 0; i < bytes; ++i)
        for (int b = 7; b >= 0; --b)
            bits += ((out[i] >> b) & 1) ? '1' : '0';
    const std::string expected(c.bits);
    EXPECT_EQ(bits.substr(0, expected.size()), expected);
    EXPECT_EQ(bits.find('1', expected.size()), std::string::npos) << "padding is zero bits";
    // Rounds up to whole bytes: 4 bits take 1 byte and 50 bits take 7.
    EXPECT_EQ(bytes, (expected.size() + 7) / 8);
}

INSTANTIATE_TEST_SUITE_P(Codes, RERUZCodeTest, ::testing::ValuesIn(kCodes),
                         [](const ::testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

TEST(RERUZEncoderTest, EncoderTablesFollowTheQuality)
{
    RERUZ_Encoder encoder;
    ASSERT_EQ(encoder.set_compression_quality(100), 0u);
    // At quality 100 the fine tables equal the normal ones scaled by their base steps only.
    for (int n = 1; n < 64; ++n) {
        // The table entries are multipliers that shrink as the base step grows, so multiplying by
        // the step cancels it and leaves the quality's scale, which must agree between the two
        // tables within 1%.
        const double normal = encoder.quant_table(0)[n] * double(RERUZ_Base::DCT_Quantizer[0][n]);
        const double fine = encoder.quant_table(2)[n] * double(RERUZ_Base::DCT_Quantizer[2][n]);
        EXPECT_NEAR(normal / fine, 1.0, 0.01) << n;
    }
    // Taken by value before the quality changes, because setting it refills the table; a lower
    // quality must give a smaller multiplier.
    const int32_t top = encoder.quant_table(0)[0];
    ASSERT_EQ(encoder.set_compression_quality(0), 0u);
    EXPECT_LT(encoder.quant_table(0)[0], top);
}

TEST(RERUZEncoderTest, ForwardThenInverseTransformRestoresAFlatCell)
{
    // The forward transform with unit multipliers and the inverse with unit steps undo each other
    // on a flat cell: only the DC survives.
    int32_t unit[64];
    std::fill_n(unit, 64, 65536);
    int32_t plane[64];
    std::fill_n(plane, 64, 40 << 16);
    RERUZ_Encoder::forward_dct(unit, plane);
    for (int i = 1; i < 64; ++i)
        EXPECT_EQ(plane[i], 0) << i;
    // Each pass adds eight equal inputs into the first output, so two passes scale the flat value
    // by 8 * 8 = 64.
    EXPECT_EQ(plane[0], (64 * 40) << 16);
    int64_t values[64] = {};
    // The inverse gets the value without the factor of 64, since it spreads the DC over the cell
    // unchanged.
    values[0] = 40 << 16;
    RERUZ_Decoder::inverse_dct(values);
    for (int64_t v : values)
        EXPECT_EQ(v, 40 << 16);
}

} // namespace
