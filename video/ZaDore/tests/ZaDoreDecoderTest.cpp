// The ZaDore decoder on hand-built payloads: the prefix code, skip runs, palette blocks, the
// dequantiser tables, and payloads that break the format's limits.
#include "video/ZaDore/ZaDoreDecoder.h"
#include "video/ZaDore/ZaDorePayload.h"
#include "video/testing/BitString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using Testing::BitString;

namespace {

struct Payload {
    BitString main, dct, skip;
};

BitString mainHeader(uint32_t w, uint32_t h, uint32_t q = 65)
{
    BitString s;
    s.bits("0").zaDore(w, 8).zaDore(h, 8).zaDore(q, 8);
    return s;
}

int decode(ZaDoreDecoder& decoder, std::vector<uint32_t>& pixels, int width, int height, const Payload& p)
{
    const std::vector<uint8_t> main = p.main.bytes(), dct = p.dct.bytes(), skip = p.skip.bytes();
    return decoder.decode(pixels.data(), width, width, height, main.data(), main.size(), dct.data(), dct.size(),
                          skip.data(), skip.size());
}

struct PrefixCase {
    const char* bits;
    uint32_t b;
    uint32_t value;
};

TEST(ZaDoreBitReaderTest, PrefixCodeGoldenStrings)
{
    const PrefixCase cases[] = {
        {"1", 0, 0},       {"01", 0, 1},        {"0010", 0, 2},        {"0011", 0, 3},         {"000100", 0, 4},
        {"10", 1, 0},      {"11", 1, 1},        {"010", 1, 2},         {"011", 1, 3},          {"00100", 1, 4},
        {"0001000", 1, 8}, {"100000000", 8, 0}, {"111111111", 8, 255}, {"0100000000", 8, 256}, {"001000000000", 8, 512},
    };
    for (const PrefixCase& c : cases) {
        SCOPED_TRACE(c.bits);
        const std::vector<uint8_t> bytes = BitString().bits(c.bits).bytes();
        ZaDoreBitReader reader;
        reader.start(bytes.data(), bytes.size());
        uint32_t value = 99;
        ASSERT_TRUE(reader.prefix(c.b, value));
        EXPECT_EQ(value, c.value);
        EXPECT_FALSE(reader.overrun());
        EXPECT_EQ(BitString().zaDore(c.value, c.b).bytes(), bytes);
    }
    const std::vector<uint8_t> zeros(8, 0);
    ZaDoreBitReader reader;
    reader.start(zeros.data(), zeros.size());
    uint32_t value = 0;
    EXPECT_FALSE(reader.prefix(0, value)) << "32 or more leading zeros are outside the format";
}

// A run of 1 bits taken at once against the same bits read one at a time, on streams of long
// runs of every length up to the end of the part (and past it, where the bits read as 0), with
// reads of other lengths between them so that runs cross the reader's window at any offset.
TEST(ZaDoreBitReaderTest, RunOfOnesMatchesReadingBitByBit)
{
    std::mt19937 random(146);
    for (int trial = 0; trial < 3000; ++trial) {
        std::vector<uint8_t> bytes(1 + trial % 23);
        for (uint8_t& byte : bytes)
            byte = static_cast<uint8_t>(random() % 4 == 0 ? random() : (random() % 2 ? 0xFF : 0xFE));
        ZaDoreBitReader fast, serial;
        fast.start(bytes.data(), bytes.size());
        serial.start(bytes.data(), bytes.size());
        for (int step = 0; step < 40; ++step) {
            const uint32_t limit = 1 + static_cast<uint32_t>(random() % 63);
            uint32_t expected = 0;
            while (expected < limit && serial.bit() == 1)
                ++expected;
            // The serial reader consumed the 0 that ended its run; the fast one leaves it.
            const uint32_t run = fast.ones(limit);
            uint32_t rest = run;
            while (rest < expected && fast.bit() == 1)
                ++rest;
            ASSERT_EQ(rest, expected) << "trial " << trial << ", step " << step;
            if (expected < limit) {
                ASSERT_EQ(fast.bit(), 0u) << "trial " << trial << ", step " << step;
            }
            ASSERT_EQ(fast.overrun(), serial.overrun()) << "trial " << trial << ", step " << step;
            const uint32_t n = static_cast<uint32_t>(random() % 20);
            ASSERT_EQ(fast.bits(n), serial.bits(n));
        }
    }
}

// A signed value read in one step against its prefix code and sign bit read one after the other,
// as the decoder read them before: on streams of short and long zero prefixes (so codes cross the
// window, fall back to the two-step read, run past the part and exceed 32 value bits), for every
// magnitude width and with and without the bump of a block's first coefficient.
TEST(ZaDoreBitReaderTest, SignedValueMatchesThePrefixCodeAndSignBitRead)
{
    using Code = ZaDoreBitReader::Code;
    std::mt19937 random(246);
    for (int trial = 0; trial < 4000; ++trial) {
        std::vector<uint8_t> bytes(1 + trial % 29);
        const int zeroOdds = 2 + trial % 5;
        for (uint8_t& byte : bytes)
            byte = static_cast<uint8_t>(random() % zeroOdds == 0 ? 0 : random());
        ZaDoreBitReader fast, serial;
        fast.start(bytes.data(), bytes.size());
        serial.start(bytes.data(), bytes.size());
        for (int step = 0; step < 30; ++step) {
            const std::string where = "trial " + std::to_string(trial) + ", step " + std::to_string(step);
            const uint32_t b = static_cast<uint32_t>(random() % 17);
            const uint32_t bump = static_cast<uint32_t>(random() % 2);
            uint32_t expected = 0;
            Code expectedCode = Code::Read;
            bool expectedNegative = false;
            if (!serial.prefix(b, expected)) {
                expectedCode = Code::TooLong;
            } else if (serial.overrun()) {
                expectedCode = Code::Overrun;
            } else {
                expected += bump;
                expectedNegative = expected != 0 && serial.bit() != 0;
            }
            uint32_t value = 0;
            bool negative = false;
            const Code code = fast.magnitude(b, bump, value, negative);
            ASSERT_EQ(static_cast<int>(code), static_cast<int>(expectedCode)) << where;
            if (code != Code::Read)
                break;
            ASSERT_EQ(value, expected) << where;
            ASSERT_EQ(negative, expectedNegative) << where;
            ASSERT_EQ(fast.overrun(), serial.overrun()) << where;
            const uint32_t n = static_cast<uint32_t>(random() % 12);
            ASSERT_EQ(fast.bits(n), serial.bits(n)) << where;
        }
    }
}

// The longest code that fits the format, 31 zeros and 32 value bits at b = 1, taken with its sign
// from a full window: all 64 bits go at once, and what follows is read from the next bytes.
TEST(ZaDoreBitReaderTest, ALongestCodeWithItsSignEmptiesTheWindow)
{
    using Code = ZaDoreBitReader::Code;
    for (const uint32_t magnitude : {0x80000000u, 0xFFFF0000u, 0xFFFFFFFFu, 0xA5A5A5A5u})
        for (const bool negative : {false, true}) {
            SCOPED_TRACE(std::to_string(magnitude) + (negative ? " negative" : " positive"));
            const std::vector<uint8_t> bytes =
                BitString().zaDore(magnitude, 1).bits(negative ? "1" : "0").value(0x5A, 8).value(0x3C, 8).bytes();
            ASSERT_EQ(bytes.size(), 10u);
            ZaDoreBitReader reader;
            reader.start(bytes.data(), bytes.size());
            uint32_t value = 0;
            bool sign = !negative;
            ASSERT_EQ(static_cast<int>(reader.magnitude(1, 0, value, sign)), static_cast<int>(Code::Read));
            EXPECT_EQ(value, magnitude);
            EXPECT_EQ(sign, negative);
            EXPECT_EQ(reader.bits(8), 0x5Au);
            EXPECT_EQ(reader.bits(8), 0x3Cu);
            EXPECT_FALSE(reader.overrun());
        }
}

TEST(ZaDoreDecoderTest, FirstSkipRunCoveringAllBlocksWritesNothing)
{
    Payload p;
    p.main = mainHeader(20, 10);
    p.skip.zaDore(6, 0);
    ZaDoreDecoder decoder;
    std::vector<uint32_t> pixels(200, 0xABCDEF);
    EXPECT_EQ(decode(decoder, pixels, 20, 10, p), 1);
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint32_t v) { return v == 0xABCDEF; }));
    EXPECT_EQ(decoder.width(), 20);
    EXPECT_EQ(decoder.height(), 10);
}

