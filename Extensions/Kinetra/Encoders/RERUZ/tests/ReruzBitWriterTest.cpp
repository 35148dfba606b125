// The encoder's table of prefix codes against the bit-serial coder, and the word-wide bit writer
// against a plain bit string, up to and past the end of the output.
#include "Extensions/Kinetra/Encoders/RERUZ/RERUZ_Encoder.h"
#include "video/testing/BitString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace {

std::vector<uint8_t> written(void (RERUZ_Base_Encoder::*code)(uint32_t, uint32_t), uint32_t v, uint32_t k)
{
    RERUZ_Encoder encoder;
    std::vector<uint8_t> out(64, 0xAA);
    encoder.start_writer(out.data(), out.size());
    // An odd start, so that codes straddle the writer's words.
    encoder.put_bits(5, 0x15);
    (encoder.*code)(v, k);
    encoder.put_bits(3, 0x5);
    out.resize(encoder.stop());
    return out;
}

TEST(ReruzCodeTableTest, TableCodesAreTheSerialCodes)
{
    std::mt19937 random(3);
    for (uint32_t k = 0; k <= 10; ++k) {
        std::vector<uint32_t> values;
        for (uint32_t v = 0; v < 600; ++v)
            values.push_back(v);
        for (int i = 0; i < 50; ++i)
            values.push_back(random() % (1u << 20));
        for (uint32_t v : values)
            ASSERT_EQ(written(&RERUZ_Base_Encoder::encode_1, v, k), written(&RERUZ_Base_Encoder::encode_1_serial, v, k))
                << "value " << v << " start width " << k;
    }
}

// Random writes of 0..32 bits, the same as a bit string, into outputs from empty to roomy.
TEST(ReruzBitWriterTest, WritesTheBitsAndStopsAtTheEndOfTheOutput)
{
    std::mt19937 random(9);
    for (int round = 0; round < 400; ++round) {
        std::vector<std::pair<uint32_t, uint32_t>> writes(random() % 40);
        Testing::BitString expected;
        for (auto& [n, v] : writes) {
            n = random() % 33;
            v = static_cast<uint32_t>(random());
            expected.value(n == 32 ? v : v & ((1u << n) - 1), n);
        }
        const std::vector<uint8_t> bytes = expected.bytes();
        for (size_t capacity = 0; capacity <= bytes.size() + 5; ++capacity) {
            RERUZ_Encoder encoder;
            std::vector<uint8_t> out(capacity + 8, 0xAA);
            encoder.start_writer(out.data(), capacity);
            for (const auto& [n, v] : writes)
                encoder.put_bits(n, v);
            const size_t length = encoder.stop();
            ASSERT_EQ(encoder.overflowed(), bytes.size() > capacity) << "round " << round << " capacity " << capacity;
            ASSERT_EQ(length, std::min(bytes.size(), capacity));
            EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length), out.begin()))
                << "round " << round << " capacity " << capacity;
            EXPECT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(capacity), out.end(), [](uint8_t b) {
                return b == 0xAA;
            })) << "a byte beyond the capacity was written";
        }
    }
}

} // namespace
