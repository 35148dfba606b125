// The one-look palette event reader against the serial one (colour lookup, then the run's prefix
// code), event after event through whole parts: the colours, runs and outcomes must agree, and a
// part that ends, or a code too long for the format, must end both the same way.
#include "video/ZaDore/ZaDorePaletteEvent.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using ZaDoreKernels::EventRead;

template <int Kind>
EventRead fastEvent(ZaDoreBitReader& reader, uint32_t p, const uint32_t* cache, uint32_t& color, uint32_t& run)
{
    return ZaDoreKernels::paletteEvent<Kind>(reader, p, cache, color, run);
}

using FastEvent = EventRead (*)(ZaDoreBitReader&, uint32_t, const uint32_t*, uint32_t&, uint32_t&);

FastEvent fastEventFor(int colors)
{
    switch (ZaDoreKernels::paletteKind(colors)) {
    case 1:
        return fastEvent<1>;
    case 2:
        return fastEvent<2>;
    case 3:
        return fastEvent<3>;
    case 4:
        return fastEvent<4>;
    default:
        return fastEvent<5>;
    }
}

struct Part {
    const char* name;
    // Bytes of the part; short parts end inside an event, zero bytes make codes longer than the
    // format allows, 0xFF bytes make runs of zero events.
    std::vector<uint8_t> (*make)(std::mt19937& random);
};

std::vector<uint8_t> randomBytes(std::mt19937& random, size_t length, uint32_t zeroEvery)
{
    std::vector<uint8_t> bytes(length);
    for (uint8_t& b : bytes)
        b = zeroEvery != 0 && random() % zeroEvery == 0 ? 0 : static_cast<uint8_t>(random());
    return bytes;
}

const Part kParts[] = {
    {"random", [](std::mt19937& r) { return randomBytes(r, 64 + r() % 64, 0); }},
    {"random with zero bytes", [](std::mt19937& r) { return randomBytes(r, 64 + r() % 64, 3); }},
    {"short", [](std::mt19937& r) { return randomBytes(r, r() % 12, 0); }},
    {"all zero", [](std::mt19937& r) { return std::vector<uint8_t>(r() % 20, 0); }},
    {"all ones", [](std::mt19937& r) { return std::vector<uint8_t>(r() % 20, 0xFF); }},
    {"long run codes",
     [](std::mt19937& r) {
         // Zeros run up to 40 bits long, then random: codes at the format's limit and past it.
         std::vector<uint8_t> bytes = randomBytes(r, 48, 0);
         for (size_t i = 0; i + 6 < bytes.size(); i += 6) {
             const uint32_t zeros = r() % 41;
             for (uint32_t z = 0; z < zeros && z < 48; ++z)
                 bytes[i + z / 8] &= static_cast<uint8_t>(~(0x80u >> (z % 8)));
         }
         return bytes;
     }},
};

class ZaDorePaletteEvent : public testing::TestWithParam<Part> {};

TEST_P(ZaDorePaletteEvent, MatchesTheSerialReader)
{
    std::mt19937 random(51);
    for (int colors = 1; colors <= 8; ++colors) {
        const FastEvent fast = fastEventFor(colors);
        for (int trial = 0; trial < 400; ++trial) {
            const std::vector<uint8_t> bytes = GetParam().make(random);
            // Few distinct colours, so the prediction often hits the cache, and sometimes twice.
            uint32_t cache[20];
            for (uint32_t& c : cache)
                c = random() % 5;
            ZaDoreBitReader expectedReader, actualReader;
            expectedReader.start(bytes.data(), bytes.size());
            actualReader.start(bytes.data(), bytes.size());
            for (int event = 0; event < 200; ++event) {
                const uint32_t p = random() % 6;
                uint32_t expectedColor = 0, expectedRun = 0, actualColor = 0, actualRun = 0;
                const EventRead expected =
                    ZaDoreKernels::paletteEventSerial(expectedReader, p, colors, cache, expectedColor, expectedRun);
                const EventRead actual = fast(actualReader, p, cache, actualColor, actualRun);
                const std::string where = std::string(GetParam().name) + ", " + std::to_string(colors) +
                                          " colours, trial " + std::to_string(trial) + ", event " +
                                          std::to_string(event);
                ASSERT_EQ(static_cast<int>(actual), static_cast<int>(expected)) << where;
                if (expected != EventRead::Read)
                    break;
                ASSERT_EQ(actualColor, expectedColor) << where;
                ASSERT_EQ(actualRun, expectedRun) << where;
                ASSERT_FALSE(actualReader.overrun()) << where;
            }
            // Both stand at the same bit: what follows reads the same.
            ASSERT_EQ(actualReader.bits(32), expectedReader.bits(32)) << GetParam().name << ", trial " << trial;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, ZaDorePaletteEvent, testing::ValuesIn(kParts),
                         [](const testing::TestParamInfo<Part>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == ' ')
                                     c = '_';
                             return name;
                         });

} // namespace
