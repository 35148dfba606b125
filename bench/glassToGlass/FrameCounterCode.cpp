/*
 * Encodes a counter into a grid of blocks and decodes it from a picture, keeping no state between
 * calls. Drawing goes from blocks, which lays out finder row and payload, to draw, which paints
 * them. Reading reverses this: each block is averaged and thresholded to a bit, then finder, fixed
 * byte and CRC must all agree before a value is returned. locate finds the grid by trying read at
 * many offsets. Both directions share the finder, the bit order and the CRC, so a change to one
 * side must be matched in the other.
 */
#include "bench/glassToGlass/FrameCounterCode.h"

#include <cstring>

namespace {

constexpr int kFinder[FrameCounterCode::kColumns] = {1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 0, 1};
constexpr uint32_t kFixedBits = 0xA5;
// Block means below and above these read as black and white; anything between is no reading.
constexpr int kBlackBelow = 80;
// The limits themselves are no reading: a mean of 80 or 175 gives -1, 79 gives black and 176 gives
// white.
constexpr int kWhiteAbove = 175;

// The mean luma (0..255) of the middle half of the block whose top-left corner is at (x, y).
int blockLuma(const uint8_t* pixels, size_t stride, int x, int y)
{
    // With 16-pixel blocks this samples rows and columns 4 to 11, so a shift of up to 4 pixels
    // still stays inside the block.
    constexpr int kInset = FrameCounterCode::kBlock / 4;
    constexpr int kSide = FrameCounterCode::kBlock / 2;
    uint32_t sum = 0;
    for (int row = 0; row < kSide; ++row) {
        const uint8_t* line = pixels + static_cast<size_t>(y + kInset + row) * stride;
        for (int column = 0; column < kSide; ++column) {
            uint32_t p;
            std::memcpy(&p, line + static_cast<size_t>(x + kInset + column) * 4, 4);
            const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // The weights add up to 256, so after the shift pure white gives exactly 255.
            sum += (r * 77 + g * 150 + b * 29) >> 8;
        }
    }
    return static_cast<int>(sum / (kSide * kSide));
}

// 1 white, 0 black, -1 neither.
int blockBit(const uint8_t* pixels, size_t stride, int x, int y)
{
    const int luma = blockLuma(pixels, stride, x, y);
    return luma > kWhiteAbove ? 1 : luma < kBlackBelow ? 0 : -1;
}

} // namespace

uint16_t FrameCounterCode::crc(uint32_t value)
{
    // CRC-16/CCITT over the counter's three bytes, most significant first.
    uint16_t c = 0xFFFF;
    for (int shift = 16; shift >= 0; shift -= 8) {
        c ^= static_cast<uint16_t>(((value >> shift) & 0xFF) << 8);
        for (int bit = 0; bit < 8; ++bit) {
            // Shifting an int can set bit 16; the cast drops it, keeping the register at 16 bits.
            c = static_cast<uint16_t>((c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1);
        }
    }
    return c;
}

void FrameCounterCode::blocks(uint32_t value, bool* white)
{
    value &= kMaxValue;
    for (int column = 0; column < kColumns; ++column) {
        white[column] = kFinder[column] != 0;
    }
    // 48 payload bits, most significant first: counter, CRC, fixed byte.
    const uint64_t payload =
        (static_cast<uint64_t>(value) << 24) | (static_cast<uint64_t>(crc(value)) << 8) | kFixedBits;
    // Bit 47 goes to the first block below the finder. For value 1 the only white counter block is
    // i = 23, entry 35: the last block of the third row.
    for (int i = 0; i < kColumns * (kRows - 1); ++i) {
        white[kColumns + i] = ((payload >> (47 - i)) & 1) != 0;
    }
}

void FrameCounterCode::draw(uint32_t value, uint8_t* pixels, size_t stride, int x, int y)
{
    bool white[kColumns * kRows];
    blocks(value, white);
    for (int row = 0; row < kHeight; ++row) {
        // The stride counts bytes but x counts pixels, so x is added after the cast.
        auto* line = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y + row) * stride) + x;
        for (int column = 0; column < kWidth; ++column) {
            line[column] = white[(row / kBlock) * kColumns + column / kBlock] ? 0x00FFFFFFu : 0u;
        }
    }
}

std::optional<uint32_t> FrameCounterCode::read(const uint8_t* pixels, size_t stride, int width, int height, int x,
                                               int y)
{
    if (x < 0 || y < 0 || x + kWidth > width || y + kHeight > height) {
        return std::nullopt;
    }
    for (int column = 0; column < kColumns; ++column) {
        // An unclear block gives -1, which matches neither finder value and so also ends the
        // reading.
        if (blockBit(pixels, stride, x + column * kBlock, y) != kFinder[column]) {
            return std::nullopt;
        }
    }
    uint64_t payload = 0;
    for (int i = 0; i < kColumns * (kRows - 1); ++i) {
        const int bit = blockBit(pixels, stride, x + (i % kColumns) * kBlock, y + (1 + i / kColumns) * kBlock);
        // This must come before the shift below: -1 widened to 64 bits would set every payload
        // bit.
        if (bit < 0) {
            return std::nullopt;
        }
        payload = (payload << 1) | static_cast<uint64_t>(bit);
    }
    const auto value = static_cast<uint32_t>(payload >> 24);
    if ((payload & 0xFF) != kFixedBits || ((payload >> 8) & 0xFFFF) != crc(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<FrameCounterCode::Place> FrameCounterCode::locate(const uint8_t* pixels, size_t stride, int width,
                                                                int height)
{
    // A reading tolerates shifts of a quarter block, so a search on a grid of that step finds it.
    constexpr int kStep = kBlock / 4;
    for (int y = 0; y + kHeight <= height; y += kStep) {
        for (int x = 0; x + kWidth <= width; x += kStep) {
            // The finder's first two blocks, cheaply, before a whole reading.
            if (blockBit(pixels, stride, x, y) != 1 || blockBit(pixels, stride, x + kBlock, y) != 0 ||
                !read(pixels, stride, width, height, x, y)) {
                continue;
            }
            // The middle of the offsets around this one that read.
            int left = x, right = x, top = y, bottom = y;
            // Each walk stops at the first offset that fails, or one block away from the hit.
            while (left > 0 && left > x - kBlock && read(pixels, stride, width, height, left - 1, y)) {
                --left;
            }
            // No edge check is needed here, as read returns nothing once the grid would leave the
            // picture.
            while (right < x + kBlock && read(pixels, stride, width, height, right + 1, y)) {
                ++right;
            }
            // For a sharp grid at x = 10, with y aligned, offsets 4 to 16 read, since two of eight
            // sampled columns may come from a neighbour; the middle is 10. The vertical walks then
            // use this centred column.
            const int middleX = (left + right) / 2;
            while (top > 0 && top > y - kBlock && read(pixels, stride, width, height, middleX, top - 1)) {
                --top;
            }
            while (bottom < y + kBlock && read(pixels, stride, width, height, middleX, bottom + 1)) {
                ++bottom;
            }
            return Place{middleX, (top + bottom) / 2};
        }
    }
    return std::nullopt;
}
