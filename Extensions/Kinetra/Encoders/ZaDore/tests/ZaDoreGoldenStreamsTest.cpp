// Fingerprints of the encoder's streams and the decoder's pixels on fixed content: the fast paths
// of both must leave every byte and pixel as the plain loops made them. A change of format or of
// arithmetic shows here as a changed fingerprint.
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreEncoder.h"
#include "Extensions/Kinetra/Encoders/testing/DesktopImages.h"
#include "video/ZaDore/ZaDoreDecoder.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

using Testing::Image;

namespace {

// Hashes bytes in the 64-bit FNV-1a manner, xor first and then multiply, with the product wrapping
// modulo 2^64. The state runs on across add() calls, so the order of the calls is part of the
// result.
class Fingerprint {
public:
    void add(const uint8_t* bytes, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            m_hash = (m_hash ^ bytes[i]) * 0x100000001b3ull;
        // The length too, so that bytes moved between streams change it.
        for (int i = 0; i < 8; ++i)
            m_hash = (m_hash ^ ((n >> (8 * i)) & 0xFF)) * 0x100000001b3ull;
    }
    void add(const std::vector<uint8_t>& v) { add(v.data(), v.size()); }
    // Hashes the words as they lie in memory, top byte included, so the recorded pixel values also
    // depend on the machine's byte order. The length mixed in counts bytes, not words.
    void add(const std::vector<uint32_t>& v) { add(reinterpret_cast<const uint8_t*>(v.data()), v.size() * 4); }
    uint64_t value() const { return m_hash; }

private:
    uint64_t m_hash = 0xcbf29ce484222325ull;
};

// One content with its settings and the two values expected from it. make is a plain function
// pointer, so a lambda given for it must capture nothing.
struct GoldenCase {
    const char* name;
    Image (*make)();
    int quality;
    uint32_t blockMode;
    bool boost;
    uint64_t streams;
    uint64_t pixels;
};

// Noise spans every colour: the colour transform's extremes and the coefficient codes' long forms.
Image noiseImage()
{
    // Neither side is a multiple of 8: 67 = 8 * 8 + 3 and 45 = 5 * 8 + 5, which leaves partial
    // blocks at the right and bottom edges.
    Image image(67, 45);
    Testing::Random random(77);
    for (uint32_t& p : image.pixels)
        p = random.next() & 0xFFFFFF;
    return image;
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
const GoldenCase kCases[] = {
    {"desktop_q85", [] { return Testing::desktopImage(323, 181, 21); }, 85, 1, true, 0x62b978ed65cd59f4ull,
     0x3d5aed1638f86e8ull},
    {"desktop_q95_noboost", [] { return Testing::desktopImage(323, 181, 22); }, 95, 1, false, 0x1c481bea1f0c4ca6ull,
     0x3740c5b27d532c2eull},
    {"desktop_q30_mode2", [] { return Testing::desktopImage(200, 120, 23); }, 30, 2, true, 0x7ac79b989b9c25cull,
     0x106fb1de7c367a34ull},
    {"photo_q65_dctonly", [] { return Testing::photoImage(131, 47); }, 65, 0, true, 0xaa02d58a48adedbaull,
     0x5ac6b4264023ca09ull},
    {"photo_q101", [] { return Testing::photoImage(64, 40); }, 101, 1, true, 0x59a24fafd2aff244ull,
     0xb9352a44155cbaull},
    {"text_q85", [] { return Testing::textImage(257, 71); }, 85, 1, true, 0xe67be85725ac2112ull, 0xfc1a4b8c18480a16ull},
    {"noise_q100", noiseImage, 100, 1, true, 0xef3ed63be8b7b78dull, 0x8df2357d91e83adbull},
    {"noise_q5_dctonly", noiseImage, 5, 0, true, 0x9b56a488f836ba58ull, 0xe461b4f040dce93ull},
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the raw bytes of the struct.
void PrintTo(const GoldenCase& c, std::ostream* os)
{
    *os << c.name;
}

class ZaDoreGoldenStreams : public testing::TestWithParam<GoldenCase> {};

TEST_P(ZaDoreGoldenStreams, StreamsAndPixelsKeepTheirFingerprints)
{
    const GoldenCase& c = GetParam();
    const Image source = c.make();
    ZaDoreEncoder encoder;
    encoder.set_quality(c.quality);
    encoder.setOption(NcBlockMode, c.blockMode);
    encoder.setOption(NcQualityBoost, c.boost);
    const size_t capacity = ZaDoreEncoder::max_stream_size(source.width, source.height);
    std::vector<uint8_t> mode(capacity), coefficients(capacity), skip(capacity);
    // The lengths go in as capacities and come back as the bytes used, so each buffer is cut to
    // its length before it is hashed.
    int modeLength = static_cast<int>(capacity), coefficientLength = modeLength, skipLength = modeLength;
    // A block that equals the reference is skipped, not coded, so this black start helps decide
    // what the streams hold.
    Image reference(source.width, source.height, 0);
    ASSERT_EQ(encoder.encode(reference.pixels.data(), static_cast<int>(source.width), source.pixels.data(),
                             static_cast<int>(source.width), source.width, source.height, mode.data(), modeLength,
                             coefficients.data(), coefficientLength, skip.data(), skipLength),
              0);
    mode.resize(static_cast<size_t>(modeLength));
    coefficients.resize(static_cast<size_t>(coefficientLength));
    skip.resize(static_cast<size_t>(skipLength));
    Fingerprint streams;
    streams.add(mode);
    streams.add(coefficients);
    streams.add(skip);

    // Skipped blocks keep this fill, so it can reach the pixel fingerprint and must stay as it is.
    Image decoded(source.width, source.height, 0x123456);
    ZaDoreDecoder decoder;
    // The decoder reports success as 1, the encoder's encode() as 0.
    ASSERT_EQ(decoder.decode(decoded.pixels.data(), static_cast<int>(decoded.width), static_cast<int>(decoded.width),
                             static_cast<int>(decoded.height), mode.data(), mode.size(), coefficients.data(),
                             coefficients.size(), skip.data(), skip.size()),
              1);
    Fingerprint pixels;
    pixels.add(decoded.pixels);
    // A mismatch prints the new value in the notation of the case table.
    EXPECT_EQ(streams.value(), c.streams) << std::hex << "0x" << streams.value();
    EXPECT_EQ(pixels.value(), c.pixels) << std::hex << "0x" << pixels.value();
}

INSTANTIATE_TEST_SUITE_P(Contents, ZaDoreGoldenStreams, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

TEST(ZaDoreGoldenPlanes, PlanarStreamAndSamplesKeepTheirFingerprints)
{
    constexpr int kWidth = 45, kHeight = 29;
    std::vector<uint8_t> samples(kWidth * kHeight);
    Testing::Random random(5);
    // Two samples in three follow a ramp that wraps at 256, and the third is random: index 37
    // gives 37 * 7 = 259, stored as 3.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<uint8_t>((i % 3 == 0) ? random.next() : i * 7);
    const plane_t in = {samples.data(), kWidth, kHeight, 1, kWidth};
    ZaDoreEncoder encoder;
    encoder.set_video_quality(90);
    std::vector<uint8_t> coded(ZaDoreEncoder::max_stream_size(kWidth, kHeight));
    int length = static_cast<int>(coded.size());
    // Success here is a positive result, unlike encode(), where it is 0. length again goes in as
    // the capacity and comes back as the size used.
    ASSERT_GT(encoder.encode_planes(&in, 1, coded.data(), length), 0);
    coded.resize(static_cast<size_t>(length));
    std::vector<uint8_t> decoded(samples.size());
    const plane_t out = {decoded.data(), kWidth, kHeight, 1, kWidth};
    ZaDoreDecoder decoder;
    ASSERT_EQ(decoder.decode_planes(&out, 1, coded.data(), coded.size()), 1);
    Fingerprint stream, result;
    stream.add(coded);
    result.add(decoded);
    EXPECT_EQ(stream.value(), 0x452b18199f742fcbull) << std::hex << "0x" << stream.value();
    EXPECT_EQ(result.value(), 0x1b0ee052c7fd4db8ull) << std::hex << "0x" << result.value();
}

} // namespace