TEST(ZaDoreDecoderTest, PaletteBlocksAndSkipRuns)
{
    // 24 x 1: block 0 palette with run count 0 (black from the black contexts), block 1 skipped,
    // block 2 palette of one new colour with an event at its first pixel.
    Payload p;
    p.main = mainHeader(24, 1);
    p.main.bits("0").zaDore(0, 0);
    p.main.bits("0").zaDore(1, 0).bits("0").bits("0").value(0x00FF00, 24).zaDore(7, 0);
    // Runs: 0 leading skipped, coded run of 1 (code 0), skipped run of 1 (code 0), coded run of 1.
    p.skip.zaDore(0, 0).zaDore(0, 0).zaDore(0, 0).zaDore(0, 0);
    ZaDoreDecoder decoder;
    std::vector<uint32_t> pixels(24, 0x777777);
    ASSERT_EQ(decode(decoder, pixels, 24, 1, p), 1);
    for (int x = 0; x < 24; ++x) {
        const uint32_t expected = x < 8 ? 0x000000 : (x < 16 ? 0x777777 : 0x00FF00);
        EXPECT_EQ(pixels[x], expected) << x;
    }
}

TEST(ZaDoreDecoderTest, ReusedPairWithSwapExchangesTheFirstTwoCacheColours)
{
    // 8 x 1, f = 2 reusing the cache pair (black, white) swapped: white first. The contexts are
    // black, so the first event (pixel 0) picks the other colour than its black prediction.
    Payload p;
    p.main = mainHeader(8, 1);
    p.main.bits("0").zaDore(1, 0).bits("10").bits("1").bits("1").zaDore(7, 0);
    p.skip.zaDore(0, 0).zaDore(0, 0);
    ZaDoreDecoder decoder;
    std::vector<uint32_t> pixels(8, 0x777777);
    ASSERT_EQ(decode(decoder, pixels, 8, 1, p), 1);
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint32_t v) { return v == 0xFFFFFF; }));
}

