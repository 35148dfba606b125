// Plane-buffered images: non-interleaved scans, subsampled components and their limits.
#include "video/jpegls/jpegls_internal.h"
#include "video/jpegls/tests/JpegLsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace JpegLsTest;

// Interleave 0 codes each component in its own scan, so one image gives three scans that must
// agree on the coding parameters. Each case is decoded by our decoder, and the cases without
// restarts by CharLS too.
TEST(JpegLsPlanes, NonInterleavedScansKeepLseParametersAndRestarts)
{
    // 26 lines are not a multiple of 4, so with a restart every 4 lines the last interval holds
    // just 2 lines.
    const int w = 37, h = 26;
    const auto px = makeImage(Pattern::Desktop, w, h, 3);
    const struct {
        const char* name;
        int near;
        int reset;
        int restartInterval;
    } cases[] = {
        {"lossless", 0, 64, 0},
        {"near 2 with reset 24", 2, 24, 0},
        {"restart every 4 lines", 0, 64, 4},
        {"near 1, reset 200, restart every line", 1, 200, 1},
    };
    for (const auto& c : cases) {
        JInfo info = makeInfo(w, h, 3, 0, c.near);
        // Set on scan 0 alone, although the stream carries three scans; the later two have to
        // decode with the same value.
        info.scans[0].reset = c.reset;
        info.restart = c.restartInterval > 0;
        info.restartInterval = c.restartInterval;
        const auto stream = encodeOurs(info, px.data());
        const Decoded d = decodeOurs(stream);
        ASSERT_TRUE(d.ok) << c.name << ": " << d.messages;
        EXPECT_EQ(d.info.scanCount, 3) << c.name;
        // The near value bounds the error of each sample, so for near 0 this demands exact
        // equality.
        EXPECT_LE(maxDifference(d.pixels, px), c.near) << c.name;
        if (c.restartInterval == 0) {
            // The LSE segment before the first scan holds for the later scans too, as CharLS reads it.
            int interleave = -1;
            // Compared with our decoder's output rather than px: near-lossless samples may differ
            // from the source, but both decoders must rebuild the same ones.
            EXPECT_EQ(decodeCharLs(stream, interleave), d.pixels) << c.name;
        }
    }
}

TEST(JpegLsPlanes, SubsamplingMustDivideTheLargestFactor)
{
    // The largest horizontal factor is 3 and component 1 has 2, which would mean 1.5 pixels per
    // sample. The encoder has to refuse this instead of rounding.
    JInfo info = makeInfo(12, 12, 3, 0, 0);
    info.sampX[0] = 3;
    info.sampX[1] = 2;
    const auto px = makeImage(Pattern::Flat, 12, 12, 3);
    Codec codec;
    std::vector<uint8_t> out;
    EXPECT_FALSE(encodeOurs(codec, info, px.data(), out));
    EXPECT_NE(codec.allMessages().find("error : sampling is not an exact subsampling; unsupported!\n"),
              std::string::npos);

    // A vertical factor of 8 exceeds the 4 image lines. A second codec keeps the first failure's
    // message out of this check; px is reused because 12x12 pixels more than cover 4x4.
    JInfo large = makeInfo(4, 4, 3, 0, 0);
    large.sampY[0] = 8;
    Codec other;
    EXPECT_FALSE(encodeOurs(other, large, px.data(), out));
    EXPECT_NE(other.allMessages().find("error : sampling larger than image!"), std::string::npos);
}

