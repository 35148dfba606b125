// Marker segments written by an encode session and the reader's checks on every header field.
#include "video/jpegls/jpegls_internal.h"
#include "video/jpegls/tests/JpegLsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace JpegLsTest;

// Full codes with the 0xFF prefix, the form in which listMarkers reports them, so they compare
// directly with markerCodes.
constexpr int SOI = 0xFFD8, EOI = 0xFFD9, SOS = 0xFFDA, DRI = 0xFFDD, APP7 = 0xFFE7, APP8 = 0xFFE8, SOF55 = 0xFFF7,
              LSE = 0xFFF8;

// Lossless one-component stream with default parameters, the base that the reader tests patch. SOI
// fills bytes 0 and 1, and SOF55 starts at 2 with length 11. SOS therefore starts at 2 + 2 + 11 =
// 15.
std::vector<uint8_t> grayStream(int width = 16, int height = 8)
{
    const auto pixels = makeImage(Pattern::Desktop, width, height, 1);
    return encodeOurs(makeInfo(width, height, 1, 1, 0), pixels.data());
}

TEST(JpegLsHeader, FourComponentLineInterleavedWithTransformOne)
{
    const auto pixels = makeImage(Pattern::Desktop, 24, 10, 4);
    JInfo info = makeInfo(24, 10, 4, 1, 0);
    info.scans[0].colorXForm = 1;
    const auto stream = encodeOurs(info, pixels.data());
    EXPECT_EQ(markerCodes(stream), (std::vector<int>{SOI, SOF55, APP8, SOS, EOI}));
    const auto markers = listMarkers(stream);
    const auto app8 = findMarker(markers, APP8);
    ASSERT_TRUE(app8);
    // The length counts its own two bytes, four of signature and one transform id: 2 + 4 + 1 = 7.
    // The payload then runs from offset + 4, behind marker and length, to offset + 9.
    EXPECT_EQ(app8->length, 7);
    EXPECT_EQ(std::vector<uint8_t>(stream.begin() + app8->offset + 4, stream.begin() + app8->offset + 9),
              (std::vector<uint8_t>{'m', 'r', 'f', 'x', 1}));
}

TEST(JpegLsHeader, SegmentsWrittenForScanParameters)
{
    // Lambdas without captures convert to the plain function pointer in setup. The expected lists
    // are compared in order, so they fix not only which optional segments appear but also their
    // sequence.
    const struct {
        const char* name;
        void (*setup)(JInfo&);
        std::vector<int> expected;
    } cases[] = {
        {"defaults", [](JInfo&) {}, {SOI, SOF55, SOS, EOI}},
        {"colour space", [](JInfo& i) { i.scans[0].colorSpace = 3; }, {SOI, SOF55, APP7, SOS, EOI}},
        {"reset", [](JInfo& i) { i.scans[0].reset = 32; }, {SOI, SOF55, LSE, SOS, EOI}},
        {"thresholds",
         [](JInfo& i) {
             // All three are set because the encoder refuses a partial set, as
             // EncoderRefusesParametersOutOfRange checks. They also have to rise from t1 to t3.
             i.scans[0].t1 = 4;
             i.scans[0].t2 = 9;
             i.scans[0].t3 = 30;
         },
         {SOI, SOF55, LSE, SOS, EOI}},
        {"restart",
         [](JInfo& i) {
             // The interval goes out in a DRI segment. The 0xFFD0 in the expected list is a
             // restart marker that listMarkers finds in the coded data behind the SOS header.
             i.restart = 1;
             i.restartInterval = 100;
         },
         {SOI, SOF55, DRI, SOS, 0xFFD0, EOI}},
        {"all",
         [](JInfo& i) {
             // Setting everything at once is what pins the relative order LSE, APP8, APP7, which
             // the single cases can't show.
             i.scans[0].reset = 40;
             i.scans[0].colorXForm = 2;
             i.scans[0].colorSpace = 3;
         },
         {SOI, SOF55, LSE, APP8, APP7, SOS, EOI}},
    };
    const auto pixels = makeImage(Pattern::Text, 20, 12, 3);
    for (const auto& c : cases) {
        JInfo info = makeInfo(20, 12, 3, 1, 0);
        c.setup(info);
        const auto stream = encodeOurs(info, pixels.data());
        EXPECT_EQ(markerCodes(stream), c.expected) << c.name;
        const Decoded d = decodeOurs(stream);
        ASSERT_TRUE(d.ok) << c.name << d.messages;
        // NEAR is 0 and transform 2 is reversible, so each case must return the source exactly. A
        // reader that ignored a written threshold or reset would model the samples differently and
        // miss this.
        EXPECT_EQ(d.pixels, pixels) << c.name;
        EXPECT_EQ(d.info.scans[0].colorSpace, info.scans[0].colorSpace) << c.name;
        EXPECT_EQ(d.info.scans[0].reset, info.scans[0].reset) << c.name;
    }
}

