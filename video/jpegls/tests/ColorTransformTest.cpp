// Colour transforms: the formulas of each id, exact inversion of the reversible ones, the matrix
// transform with its packed APP8 payload, and four-component images (the sender's BGRA lines).
#include "video/jpegls/jpegls_internal.h"
#include "video/jpegls/tests/JpegLsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace JpegLsTest;

// A codec holding a record of width pixels and nc components, for calling the line transforms.
struct LineCodec {
    LineCodec(int width, int nc)
    {
        JPEGLS_GetDefaultInfo(&codec.handle->info);
        codec.handle->info.width = width;
        codec.handle->info.components = nc;
    }
    Codec codec;
};

TEST(JpegLsColor, TransformOneOnOnePixel)
{
    LineCodec lc(1, 3);
    const uint8_t bgr[3] = {10, 200, 255};
    uint8_t coded[3];
    ASSERT_TRUE(JColor_TransformLine8b(lc.codec.handle, bgr, coded, 1));
    EXPECT_EQ(std::vector<uint8_t>(coded, coded + 3), (std::vector<uint8_t>{194, 200, 183}));
    uint8_t back[3];
    ASSERT_TRUE(JColor_UnTransformLine8b(lc.codec.handle, coded, back, 1));
    EXPECT_EQ(std::vector<uint8_t>(back, back + 3), (std::vector<uint8_t>{10, 200, 255}));
}

TEST(JpegLsColor, ReversibleTransformsRestoreEveryTriple)
{
    // Lines of 256 pixels with every blue value, for every green and red.
    LineCodec lc(256, 3);
    std::vector<uint8_t> line(256 * 3), coded(line.size()), back(line.size());
    for (int xform = 1; xform <= 3; ++xform) {
        int mismatches = 0;
        for (int g = 0; g < 256; ++g) {
            for (int r = 0; r < 256; ++r) {
                for (int b = 0; b < 256; ++b) {
                    line[b * 3] = static_cast<uint8_t>(b);
                    line[b * 3 + 1] = static_cast<uint8_t>(g);
                    line[b * 3 + 2] = static_cast<uint8_t>(r);
                }
                ASSERT_TRUE(JColor_TransformLine8b(lc.codec.handle, line.data(), coded.data(), xform));
                ASSERT_TRUE(JColor_UnTransformLine8b(lc.codec.handle, coded.data(), back.data(), xform));
                mismatches += back != line;
            }
        }
        EXPECT_EQ(mismatches, 0) << "transform " << xform;
    }
}

TEST(JpegLsColor, TransformFormulas)
{
    // Transform 2 and 3 of one pixel (B 30, G 100, R 220) by hand: H = 128, M = 255.
    LineCodec lc(1, 3);
    const uint8_t bgr[3] = {30, 100, 220};
    uint8_t t2[3], t3[3];
    ASSERT_TRUE(JColor_TransformLine8b(lc.codec.handle, bgr, t2, 2));
    EXPECT_EQ(std::vector<uint8_t>(t2, t2 + 3), (std::vector<uint8_t>{(30 - 160 + 128) & 255, 100, 248}));
    ASSERT_TRUE(JColor_TransformLine8b(lc.codec.handle, bgr, t3, 3));
    const int cr = (220 - 100 + 128) & 255, cb = (30 - 100 + 128) & 255;
    EXPECT_EQ(std::vector<uint8_t>(t3, t3 + 3),
              (std::vector<uint8_t>{static_cast<uint8_t>(cr), static_cast<uint8_t>(cb),
                                    static_cast<uint8_t>((100 + ((cb + cr) >> 2) - 64) & 255)}));
}

TEST(JpegLsColor, LossyYCbCr)
{
    int y, u, v;
    RGB_to_YUV(255, 255, 255, &y, &u, &v);
    EXPECT_EQ(y, 255);
    EXPECT_EQ(u, 127);
    EXPECT_EQ(v, 127);
    int r, g, b;
    YUV_to_RGB(255, 127, 127, &r, &g, &b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 255);
    EXPECT_EQ(b, 255);
    // Y 200, U 127, V 0: red alone would be 378, so the chroma is reduced instead of clipping.
    YUV_to_RGB(200, 127, 0, &r, &g, &b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 172);
    EXPECT_EQ(b, 200);
    // Every colour of a coarse grid comes back within a few levels.
    int worst = 0;
    for (int rr = 0; rr < 256; rr += 15) {
        for (int gg = 0; gg < 256; gg += 15) {
            for (int bb = 0; bb < 256; bb += 15) {
                RGB_to_YUV(rr, gg, bb, &y, &u, &v);
                YUV_to_RGB(y, u, v, &r, &g, &b);
                worst = std::max({worst, std::abs(r - rr), std::abs(g - gg), std::abs(b - bb)});
            }
        }
    }
    EXPECT_LE(worst, 4);
}