TEST(JpegLsPlanes, FourTwoZeroTakesMeansAndReplicates)
{
    const int w = 16, h = 10;
    const auto px = makeImage(Pattern::Noise, w, h, 3, 21);
    JInfo info = makeInfo(w, h, 3, 1, 0);
    // Raising component 0 to 2x2 is what halves the other two in both directions, since factors
    // are relative to the largest one.
    info.sampX[0] = info.sampY[0] = 2;
    const auto stream = encodeOurs(info, px.data());
    const Decoded d = decodeOurs(stream);
    ASSERT_TRUE(d.ok) << d.messages;
    // Samples come back as uint8_t and are promoted to int when added, so a sum of four, up to
    // 1020, does not wrap.
    auto at = [&](const std::vector<uint8_t>& img, int x, int y, int k) { return img[(y * w + x) * 3 + k]; };
    int mismatches = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            mismatches += at(d.pixels, x, y, 0) != at(px, x, y, 0);
            // Clearing the lowest bit finds the top left pixel of the 2x2 block: x 5, y 3 gives 4,
            // 2. Width and height are even, so bx + 1 and by + 1 stay inside the image.
            const int bx = x & ~1, by = y & ~1;
            for (int k = 1; k < 3; ++k) {
                // The mean is truncated, not rounded: 10, 11, 11, 11 add up to 43, and 43 >> 2 is
                // 10. The decoder must then repeat that value over all four pixels.
                const int mean =
                    (at(px, bx, by, k) + at(px, bx + 1, by, k) + at(px, bx, by + 1, k) + at(px, bx + 1, by + 1, k)) >>
                    2;
                mismatches += at(d.pixels, x, y, k) != mean;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(JpegLsPlanes, OneCodecDecodesImageAfterImage)
{
    // The plane buffers are kept for the next image of the same layout: each image still decodes
    // as on a fresh codec, whatever came before, in both directions.
    struct Image {
        std::vector<uint8_t> stream, fresh;
    };
    std::vector<Image> images;
    // Stores a stream with the pixels a separate decode gives, as the reference for the shared
    // codec. A failed ASSERT returns from the lambda alone, before the image is added.
    auto add = [&images](Pattern pattern, int w, int h, int near, bool subsampled, uint32_t seed) {
        JInfo info = makeInfo(w, h, 3, 0, near);
        if (subsampled) {
            info.scans[0].interleave = 1;
            info.sampX[0] = info.sampY[0] = 2;
        }
        const auto px = makeImage(pattern, w, h, 3, seed);
        Image image{encodeOurs(info, px.data()), {}};
        const Decoded d = decodeOurs(image.stream);
        ASSERT_TRUE(d.ok) << d.messages;
        image.fresh = d.pixels;
        images.push_back(image);
    };
    // The first three images share one layout but differ in content and near value, so samples
    // left over from noise would show in the flat image. The fourth changes the component sizes
    // and the fifth the width.
    add(Pattern::Noise, 40, 24, 0, false, 1);
    add(Pattern::Flat, 40, 24, 0, false, 2);
    add(Pattern::Desktop, 40, 24, 2, false, 3);
    add(Pattern::Noise, 40, 24, 0, true, 4);
    add(Pattern::Text, 41, 24, 0, false, 5);
    Codec decoder;
    // The second round also covers the step from the last layout, 41 pixels wide, back to the
    // first.
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < images.size(); ++i) {
            const Decoded d = decodeOurs(decoder, images[i].stream);
            ASSERT_TRUE(d.ok) << i << ": " << d.messages;
            EXPECT_EQ(d.pixels, images[i].fresh) << "image " << i << " in round " << round;
        }
    }
    Codec encoder;
    for (int round = 0; round < 2; ++round) {
        JInfo info = makeInfo(40, 24, 3, 0, 0);
        // Noise first, then a flat image of the same size, so state kept from the first encode
        // would change the second stream.
        const auto px = makeImage(round ? Pattern::Flat : Pattern::Noise, 40, 24, 3, 9);
        std::vector<uint8_t> out;
        ASSERT_TRUE(encodeOurs(encoder, info, px.data(), out));
        EXPECT_EQ(out, encodeOurs(info, px.data())) << round;
    }
    // Full-size planes take each line as it comes (colour-transformed first); only subsampled
    // components need the whole image held. The codec that decoded above, which held no image,
    // encodes each kind in turn as a fresh codec does, and each stream decodes back.
    struct Kind {
        const char* name;
        int colorXForm;
        bool subsampled;
    };
    for (int round = 0; round < 2; ++round) {
        // The colour transform is listed twice so that it runs after a plain image and again after
        // a subsampled one; the second round then puts plain after the transform.
        for (const Kind& kind : {Kind{"plain", 0, false}, Kind{"colour transform", 1, false},
                                 Kind{"subsampled", 0, true}, Kind{"colour transform", 1, false}}) {
            JInfo info = makeInfo(40, 24, 3, 0, 0);
            info.scans[0].colorXForm = kind.colorXForm;
            if (kind.subsampled) {
                info.scans[0].interleave = 1;
                info.sampX[0] = info.sampY[0] = 2;
            }
            const auto px = makeImage(Pattern::Desktop, 40, 24, 3, 11 + round);
            std::vector<uint8_t> out;
            // The same codec encodes and, a few lines below, decodes, so each pass also switches
            // its direction twice.
            ASSERT_TRUE(encodeOurs(decoder, info, px.data(), out)) << kind.name << ": " << decoder.allMessages();
            EXPECT_EQ(out, encodeOurs(info, px.data())) << kind.name << " in round " << round;
            const Decoded d = decodeOurs(decoder, out);
            ASSERT_TRUE(d.ok) << kind.name << ": " << d.messages;
            // Subsampled components come back as block means, so the source pixels are not
            // expected there; the other kinds are lossless at near 0.
            if (!kind.subsampled) {
                EXPECT_EQ(d.pixels, px) << kind.name << " in round " << round;
            }
        }
    }
}

