#include "Extensions/Kinetra/ImageProcessors/Crc32c.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

std::vector<unsigned int> randomWords(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<unsigned int> words(count);
    for (auto& w : words)
        w = static_cast<unsigned int>(random());
    return words;
}

// The rectangle's bytes row by row, as one buffer.
std::vector<unsigned char> rowBytes(const unsigned int* pixels, unsigned rows, unsigned columns, unsigned pitch)
{
    std::vector<unsigned char> bytes(4u * rows * columns);
    for (unsigned y = 0; y < rows; ++y)
        std::memcpy(bytes.data() + 4u * y * columns, pixels + y * pitch, 4u * columns);
    return bytes;
}

TEST(Crc32cTest, StandardCheckValueInBothForms)
{
    const char text[] = "123456789";
    EXPECT_EQ(crc32cTable(text, 9), 0xE3069283u);
    EXPECT_EQ(crc32c(text, 9), 0xE3069283u);
    EXPECT_EQ(crc32c(text, 0), 0u);
    // 32 zero bytes, a published iSCSI vector.
    const unsigned char zeros[32] = {};
    EXPECT_EQ(crc32c(zeros, 32), 0x8A9136AAu);
}

TEST(Crc32cTest, HardwareMatchesTableOnRandomData)
{
    std::mt19937 random(7);
    const std::vector<unsigned int> words = randomWords(4096, 11);
    const auto* bytes = reinterpret_cast<const unsigned char*>(words.data());
    for (int i = 0; i < 200; ++i) {
        const std::size_t offset = random() % 64, size = random() % 4000;
        ASSERT_EQ(crc32c(bytes + offset, size), crc32cTable(bytes + offset, size)) << offset << " " << size;
    }
}

TEST(Crc32cTest, BlocksMatchTheirBytesRowByRowInEveryShape)
{
    const unsigned pitch = 83;
    const std::vector<unsigned int> pixels = randomWords(pitch * 40, 3);
    struct Shape {
        unsigned rows, columns;
    };
    // The full block takes the four-stream path; the others the row path, odd columns included.
    for (Shape shape : {Shape{16, 16}, Shape{16, 6}, Shape{16, 5}, Shape{7, 16}, Shape{1, 1}, Shape{3, 15},
                        Shape{17, 16}, Shape{16, 17}}) {
        for (unsigned start : {0u, 1u, pitch + 3}) {
            const unsigned int* p = pixels.data() + start;
            const std::vector<unsigned char> bytes = rowBytes(p, shape.rows, shape.columns, pitch);
            const std::uint32_t expected = crc32cTable(bytes.data(), bytes.size());
            EXPECT_EQ(computeBlockCRC(p, shape.rows, shape.columns, pitch), expected)
                << shape.rows << "x" << shape.columns;
            EXPECT_EQ(computeBlockCRCTable(p, shape.rows, shape.columns, pitch), expected);
        }
    }
    EXPECT_EQ(computeBlockCRC(pixels.data(), 0, 16, pitch), 0u);
    EXPECT_EQ(computeBlockCRC(pixels.data(), 16, 0, pitch), 0u);
}

TEST(Crc32cTest, ShiftTablesAdvanceOverZeroBytes)
{
    crc32c_init_hw();
    const unsigned char zeros[256] = {};
    std::mt19937 random(5);
    for (int i = 0; i < 50; ++i) {
        const std::uint32_t reg = static_cast<std::uint32_t>(random());
        EXPECT_EQ(crc32cShift256(reg), crc32cTableUpdate(reg, zeros, sizeof zeros));
    }
    EXPECT_EQ(crc32c_256[0][0], 0u);
    EXPECT_EQ(crc32c_256[3][0], 0u);
}

} // namespace