TEST(ZaDoreDecoderTest, DctBlockOfAFlatColour)
{
    // One 8 x 8 DCT block with DC only: N = 1 and a DC difference d = 1 + E(0).
    Payload p;
    p.main = mainHeader(8, 8);
    p.main.bits("1").bits("0");
    p.dct.zaDore(1, 1).zaDore(40, 0).bits("0");
    p.dct.zaDore(0, 1).zaDore(0, 1);
    p.skip.zaDore(0, 0).zaDore(0, 0);
    ZaDoreDecoder decoder;
    std::vector<uint32_t> pixels(64, 0);
    ASSERT_EQ(decode(decoder, pixels, 8, 8, p), 1);
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [&](uint32_t v) { return v == pixels[0]; }));
    const uint32_t grey = pixels[0];
    EXPECT_EQ(grey >> 16, (grey >> 8) & 0xFF) << "no colour difference gives grey";
    EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF);
    EXPECT_GT(grey & 0xFF, 128u);
}

TEST(ZaDoreDecoderTest, ThreeColourEventsPickByPredictionOrByCacheSlot)
{
    // 16 x 1. Block 0 loads yellow and magenta (f = 2) and ends on magenta; block 1 loads red,
    // green and blue (f = 3), which leaves yellow in cache slot 3, and codes an event at every
    // pixel: a prediction outside the palette takes two bits naming any of slots 0-3, one inside
    // it takes one bit choosing between the other two palette colours.
    const uint32_t Y = 0xFFFF00, M = 0xFF00FF, R = 0xFF0000, G = 0x00FF00, B = 0x0000FF;
    Payload p;
    p.main = mainHeader(16, 1);
    p.main.bits("0").zaDore(1, 0).bits("10").bits("0");
    p.main.bits("0").value(Y, 24).bits("0").value(M, 24);
    p.main.bits("0").zaDore(6, 0); // pixel 0: black prediction, bit 0 picks yellow; six predicted
    p.main.zaDore(0, 0);           // pixel 7: yellow predicted, so magenta without a bit
    p.main.bits("0").zaDore(1, 0).bits("110");
    p.main.bits("0").value(R, 24).bits("0").value(G, 24).bits("0").value(B, 24);
    const char* choices[8] = {"11", "00", "1", "0", "1", "0", "0", "1"};
    for (const char* choice : choices)
        p.main.bits(choice).zaDore(0, 0);
    p.skip.zaDore(0, 0).zaDore(1, 0);
    ZaDoreDecoder decoder;
    std::vector<uint32_t> pixels(16, 0x777777);
    ASSERT_EQ(decode(decoder, pixels, 16, 1, p), 1);
    // Predictions of block 1: magenta (slot 3 is yellow), yellow (slot 0), then red = c0, green =
    // c1, blue = c2, red, blue, green.
    const std::vector<uint32_t> expected = {Y, Y, Y, Y, Y, Y, Y, M, Y, R, G, B, R, B, G, R};
    EXPECT_EQ(pixels, expected);
}

