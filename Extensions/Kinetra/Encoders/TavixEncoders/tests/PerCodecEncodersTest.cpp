// The per-codec encoders: unit layouts, the bound of the output area, the Tavix3 options and
// quality, and JPEG-LS units read by CharLS.
#include "Extensions/Kinetra/Encoders/TavixEncoders/JpegLsEncoder.h"
#include "Extensions/Kinetra/Encoders/TavixEncoders/RawEncoder.h"
#include "Extensions/Kinetra/Encoders/TavixEncoders/Tavix2Encoder.h"
#include "Extensions/Kinetra/Encoders/TavixEncoders/Tavix3Encoder.h"
#include "Extensions/Kinetra/Encoders/testing/DesktopImages.h"
#include "utilities/Log/testing/LogCapture.h"

#include <charls/charls.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace Encoders;

namespace {

std::uint32_t word(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

const std::uint8_t* bytesOf(const Testing::Image& image)
{
    return reinterpret_cast<const std::uint8_t*>(image.pixels.data());
}

struct Output {
    std::vector<std::uint8_t> bytes;
    std::uint32_t length = 0;
};

Output run(IEncoder& encoder, const Testing::Image& image, std::int32_t x, std::int32_t y, std::int32_t w,
           std::int32_t h, std::uint32_t capacity = 1310720)
{
    Output out;
    out.bytes.assign(capacity, 0xEE);
    out.length = 12345;
    encoder.encode(bytesOf(image), x, y, w, h, std::int32_t(image.width), out.bytes.data(), capacity, out.length);
    return out;
}

} // namespace

TEST(PerCodecEncodersTest, RawCopiesTheLinesBackToBack)
{
    Testing::Image image(5, 4);
    for (std::uint32_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = i;
    RawEncoder encoder;
    const Output out = run(encoder, image, 1, 2, 3, 2);
    ASSERT_EQ(out.length, 24u);
    const std::uint32_t expected[] = {11, 12, 13, 16, 17, 18};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(word(out.bytes, std::size_t(i) * 4), expected[i]);
}

// Every codec refuses a unit that would pass the output's end and writes nothing beyond it.
TEST(PerCodecEncodersTest, EveryCodecStaysWithinItsOutput)
{
    const Testing::Image image = Testing::photoImage(256, 64);
    struct Case {
        const char* name;
        std::shared_ptr<IEncoder> encoder;
    };
    const Case cases[] = {{"RAW", std::make_shared<RawEncoder>()},
                          {"Tavix2", std::make_shared<Tavix2Encoder>()},
                          {"Tavix3", std::make_shared<Tavix3Encoder>()},
                          {"JPEGLS1", std::make_shared<JpegLsEncoder>()}};
    Utilities::Testing::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Output whole = run(*c.encoder, image, 0, 0, 256, 64);
        ASSERT_GT(whole.length, 64u);
        // The area is followed by a guard that must stay untouched.
        const std::uint32_t capacity = whole.length / 2;
        Output cut;
        cut.bytes.assign(capacity + 64, 0xEE);
        c.encoder->encode(bytesOf(image), 0, 0, 256, 64, 256, cut.bytes.data(), capacity, cut.length);
        EXPECT_EQ(cut.length, 0u);
        for (std::size_t i = capacity; i < cut.bytes.size(); ++i)
            ASSERT_EQ(cut.bytes[i], 0xEE) << "byte " << i;
        // Still usable afterwards.
        EXPECT_EQ(run(*c.encoder, image, 0, 0, 256, 64).length, whole.length);
        // A rectangle outside its lines is refused.
        EXPECT_EQ(run(*c.encoder, image, 200, 0, 100, 8).length, 0u);
    }
}

TEST(PerCodecEncodersTest, Tavix3LayoutOptionsAndQuality)
{
    EXPECT_EQ(Tavix3Encoder::pad(5), 12u);
    EXPECT_EQ(Tavix3Encoder::pad(8), 12u);
    EXPECT_EQ(Tavix3Encoder::pad(0), 4u);
    const Testing::Image image = Testing::desktopImage(64, 48);
    Tavix3Encoder encoder;
    const Output out = run(encoder, image, 0, 0, 64, 48);
    ASSERT_GT(out.length, 16u);
    const std::uint32_t lenM = word(out.bytes, 0), lenK = word(out.bytes, 4), lenS = word(out.bytes, 8);
    EXPECT_EQ(out.length, 16 + Tavix3Encoder::pad(lenK) + Tavix3Encoder::pad(lenM) + Tavix3Encoder::pad(lenS));

    encoder.setQualityFactor(150);
    EXPECT_EQ(encoder.requestedQuality(), 100u);
    EXPECT_EQ(encoder.appliedQuality(), 65u);
    run(encoder, image, 0, 0, 64, 48);
    EXPECT_EQ(encoder.appliedQuality(), 100u);

    // Too small for the side buffers: refused by name.
    Utilities::Testing::LogCapture log;
    const Testing::Image tiny(1, 1);
    Tavix3Encoder small;
    Output none;
    none.bytes.assign(64, 0);
    small.encode(bytesOf(tiny), 0, 0, 1, 1, 1, none.bytes.data(), 64, none.length);
    EXPECT_EQ(none.length, 0u);
    EXPECT_TRUE(log.anyLineHolds("NC Encoder buffer allocation failed"));
}

// The unit is 42, the stream length and a stream CharLS reads back to the same pixels.
TEST(PerCodecEncodersTest, JpegLsUnitsDecodeWithCharLs)
{
    const Testing::Image image = Testing::desktopImage(96, 40);
    JpegLsEncoder encoder;
    ASSERT_TRUE(encoder.isUsable());
    const Output out = run(encoder, image, 16, 4, 64, 32);
    ASSERT_GT(out.length, 8u);
    EXPECT_EQ(word(out.bytes, 0), 42u);
    EXPECT_EQ(word(out.bytes, 4), out.length - 8);
    EXPECT_EQ(out.bytes[8], 0xFF);
    EXPECT_EQ(out.bytes[9], 0xD8);
    std::vector<std::uint8_t> stream(out.bytes.begin() + 8, out.bytes.begin() + out.length);
    std::vector<std::uint8_t> decoded;
    charls::jpegls_decoder::decode(stream, decoded);
    ASSERT_EQ(decoded.size(), 64u * 32 * 4);
    for (std::uint32_t y = 0; y < 32; ++y)
        for (std::uint32_t x = 0; x < 64; ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, decoded.data() + (std::size_t(y) * 64 + x) * 4, 4);
            ASSERT_EQ(pixel & 0xFFFFFF, image.at(16 + x, 4 + y) & 0xFFFFFF) << x << "," << y;
        }
}
