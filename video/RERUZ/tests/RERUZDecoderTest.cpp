// The RERUZ decoder on hand-built streams: layout, tile geometry, the activity map, and streams
// that break the format's limits.
#include "video/RERUZ/RERUZ_Decoder.h"
#include "video/RERUZ/ReruzKernels.h"
#include "video/testing/BitString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using Testing::BitString;

namespace {

struct Screen {
    uint32_t width, height;
    std::vector<uint32_t> pixels;
    std::vector<uint32_t*> rows;
    Screen(uint32_t w, uint32_t h, uint32_t fill = 0x123456) : width(w), height(h), pixels(size_t(w) * h, fill), rows(h)
    {
        for (uint32_t y = 0; y < h; ++y)
            rows[y] = pixels.data() + size_t(y) * w;
    }
    uint32_t at(uint32_t x, uint32_t y) const { return pixels[size_t(y) * width + x]; }
    uint32_t decode(RERUZ_Decoder& decoder, const std::vector<uint8_t>& stream)
    {
        return decoder.decode_image(width, height, stream.data(), stream.size(), rows.data());
    }
};

BitString header(uint32_t mode = 2, uint32_t quality = 70)
{
    BitString s;
    s.value(188, 9).value(mode, 2);
    if (mode != 0)
        s.value(220, 9).value(quality, 7);
    return s;
}

const std::vector<uint8_t> kEmptyUpdate = {0x5E, 0x0A, 0xC0};

TEST(RERUZDecoderTest, EmptyUpdateChangesNothing)
{
    EXPECT_EQ(header(0).value(172, 9).bytes(), kEmptyUpdate);
    RERUZ_Decoder decoder;
    Screen screen(20, 10);
    EXPECT_EQ(screen.decode(decoder, kEmptyUpdate), 0u);
    EXPECT_TRUE(std::all_of(screen.pixels.begin(), screen.pixels.end(), [](uint32_t p) { return p == 0x123456; }));
}

// Every tile is a solid block whose colour alternates between red and white, so that the tile
// grid shows in the pixels.
struct Geometry {
    const char* name;
    uint32_t width, height, tileWidth, stripHeight;
};

const Geometry kGeometries[] = {
    {"height8", 200, 8, 128, 8},  {"height1", 130, 1, 128, 8},  {"height9", 150, 9, 64, 16},
    {"height16", 64, 16, 64, 16}, {"height17", 70, 17, 32, 32}, {"height40", 33, 40, 32, 32},
};

class RERUZGeometryTest : public ::testing::TestWithParam<Geometry> {};

TEST_P(RERUZGeometryTest, TilesFollowTheImageHeight)
{
    const Geometry& g = GetParam();
    BitString s = header();
    const uint32_t tilesPerStrip = (g.width + g.tileWidth - 1) / g.tileWidth;
    const uint32_t strips = (g.height + g.stripHeight - 1) / g.stripHeight;
    for (uint32_t n = 0; n < tilesPerStrip * strips; ++n) {
        const bool room = (n % tilesPerStrip) + 1 < tilesPerStrip;
        s.bits("01");
        if (room)
            s.rerUz1(0, 1);
        // A new colour from the list: red (entry 5) first, then always entry 1, which swaps the two.
        s.bits("1").bits("1").rerUz1(n == 0 ? 5 : 1, 2);
    }
    s.value(172, 9);
    RERUZ_Decoder decoder;
    Screen screen(g.width, g.height);
    ASSERT_EQ(screen.decode(decoder, s.bytes()), 0u);
    for (uint32_t y = 0; y < g.height; ++y)
        for (uint32_t x = 0; x < g.width; ++x) {
            const uint32_t n = (y / g.stripHeight) * tilesPerStrip + x / g.tileWidth;
            ASSERT_EQ(screen.at(x, y), n % 2 ? 0xFFFFFFu : 0xFF0000u) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Heights, RERUZGeometryTest, ::testing::ValuesIn(kGeometries),
                         [](const ::testing::TestParamInfo<Geometry>& info) { return std::string(info.param.name); });

TEST(RERUZDecoderTest, WidenedTileSwallowsTheTilesItCovers)
{
    // 100 x 20: tiles of 32 x 32. The first tile is widened to three tiles; the last one follows.
    BitString s = header();
    s.bits("01").rerUz1(2, 1).bits("1").bits("1").rerUz1(5, 2);
    s.bits("01").bits("1").bits("1").rerUz1(1, 2);
    s.value(172, 9);
    RERUZ_Decoder decoder;
    Screen screen(100, 20);
    ASSERT_EQ(screen.decode(decoder, s.bytes()), 0u);
    EXPECT_EQ(screen.at(95, 19), 0xFF0000u);
    EXPECT_EQ(screen.at(96, 0), 0xFFFFFFu);
}

TEST(RERUZDecoderTest, ActivityMapSelectsTheCellsToDecode)
{
    // 16 x 16: cells (0,0) changed, the other three not. Predictions 0, 1, 1, 0 give run codes
    // 1, 1, 1 and the closing 0.
    BitString s;
    s.value(188, 9).value(1, 2);
    s.rerUz0(1, 3).rerUz0(1, 3).rerUz0(1, 3).rerUz0(0, 3);
    s.value(220, 9).value(70, 7);
    // One 64 x 16 tile with some active cells: cell (0,0) is a solid block of red.
    s.rerUz1(1, 1).bits("1").bits("1").rerUz1(5, 2);
    s.value(172, 9);
    RERUZ_Decoder decoder;
    Screen screen(16, 16);
    ASSERT_EQ(screen.decode(decoder, s.bytes()), 0u);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            ASSERT_EQ(screen.at(x, y), (x < 8 && y < 8) ? 0xFF0000u : 0x123456u) << x << "," << y;
}

TEST(RERUZDecoderTest, TwoColourBlockTogglesAgainstThePrediction)
{
    // 8 x 1: a two-colour tile with the default pair (white, black); the contexts start white, so
    // an event at pixel 2 turns the rest of the row black.
    BitString s = header();
    s.bits("10").bits("0").rerUz1(3, 2).rerUz1(0, 2);
    s.value(172, 9);
    RERUZ_Decoder decoder;
    Screen screen(8, 1);
    ASSERT_EQ(screen.decode(decoder, s.bytes()), 0u);
    const std::vector<uint32_t> expected = {0xFFFFFF, 0xFFFFFF, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(screen.pixels, expected);
}

struct Corrupt {
    const char* name;
    uint32_t width, height;
    BitString stream;
    uint32_t result;
};

std::vector<Corrupt> corruptStreams()
{
    std::vector<Corrupt> cases;
    cases.push_back(
        {"colourListIndex16", 8, 8, header().bits("01").bits("1").bits("1").rerUz1(16, 2).value(172, 9), 5});
    cases.push_back({"cellKind9", 8, 8, header().bits("00").bits("0").rerUz1(9, 1).value(172, 9), 5});
    cases.push_back(
        {"groupCount22", 8, 8,
         header().bits("00").bits("0").rerUz1(0, 1).bits("0").rerUz1(0, 0).bits("0").rerUz1(22, 0).value(172, 9), 5});
    {
        BitString s = header().bits("00").bits("0").rerUz1(5, 1);
        for (int i = 0; i < 5; ++i)
            s.bits("1").rerUz1(0, 2);
        s.rerUz1(1, 1).value(7, 3).value(172, 9);
        cases.push_back({"graphicsIndexBeyondPalette", 8, 8, s, 5});
    }
    cases.push_back(
        {"channelBelowZero", 8, 8, header().bits("01").bits("1").bits("0").rerUz1(1, 1).rerUz0(1, 1).bits("1"), 5});
    cases.push_back({"prefixTailTooLong", 8, 8, header().bits("01").bits("1").bits("1").bits(std::string(40, '1')), 5});
    cases.push_back({"onesToTheEnd", 8, 8, header().bits("01").bits("1").bits("1").bits(std::string(80, '1')), 5});
    cases.push_back({"quality101", 8, 8, header(2, 101).bits("01").bits("0").value(172, 9), 4});
    cases.push_back({"qualityMarker", 8, 8, BitString().value(188, 9).value(2, 2).value(221, 9).value(70, 7), 5});
    cases.push_back({"endMarker", 8, 8, BitString().value(188, 9).value(0, 2).value(171, 9), 5});
    cases.push_back({"endsAfterHeader", 40, 40, header(), 5});
    cases.push_back({"startMarker", 8, 8, BitString().value(189, 9).value(0, 2).value(172, 9), 6});
    return cases;
}

TEST(RERUZDecoderTest, StreamsBeyondTheFormatAreRejected)
{
    for (const Corrupt& c : corruptStreams()) {
        SCOPED_TRACE(c.name);
        RERUZ_Decoder decoder;
        Screen screen(c.width, c.height);
        // The data is copied to its exact size so that a read past it would be caught.
        const std::vector<uint8_t> stream = c.stream.bytes();
        EXPECT_EQ(screen.decode(decoder, stream), c.result);
        // States 3 to 5 stay; a missing start marker leaves the decoder usable.
        EXPECT_EQ(screen.decode(decoder, kEmptyUpdate), c.result == 6 ? 0u : c.result);
    }
}

TEST(RERUZDecoderTest, InvalidSizesAreRefused)
{
    struct {
        uint32_t width, height, result;
    } const sizes[] = {{0, 5, 3}, {5, 0, 3}, {16384, 16384, 3}, {16384, 8, 0}, {8, 16384, 0}, {65529, 1, 3}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        RERUZ_Decoder decoder;
        std::vector<uint32_t> row(1);
        std::vector<uint32_t*> rows(size.height, row.data());
        EXPECT_EQ(decoder.decode_image(size.width, size.height, kEmptyUpdate.data(), kEmptyUpdate.size(), rows.data()),
                  size.result);
    }
}

TEST(RERUZDecoderTest, QualityAbove100IsSticky)
{
    RERUZ_Decoder decoder;
    EXPECT_EQ(decoder.set_compression_quality(100), 0u);
    EXPECT_EQ(decoder.set_compression_quality(101), 4u);
    Screen screen(8, 8);
    EXPECT_EQ(screen.decode(decoder, kEmptyUpdate), 4u);
}

TEST(RERUZTablesTest, SharedTablesHoldTheirValues)
{
    const uint32_t classes[][2] = {{0, 0},  {1, 1},  {2, 2},  {3, 2},  {4, 3},  {7, 3},  {8, 4},
                                   {15, 4}, {16, 5}, {31, 5}, {32, 6}, {63, 6}, {64, 7}, {5000, 7}};
    for (const auto& c : classes)
        EXPECT_EQ(RERUZ_Base::value_class(c[0]), c[1]) << c[0];
    // The three coefficient paths cover the 63 AC positions once each.
    std::multiset<int> positions;
    for (int group = 0; group < 3; ++group) {
        EXPECT_EQ(RERUZ_Base::BlockPath[22 * group], 0);
        for (int slot = 1; slot <= 21; ++slot)
            positions.insert(RERUZ_Base::BlockPath[22 * group + slot]);
    }
    for (int n = 1; n < 64; ++n)
        EXPECT_EQ(positions.count(n), 1u) << n;
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(RERUZ_Base::IDCT_Mult[k] * RERUZ_Base::FDCT_Mult[k] * 8, 1.0, 1e-5) << k;
    EXPECT_EQ(RERUZ_Base::DCT_Quantizer[0][63], 45);
    EXPECT_EQ(RERUZ_Base::DCT_Quantizer[1][56], 24);
    const int32_t* analysis = RERUZ_Base::analysis_table();
    EXPECT_EQ(analysis[0], 0);
    EXPECT_EQ(analysis[7], 16384);
    EXPECT_EQ(analysis[28], 32768);
    EXPECT_EQ(analysis[112], 0);
}

TEST(RERUZTablesTest, DequantiserStepsFollowTheQuality)
{
    RERUZ_Decoder coarse, fine;
    ASSERT_EQ(coarse.set_compression_quality(0), 0u);
    ASSERT_EQ(fine.set_compression_quality(100), 0u);
    for (int t = 0; t < 4; ++t)
        for (int n = 0; n < 64; ++n)
            EXPECT_GT(coarse.quant_table(t)[n], fine.quant_table(t)[n]) << t << "/" << n;
    // At 100 the fine tables differ from the normal ones only by their base steps.
    for (int n = 1; n < 64; ++n) {
        const double normal = fine.quant_table(0)[n] / double(RERUZ_Base::DCT_Quantizer[0][n]);
        const double detail = fine.quant_table(2)[n] / double(RERUZ_Base::DCT_Quantizer[2][n]);
        EXPECT_NEAR(normal / detail, 1.0, 0.01) << n;
    }
    EXPECT_EQ(fine.quant_table(0)[0], fine.quant_table(3)[0]);
}

TEST(RERUZTablesTest, InverseTransformOfADcIsFlat)
{
    int64_t values[64] = {};
    values[0] = -77 * 65536;
    RERUZ_Decoder::inverse_dct(values);
    for (int64_t v : values)
        EXPECT_EQ(v, -77 * 65536);
}

} // namespace

namespace {

// The block decoders' pixel runs against the standard algorithms, for every length a block row
// or column can have, between guard pixels that must stay as they were.
class PixelRuns : public RERUZ_Base_Decoder {
public:
    using RERUZ_Base_Decoder::copy_pixels;
    using RERUZ_Base_Decoder::fill_pixels;
};

TEST(RERUZPixelRunsTest, FillsAndCopiesTouchExactlyTheirPixels)
{
    constexpr uint32_t kGuard = 8, kGuardValue = 0xDEADBEEF;
    for (uint32_t n = 0; n <= 130; ++n) {
        for (uint32_t offset = 0; offset < 4; ++offset) {
            std::vector<uint32_t> source(n + 2 * kGuard);
            for (size_t i = 0; i < source.size(); ++i)
                source[i] = static_cast<uint32_t>(i * 2654435761u);
            std::vector<uint32_t> filled(n + 2 * kGuard + offset, kGuardValue), copied = filled;
            std::vector<uint32_t> expectFilled = filled, expectCopied = filled;
            std::fill_n(expectFilled.begin() + kGuard + offset, n, 0x00ABCDEFu);
            std::copy_n(source.begin() + kGuard, n, expectCopied.begin() + kGuard + offset);
            PixelRuns::fill_pixels(filled.data() + kGuard + offset, n, 0x00ABCDEF);
            PixelRuns::copy_pixels(copied.data() + kGuard + offset, source.data() + kGuard, n);
            ASSERT_EQ(filled, expectFilled) << "fill of " << n << " at offset " << offset;
            ASSERT_EQ(copied, expectCopied) << "copy of " << n << " at offset " << offset;
        }
    }
}

} // namespace

namespace {

// One full 8x8 DCT cell: per component its DC difference and the value of one AC coefficient at
// the first diagonal slot (0 for none).
struct CellCase {
    const char* name;
    int32_t dc[3];
    uint32_t ac[3];
};

// Small values take the 32-bit vector path; values whose coefficients pass the vector range are
// read again in 64 bits, after a component whose DC predictor the first read already moved.
const CellCase kCellCases[] = {
    {"small", {5, -3, 2}, {3, 0, 7}},
    {"wideFirst", {0, 0, 0}, {3000, 0, 0}},
    {"wideAfterDc", {9, -4, 0}, {2, 2500, 0}},
    {"wideLast", {-7, 1, 3}, {1, 2, 4000}},
};

class RERUZCellTest : public ::testing::TestWithParam<CellCase> {};

TEST_P(RERUZCellTest, CellsMatchThe64BitTransform)
{
    const CellCase& c = GetParam();
    RERUZ_Decoder tables;
    ASSERT_EQ(tables.set_compression_quality(70), 0u);
    const uint32_t slot = RERUZ_Base::BlockPath[44 + 1];
    const uint32_t countWidth = RERUZ_Base::ZZCodeBits[RERUZ_Base::value_class(1)];

    BitString s = header(2, 70);
    s.bits("00").bits("1").bits("0");
    int64_t values[3][64] = {};
    for (int i = 0; i < 3; ++i) {
        const int32_t* table = tables.quant_table(i == 0 ? 0 : 1);
        s.rerUz1(static_cast<uint32_t>(std::abs(c.dc[i])), 0);
        if (c.dc[i] != 0)
            s.bits(c.dc[i] < 0 ? "1" : "0");
        values[i][0] = int64_t(c.dc[i]) * table[0];
        if (c.ac[i] == 0) {
            s.bits("1");
            std::fill_n(values[i] + 1, 63, values[i][0]);
            continue;
        }
        s.bits("0").rerUz1(1, 0).rerUz1(c.ac[i] - 1, 0).bits("0").rerUz1(0, countWidth).rerUz1(0, countWidth);
        const int64_t q = table[slot];
        values[i][slot] = int64_t(c.ac[i]) * q + (c.ac[i] <= 2 ? q >> 3 : q >> 2);
        // The wide cases must pass the vector range, and stay within the format's.
        if (c.ac[i] > 100) {
            EXPECT_GT(values[i][slot], ReruzKernels::kVectorCoefficientSum);
            EXPECT_LT(values[i][slot], int64_t(1) << 34);
        }
        RERUZ_Base_Decoder::inverse_dct(values[i]);
    }
    s.value(172, 9);

    RERUZ_Decoder decoder;
    Screen screen(8, 8);
    ASSERT_EQ(screen.decode(decoder, s.bytes()), 0u);
    for (uint32_t p = 0; p < 64; ++p)
        ASSERT_EQ(screen.pixels[p], ReruzKernels::colorScalar(values[0][p], values[1][p], values[2][p]))
            << "pixel " << p;
}

INSTANTIATE_TEST_SUITE_P(Cells, RERUZCellTest, ::testing::ValuesIn(kCellCases),
                         [](const ::testing::TestParamInfo<CellCase>& info) { return std::string(info.param.name); });

} // namespace