TEST(JpegLsHeader, DefaultedThresholdsInAnLseSegmentGoOutAsZero)
{
    // Only RESET differs, so the thresholds are the defaults: written as 0 they are the defaults
    // for every reader, ours and CharLS alike.
    const auto pixels = makeImage(Pattern::Desktop, 40, 30, 3);
    JInfo info = makeInfo(40, 30, 3, 1, 2);
    info.scans[0].reset = 20;
    const auto stream = encodeOurs(info, pixels.data());
    const auto lse = findMarker(listMarkers(stream), LSE);
    ASSERT_TRUE(lse);
    // Eleven bytes behind marker and length: id 1, the largest sample value 255 in two bytes,
    // three two-byte thresholds of zero, then RESET 20 in two bytes.
    const std::vector<uint8_t> body(stream.begin() + lse->offset + 4, stream.begin() + lse->offset + 15);
    EXPECT_EQ(body, (std::vector<uint8_t>{1, 0, 255, 0, 0, 0, 0, 0, 0, 0, 20}));
    int interleave = -1;
    const auto charls = decodeCharLs(stream, interleave);
    const Decoded ours = decodeOurs(stream);
    ASSERT_TRUE(ours.ok) << ours.messages;
    // With NEAR 2 the source can't serve as the exact reference, so the two decoders are held to
    // each other. Different thresholds on either side would select other contexts and the outputs
    // would drift apart. The bound of 2 then ties both to the source.
    EXPECT_EQ(ours.pixels, charls);
    EXPECT_LE(maxDifference(ours.pixels, pixels), 2);
}

TEST(JpegLsHeader, DefaultThresholds)
{
    // For alphabet 256 and NEAR 2 the scale factor is (255 + 128) / 256 = 1, giving 1 + 2 + 6 = 9,
    // 4 + 3 + 10 = 17 and 17 + 4 + 14 = 35. The largest sample value is capped at 4095 in that
    // factor, so 65536 yields the same thresholds as 4096.
    const struct {
        int alphabet, near, t1, t2, t3;
    } cases[] = {
        {4, 0, 2, 3, 4},     {16, 0, 2, 3, 4},       {128, 1, 5, 8, 17},      {256, 0, 3, 7, 21},
        {256, 2, 9, 17, 35}, {4096, 0, 18, 67, 276}, {65536, 0, 18, 67, 276}, {1024, 3, 15, 34, 93},
    };
    for (const auto& c : cases) {
        int t1, t2, t3;
        JInfo_DefaultThresholds(c.alphabet, c.near, &t1, &t2, &t3);
        EXPECT_EQ(t1, c.t1) << c.alphabet << "/" << c.near;
        EXPECT_EQ(t2, c.t2) << c.alphabet << "/" << c.near;
        EXPECT_EQ(t3, c.t3) << c.alphabet << "/" << c.near;
    }
}

TEST(JpegLsHeader, SubsampledImagesAreCodedOneScanPerComponent)
{
    JInfo info = makeInfo(16, 16, 3, 1, 0);
    // Only component 0 gets other sampling factors. Line interleave is requested above, yet three
    // scans with interleave 0 are expected: the encoder has to override the request. Only the
    // structure is checked here, not the pixels.
    info.sampX[0] = info.sampY[0] = 2;
    const auto pixels = makeImage(Pattern::Gradient, 16, 16, 3);
    const auto stream = encodeOurs(info, pixels.data());
    EXPECT_EQ(markerCodes(stream), (std::vector<int>{SOI, SOF55, SOS, SOS, SOS, EOI}));
    const Decoded d = decodeOurs(stream);
    ASSERT_TRUE(d.ok) << d.messages;
    EXPECT_EQ(d.info.scanCount, 3);
    EXPECT_EQ(d.info.scans[0].interleave, 0);
}

// Takes the stream by value, so the caller's copy stays intact for the next case. The bytes
// overwrite in place and never extend the stream: at + bytes.size() must not exceed its size.
std::vector<uint8_t> replaceAt(std::vector<uint8_t> s, size_t at, std::vector<uint8_t> bytes)
{
    std::copy(bytes.begin(), bytes.end(), s.begin() + static_cast<ptrdiff_t>(at));
    return s;
}

