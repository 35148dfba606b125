#pragma once

// A frame counter drawn as a grid of black and white blocks, so that a reader can take it back
// from a screenshot of the sender's display or of a viewer's window, through lossy codecs too.
//
// The grid is kColumns x kRows blocks of kBlock pixels: the first row is a fixed finder pattern
// (to locate the grid in a screenshot), the others carry 24 bits of counter, a 16-bit CRC of them
// and 8 fixed bits. A block reads as black or white from the mean luma of its middle half; a block
// in between (a picture blended, half drawn or damaged), a broken finder row or a wrong CRC makes
// the whole grid read as nothing, never as another number.
//
// Pictures are 32-bit pixels 0x00RRGGBB (X11's ZPixmap at depth 24), rows stride bytes apart.
#include <cstddef>
#include <cstdint>
#include <optional>

class FrameCounterCode {
public:
    static constexpr int kBlock = 16;
    static constexpr int kColumns = 12;
    static constexpr int kRows = 5;
    static constexpr int kWidth = kBlock * kColumns;
    static constexpr int kHeight = kBlock * kRows;
    static constexpr uint32_t kMaxValue = (1u << 24) - 1;

    // Whether each block is white, row by row (kColumns * kRows entries); value is taken modulo 2^24.
    static void blocks(uint32_t value, bool* white);

    // Draws the grid with its top-left corner at (x, y) of the picture; the grid must fit.
    static void draw(uint32_t value, uint8_t* pixels, size_t stride, int x, int y);

    // The counter of the grid whose top-left corner is at (x, y); nothing when the grid does not fit
    // or does not read cleanly.
    static std::optional<uint32_t> read(const uint8_t* pixels, size_t stride, int width, int height, int x, int y);

    struct Place {
        int x;
        int y;
    };
    // Where a grid that reads cleanly lies in the picture (the middle of the offsets that read, so
    // small shifts of later pictures still read); nothing when there is none.
    static std::optional<Place> locate(const uint8_t* pixels, size_t stride, int width, int height);

    static uint16_t crc(uint32_t value);
};
