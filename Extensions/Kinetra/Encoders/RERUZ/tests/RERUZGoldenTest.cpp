// The encoder's bytes and the decoder's pixels pinned by digest on generated content, so that a
// faster path which changes a single bit or pixel shows here; the digests were taken from the
// straightforward bit-serial coders.
#include "Extensions/Kinetra/Encoders/RERUZ/RERUZ_Encoder.h"
#include "Extensions/Kinetra/Encoders/testing/DesktopImages.h"
#include "video/RERUZ/RERUZ_Decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Testing::Image;

namespace {

// Encodes generated images, decodes the result and compares the stream length, a hash of the
// stream and a hash of the decoded pixels with stored values. Each table row supplies the image
// generator, size, quality and boost setting for one run of the parameterised test. The pixel hash
// depends on both coders, because the decoder is fed the stream just produced; a changed pixel
// digest beside an unchanged stream digest therefore points to the decoder.
uint64_t fnv1a(const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    // FNV-1a starts from this basis, which is also the result for zero bytes; the products wrap
    // modulo 2^64 by design of the hash.
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

struct Golden {
    const char* name;
    Image (*make)(uint32_t, uint32_t);
    uint32_t width, height, quality;
    bool boost;
    size_t bytes;
    uint64_t streamDigest;
    uint64_t pixelDigest;
};

Image desktop(uint32_t w, uint32_t h)
{
    return Testing::desktopImage(w, h);
}
Image photo(uint32_t w, uint32_t h)
{
    return Testing::photoImage(w, h);
}
Image text(uint32_t w, uint32_t h)
{
    return Testing::textImage(w, h);
}
Image gradient(uint32_t w, uint32_t h)
{
    return Testing::gradientImage(w, h);
}

// The sizes 257 x 71 and 131 x 47 are not multiples of 8, so cells cut off by the right and bottom
// edges are pinned too.
const Golden kGoldens[] = {
    {"desktop_q85_boost", desktop, 640, 360, 85, true, 18388, 0xc5212f160345b424ull, 0xd0af80f1e48cee2eull},
    {"desktop_q95", desktop, 640, 360, 95, false, 23912, 0x8a31eced7424ca98ull, 0xf96c8b5f2eef4af4ull},
    {"photo_q10", photo, 257, 71, 10, false, 545, 0xf637dc577c9c4852ull, 0x6b9abdb374e768bfull},
    {"photo_q100_boost", photo, 257, 71, 100, true, 12473, 0x33158e71de4146fdull, 0x3dbf1d549a84097cull},
    {"text_q70", text, 131, 47, 70, false, 907, 0x629bde01b24f84d5ull, 0x0cd5e556b0635785ull},
    {"gradient_q40", gradient, 200, 120, 40, true, 1249, 0x958f035598339c1aull, 0x77adb6a01f2add07ull},
};

class RERUZGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(RERUZGolden, BytesAndPixelsStayTheSame)
{
    const Golden& g = GetParam();
    const Image source = g.make(g.width, g.height);
    RERUZ_Encoder encoder;
    ASSERT_EQ(encoder.set_compression_quality(g.quality), 0u);
    encoder.setQualityBoost(g.boost);
    std::vector<uint8_t> stream(RERUZ_Encoder::max_stream_size(g.width, g.height));
    std::vector<const uint32_t*> rows(g.height);
    for (uint32_t y = 0; y < g.height; ++y)
        rows[y] = source.pixels.data() + static_cast<size_t>(y) * g.width;
    size_t length = 0;
    ASSERT_EQ(encoder.encode_image(g.width, g.height, length, stream.data(), stream.size(), rows.data()), 0u);
    // The fill colour makes a pixel the decoder fails to write show up in the digest.
    Image decoded(g.width, g.height, 0xFF00FF);
    std::vector<uint32_t*> out = decoded.rows();
    RERUZ_Decoder decoder;
    ASSERT_EQ(decoder.decode_image(g.width, g.height, stream.data(), length, out.data()), 0u);
    // Only the first length bytes count; the buffer is sized for the worst case and its tail is
    // not part of the stream.
    const uint64_t streamDigest = fnv1a(stream.data(), length);
    const uint64_t pixelDigest = fnv1a(decoded.pixels.data(), decoded.pixels.size() * sizeof(uint32_t));
    // These are EXPECT checks so that one run reports the length and both digests, even when the
    // first of them differs.
    EXPECT_EQ(length, g.bytes);
    EXPECT_EQ(streamDigest, g.streamDigest) << std::hex << "stream digest 0x" << streamDigest;
    EXPECT_EQ(pixelDigest, g.pixelDigest) << std::hex << "pixel digest 0x" << pixelDigest;
}

INSTANTIATE_TEST_SUITE_P(Contents, RERUZGolden, ::testing::ValuesIn(kGoldens),
                         [](const ::testing::TestParamInfo<Golden>& info) { return std::string(info.param.name); });

} // namespace