// Also works on a copy. What stood at the position moves back, so offsets measured in the original
// from there on don't fit the result.
std::vector<uint8_t> insertAt(std::vector<uint8_t> s, size_t at, std::vector<uint8_t> bytes)
{
    s.insert(s.begin() + static_cast<ptrdiff_t>(at), bytes.begin(), bytes.end());
    return s;
}

// A missing marker gives 0, which is also the offset of SOI, so use this only for markers known to
// be present.
size_t offsetOf(const std::vector<uint8_t>& s, int code)
{
    const auto m = findMarker(listMarkers(s), code);
    return m ? m->offset : 0;
}

TEST(JpegLsHeader, ReaderChecks)
{
    const auto good = grayStream();
    const size_t sof = offsetOf(good, SOF55);
    const size_t sos = offsetOf(good, SOS);
    // Length 5 covers its own two bytes, the id and two more. The id 9 case differs only in the id
    // byte, which separates the message for a known but unsupported id from the one for an unknown
    // id.
    const std::vector<uint8_t> lse3 = {0xFF, 0xF8, 0x00, 0x05, 0x03, 0x00, 0x00};
    // Most cases break one field of the good stream. From sof, precision is at + 4, the sampling
    // byte at + 11 with sampX in its high half (0x01 means sampX 0), and tq at + 12. From sos, the
    // component count is at + 4, near at + 7 and interleave at + 8. The case with two scan
    // components also sets length 6 + 2 * 2 = 10, or the length check would fire first. The
    // skipped APP0 carries 0xFF 0xDA as payload, which a reader must step over by length instead
    // of taking it for SOS.
    const struct {
        const char* name;
        std::vector<uint8_t> stream;
        bool ok;
        const char* message;
    } cases[] = {
        {"valid", good, true, ""},
        {"sos length disagrees with Ns", replaceAt(good, sos + 2, {0x00, 0x09}), false,
         "ReadScan : inconsistent marker length: expected 9, got 8"},
        {"frame length disagrees with Nf", replaceAt(good, sof + 2, {0x00, 0x0C}), false,
         "ReadFrame : inconsistent marker length: expected 12, got 11"},
        {"bpp out of range", replaceAt(good, sof + 4, {0x01}), false, "error : bpp = 1 out of range [2,16]"},
        {"tq not 0", replaceAt(good, sof + 12, {0x01}), false, "error : tq = 1 out of range [0,0]"},
        {"sampling 0", replaceAt(good, sof + 11, {0x01}), false, "error : sampX = 0 out of range [1,15]"},
        {"no SOI", replaceAt(good, 0, {0x00, 0x00}), false, "Info_Read : couldn't find jmark SOI!"},
        {"segments before SOF55 skipped",
         insertAt(good, 2, {0xFF, 0xE0, 0x00, 0x04, 0xFF, 0xDA, 0xFF, 0xDD, 0x00, 0x04, 0x00, 0x01}), true, ""},
        {"fill byte before SOS", insertAt(good, sos, {0xFF}), false, "ReadScan : didn't find SOS !"},
        {"LSE id 3", insertAt(good, sos, lse3), false, "ReadExt : got unsupported LSE option"},
        {"LSE id 9", insertAt(good, sos, {0xFF, 0xF8, 0x00, 0x05, 0x09, 0x00, 0x00}), false,
         "ReadExt : got unknown LSE option"},
        {"map table entry width 0", insertAt(good, sos, {0xFF, 0xF8, 0x00, 0x06, 0x02, 0x01, 0x00, 0x00}), false,
         "error : tableEntryWidth = 0 out of range [1,3]"},
        {"LSE reset 1", insertAt(good, sos, {0xFF, 0xF8, 0x00, 0x0D, 0x01, 0, 255, 0, 0, 0, 0, 0, 0, 0, 1}), false,
         "error : reset = 1 out of range [3,65535]"},
        {"near above half the alphabet", replaceAt(good, sos + 7, {200}), false,
         "error : near = 200 out of range [0,127]"},
        {"interleave 3", replaceAt(good, sos + 8, {3}), false, "error : interleave = 3 out of range [0,2]"},
        {"scan components above the frame's", replaceAt(good, sos + 2, {0x00, 0x0A, 0x02}), false,
         "error : components = 2 out of range [1,1]"},
        {"DRI length 7", insertAt(good, sos, {0xFF, 0xDD, 0x00, 0x07, 0, 0, 0, 0, 1}), false,
         "error : DRI length = 7 out of range [3,6]"},
        {"APP8 transform 6", insertAt(good, sos, {0xFF, 0xE8, 0x00, 0x07, 'm', 'r', 'f', 'x', 6}), false,
         "error : colorXForm = 6 out of range [0,5]"},
        {"foreign APP8 skipped", insertAt(good, sos, {0xFF, 0xE8, 0x00, 0x07, 'a', 'b', 'c', 'd', 6}), true, ""},
        {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>(sos + 4)), false,
         "error : components = 0 out of range [1,4]"},
        {"empty", {}, false, "seekJMark : hit EOF!"},
    };
    for (const auto& c : cases) {
        const Decoded d = decodeOurs(c.stream);
        EXPECT_EQ(d.ok, c.ok) << c.name << ": " << d.messages;
        // An empty message is found at position 0 of any string, so the accepted cases test only
        // ok.
        EXPECT_NE(d.messages.find(c.message), std::string::npos) << c.name << ": " << d.messages;
    }
}

