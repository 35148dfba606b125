#pragma once

#include <cstdint>

// A rectangle of a RERUZ image walk: its size and position, the area it may move in and where it
// returns to when it moves down a row. A plain value; encoder and decoder walk the same way.
struct RERUZ_Block {
    uint32_t width;
    uint32_t height;
    uint32_t x;
    uint32_t y;
    uint32_t y_end;
    uint32_t x_end;
    uint32_t x_start;
    uint32_t width_start;

    // The whole image.
    RERUZ_Block(uint32_t w, uint32_t h)
        : width(w), height(h), x(0), y(0), y_end(h), x_end(w), x_start(0), width_start(w)
    {
    }

    // A block at the parent's top-left corner, clipped to the parent.
    RERUZ_Block(uint32_t w, uint32_t h, const RERUZ_Block& parent)
        : width(w > parent.width ? parent.width : w), height(h > parent.height ? parent.height : h), x(parent.x),
          y(parent.y), y_end(parent.y + parent.height), x_end(parent.x + parent.width), x_start(parent.x),
          width_start(width)
    {
    }

    // Steps to the next row of blocks; false when there is none.
    bool move_down()
    {
        y += height;
        if (y >= y_end)
            return false;
        if (y + height > y_end)
            height = y_end - y;
        x = x_start;
        width = width_start;
        return true;
    }

    // Drops the leftmost n columns; false when n was the whole width.
    bool shorten(uint32_t n)
    {
        if (n >= width)
            return false;
        const bool overhang = x + width > x_end;
        x += n;
        width -= n;
        if (overhang)
            width = x_end - x;
        return true;
    }
};