TEST(ZaDoreDecoderTest, FiveColoursReachEveryCacheSlotUpToSeven)
{
    // Five new colours push the start cache (black, white, ...) to slots 5 on: slot 6 is white
    // and slot 7 black, both beyond the palette and reachable with three bits.
    const uint32_t colors[5] = {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0};
    Payload p;
    p.main = mainHeader(8, 1);
    p.main.bits("0").zaDore(1, 0).bits("11110");
    for (uint32_t c : colors)
        p.main.bits("0").value(c, 24);
    p.main.value(6, 3).zaDore(0, 0).value(7, 3).zaDore(0, 0).value(4, 3).zaDore(5, 0);
    p.skip.zaDore(0, 0).zaDore(0, 0);
    ZaDoreDecoder decoder;
    std::vector<uint32_t> pixels(8, 0x777777);
    ASSERT_EQ(decode(decoder, pixels, 8, 1, p), 1);
    const std::vector<uint32_t> expected = {0xFFFFFF,  0x000000,  colors[4], colors[4],
                                            colors[4], colors[4], colors[4], colors[4]};
    EXPECT_EQ(pixels, expected);
}

TEST(ZaDoreDecoderTest, CacheHitMovesTheColourToTheFront)
{
    // 24 x 1: block 0 takes white from slot 1 by an offset of 1 (f = 1, one event at pixel 0);
    // block 1 loads a new colour, then block 2 reuses it from slot 0 (offset 0) without its 24 bits.
    const uint32_t C = 0x336699;
    Payload p;
    p.main = mainHeader(24, 1);
    p.main.bits("0").zaDore(1, 0).bits("0").bits("1").zaDore(1, 1).zaDore(7, 0);
    p.main.bits("0").zaDore(1, 0).bits("0").bits("0").value(C, 24).zaDore(7, 0);
    p.main.bits("0").zaDore(3, 0).bits("0").bits("1").zaDore(0, 1).zaDore(7, 0);
    p.skip.zaDore(0, 0).zaDore(2, 0);
    ZaDoreDecoder decoder;
    std::vector<uint32_t> pixels(24, 0x777777);
    ASSERT_EQ(decode(decoder, pixels, 24, 1, p), 1);
    // Block 2 follows its prediction (the colour to its left) up to its event at pixel 2.
    for (int x = 0; x < 24; ++x)
        EXPECT_EQ(pixels[x], x < 8 ? 0xFFFFFFu : C) << x;
}

TEST(ZaDoreDecoderTest, FineTableSelectAndOneVerticalFrequency)
{
    // One AC value at zig-zag position 1 (index 1: no horizontal, the first vertical frequency)
    // makes every row flat and the rows differ; table_select 1 dequantises Y with table 2.
    auto decodeBlock = [](const char* tableSelect, std::vector<uint32_t>& pixels) {
        Payload p;
        p.main = mainHeader(8, 8);
        p.main.bits("1").bits(tableSelect);
        // Y: two coefficients, the last AC value 5 (coded as 4), positive; then the DC 40.
        p.dct.zaDore(2, 1).zaDore(4, 0).bits("0").zaDore(40, 1).bits("0");
        p.dct.zaDore(0, 1).zaDore(0, 1);
        p.skip.zaDore(0, 0).zaDore(0, 0);
        ZaDoreDecoder decoder;
        return decode(decoder, pixels, 8, 8, p);
    };
    std::vector<uint32_t> normal(64, 0), fine(64, 0);
    ASSERT_EQ(decodeBlock("0", normal), 1);
    ASSERT_EQ(decodeBlock("1", fine), 1);
    auto spread = [](const std::vector<uint32_t>& px) {
        for (int y = 0; y < 8; ++y)
            for (int x = 1; x < 8; ++x)
                EXPECT_EQ(px[8 * y + x], px[8 * y]) << x << "," << y;
        return std::abs(int(px[0] & 0xFF) - int(px[56] & 0xFF));
    };
    const int normalSpread = spread(normal), fineSpread = spread(fine);
    EXPECT_GT(fineSpread, 0);
    ZaDoreDecoder tables;
    ASSERT_NE(tables.quant_table(0)[1], tables.quant_table(2)[1]);
    EXPECT_EQ(normalSpread > fineSpread, tables.quant_table(0)[1] > tables.quant_table(2)[1])
        << normalSpread << " vs " << fineSpread;
}