TEST(JpegLsColor, FourComponentsRoundTripWithTheSendersParameters)
{
    // Four components in one line-interleaved scan, NEAR 0, transform 1: the transforms leave the
    // fourth component alone and the decoder hands it back as coded.
    const int w = 61, h = 23;
    auto px = makeImage(Pattern::Desktop, w, h, 4);
    for (size_t i = 3; i < px.size(); i += 4) {
        px[i] = static_cast<uint8_t>(i * 7);
    }
    for (int xform : {1, 2, 3}) {
        for (int interleave : {1, 2}) {
            JInfo info = makeInfo(w, h, 4, interleave, 0);
            info.scans[0].colorXForm = xform;
            const Decoded d = decodeOurs(encodeOurs(info, px.data()));
            ASSERT_TRUE(d.ok) << d.messages;
            EXPECT_EQ(d.pixels, px) << xform << "/" << interleave;
            EXPECT_EQ(d.info.scans[0].colorXForm, xform);
        }
    }
}

TEST(JpegLsColor, TransformedImagesRoundTrip)
{
    const int w = 47, h = 31;
    const auto px = makeImage(Pattern::Desktop, w, h, 3);
    const struct {
        int xform, interleave, near;
    } cases[] = {{1, 1, 0}, {2, 2, 0}, {3, 1, 0}, {1, 0, 0}, {3, 0, 0}, {1, 1, 2}, {2, 2, 2}};
    for (const auto& c : cases) {
        JInfo info = makeInfo(w, h, 3, c.interleave, c.near);
        info.scans[0].colorXForm = c.xform;
        const Decoded d = decodeOurs(encodeOurs(info, px.data()));
        ASSERT_TRUE(d.ok) << d.messages;
        if (c.near == 0) {
            EXPECT_EQ(d.pixels, px) << c.xform << "/" << c.interleave;
        } else {
            // Errors in transformed samples add up through the inverse.
            EXPECT_LE(maxDifference(d.pixels, px), 3 * c.near) << c.xform << "/" << c.interleave;
        }
    }
    // Transform 4 is lossy: the decoder returns exactly the inverse of the forward transform.
    JInfo info = makeInfo(w, h, 3, 1, 0);
    info.scans[0].colorXForm = 4;
    const Decoded d = decodeOurs(encodeOurs(info, px.data()));
    ASSERT_TRUE(d.ok) << d.messages;
    LineCodec lc(w * h, 3);
    std::vector<uint8_t> expected(px.size());
    ASSERT_TRUE(JColor_TransformLine8b(lc.codec.handle, px.data(), expected.data(), 4));
    ASSERT_TRUE(JColor_UnTransformLine8b(lc.codec.handle, expected.data(), expected.data(), 4));
    EXPECT_EQ(d.pixels, expected);
}

void setMatrixTransformOne(JScan& s)
{
    // Transform 1 written as a matrix: c0 - c1 + H, c1, c2 - c1 + H, and its exact inverse.
    s.colorXForm = 5;
    s.matrix[0][0] = 65536;
    s.matrix[0][1] = -65536;
    s.matrix[1][1] = 65536;
    s.matrix[2][1] = -65536;
    s.matrix[2][2] = 65536;
    s.offsetFlags[0] = 1;
    s.offsetFlags[2] = 1;
    s.inverseMatrix[0][1] = 1;
    s.inverseMatrix[2][1] = 1;
}

TEST(JpegLsColor, MatrixTransformRoundTrip)
{
    const int w = 40, h = 20;
    const auto px = makeImage(Pattern::Desktop, w, h, 3);
    JInfo info = makeInfo(w, h, 3, 1, 0);
    setMatrixTransformOne(info.scans[0]);
    const auto stream = encodeOurs(info, px.data());
    const Decoded d = decodeOurs(stream);
    ASSERT_TRUE(d.ok) << d.messages;
    EXPECT_EQ(d.pixels, px);
    EXPECT_EQ(d.info.scans[0].inverseMatrix[0][1], 1);
    EXPECT_EQ(d.info.scans[0].offsetFlags[2], 1);
    // The coded samples are those of transform 1.
    JInfo one = makeInfo(w, h, 3, 1, 0);
    one.scans[0].colorXForm = 1;
    const auto reference = encodeOurs(one, px.data());
    const auto tail = [](const std::vector<uint8_t>& s) {
        const auto sos = findMarker(listMarkers(s), 0xFFDA);
        return std::vector<uint8_t>(s.begin() + static_cast<ptrdiff_t>(sos->offset), s.end());
    };
    EXPECT_EQ(tail(stream), tail(reference));
}