TEST(JpegLsHeader, StreamWithoutEoiStillSucceeds)
{
    auto stream = grayStream();
    // Cuts off exactly the two bytes of EOI and leaves the coded data whole. The decoder must
    // still succeed but report the gap.
    stream.resize(stream.size() - 2);
    const Decoded d = decodeOurs(stream);
    EXPECT_TRUE(d.ok) << d.messages;
    EXPECT_NE(d.messages.find("non-fatal : didn't find EOI at end of image!"), std::string::npos);
}

TEST(JpegLsHeader, IsStreamJls)
{
    auto good = grayStream();
    struct R {
        const std::vector<uint8_t>* s;
        size_t p;
    };
    // Hands out the next bytes and advances p, returning 0 once the data is used up. It captures
    // nothing, so it converts to the callback pointer, and its state travels through user.
    auto read = [](void* user, unsigned char* buf, unsigned cap) -> unsigned {
        auto* r = static_cast<R*>(user);
        size_t n = std::min<size_t>(cap, r->s->size() - r->p);
        std::copy(r->s->begin() + static_cast<ptrdiff_t>(r->p), r->s->begin() + static_cast<ptrdiff_t>(r->p + n), buf);
        r->p += n;
        return static_cast<unsigned>(n);
    };
    R r{&good, 0};
    EXPECT_EQ(JPEGLS_IsStreamJLS(read, &r), 1);
    auto bad = good;
    // Byte 3 is the second byte of the frame marker, as SOI takes 0 and 1 and the marker starts at
    // 2.
    bad[3] = 0xC0; // SOF0 of baseline JPEG in place of SOF55
    R rb{&bad, 0};
    EXPECT_EQ(JPEGLS_IsStreamJLS(read, &rb), 0);
}

TEST(JpegLsHeader, MappingTableExpandsDecodedLines)
{
    const int w = 19, h = 7;
    std::vector<uint8_t> indices(w * h);
    for (size_t i = 0; i < indices.size(); ++i) {
        // Runs of five equal indices that cycle through 0 to 3, so each index has an entry in the
        // four-entry table.
        indices[i] = static_cast<uint8_t>((i / 5) % 4);
    }
    JInfo info = makeInfo(w, h, 1, 1, 0);
    JScan& s = info.scans[0];
    s.hasMapTable = 1;
    s.tableEntryWidth = 3;
    s.mapTableSize = 4;
    // The high byte of an entry comes out first: 0x102030 decodes to 0x10, 0x20, 0x30.
    const int palette[4] = {0x102030, 0xFF0000, 0x00FF00, 0x0000FF};
    std::copy(palette, palette + 4, s.mapTable);
    const auto stream = encodeOurs(info, indices.data());
    EXPECT_EQ(markerCodes(stream), (std::vector<int>{SOI, SOF55, LSE, SOS, EOI}));
    const Decoded d = decodeOurs(stream);
    ASSERT_TRUE(d.ok) << d.messages;
    // One coded sample becomes three bytes, so a line of 19 samples takes 57. This has to stop the
    // test on failure, because the loop below indexes up to three times the sample count.
    ASSERT_EQ(d.pixels.size(), indices.size() * 3);
    for (size_t i = 0; i < indices.size(); ++i) {
        const int e = palette[indices[i]];
        ASSERT_EQ(d.pixels[3 * i], (e >> 16) & 0xFF) << i;
        ASSERT_EQ(d.pixels[3 * i + 1], (e >> 8) & 0xFF) << i;
        ASSERT_EQ(d.pixels[3 * i + 2], e & 0xFF) << i;
    }
    // A table entry width of 2 is carried but cannot be expanded.
    auto two = stream;
    const auto lse = findMarker(listMarkers(two), LSE);
    // In the segment the table id is at + 5, the entry width at + 6 and the entries start at + 7.
    // With width 2 the four entries need 8 bytes instead of 12, so the length drops from 17 to 13
    // and four bytes are erased. Without that the reader wouldn't find SOS right behind the
    // segment.
    two[lse->offset + 6] = 2;
    two[lse->offset + 3] = static_cast<uint8_t>(5 + 2 * 4);
    two.erase(two.begin() + static_cast<ptrdiff_t>(lse->offset + 7 + 8),
              two.begin() + static_cast<ptrdiff_t>(lse->offset + 7 + 12));
    const Decoded bad = decodeOurs(two);
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.messages.find("error : Table entry width different from 1 or 3 are not supported!"),
              std::string::npos)
        << bad.messages;
}