TEST(JpegLsPlanes, SizesNotAMultipleOfTheFactorStayInside)
{
    // 7x5 leaves both a last column and a last line without a partner, 3x9 likewise with very few
    // columns, and 2x2 is a single complete block.
    for (auto [w, h] : {std::pair{7, 5}, std::pair{3, 9}, std::pair{2, 2}}) {
        const auto px = makeImage(Pattern::Gradient, w, h, 3);
        JInfo info = makeInfo(w, h, 3, 1, 0);
        info.sampX[0] = info.sampY[0] = 2;
        const Decoded d = decodeOurs(encodeOurs(info, px.data()));
        ASSERT_TRUE(d.ok) << w << "x" << h << ": " << d.messages;
        // Just the output size is compared, 7 * 5 * 3 = 105 bytes for the first case; the sample
        // values are covered by the 4:2:0 test.
        EXPECT_EQ(d.pixels.size(), px.size());
    }
}

TEST(JpegLsPlanes, SixteenBitSubsampledStreamIsRefused)
{
    JInfo info = makeInfo(8, 8, 3, 1, 0);
    info.sampX[0] = info.sampY[0] = 2;
    const auto px = makeImage(Pattern::Flat, 8, 8, 3);
    auto stream = encodeOurs(info, px.data());
    const auto sof = findMarker(listMarkers(stream), 0xFFF7);
    // The precision byte follows the two marker bytes and the two length bytes of the frame
    // header. Patching it makes an 8-bit stream announce 16 bits, which must be refused when
    // decoding starts.
    stream[sof->offset + 4] = 16;
    const Decoded d = decodeOurs(stream);
    EXPECT_FALSE(d.ok);
    EXPECT_NE(d.messages.find("error : Plane-Buffered 16 bit not supported!\n"), std::string::npos) << d.messages;
    EXPECT_NE(d.messages.find("StartDecode : Decode To PlaneBufs failed!"), std::string::npos);
}

TEST(JpegLsPlanes, ScanComponentsAreMatchedByIdentifier)
{
    const auto px = makeImage(Pattern::Desktop, 10, 6, 3);
    JInfo info = makeInfo(10, 6, 3, 0, 0);
    info.componentId[0] = 'R';
    info.componentId[1] = 'G';
    info.componentId[2] = 'B';
    auto stream = encodeOurs(info, px.data());
    const Decoded d = decodeOurs(stream);
    ASSERT_TRUE(d.ok) << d.messages;
    EXPECT_EQ(d.pixels, px);

    // Occurrence counts from 0, so this is the second scan header, the one for component 'G'.
    const auto sos = findMarker(listMarkers(stream), 0xFFDA, 1);
    // Skips marker (2), length (2) and component count (1) to reach the scan's component
    // identifier. 'X' is 88, the number expected in the message, and matches none of 'R', 'G' and
    // 'B'.
    stream[sos->offset + 5] = 'X';
    const Decoded bad = decodeOurs(stream);
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.messages.find("error : scan component id 88 is not in the frame"), std::string::npos) << bad.messages;
}

TEST(JpegLsPlanes, WholeImageBufferHasALimit)
{
    const auto px = makeImage(Pattern::Flat, 64, 64, 3);
    const auto stream = encodeOurs(makeInfo(64, 64, 3, 0, 0), px.data());
    Codec codec;
    // The image needs 64 * 64 * 3 = 12288 bytes, so this limit is one byte too low.
    JPEGLS_SetMaxImageBytes(codec.handle, 64 * 64 * 3 - 1);
    const Decoded d = decodeOurs(codec, stream);
    EXPECT_FALSE(d.ok);
    EXPECT_NE(d.messages.find("needs 12288 bytes, more than the limit of 12287"), std::string::npos) << d.messages;
    // The limit is inclusive: exactly 12288 bytes pass, on the same codec that has just refused
    // the image.
    JPEGLS_SetMaxImageBytes(codec.handle, 64 * 64 * 3);
    EXPECT_TRUE(decodeOurs(codec, stream).ok);
}

} // namespace
