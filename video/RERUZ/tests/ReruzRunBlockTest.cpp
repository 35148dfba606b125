// The three-colour and graphics blocks read in two passes (events first, then selected pixels)
// against the run-by-run reference: the same pixels, colour contexts, reader position and failure
// on built streams, random bits, cut data and bad colour indices.
#include "video/RERUZ/RERUZ_Base_Decoder.h"
#include "video/RERUZ/ReruzSelect.h"
#include "video/testing/BitString.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

using Testing::BitString;

namespace {

constexpr uint32_t kWidth = 48, kHeight = 40;

// One block decoded on a screen of its own, with the contexts and pixels it starts from.
class Runs : public RERUZ_Base_Decoder {
public:
    Runs() : m_pixels(kWidth * kHeight), m_rowPointers(kHeight)
    {
        assign_buffers(kWidth, kHeight);
        for (uint32_t y = 0; y < kHeight; ++y)
            m_rowPointers[y] = m_pixels.data() + y * kWidth;
        m_rows = m_rowPointers.data();
    }
    // The screen and both context lines, corner included.
    void set_scene(const std::vector<uint32_t>& pixels, const std::vector<uint32_t>& lines)
    {
        m_pixels = pixels;
        std::copy(lines.begin(), lines.begin() + kWidth, above());
        std::copy(lines.begin() + kWidth, lines.end(), left() - 1);
    }
    std::vector<uint32_t> scene()
    {
        std::vector<uint32_t> s = m_pixels;
        s.insert(s.end(), above(), above() + kWidth);
        const uint32_t* side = left() - 1;
        s.insert(s.end(), side, side + kHeight + 1);
        return s;
    }
    void begin(const std::vector<uint8_t>& data) { start(data.data(), data.size()); }
    using RERUZ_Base_Decoder::graphics_runs;
    using RERUZ_Base_Decoder::three_color_runs;
    uint32_t bits(uint32_t n) { return get_bits(n); }
    bool past() const { return overrun(); }
    bool bad() const { return failed(); }

private:
    std::vector<uint32_t> m_pixels;
    std::vector<uint32_t*> m_rowPointers;
};

struct Block {
    uint32_t x, y, w, h;
};

struct Outcome {
    std::vector<uint32_t> scene;
    bool failed, overrun;
    std::vector<uint32_t> rest;
    bool operator==(const Outcome& o) const
    {
        return scene == o.scene && failed == o.failed && overrun == o.overrun && rest == o.rest;
    }
};

// Kinds 3 (three colours) and 4..8 (graphics), as subdivide_block numbers them.
Outcome decode(bool serial, uint32_t kind, const Block& b, const uint32_t* palette, const std::vector<uint8_t>& data,
               const std::vector<uint32_t>& pixels, const std::vector<uint32_t>& lines)
{
    Runs runs;
    runs.set_scene(pixels, lines);
    runs.begin(data);
    if (kind == 3)
        runs.three_color_runs(b.x, b.y, b.w, b.h, palette, serial);
    else
        runs.graphics_runs(b.x, b.y, b.w, b.h, kind, palette, serial);
    Outcome o{runs.scene(), runs.bad(), runs.past(), {}};
    for (int i = 0; i < 3; ++i)
        o.rest.push_back(runs.bits(13));
    return o;
}

// An event stream the format could hold: event bits, then runs mostly short with a few long ones
// and, now and then, a run of 0 that leaves the rest of the block to the prediction.
std::vector<uint8_t> builtStream(std::mt19937& random, uint32_t kind)
{
    const uint32_t eventBits = kind == 3 ? 1 : kind == 4 ? 2 : 3;
    const uint32_t runBits = kind == 3 ? 2 : 1;
    BitString s;
    auto run = [&] {
        const uint32_t r = random() % 64;
        return r == 0 ? 0u : r < 48 ? 1 + r % 4 : r < 62 ? 1 + random() % 40 : 1 + random() % 3000;
    };
    s.rerUz1(run(), runBits);
    for (int i = 0; i < 2000; ++i)
        s.value(random() % (1u << eventBits), eventBits).rerUz1(run(), runBits);
    return s.bytes();
}

std::vector<uint8_t> randomBytes(std::mt19937& random, size_t n)
{
    std::vector<uint8_t> data(n);
    for (uint8_t& b : data)
        b = static_cast<uint8_t>(random());
    return data;
}

struct RunCase {
    const char* name;
    std::function<std::vector<uint8_t>(std::mt19937&, uint32_t)> data;
    // Whether palettes may repeat a colour.
    bool repeats;
};

const RunCase kRunCases[] = {
    {"built", builtStream, false},
    {"builtRepeatedColours", builtStream, true},
    {"randomBits", [](std::mt19937& r, uint32_t) { return randomBytes(r, 1 + r() % 600); }, false},
    {"cutShort",
     [](std::mt19937& r, uint32_t kind) {
         std::vector<uint8_t> d = builtStream(r, kind);
         d.resize(r() % 24);
         return d;
     },
     false},
    {"allOnes", [](std::mt19937& r, uint32_t) { return std::vector<uint8_t>(1 + r() % 40, 0xFF); }, false},
    {"allZeros", [](std::mt19937& r, uint32_t) { return std::vector<uint8_t>(r() % 40, 0x00); }, false},
};

class ReruzRunBlock : public ::testing::TestWithParam<RunCase> {};

TEST_P(ReruzRunBlock, TwoPassesDecodeWhatTheRunByRunReferenceDecodes)
{
    // Cells, clipped cells, the image's first row and column (contexts from the palette) and whole
    // tiles of three colours.
    const Block cells[] = {{8, 8, 8, 8},   {40, 32, 8, 8}, {0, 0, 8, 8},  {16, 0, 8, 8}, {0, 16, 8, 8},
                           {40, 32, 5, 3}, {8, 24, 1, 8},  {24, 8, 8, 1}, {32, 8, 1, 1}};
    const Block tiles[] = {{0, 0, 32, 32}, {16, 8, 32, 32}, {32, 8, 16, 32}};
    std::mt19937 random(29);
    for (int round = 0; round < 1500; ++round) {
        const uint32_t kind = 3 + random() % 6;
        const bool tile = kind == 3 && random() % 4 == 0;
        const Block b = tile ? tiles[random() % 3] : cells[random() % 9];
        const uint32_t colours = kind == 3 ? 3 : kind;
        uint32_t palette[8] = {};
        for (uint32_t i = 0; i < colours; ++i)
            palette[i] = GetParam().repeats && i && random() % 3 == 0 ? palette[random() % i] : random() & 0xFFFFFF;
        // Contexts and pixels: palette colours, near misses and strangers.
        auto colour = [&] {
            const uint32_t r = random() % 4;
            return r < 2 ? palette[random() % colours] : r == 2 ? (palette[random() % colours] ^ 1) : random();
        };
        std::vector<uint32_t> pixels(kWidth * kHeight), lines(kWidth + kHeight + 1);
        for (uint32_t& p : pixels)
            p = random();
        for (uint32_t& l : lines)
            l = colour();
        const std::vector<uint8_t> data = GetParam().data(random, kind);
        const Outcome serial = decode(true, kind, b, palette, data, pixels, lines);
        const Outcome mapped = decode(false, kind, b, palette, data, pixels, lines);
        ASSERT_EQ(mapped, serial) << "round " << round << " kind " << kind << " block " << b.x << "," << b.y << " "
                                  << b.w << "x" << b.h << (serial.failed ? " failed" : "")
                                  << (serial.overrun ? " overrun" : "");
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, ReruzRunBlock, ::testing::ValuesIn(kRunCases),
                         [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST(ReruzSelectTest, PinnedSelectMatchesTheMaskedOne)
{
    const uint32_t edges[] = {0, 1, 2, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF, 0xFF, 0xFFFFFF};
    std::mt19937 random(31);
    std::vector<uint32_t> values(edges, edges + 9);
    for (int i = 0; i < 200; ++i)
        values.push_back(random());
    for (uint32_t x : values)
        for (uint32_t y : edges) {
            const uint32_t a = random(), b = random();
            ASSERT_EQ(ReruzSelect::equal(x, y, a, b), x == y ? a : b) << x << " " << y;
            ASSERT_EQ(ReruzSelect::equalPortable(x, y, a, b), x == y ? a : b) << x << " " << y;
            ASSERT_EQ(ReruzSelect::equal(x, x, a, b), a);
        }
}

} // namespace