TEST(JpegLsColor, MatrixTransformCoversTheComponentsOfItsScan)
{
    // A four-component frame whose line-interleaved scan carries three: the matrix mixes those
    // three and the fourth passes through, in both directions; pixels stay four samples apart.
    LineCodec lc(2, 4);
    JScan& s = lc.codec.handle->info.scans[0];
    s.interleave = 1;
    s.components = 3;
    setMatrixTransformOne(s);
    const uint8_t bgra[8] = {10, 200, 255, 77, 0, 1, 2, 250};
    uint8_t coded[8];
    ASSERT_TRUE(JColor_TransformLine8b(lc.codec.handle, bgra, coded, 5));
    EXPECT_EQ(std::vector<uint8_t>(coded, coded + 8), (std::vector<uint8_t>{194, 200, 183, 77, 127, 1, 129, 250}));
    uint8_t back[8];
    ASSERT_TRUE(JColor_UnTransformLine8b(lc.codec.handle, coded, back, 5));
    EXPECT_EQ(std::vector<uint8_t>(back, back + 8), std::vector<uint8_t>(bgra, bgra + 8));
    // In place, as the line encoder applies it.
    uint8_t line[8];
    std::copy(bgra, bgra + 8, line);
    ASSERT_TRUE(JColor_TransformLine8b(lc.codec.handle, line, line, 5));
    EXPECT_EQ(std::vector<uint8_t>(line, line + 8), std::vector<uint8_t>(coded, coded + 8));

    // A non-interleaved image is coded one component per scan; its matrix covers the frame.
    const int w = 33, h = 9;
    const auto px = makeImage(Pattern::Desktop, w, h, 3);
    JInfo info = makeInfo(w, h, 3, 0, 0);
    setMatrixTransformOne(info.scans[0]);
    const Decoded d = decodeOurs(encodeOurs(info, px.data()));
    ASSERT_TRUE(d.ok) << d.messages;
    EXPECT_EQ(d.pixels, px);
}

TEST(JpegLsColor, PackedMatrixWithStuffedBytesReadsBack)
{
    const int w = 8, h = 4;
    const auto px = makeImage(Pattern::Gradient, w, h, 3);
    JInfo info = makeInfo(w, h, 3, 1, 0);
    JScan& s = info.scans[0];
    setMatrixTransformOne(s);
    // Row 0: offset 1, shift 31 and an entry of 31 one bits: a run of 0xFF bytes.
    s.rowShifts[0] = 31;
    s.inverseMatrix[0][1] = 0x7FFFFFFF;
    s.inverseMatrix[0][2] = -0x7FFFFFFF;
    s.rowShifts[1] = 3;
    s.inverseMatrix[1][0] = -45;
    const auto stream = encodeOurs(info, px.data());
    const auto markers = listMarkers(stream);
    const auto app8 = findMarker(markers, 0xFFE8);
    ASSERT_TRUE(app8);
    size_t ffCount = 0;
    for (size_t i = app8->offset + 9; i < app8->offset + 2 + static_cast<size_t>(app8->length); ++i) {
        ffCount += stream[i] == 0xFF;
    }
    EXPECT_GE(ffCount, 3u);
    // The segment length covers the stuffed bytes: the next marker follows it directly.
    const size_t next = app8->offset + 2 + static_cast<size_t>(app8->length);
    EXPECT_EQ(stream[next], 0xFF);
    EXPECT_EQ(stream[next + 1], 0xDA);
    const Decoded d = decodeOurs(stream);
    ASSERT_TRUE(d.ok) << d.messages;
    EXPECT_EQ(d.info.scans[0].rowShifts[0], 31);
    EXPECT_EQ(d.info.scans[0].inverseMatrix[0][1], 0x7FFFFFFF);
    EXPECT_EQ(d.info.scans[0].inverseMatrix[0][2], -0x7FFFFFFF);
    EXPECT_EQ(d.info.scans[0].rowShifts[1], 3);
    EXPECT_EQ(d.info.scans[0].inverseMatrix[1][0], -45);
    EXPECT_EQ(d.info.scans[0].inverseMatrix[2][1], 1);
}

TEST(JpegLsColor, TransformFailures)
{
    const struct {
        const char* name;
        int components;
        int alphabet;
        int xform;
        const char* message;
    } cases[] = {
        {"16-bit", 3, 65536, 1, "16b color xforms not implemented yet!"},
        {"two components", 2, 256, 1, "EncodeFromCB : Encode Line 0 failed"},
    };
    for (const auto& c : cases) {
        JInfo info = makeInfo(8, 4, c.components, 1, 0, c.alphabet);
        info.scans[0].colorXForm = c.xform;
        std::vector<uint8_t> px(8 * 4 * c.components * 2, 9);
        Codec codec;
        std::vector<uint8_t> out;
        EXPECT_FALSE(encodeOurs(codec, info, px.data(), out)) << c.name;
        EXPECT_NE(codec.allMessages().find(c.message), std::string::npos) << c.name << ": " << codec.allMessages();
    }
    LineCodec lc(1, 3);
    uint8_t p[3] = {1, 2, 3};
    EXPECT_FALSE(JColor_TransformLine8b(lc.codec.handle, p, p, 7));
    EXPECT_NE(lc.codec.allMessages().find("unknown color xform : 7"), std::string::npos);
}

} // namespace
