// Sample coding: run mode at the line end, the small-alphabet thresholds, near-lossless
// reconstruction, 16-bit samples, the line interfaces and restart markers.
#include "video/jpegls/jpegls_internal.h"
#include "video/jpegls/tests/JpegLsTestSupport.h"

#include <charls/charls.h>
#include <gtest/gtest.h>

#include <random>

namespace {

using namespace JpegLsTest;

// Encodes synthetic images and checks the coded bytes, the codec's inner state and the decoded
// samples, with CharLS as the reference for 16-bit data. Most checks go through the whole-image
// helpers; where the state after coding matters, a Codec object is passed in so that its handle
// can still be read afterwards. The line calls are also driven directly, with callbacks that get
// their state through the user pointer. This helper cuts out the bytes between the SOS segment and
// EOI, so that streams with different headers can be compared; it needs a stream that holds both
// markers.
std::vector<uint8_t> scanData(const std::vector<uint8_t>& stream)
{
    const auto markers = listMarkers(stream);
    const auto sos = findMarker(markers, 0xFFDA);
    const auto eoi = findMarker(markers, 0xFFD9);
    // The segment length counts its own two bytes but not the two of the marker code, hence the
    // extra 2.
    const size_t begin = sos->offset + 2 + static_cast<size_t>(sos->length);
    return std::vector<uint8_t>(stream.begin() + static_cast<ptrdiff_t>(begin),
                                stream.begin() + static_cast<ptrdiff_t>(eoi->offset));
}

TEST(JpegLsCoding, FirstLineOfZerosIsOneRunToTheLineEnd)
{
    const std::vector<uint8_t> zeros(8, 0);
    Codec codec;
    std::vector<uint8_t> stream;
    ASSERT_TRUE(encodeOurs(codec, makeInfo(8, 1, 1, 1, 0), zeros.data(), stream));
    // Six 1 bits (blocks of 1, 1, 1, 1, 2, 2) and nothing more.
    EXPECT_EQ(scanData(stream), std::vector<uint8_t>{0xFC});
    EXPECT_EQ(codec.handle->runIndex[0], 6);
}

// Block lengths grow with the index: four of 1, four of 2, then four of 4. Width 7 takes 1+1+1+1+2
// and has one sample left, too few for the next block of 2, so the index stays at 5; width 8 fills
// that block and reaches 6. Width 20 is 4 + 8 + 4 + 4, which makes ten blocks.
TEST(JpegLsCoding, RunIndexAfterARunToTheLineEnd)
{
    // A run that ends exactly at the line end advances RUNindex, one cut short does not; the
    // decoder must end where the encoder did.
    const struct {
        int width;
        int runIndex;
    } cases[] = {{1, 1}, {4, 4}, {6, 5}, {7, 5}, {8, 6}, {11, 7}, {12, 8}, {13, 8}, {20, 10}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> zeros(c.width, 0);
        Codec enc;
        std::vector<uint8_t> stream;
        ASSERT_TRUE(encodeOurs(enc, makeInfo(c.width, 1, 1, 1, 0), zeros.data(), stream));
        EXPECT_EQ(enc.handle->runIndex[0], c.runIndex) << c.width;
        Codec dec;
        const Decoded d = decodeOurs(dec, stream);
        ASSERT_TRUE(d.ok) << d.messages;
        EXPECT_EQ(d.pixels, zeros);
        EXPECT_EQ(dec.handle->runIndex[0], c.runIndex) << c.width;
    }
}

TEST(JpegLsCoding, SmallAlphabetUsesUnclampedThresholds)
{
    const int width = 37, height = 23;
    std::vector<uint8_t> pixels = makeImage(Pattern::Desktop, width, height, 1);
    for (auto& p : pixels) {
        // Keeps the top two bits, so the samples are 0 to 3 and fit the alphabet of 4 passed to
        // makeInfo.
        p >>= 6;
    }
    const JInfo info = makeInfo(width, height, 1, 1, 0, 4);
    Codec codec;
    std::vector<uint8_t> stream;
    ASSERT_TRUE(encodeOurs(codec, info, pixels.data(), stream));
    JInfo held;
    ASSERT_TRUE(JPEGLS_GetInfo(codec.handle, &held));
    EXPECT_EQ(held.scans[0].t1, 2);
    EXPECT_EQ(held.scans[0].t2, 3);
    // This threshold lies above the largest sample, 3, and must stay there. A codec that pulled it
    // into the sample range would sort gradients into other contexts and code other bytes.
    EXPECT_EQ(held.scans[0].t3, 4);
    // No LSE segment is written, so the decoder has to derive the same three thresholds from the
    // alphabet alone.
    EXPECT_EQ(markerCodes(stream), (std::vector<int>{0xFFD8, 0xFFF7, 0xFFDA, 0xFFD9}));
    const Decoded d = decodeOurs(stream);
    ASSERT_TRUE(d.ok) << d.messages;
    EXPECT_EQ(d.pixels, pixels);
    EXPECT_EQ(d.info.scans[0].t3, 4);
}

// Prediction must start from the samples the decoder will have, not from the original ones;
// otherwise errors would add up from sample to sample and pass NEAR.
TEST(JpegLsCoding, NearLosslessEncoderKeepsTheDecodersSamples)
{
    const int width = 53, height = 19, nc = 3;
    const auto pixels = makeImage(Pattern::Noise, width, height, nc, 9);
    for (int interleave : {1, 2}) {
        Codec codec;
        std::vector<uint8_t> stream;
        JInfo info = makeInfo(width, height, nc, interleave, 3);
        ASSERT_TRUE(JPEGLS_StartEncode(
            codec.handle,
            [](void* user, const unsigned char* b, unsigned n) {
                auto* out = static_cast<std::vector<uint8_t>*>(user);
                out->insert(out->end(), b, b + n);
                return 1;
            },
            &stream, &info));
        std::vector<uint8_t> reconstructed;
        for (int y = 0; y < height; ++y) {
            auto* line = static_cast<uint8_t*>(JPEGLS_GetEncodeLine(codec.handle));
            // A row is 53 * 3 = 159 samples in pixel order, whichever interleave mode is coded.
            std::copy_n(pixels.begin() + static_cast<ptrdiff_t>(y) * width * nc, width * nc, line);
            ASSERT_TRUE(JPEGLS_EncodeLine8b(codec.handle, line));
            // After the line the object's previous line is what it coded: the reconstruction.
            auto* coded = static_cast<const uint8_t*>(codec.handle->prev);
            reconstructed.insert(reconstructed.end(), coded, coded + width * nc);
        }
        // No closing call is needed: coding the last row also completes the stream.
        const Decoded d = decodeOurs(stream);
        ASSERT_TRUE(d.ok) << d.messages;
        EXPECT_EQ(d.pixels, reconstructed) << interleave;
        EXPECT_LE(maxDifference(d.pixels, pixels), 3);
    }
}

std::vector<uint16_t> makeImage16(int width, int height, int nc, int bits, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint16_t> img(static_cast<size_t>(width) * height * nc);
    const int mask = (1 << bits) - 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int k = 0; k < nc; ++k) {
                int v;
                // Three bands reach different parts of the coder: ramps that wrap at the mask,
                // five-pixel stripes of 0 and full scale, and noise. A height of 27 gives rows 0
                // to 8, 9 to 17 and 18 to 26.
                if (y < height / 3) {
                    v = (x * 97 + y * 13 + k * 1000) & mask; // gradients
                } else if (y < 2 * height / 3) {
                    v = (x / 5) % 2 ? mask : 0; // jumps far beyond 4501
                } else {
                    v = static_cast<int>(rng()) & mask;
                }
                img[(static_cast<size_t>(y) * width + x) * nc + k] = static_cast<uint16_t>(v);
            }
        }
    }
    return img;
}