TEST(JpegLsHeader, Descriptions)
{
    EXPECT_STREQ(JPEGLS_GetInterleaveDescription(0), "plane");
    EXPECT_STREQ(JPEGLS_GetInterleaveDescription(2), "pixel");
    EXPECT_STREQ(JPEGLS_GetInterleaveDescription(3), "error! parameter out of bounds!");
    EXPECT_STREQ(JPEGLS_GetColorXFormDescription(1), "R -= G, B -= G");
    EXPECT_STREQ(JPEGLS_GetColorXFormDescription(4), "YCbCr (lossy)");
    // Id 5, the matrix transform, is in range but has no text and yields null, while ids out of
    // range yield an error string. Callers must check before printing.
    EXPECT_EQ(JPEGLS_GetColorXFormDescription(5), nullptr);
    EXPECT_STREQ(JPEGLS_GetColorXFormDescription(6), "error! parameter out of bounds!");
    EXPECT_STREQ(JPEGLS_GetColorSpaceDescription(9), "CMYK");
    EXPECT_STREQ(JPEGLS_GetColorSpaceDescription(-1), "error! parameter out of bounds!");
}

TEST(JpegLsHeader, EncoderRefusesParametersOutOfRange)
{
    const struct {
        const char* name;
        void (*setup)(JInfo&);
        const char* message;
    } cases[] = {
        {"alphabet not a power of two", [](JInfo& i) { i.alphabet = 200; },
         "error : this implementation only supports pow2 alphabets"},
        {"width", [](JInfo& i) { i.width = 70000; }, "error : width = 70000 out of range [0,65535]"},
        {"sampX", [](JInfo& i) { i.sampX[1] = 16; }, "error : sampX = 16 out of range [1,15]"},
        {"shift", [](JInfo& i) { i.scans[0].shift = 16; }, "error : shift = 16 out of range [0,15]"},
        {"some thresholds", [](JInfo& i) { i.scans[0].t1 = 5; }, "set all three or none"},
        {"near", [](JInfo& i) { i.scans[0].near = 128; }, "error : near = 128 out of range [0,127]"},
        {"five components without interleave",
         [](JInfo& i) {
             // Raises only the frame's count; the scan keeps the 3 that makeInfo gave it.
             i.components = 5;
             i.scans[0].interleave = 0;
         },
         "for a non-interleaved image"},
        {"transform id", [](JInfo& i) { i.scans[0].colorXForm = 6; }, "error : colorXForm = 6 out of range [0,5]"},
    };
    // Five components per pixel cover the largest count in the table. The 70000 wide case
    // describes far more than this buffer holds, so the refusal must come before any pixel is
    // read.
    const auto pixels = makeImage(Pattern::Flat, 8, 8, 5);
    for (const auto& c : cases) {
        JInfo info = makeInfo(8, 8, 3, 1, 0);
        c.setup(info);
        // The overload taking a codec is needed here, since the shorter one destroys its codec and
        // the messages with it.
        Codec codec;
        std::vector<uint8_t> out;
        EXPECT_FALSE(encodeOurs(codec, info, pixels.data(), out)) << c.name;
        EXPECT_NE(codec.allMessages().find(c.message), std::string::npos) << c.name << ": " << codec.allMessages();
    }
}

} // namespace