// A DC difference of the longest code, met on a full window of the coefficient part, leaves the
// part's next block as that block decodes on its own.
TEST(ZaDoreDecoderTest, ALongestCodeLeavesTheNextBlockIntact)
{
    auto flatGrey = [](BitString& dct) { dct.zaDore(1, 1).zaDore(40, 0).bits("0").zaDore(0, 1).zaDore(0, 1); };
    Payload p;
    p.main = mainHeader(16, 8);
    p.main.bits("10").bits("10");
    // Block 0's Y: thirty coefficients, the first coded of magnitude 2 and 28 of 1, which leave b
    // at 1 after 96 bits, where the reader has just refilled its window to 64 bits. The DC
    // difference's low 16 bits are zero: block 1 is predicted from 0 as on its own.
    p.dct.zaDore(30, 1).zaDore(1, 0).bits("0");
    for (int i = 0; i < 28; ++i)
        p.dct.zaDore(1, 1).bits("0");
    ASSERT_EQ(p.dct.size(), 96u);
    p.dct.zaDore(0xFFFF0000u, 1).bits("1");
    // Block 0's Cb: one coefficient of a long code and a DC difference of 0, which move block 1's
    // codes under what was the window's second half; Cr: none.
    p.dct.zaDore(2, 1).zaDore(300, 0).bits("0").zaDore(0, 4).zaDore(0, 1);
    flatGrey(p.dct);
    p.skip.zaDore(0, 0).zaDore(1, 0);
    ZaDoreDecoder decoder;
    std::vector<uint32_t> pixels(16 * 8, 0);
    ASSERT_EQ(decode(decoder, pixels, 16, 8, p), 1);

    Payload alone;
    alone.main = mainHeader(8, 8);
    alone.main.bits("10");
    flatGrey(alone.dct);
    alone.skip.zaDore(0, 0).zaDore(0, 0);
    ZaDoreDecoder reference;
    std::vector<uint32_t> expected(64, 0);
    ASSERT_EQ(decode(reference, expected, 8, 8, alone), 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(pixels[16 * y + 8 + x], expected[8 * y + x]) << x << "," << y;
}

struct Corrupt {
    const char* name;
    int width, height;
    Payload payload;
};

std::vector<Corrupt> corruptPayloads()
{
    std::vector<Corrupt> cases;
    auto add = [&cases](const char* name, int w, int h, BitString main, BitString dct, BitString skip) {
        cases.push_back({name, w, h, {main, dct, skip}});
    };
    const BitString coded = BitString().zaDore(0, 0).zaDore(0, 0);
    add("firstBitOne", 8, 8, BitString().bits("1").zaDore(8, 8).zaDore(8, 8).zaDore(65, 8), {}, coded);
    add("widthBeyondImage", 8, 8, mainHeader(9, 8), {}, BitString().zaDore(2, 0));
    add("heightBeyondImage", 8, 8, mainHeader(8, 9), {}, BitString().zaDore(2, 0));
    add("quality102", 8, 8, mainHeader(8, 8, 102), {}, BitString().zaDore(1, 0));
    add("paletteOfNineColours", 8, 8, mainHeader(8, 8).bits("0").zaDore(1, 0).bits("111111110"), {}, coded);
    add("cacheOffsetBeyond16", 8, 8, mainHeader(8, 8).bits("0").zaDore(1, 0).bits("0").bits("1").zaDore(17, 1), {},
        coded);
    add("coefficientCount65", 8, 8, mainHeader(8, 8).bits("1").bits("0"), BitString().zaDore(65, 1), coded);
    add("mainPartEndsEarly", 16, 8, mainHeader(16, 8).bits("0"), {}, coded);
    add("skipPartEmpty", 8, 8, mainHeader(8, 8), {}, {});
    add("dctPartEndsEarly", 8, 8, mainHeader(8, 8).bits("1").bits("0"), BitString().zaDore(5, 1), coded);
    return cases;
}

TEST(ZaDoreDecoderTest, PayloadsBeyondTheFormatAreRejected)
{
    ZaDoreDecoder decoder;
    for (const Corrupt& c : corruptPayloads()) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> pixels(size_t(c.width) * c.height, 0);
        EXPECT_EQ(decode(decoder, pixels, c.width, c.height, c.payload), -1);
    }
    // A rejected payload leaves the decoder as usable as before.
    Payload p;
    p.main = mainHeader(8, 8);
    p.skip.zaDore(1, 0);
    std::vector<uint32_t> pixels(64, 0);
    EXPECT_EQ(decode(decoder, pixels, 8, 8, p), 1);
}