std::vector<uint8_t> charls16(const std::vector<uint16_t>& px, int w, int h, int nc, int bits, int ilv, int near)
{
    charls::jpegls_encoder enc;
    enc.frame_info({static_cast<uint32_t>(w), static_cast<uint32_t>(h), bits, nc})
        .interleave_mode(static_cast<charls::interleave_mode>(ilv))
        .near_lossless(near);
    std::vector<uint8_t> out(enc.estimated_destination_size());
    enc.destination(out);
    // The buffer starts at the estimated size; encode returns the bytes really written, and the
    // rest is cut off.
    out.resize(enc.encode(px));
    return out;
}

TEST(JpegLsCoding, SixteenBitSamplesAgreeWithCharLs)
{
    const struct {
        int bits, nc, ilv;
    } cases[] = {{16, 1, 0}, {16, 3, 1}, {16, 3, 2}, {12, 3, 1}, {12, 1, 0}, {10, 3, 2}};
    for (const auto& c : cases) {
        const int w = 41, h = 27;
        const auto px = makeImage16(w, h, c.nc, c.bits, 4);
        // The last argument is the alphabet size, not the largest sample: 65536 for 16 bits, 1024
        // for 10.
        JInfo info = makeInfo(w, h, c.nc, c.ilv, 0, 1 << c.bits);
        const auto ours = encodeOurs(info, px.data());
        ASSERT_FALSE(ours.empty());
        const auto theirs = charls16(px, w, h, c.nc, c.bits, c.ilv, 0);
        // CharLS adds an LSE segment with the default parameters for 16-bit images; the coded
        // data is the same.
        EXPECT_EQ(scanData(ours), scanData(theirs)) << c.bits << "/" << c.nc << "/" << c.ilv;
        // The second argument makes the constructor parse the header, which has to happen before
        // decode.
        charls::jpegls_decoder charlsDecoder(ours, true);
        std::vector<uint16_t> charlsBack(px.size());
        charlsDecoder.decode(charlsBack);
        EXPECT_EQ(charlsBack, px);
        const Decoded d = decodeOurs(theirs);
        ASSERT_TRUE(d.ok) << d.messages;
        std::vector<uint16_t> back(px.size());
        // Decoded pixels come as bytes, two per sample in the machine's own order, so they are
        // copied into 16-bit storage before the comparison.
        std::memcpy(back.data(), d.pixels.data(), back.size() * 2);
        EXPECT_EQ(back, px);
    }
}

