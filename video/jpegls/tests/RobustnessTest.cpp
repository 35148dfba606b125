// Streams that end early or carry damage, destinations that are too small and failing
// callbacks: each is a reported failure, and the same codec object takes the next image.
#include "video/jpegls/jpegls_internal.h"
#include "video/jpegls/tests/JpegLsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace {

using namespace JpegLsTest;

TEST(JpegLsRobustness, ScanEndingBeforeItsLinesIsAnError)
{
    for (const auto& c : sampleStreams()) {
        const auto markers = listMarkers(c.stream);
        const auto sos = findMarker(markers, 0xFFDA);
        // The segment length counts its own two bytes but not the marker, hence the extra 2. With
        // a length of 12 the coded data begins 14 bytes after the marker's 0xFF.
        const size_t dataBegin = sos->offset + 2 + static_cast<size_t>(sos->length);
        // Coded data of the first scan runs to the next scan header if there is one, otherwise to
        // the end-of-image marker, so every cut below falls inside the first scan.
        const size_t dataEnd = findMarker(markers, 0xFFDA, 1) ? findMarker(markers, 0xFFDA, 1)->offset
                                                              : findMarker(markers, 0xFFD9)->offset;
        // Fraction 0.0 keeps the headers but no coded byte at all; even 0.9 stops short of the
        // scan's end.
        for (double fraction : {0.0, 0.25, 0.5, 0.9}) {
            const size_t cut = dataBegin + static_cast<size_t>(fraction * static_cast<double>(dataEnd - dataBegin));
            const std::vector<uint8_t> truncated(c.stream.begin(), c.stream.begin() + static_cast<ptrdiff_t>(cut));
            const Decoded d = decodeOurs(truncated);
            EXPECT_FALSE(d.ok) << c.name << " cut at " << fraction;
            EXPECT_NE(d.messages.find("error : coded data ended in line"), std::string::npos)
                << c.name << " cut at " << fraction << ": " << d.messages;
        }
        // Without its EOI the image is complete and decodes.
        const std::vector<uint8_t> noEoi(c.stream.begin(), c.stream.end() - 2);
        const Decoded whole = decodeOurs(noEoi);
        EXPECT_TRUE(whole.ok) << c.name << ": " << whole.messages;
        EXPECT_EQ(whole.pixels, c.pixels) << c.name;
    }
}

TEST(JpegLsRobustness, ShortReadTruncatesTheStream)
{
    // A read callback that returns fewer than 16380 bytes marks the end of the input there.
    const auto c = sampleStreams().front();
    Codec codec;
    // The first call hands over at most 1000 bytes, so the decoder takes those as the whole stream
    // and runs out of coded data. The same codec then decodes it with full reads.
    const Decoded d = decodeOurs(codec, c.stream, 1000);
    EXPECT_FALSE(d.ok);
    EXPECT_NE(d.messages.find("error : coded data ended in line"), std::string::npos) << d.messages;
    EXPECT_TRUE(decodeOurs(codec, c.stream).ok);
}

TEST(JpegLsRobustness, GetInfoNeedsAHeader)
{
    Codec codec;
    JInfo info;
    EXPECT_EQ(JPEGLS_GetInfo(codec.handle, &info), 0);
    // These two bytes are no start-of-image marker, so decoding fails before a header is known and
    // there is still no info to return.
    EXPECT_FALSE(decodeOurs(codec, {0x00, 0x01}).ok);
    EXPECT_EQ(JPEGLS_GetInfo(codec.handle, &info), 0);
    const auto c = sampleStreams().front();
    ASSERT_TRUE(decodeOurs(codec, c.stream).ok);
    // The info stays available after the decode has finished.
    ASSERT_EQ(JPEGLS_GetInfo(codec.handle, &info), 1);
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.components, 3);
}

TEST(JpegLsRobustness, FailedDecodeLeavesTheCodecUsable)
{
    const auto cases = sampleStreams();
    Codec codec;
    for (const auto& c : cases) {
        // Half the stream breaks off in mid-image; the full stream follows at once on the same
        // codec, so anything left from the failure would spoil its pixels.
        const std::vector<uint8_t> truncated(c.stream.begin(), c.stream.begin() + c.stream.size() / 2);
        EXPECT_FALSE(decodeOurs(codec, truncated).ok) << c.name;
        const Decoded d = decodeOurs(codec, c.stream);
        ASSERT_TRUE(d.ok) << c.name << ": " << d.messages;
        EXPECT_EQ(d.pixels, c.pixels) << c.name;
    }
}

// Read callback over a pair of stream and position. It copies what fits and advances: 20000 bytes
// with a capacity of 16380 give 16380, then 3620, then 0. The position never passes the size,
// which keeps the subtraction from wrapping. The pair just points to the stream, so both must
// outlive the session.
unsigned readAll(void* user, unsigned char* buffer, unsigned capacity)
{
    auto* s = static_cast<std::pair<const std::vector<uint8_t>*, size_t>*>(user);
    size_t n = std::min<size_t>(capacity, s->first->size() - s->second);
    std::memcpy(buffer, s->first->data() + s->second, n);
    s->second += n;
    return static_cast<unsigned>(n);
}