TEST(ZaDorePayloadTest, ContainerLocatesItsParts)
{
    const uint8_t main[5] = {1, 2, 3, 4, 5}, dct[1] = {9}, skip[3] = {7, 7, 7};
    const std::vector<uint8_t> packed = ZaDorePayload::pack(main, 5, dct, 1, skip, 3);
    // Each part is padded to its length rounded up to 4, plus 4.
    EXPECT_EQ(packed.size(), 16u + 8 + 12 + 8);
    ZaDorePayload parts;
    ASSERT_TRUE(parts.parse(packed.data(), packed.size()));
    EXPECT_EQ(parts.main_length, 5u);
    EXPECT_EQ(parts.dct_part, packed.data() + 16);
    EXPECT_EQ(parts.main_part[4], 5);
    EXPECT_EQ(parts.skip_part[2], 7);
    EXPECT_FALSE(parts.parse(packed.data(), packed.size() - 1));
    std::vector<uint8_t> huge = packed;
    huge[3] = 0xFF;
    EXPECT_FALSE(parts.parse(huge.data(), huge.size()));
}

TEST(ZaDoreTablesTest, QualityHundredAndOneGivesTheFixedSteps)
{
    ZaDoreDecoder decoder;
    EXPECT_EQ(decoder.quality(), 65);
    EXPECT_EQ(decoder.video_quality(), 65);
    decoder.dct_quality(101);
    decoder.dct_video_quality(101);
    // By the classes of the two frequencies: a (0, 4), b (odd), c (2, 6).
    const int32_t image[3][3] = {{262144, 246723, 331584}, {246723, 232203, 312072}, {331584, 312072, 419410}};
    const int32_t planar[3][3] = {{65536, 61680, 82896}, {61680, 58050, 78018}, {82896, 78018, 104852}};
    auto cls = [](int p) { return (p & 1) ? 1 : ((p & 3) == 0 ? 0 : 2); };
    for (int n = 0; n < 64; ++n) {
        for (int t = 0; t < 4; ++t)
            ASSERT_EQ(decoder.quant_table(t)[n], image[cls(n >> 3)][cls(n & 7)]) << t << "/" << n;
        for (int t = 0; t < 2; ++t)
            ASSERT_EQ(decoder.video_table(t)[n], planar[cls(n >> 3)][cls(n & 7)]) << t << "/" << n;
    }
}

TEST(ZaDoreTablesTest, HigherQualityGivesSmallerSteps)
{
    ZaDoreDecoder decoder;
    // The coarsest steps exceed 32 bits for the widest base steps and saturate.
    decoder.dct_quality(0);
    for (int t = 0; t < 4; ++t)
        for (int n = 0; n < 64; ++n)
            ASSERT_GT(decoder.quant_table(t)[n], 0) << t << "/" << n;
    EXPECT_EQ(*std::max_element(decoder.quant_table(1), decoder.quant_table(1) + 64), INT32_MAX);
    decoder.dct_quality(10);
    std::vector<int32_t> coarse(decoder.quant_table(0), decoder.quant_table(0) + 64);
    decoder.dct_quality(90);
    for (int n = 0; n < 64; ++n)
        EXPECT_GT(coarse[n], decoder.quant_table(0)[n]) << n;
    EXPECT_GE(decoder.quant_table(0)[5], decoder.quant_table(2)[5]) << "tables 2 and 3 are the finer ones";
}

TEST(ZaDoreTablesTest, InverseTransformOfADcIsFlat)
{
    int16_t coefficients[64] = {}, samples[64];
    coefficients[0] = 300;
    ZaDoreDecoder::inverse_transform(coefficients, samples);
    for (int16_t s : samples)
        EXPECT_EQ(s, 300);
    EXPECT_EQ(ZaDoreTables::disorder_[2], 8);
    EXPECT_EQ(ZaDoreTables::disorder_[63], 63);
}

} // namespace