// The encoder refuses this combination, so the streams to decode come from CharLS. The decoder
// takes them line-interleaved and refuses them pixel-interleaved.
TEST(JpegLsCoding, SixteenBitNearLossless)
{
    const int w = 30, h = 20;
    const auto px = makeImage16(w, h, 3, 16, 8);
    Codec codec;
    std::vector<uint8_t> out;
    EXPECT_FALSE(encodeOurs(codec, makeInfo(w, h, 3, 1, 4, 65536), px.data(), out));
    EXPECT_NE(codec.allMessages().find("error : no lossy 16bit encoding in this implementation!"), std::string::npos);

    const auto stream = charls16(px, w, h, 3, 16, 1, 4);
    const Decoded d = decodeOurs(stream);
    ASSERT_TRUE(d.ok) << d.messages;
    charls::jpegls_decoder dec(stream, true);
    std::vector<uint16_t> reference(px.size());
    dec.decode(reference);
    std::vector<uint16_t> back(px.size());
    std::memcpy(back.data(), d.pixels.data(), back.size() * 2);
    // Compared with CharLS's reconstruction, since at NEAR 4 the original samples are not expected
    // back.
    EXPECT_EQ(back, reference);

    const auto pixelInterleaved = charls16(px, w, h, 3, 16, 2, 4);
    const Decoded p = decodeOurs(pixelInterleaved);
    EXPECT_FALSE(p.ok);
    EXPECT_NE(p.messages.find("error : no lossy 16bit pixel-interleave in this implementation!"), std::string::npos);
}

TEST(JpegLsCoding, FourComponentsPixelInterleaved)
{
    const auto px = makeImage(Pattern::Desktop, 45, 21, 4);
    for (int near : {0, 1}) {
        const auto stream = encodeOurs(makeInfo(45, 21, 4, 2, near), px.data());
        const Decoded d = decodeOurs(stream);
        ASSERT_TRUE(d.ok) << d.messages;
        // For near 0 the bound is 0, so the same check demands an exact copy.
        EXPECT_LE(maxDifference(d.pixels, px), near);
    }
}

TEST(JpegLsCoding, LineInterfaces)
{
    const int w = 33, h = 14, nc = 3;
    const auto px = makeImage(Pattern::Text, w, h, nc);
    struct Src {
        const std::vector<uint8_t>* px;
        int y;
        // Bytes in a whole row, 33 * 3 = 99, and not the width in pixels.
        int w;
    } src{&px, 0, w * nc};
    Codec enc;
    std::vector<uint8_t> stream;
    JInfo info = makeInfo(w, h, nc, 1, 0);
    ASSERT_TRUE(JPEGLS_StartEncode(
        enc.handle,
        [](void* user, const unsigned char* b, unsigned n) {
            auto* out = static_cast<std::vector<uint8_t>*>(user);
            out->insert(out->end(), b, b + n);
            return 1;
        },
        &stream, &info));
    ASSERT_TRUE(JPEGLS_EncodeFromCB(
        enc.handle,
        [](void* user, void* line, unsigned bytes) {
            auto* s = static_cast<Src*>(user);
            std::memcpy(line, s->px->data() + static_cast<size_t>(s->y++) * s->w, bytes);
            return 1;
        },
        &src));
    // Pulling rows through a callback must give the same bytes as encoding the whole image at
    // once.
    EXPECT_EQ(stream, encodeOurs(info, px.data()));

    struct Reader {
        const std::vector<uint8_t>* s;
        size_t p;
    } reader{&stream, 0};
    Codec dec;
    ASSERT_TRUE(JPEGLS_StartDecode(
        dec.handle,
        [](void* user, unsigned char* buf, unsigned cap) -> unsigned {
            auto* r = static_cast<Reader*>(user);
            // Returns less than cap only when the stream runs out, because a short read ends the
            // input.
            size_t n = std::min<size_t>(cap, r->s->size() - r->p);
            std::memcpy(buf, r->s->data() + r->p, n);
            r->p += n;
            return static_cast<unsigned>(n);
        },
        &reader));
    std::vector<uint8_t> lines;
    for (int y = 0; y < h; ++y) {
        const uint8_t* line = nullptr;
        ASSERT_TRUE(JPEGLS_DecodeLine8b(dec.handle, &line));
        // The line pointer comes from the codec, so the row is copied out before the next call.
        lines.insert(lines.end(), line, line + w * nc);
    }
    EXPECT_EQ(lines, px);
    const uint8_t* extra = nullptr;
    // All 14 rows have been delivered; one more request must fail instead of handing out a row
    // again.
    EXPECT_FALSE(JPEGLS_DecodeLine8b(dec.handle, &extra));
}