TEST(JpegLsRobustness, DestinationTooSmallIsRefusedBeforeWriting)
{
    const auto c = sampleStreams().front();
    Codec codec;
    // The sample is 64x48 with 3 components: 192 bytes a line, 9216 in all. The last line needs no
    // padding, so a stride of 200 takes 47 * 200 + 192 = 9592 bytes and the capacity given is one
    // less. The two bad strides get ample capacity, so that the stride alone is the reason for
    // refusal.
    const struct {
        const char* name;
        ptrdiff_t stride;
        size_t capacity;
        const char* message;
    } cases[] = {
        {"one byte short", 64 * 3, 64 * 3 * 48 - 1, "needs 9216 bytes, destination holds 9215"},
        {"stride shorter than a line", 64 * 3 - 1, 1 << 20, "error : stride 191 for lines of 192 bytes"},
        {"negative stride", -64 * 3, 1 << 20, "error : stride -192 for lines of 192 bytes"},
        {"padded lines", 64 * 3 + 8, 47 * (64 * 3 + 8) + 64 * 3 - 1, "destination holds"},
    };
    for (const auto& t : cases) {
        // Messages accumulate in the codec; clearing them ties the text found below to this case.
        codec.messages.clear();
        std::pair<const std::vector<uint8_t>*, size_t> src{&c.stream, 0};
        // Starting succeeds on every pass only if the refusal before it has closed its session.
        ASSERT_TRUE(JPEGLS_StartDecode(codec.handle, readAll, &src));
        // The 16 bytes beyond the stated capacity are a guard zone, and the fill value reveals a
        // write anywhere in the buffer.
        std::vector<uint8_t> dest(t.capacity + 16, 0xEE);
        EXPECT_FALSE(JPEGLS_DecodeToBuffer(codec.handle, dest.data(), t.stride, t.capacity)) << t.name;
        EXPECT_NE(codec.allMessages().find(t.message), std::string::npos) << t.name << ": " << codec.allMessages();
        EXPECT_EQ(std::count(dest.begin(), dest.end(), 0xEE), static_cast<ptrdiff_t>(dest.size())) << t.name;
    }
    const Decoded d = decodeOurs(codec, c.stream);
    ASSERT_TRUE(d.ok) << d.messages;
    EXPECT_EQ(d.pixels, c.pixels);
}

TEST(JpegLsRobustness, SessionInProgressRefusesAnother)
{
    const auto c = sampleStreams().front();
    Codec codec;
    std::pair<const std::vector<uint8_t>*, size_t> src{&c.stream, 0};
    ASSERT_TRUE(JPEGLS_StartDecode(codec.handle, readAll, &src));
    // A read position of its own, so the refused start cannot move the one the running session
    // reads from.
    std::pair<const std::vector<uint8_t>*, size_t> again{&c.stream, 0};
    EXPECT_FALSE(JPEGLS_StartDecode(codec.handle, readAll, &again));
    EXPECT_NE(codec.allMessages().find("error : still (de)coding a previous session!"), std::string::npos);
    std::vector<uint8_t> out(c.pixels.size());
    // The refusal must leave the first session intact: it still delivers the whole image and, by
    // ending, makes room for the next decode.
    ASSERT_TRUE(JPEGLS_Decode(codec.handle, out.data(), 64 * 3));
    EXPECT_EQ(out, c.pixels);
    EXPECT_TRUE(decodeOurs(codec, c.stream).ok);
}

// Write callback that succeeds as often as the counter says. Starting from 1, the first call
// brings it to 0 and returns nonzero; the second brings it to -1 and returns 0, a failed write.
int failAfter(void* user, const unsigned char*, unsigned)
{
    return --*static_cast<int*>(user) >= 0;
}

TEST(JpegLsRobustness, FailedEncodeLeavesTheCodecUsable)
{
    // 120000 bytes of noise hardly compress, so the stream takes more than the one write allowed
    // and the failure comes during the encode, not at its start.
    const auto px = makeImage(Pattern::Noise, 200, 200, 3);
    const JInfo info = makeInfo(200, 200, 3, 1, 0);
    Codec codec;
    int writesLeft = 1;
    ASSERT_TRUE(JPEGLS_StartEncode(codec.handle, failAfter, &writesLeft, &info));
    EXPECT_FALSE(JPEGLS_Encode(codec.handle, px.data(), 200 * 3));
    EXPECT_NE(codec.allMessages().find("IO error : unexpected read or write EOF"), std::string::npos);
    std::vector<uint8_t> stream;
    ASSERT_TRUE(encodeOurs(codec, info, px.data(), stream)) << codec.allMessages();
    const Decoded d = decodeOurs(stream);
    ASSERT_TRUE(d.ok) << d.messages;
    EXPECT_EQ(d.pixels, px);
}

TEST(JpegLsRobustness, DamagedStreamsFailCleanly)
{
    // The fixed seed repeats the same random sequence on each run.
    std::mt19937 rng(17);
    Codec codec;
    int failures = 0;
    for (const auto& c : sampleStreams()) {
        for (int i = 0; i < 60; ++i) {
            auto damaged = c.stream;
            const int flips = 1 + static_cast<int>(rng() % 4);
            for (int f = 0; f < flips; ++f) {
                // The XOR value lies between 1 and 255, never 0, so each step really changes the
                // byte it hits.
                damaged[rng() % damaged.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
            }
            // Single results are counted, not asserted: damage inside coded data can still decode,
            // just to other pixels.
            failures += !decodeOurs(codec, damaged).ok;
        }
        // After 60 damaged streams the same codec must still decode the intact one exactly.
        const Decoded d = decodeOurs(codec, c.stream);
        ASSERT_TRUE(d.ok) << c.name << ": " << d.messages;
        EXPECT_EQ(d.pixels, c.pixels) << c.name;
    }
    EXPECT_GT(failures, 0);
}

} // namespace