TEST(JpegLsCoding, RestartMarkers)
{
    const struct {
        int interval;
        int height;
        std::vector<int> numbers;
    } cases[] = {
        {3, 30, {0, 1, 2, 3, 4, 5, 6, 7, 0, 1}},
        {1, 10, {0, 1, 2, 3, 4, 5, 6, 7, 0, 1}},
        {5, 5, {0}},
        {40, 12, {0}},
    };
    for (const auto& c : cases) {
        const auto px = makeImage(Pattern::Desktop, 29, c.height, 3);
        JInfo info = makeInfo(29, c.height, 3, 1, 0);
        info.restart = 1;
        info.restartInterval = c.interval;
        const auto stream = encodeOurs(info, px.data());
        std::vector<int> numbers;
        for (const Marker& m : listMarkers(stream)) {
            if (m.code >= 0xFFD0 && m.code <= 0xFFD7) {
                // The low three bits of the code are the marker's number: 0xFFD5 gives 5.
                numbers.push_back(m.code & 7);
            }
        }
        EXPECT_EQ(numbers, c.numbers) << c.interval;
        const Decoded d = decodeOurs(stream);
        ASSERT_TRUE(d.ok) << d.messages;
        EXPECT_EQ(d.pixels, px);
    }
}

TEST(JpegLsCoding, RestartMarkerChecks)
{
    const auto px = makeImage(Pattern::Desktop, 29, 12, 3);
    JInfo info = makeInfo(29, 12, 3, 1, 0);
    info.restart = 1;
    info.restartInterval = 2;
    const auto stream = encodeOurs(info, px.data());
    const auto markers = listMarkers(stream);
    auto wrongNumber = stream;
    // Only the second byte of the marker changes, so the stream keeps its length and the offsets
    // in markers also hold for the other altered copy below.
    wrongNumber[findMarker(markers, 0xFFD2)->offset + 1] = 0xD3;
    const Decoded a = decodeOurs(wrongNumber);
    EXPECT_FALSE(a.ok);
    EXPECT_NE(a.messages.find("error : got restart marker # 3, expected 2"), std::string::npos) << a.messages;

    // Without the DRI segment the decoder expects no markers: the first RST, after line 0, ends
    // the coded data of line 1, and the message names it.
    for (int interleave : {1, 0}) {
        JInfo withRestarts = info;
        withRestarts.scans[0].interleave = interleave;
        auto noDri = encodeOurs(withRestarts, px.data());
        const auto dri = findMarker(listMarkers(noDri), 0xFFDD);
        ASSERT_TRUE(dri);
        // The DRI segment is six bytes: two each for the code, the length and the interval.
        noDri.erase(noDri.begin() + static_cast<ptrdiff_t>(dri->offset),
                    noDri.begin() + static_cast<ptrdiff_t>(dri->offset + 6));
        const Decoded c = decodeOurs(noDri);
        EXPECT_FALSE(c.ok);
        // With interleave 0 only the start of the message is compared, without a line total.
        const std::string expected = interleave ? "error : unexpected restart marker RST0 (0xFFD0) in line 1 of 12"
                                                : "error : unexpected restart marker RST0 (0xFFD0) in line 1";
        EXPECT_NE(c.messages.find(expected), std::string::npos) << interleave << ": " << c.messages;
        // The message about the marker must replace the general one on coded data that ended, not
        // come in addition to it.
        EXPECT_EQ(c.messages.find("coded data ended"), std::string::npos) << c.messages;
    }

    auto missing = stream;
    const auto rst = findMarker(markers, 0xFFD1);
    missing[rst->offset + 1] = 0xE0; // an APP0 where RST1 should be
    const Decoded b = decodeOurs(missing);
    EXPECT_FALSE(b.ok);
    EXPECT_NE(b.messages.find("error : expected restart marker, got 0xE0"), std::string::npos) << b.messages;
}

} // namespace
