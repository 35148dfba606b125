/*
 * Turns an image of 32-bit pixels into a packed bit stream, strip by strip and tile by tile.
 * strip_activity marks the 8 x 8 cells that changed; encode_tile then chooses, by activity and
 * number of colours, between skipping, splitting into cells, palette coding through run_block and
 * the general coder. Codes gather in a 64-bit accumulator that flush_word empties into the buffer
 * given to start_writer, and stop writes the rest. The colour list, the last solid colour, the
 * last colour pair and the above and left contexts carry over between blocks, so blocks must be
 * coded in stream order.
 */
#include "Extensions/Kinetra/Encoders/RERUZ/RERUZ_Base_Encoder.h"

#include "video/RERUZ/ReruzColorList.h"

#include <algorithm>
#include <cstring>

// Holds, for each starting width k and small value v, the finished code as bits << 5 | length.
// With k = 1 and v = 5, two steps of 2 are taken off, leaving 1 with k grown to 2: the code is 110
// 01, which is 25 with length 5, stored as 805.
constexpr RERUZ_Base_Encoder::CodeTable::CodeTable() : entries()
{
    for (uint32_t k0 = 0; k0 < kCodeTableWidths; ++k0)
        for (uint32_t v0 = 0; v0 < kCodeTableValues; ++v0) {
            uint32_t v = v0, k = k0, e = 0, ones = 0;
            while (v >= (1u << k)) {
                ++ones;
                v -= 1u << k;
                // The width grows after every second step at first and after every step once e has
                // reached 5. encode_1_serial follows the same rule, and the two must stay in step
                // or a value's code would depend on the path taken.
                k += e & 1;
                e = e < 5 ? e + 1 : 5;
            }
            const uint32_t length = ones + 1 + k;
            // Codes of more than 24 bits are left as 0. A real entry has a length of at least 1,
            // so 0 cannot be mistaken for one.
            if (length <= 24)
                entries[k0][v0] = (((1u << ones) - 1) << (k + 1) | v) << 5 | length;
        }
}

// Built by the compiler (constant initialisation), so the hot path reads it without a guard.
const RERUZ_Base_Encoder::CodeTable RERUZ_Base_Encoder::s_codes;

// The same codes with one more low bit, left at 0, for every value but 0, which has no sign. For k
// = 1 and v = 5 the code 11001 becomes 110010 with length 6. The limit of 24 bits counts the extra
// bit, so some values have an entry in CodeTable but none here.
constexpr RERUZ_Base_Encoder::LevelTable::LevelTable() : entries()
{
    const CodeTable codes;
    for (uint32_t k = 0; k < kCodeTableWidths; ++k)
        for (uint32_t v = 0; v < kCodeTableValues; ++v) {
            const uint32_t entry = codes.entries[k][v], signed_ = v != 0;
            if (entry != 0 && (entry & 31u) + signed_ <= 24)
                entries[k][v] = (entry >> 5) << signed_ << 5 | ((entry & 31u) + signed_);
        }
}

const RERUZ_Base_Encoder::LevelTable RERUZ_Base_Encoder::s_levels;

void RERUZ_Base_Encoder::start_writer(uint8_t* out, size_t capacity)
{
    m_out = m_outStart = out;
    m_outEnd = out + capacity;
    m_accumulator = 0;
    // 64 free bits mean an empty accumulator. Bits are taken from its top end, so the first one
    // written is the highest.
    m_free = 64;
    m_overflow = false;
}

// Splits a wide value into its upper n - 16 bits and its lower 16, upper part first. n must be at
// least 16, as the subtraction is unsigned. With n = 20, 0xABCDE goes out as 0xA in 4 bits and
// 0xBCDE in 16.
void RERUZ_Base_Encoder::put_wide(uint32_t n, uint32_t v)
{
    put_bits(n - 16, v >> 16);
    put_bits(16, v & 0xFFFF);
}

// Writes the upper 32 bits, highest byte first, so at least 32 bits must be in use when it is
// called. With fewer than four bytes of room it stores what fits and sets m_overflow. The
// accumulator moves on in either case, so coding can continue without writing past m_outEnd until
// a caller looks at the flag.
void RERUZ_Base_Encoder::flush_word()
{
    const uint32_t word = static_cast<uint32_t>(m_accumulator >> 32);
    if (m_outEnd - m_out >= 4) {
        m_out[0] = static_cast<uint8_t>(word >> 24);
        m_out[1] = static_cast<uint8_t>(word >> 16);
        m_out[2] = static_cast<uint8_t>(word >> 8);
        m_out[3] = static_cast<uint8_t>(word);
        m_out += 4;
    } else {
        for (int shift = 24; shift >= 0; shift -= 8) {
            if (m_out < m_outEnd)
                *m_out++ = static_cast<uint8_t>(word >> shift);
            else
                m_overflow = true;
        }
    }
    m_accumulator <<= 32;
    m_free += 32;
}

// Returns the number of bytes stored; bytes that found no room are not counted and show only in
// the overflow flag. With 11 bits pending it writes two bytes, the second ending in five 0 bits.
// The writer is empty afterwards.
size_t RERUZ_Base_Encoder::stop()
{
    // Every byte that holds a bit, the last one padded with 0 bits.
    for (uint32_t used = 64 - m_free; used > 0; used = used > 8 ? used - 8 : 0) {
        if (m_out < m_outEnd)
            *m_out++ = static_cast<uint8_t>(m_accumulator >> 56);
        else
            m_overflow = true;
        m_accumulator <<= 8;
    }
    m_accumulator = 0;
    m_free = 64;
    return static_cast<size_t>(m_out - m_outStart);
}

// Each 1 bit takes 2^k off the value and widens k by one; a 0 bit and the rest in k bits follow.
// encode_0(5, 1) takes off 2, leaves 3 with k = 2 and writes 1 0 11.
void RERUZ_Base_Encoder::encode_0(uint32_t v, uint32_t k)
{
    while (v >= (1u << k)) {
        put_bits(1, 1);
        v -= 1u << k;
        ++k;
    }
    put_bits(1, 0);
    put_bits(k, v);
}

// Works out by steps the code that CodeTable holds ready for small values, and has no upper limit
// of 24 bits on the whole code.
void RERUZ_Base_Encoder::encode_1_serial(uint32_t v, uint32_t k)
{
    uint32_t e = 0, ones = 0;
    while (v >= (1u << k)) {
        ++ones;
        v -= 1u << k;
        k += e & 1;
        e = std::min(e + 1, 5u);
    }
    // The 1 bits and the closing 0 go out together, a few at a time at most.
    for (; ones > 23; ones -= 23)
        put_bits(23, 0x7FFFFF);
    put_bits(ones + 1, ((1u << ones) - 1) << 1);
    put_bits(k, v);
}

// Codes a colour against a list ordered by last use. A colour in the list costs a 1 bit and its
// index; another costs a 0 bit, the index of a near colour and the difference in each component.
// Either way it ends up in front, so the order of calls is part of the stream.
void RERUZ_Base_Encoder::encode_color_vector(uint32_t color)
{
    const uint32_t i = ReruzColorList::find(m_colorList, color);
    if (i < ReruzColorList::kLength) {
        put_bits(1, 1);
        encode_1(i, 2);
        // Only the entries before the hit move back by one, closing the gap it leaves; those after
        // it keep their places.
        std::copy_backward(m_colorList, m_colorList + i, m_colorList + i + 1);
        m_colorList[0] = color;
        return;
    }
    put_bits(1, 0);
    const uint32_t j = nearest_color(16, m_colorList, color);
    encode_1(j, 1);
    const uint32_t base = m_colorList[j];
    // The components go lowest byte first. A sign bit follows only a difference that is not 0: a
    // distance of 2 costs 1000 and the sign, an equal component just 00.
    for (uint32_t shift = 0; shift <= 16; shift += 8) {
        const int d = static_cast<int>((color >> shift) & 0xFF) - static_cast<int>((base >> shift) & 0xFF);
        encode_0(static_cast<uint32_t>(d < 0 ? -d : d), 1);
        if (d != 0)
            put_bits(1, d < 0);
    }
    // All of the first 16 entries move back by one, and what was in the seventeenth place drops
    // out.
    std::copy_backward(m_colorList, m_colorList + 16, m_colorList + 17);
    m_colorList[0] = color;
}

// Compares the source with the previous image cell by cell and fills the map that encode_activity
// and subdivide_block read. The result is 0 for no change, 1 for some cells and 2 for all of them.
// Whole 32-bit pixels are compared, so a difference in the top byte alone marks a cell too.
uint32_t RERUZ_Base_Encoder::strip_activity(uint32_t* const* previous)
{
    // Rounded up, so a cut cell at the right or bottom edge counts as well: a width of 100 gives
    // 13 columns, the last one 4 pixels wide.
    const uint32_t columns = (m_width + 7) / 8, rows = (m_height + 7) / 8;
    uint32_t changed = 0;
    for (uint32_t r = 0; r < rows; ++r) {
        uint8_t* map = activity_row(r);
        const uint32_t y0 = 8 * r, h = std::min(8u, m_height - y0);
        for (uint32_t c = 0; c < columns; ++c) {
            const uint32_t x0 = 8 * c, w = std::min(8u, m_width - x0);
            bool differs = false;
            for (uint32_t i = 0; i < h && !differs; ++i)
                differs = std::memcmp(m_source[y0 + i] + x0, previous[y0 + i] + x0, w * sizeof(uint32_t)) != 0;
            map[c] = differs;
            changed += differs;
        }
    }
    return changed == 0 ? 0 : (changed == columns * rows ? 2 : 1);
}

// Codes the map as runs of correctly predicted cells. The first row is predicted from the left,
// starting with 0, the first column from above, and the others from above when the left neighbour
// equals the one above it, otherwise from the left. A first row of 0 0 1 1 gives the run code 3
// for the miss in the third cell, then 0 for the predicted rest.
void RERUZ_Base_Encoder::encode_activity()
{
    const uint32_t columns = (m_width + 7) / 8, rows = (m_height + 7) / 8;
    uint32_t run = 1;
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* row = activity_row(r);
        const uint8_t* up = r ? activity_row(r - 1) : nullptr;
        for (uint32_t c = 0; c < columns; ++c) {
            uint8_t p;
            if (!up)
                p = c ? row[c - 1] : 0;
            else if (c == 0)
                p = up[0];
            else
                p = row[c - 1] == up[c - 1] ? up[c] : row[c - 1];
            if (row[c] == p) {
                ++run;
            } else {
                encode_0(run, 3);
                run = 1;
            }
        }
    }
    // run starts at 1, so a miss never codes 0, and 0 is free to say that all remaining cells are
    // predicted. After a miss in the very last cell run is 1 and nothing needs to be said.
    if (run >= 2)
        encode_0(0, 3);
}

void RERUZ_Base_Encoder::encode_strip()
{
    // The three tile shapes, 32 x 32, 64 x 16 and 128 x 8, all hold 1024 pixels; low images get
    // flat, wide tiles.
    uint32_t tileWidth = 32, stripHeight = 32;
    if (m_height <= 8) {
        tileWidth = 128;
        stripHeight = 8;
    } else if (m_height <= 16) {
        tileWidth = 64;
        stripHeight = 16;
    }
    const RERUZ_Block image(m_width, m_height);
    RERUZ_Block strip(m_width, stripHeight, image);
    do {
        bool more = true;
        while (more && !overflowed()) {
            // The tile is placed at what is left of the strip, and shorten then takes off the
            // width that encode_tile reports, which may span several tiles. Both loops stop on
            // overflow, since further output would be lost.
            const RERUZ_Block tile(tileWidth, stripHeight, strip);
            const uint32_t coded = encode_tile(tile, strip, tileWidth);
            // The first look at a tile's colours waited on memory more than anything else did: the
            // same columns of the next strip are asked for now, a strip's coding ahead of their use.
            prefetch_below(strip, tile.x, std::min(coded, strip.width));
            more = strip.shorten(coded);
        }
    } while (!overflowed() && strip.move_down());
}

void RERUZ_Base_Encoder::prefetch_below(const RERUZ_Block& strip, uint32_t x, uint32_t w) const
{
    // In the last strip top is not below bottom and nothing is fetched. Steps of 16 pixels are 64
    // bytes, with the start rounded down to such a step.
    const uint32_t top = strip.y + strip.height, bottom = std::min(top + strip.height, m_height);
    for (uint32_t y = top; y < bottom; ++y)
        for (uint32_t i = x & ~15u; i < x + w; i += 16)
            __builtin_prefetch(m_source[y] + i);
}

// True when at least one 8 x 8 cell can be coded with a palette of up to 8 colours. encode_tile
// then prefers splitting the tile over giving it whole to the general coder.
bool RERUZ_Base_Encoder::graphics_block(const RERUZ_Block& block) const
{
    uint32_t colors[9];
    for (uint32_t y = block.y; y < block.y + block.height; y += 8) {
        const uint32_t h = std::min(8u, block.y + block.height - y);
        for (uint32_t x = block.x; x < block.x + block.width; x += 8) {
            const uint32_t w = std::min(8u, block.x + block.width - x);
            if (block_colors(x, y, w, h, 8, colors) != 0)
                return true;
        }
    }
    return false;
}

// Codes the tile at the left of the strip, with following tiles like it where possible, and
// returns the width covered. An unchanged tile writes nothing, and a partly changed one goes to
// subdivide_block without the two-bit colour count.
uint32_t RERUZ_Base_Encoder::encode_tile(const RERUZ_Block& tile, const RERUZ_Block& strip, uint32_t tileWidth)
{
    // The tile's rows are far apart in memory, too many streams for the processor to foresee: the
    // next tile's lines are asked for while this one is coded.
    const uint32_t ahead = tile.x + tileWidth;
    if (ahead < m_width)
        for (uint32_t y = tile.y; y < tile.y + tile.height; ++y) {
            __builtin_prefetch(m_source[y] + ahead);
            if (ahead + 16 < m_width)
                __builtin_prefetch(m_source[y] + ahead + 16);
        }
    const uint32_t activity = block_activity(tile);
    if (activity == 0)
        return tile.width;
    if (activity == 1) {
        subdivide_block(tile);
        return tile.width;
    }
    uint32_t colors[4];
    const uint32_t n = block_colors(tile.x, tile.y, tile.width, tile.height, 3, colors);
    put_bits(2, n);
    const bool room = tile.x + tile.width < m_width;
    // The following tiles of the strip, for the runs that extend one tile's coding.
    auto next_tile = [&](uint32_t index) {
        // The last tile of a strip may be narrower. In a strip 100 pixels wide with the tile at
        // 64, tilesLeft is (36 + 31) / 32 = 2 and the second tile has 4 pixels.
        RERUZ_Block next = tile;
        next.x = tile.x + index * tileWidth;
        next.width = std::min(tileWidth, strip.x + strip.width - next.x);
        return next;
    };
    const uint32_t tilesLeft = (strip.x + strip.width - tile.x + tileWidth - 1) / tileWidth;
    if (n == 0) {
        // Counts from the current tile, so 0 means that this tile itself has a cell fit for a
        // palette. Only tiles with activity 2 join, as the area is coded as a whole and has no
        // means to leave cells out.
        uint32_t count = 0;
        while (count < tilesLeft) {
            const RERUZ_Block next = next_tile(count);
            if (block_activity(next) != 2 || graphics_block(next))
                break;
            ++count;
        }
        // A tile that reaches the right edge has none after it, so the count is 0 or 1 and a
        // single bit holds it.
        if (room)
            encode_1(count, 1);
        else
            put_bits(1, count);
        if (count == 0) {
            subdivide_block(tile);
            return tile.width;
        }
        const RERUZ_Block area(count * tileWidth, tile.height, strip);
        encode_general_block(area);
        return area.width;
    }
    uint32_t tiles = 1;
    // Runs are made for one or two colours only. With three colours, or at the right edge, no run
    // length is written and the area is this one tile.
    if (n < 3 && room) {
        while (tiles < tilesLeft) {
            const RERUZ_Block next = next_tile(tiles);
            uint32_t other[4];
            if (block_activity(next) != 2 || block_colors(next.x, next.y, next.width, next.height, 3, other) != n)
                break;
            // A pair matches in either order, as block_colors may list the same two colours
            // differently for another tile.
            const bool same = n == 1 ? other[0] == colors[0]
                                     : ((other[0] == colors[0] && other[1] == colors[1]) ||
                                        (other[0] == colors[1] && other[1] == colors[0]));
            if (!same)
                break;
            ++tiles;
        }
        encode_1(tiles - 1, 1);
    }
    const RERUZ_Block area(tiles * tileWidth, tile.height, strip);
    if (n == 1)
        encode_1_color_block(area.x, area.y, area.width, area.height, colors[0]);
    else if (n == 2)
        encode_2_color_block(area.x, area.y, area.width, area.height, colors);
    else
        encode_3_color_block(area.x, area.y, area.width, area.height, colors);
    return area.width;
}

// Codes a tile cell by cell, each with its own colour count. Cells the map marks as unchanged are
// skipped without any output, so the map and this loop must agree on the cell grid; block.x and
// block.y therefore have to be multiples of 8.
void RERUZ_Base_Encoder::subdivide_block(const RERUZ_Block& block)
{
    // One entry more than the limit of 8 passed below, in the same way as encode_tile passes 4
    // entries with a limit of 3.
    uint32_t colors[9];
    for (uint32_t y = block.y; y < block.y + block.height; y += 8) {
        const uint32_t h = std::min(8u, block.y + block.height - y);
        const uint8_t* map = activity_row(y / 8);
        for (uint32_t x = block.x; x < block.x + block.width; x += 8) {
            if (m_mapEnabled && map[x / 8] == 0)
                continue;
            const uint32_t w = std::min(8u, block.x + block.width - x);
            const uint32_t n = block_colors(x, y, w, h, 8, colors);
            encode_1(n, 1);
            switch (n) {
            case 0: {
                RERUZ_Block cell(w, h);
                // The block is built from its size alone, so its place is set by hand, x_start
                // together with x.
                cell.x = cell.x_start = x;
                cell.y = y;
                encode_general_block(cell);
                break;
            }
            case 1:
                encode_1_color_block(x, y, w, h, colors[0]);
                break;
            case 2:
                encode_2_color_block(x, y, w, h, colors);
                break;
            case 3:
                encode_3_color_block(x, y, w, h, colors);
                break;
            default:
                encode_graphics_block(x, y, w, h, n, colors);
                break;
            }
        }
    }
}

uint32_t RERUZ_Base_Encoder::block_colors(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t limit,
                                          uint32_t* colors) const
{
    return m_cells.blockColours(m_source, x, y, w, h, limit, colors);
}

// Codes a block as runs of pixels that equal their prediction. Each miss writes the run and then
// lets symbol say which colour came instead. symbol gets the Registers object to write through, as
// the block's codes all go that way until sync.
template <typename Symbol>
void RERUZ_Base_Encoder::run_block(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t n, const uint32_t* palette,
                                   uint32_t runBits, Symbol symbol)
{
    prepare_contexts(x, y, w, h, n, palette);
    uint32_t* up = above() + x;
    uint32_t* side = left() + y;
    // A miss codes one more than the hits before it. With misses at positions 3 and 4 of a full
    // cell the codes are 4 and 1, then 0 for the 59 hits that follow.
    uint32_t run = 1;
    Registers bits(*this);
    // At most 8 x 8 pixels, so one bit for each fits the 64-bit mask. Bit t stands for row t / 8
    // and column t % 8.
    if (w == 8 && h <= 8) {
        // A cell's rows are predicted first and its misses coded in one pass over them all, as the
        // run goes on across rows: one loop end to foresee a cell instead of one a row.
        uint32_t predictions[64];
        uint64_t misses = m_cells.predictCell(m_source, x, y, h, up, side, predictions);
        uint32_t cursor = 0;
        while (misses != 0) {
            const uint32_t t = static_cast<uint32_t>(__builtin_ctzll(misses));
            // Clears the lowest set bit, so the misses come in pixel order. The loop condition
            // also keeps ctz from being called with 0, where its result is undefined.
            misses &= misses - 1;
            run += t - cursor;
            bits.code(run, runBits);
            symbol(bits, m_source[y + t / 8][x + t % 8] & 0xFFFFFF, predictions[t]);
            run = 1;
            cursor = t + 1;
        }
        run += 8 * h - cursor;
        if (run >= 2)
            bits.code(0, runBits);
        bits.sync();
        return;
    }
    for (uint32_t i = 0; i < h; ++i) {
        const uint32_t* in = m_source[y + i] + x;
        uint32_t l = side[i];
        uint32_t d = side[static_cast<int32_t>(i) - 1];
        uint32_t j = 0;
        // Eight predictions at once; only the pixels that miss theirs cost a code.
        for (; j + 8 <= w; j += 8) {
            uint32_t predictions[8];
            const uint32_t corner = up[j + 7];
            uint32_t misses = m_cells.predictEight(in + j, up + j, l, d, predictions);
            uint32_t cursor = 0;
            while (misses != 0) {
                const uint32_t t = static_cast<uint32_t>(__builtin_ctz(misses));
                misses &= misses - 1;
                run += t - cursor;
                bits.code(run, runBits);
                symbol(bits, in[j + t] & 0xFFFFFF, predictions[t]);
                run = 1;
                cursor = t + 1;
            }
            // Adds the hits after the last miss, so a run continues across groups of eight, the
            // single pixels behind them and row ends.
            run += 8 - cursor;
            l = in[j + 7] & 0xFFFFFF;
            d = corner;
        }
        for (; j < w; ++j) {
            const uint32_t u = up[j];
            // The pixel above is predicted when the left one equals d, otherwise the left one.
            // With l = 5, d = 5 and u = 9 the prediction is 9; with l = 4 it is 4.
            const uint32_t p = l == d ? u : l;
            const uint32_t pixel = in[j] & 0xFFFFFF;
            if (pixel == p) {
                ++run;
            } else {
                bits.code(run, runBits);
                symbol(bits, pixel, p);
                run = 1;
            }
            up[j] = pixel;
            d = u;
            l = pixel;
        }
        side[i] = l;
    }
    // 0 says that the rest of the block is as predicted. With run at 1 the last pixel was a miss,
    // the block is full and no end code is written.
    if (run >= 2)
        bits.code(0, runBits);
    bits.sync();
}

// A colour equal to the last solid one costs a single bit and leaves the colour list untouched.
// The contexts along both edges are filled by hand, because no pixel loop runs here and later
// blocks predict from them.
void RERUZ_Base_Encoder::encode_1_color_block(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t color)
{
    const bool fresh = color != m_solidColor;
    put_bits(1, fresh);
    if (fresh) {
        encode_color_vector(color);
        m_solidColor = color;
    }
    set_color(w, above() + x, color);
    set_color(h, left() + y, color);
}

void RERUZ_Base_Encoder::encode_2_color_block(uint32_t x, uint32_t y, uint32_t w, uint32_t h, const uint32_t* colors)
{
    uint32_t p0 = colors[0], p1 = colors[1];
    // Puts a colour shared with the last pair into the place it had there. With the pair (A, B)
    // and the colours (B, C) the order becomes (C, B), so only C has to be sent; the same pair the
    // other way round costs one bit.
    if (p0 == m_pairColors[1] || p1 == m_pairColors[0])
        std::swap(p0, p1);
    if (p0 == m_pairColors[0] && p1 == m_pairColors[1]) {
        put_bits(1, 0);
    } else {
        put_bits(1, 1);
        const uint32_t wanted[2] = {p0, p1};
        for (int i = 0; i < 2; ++i) {
            const bool fresh = wanted[i] != m_pairColors[i];
            put_bits(1, fresh);
            if (fresh) {
                encode_color_vector(wanted[i]);
                m_pairColors[i] = wanted[i];
            }
        }
    }
    // The palette has the order of the remembered pair, not that of colors. symbol writes nothing,
    // since with two colours a missed prediction leaves only the other one.
    const uint32_t palette[2] = {m_pairColors[0], m_pairColors[1]};
    run_block(x, y, w, h, 2, palette, 2, [](Registers&, uint32_t, uint32_t) {});
}

void RERUZ_Base_Encoder::encode_3_color_block(uint32_t x, uint32_t y, uint32_t w, uint32_t h, const uint32_t* colors)
{
    for (int i = 0; i < 3; ++i)
        encode_color_vector(colors[i]);
    run_block(x, y, w, h, 3, colors, 2, [colors](Registers& bits, uint32_t pixel, uint32_t p) {
        // A miss rules out the predicted colour, so one bit decides between the other two: 1 for
        // the one that comes first in colors. If colors[0] was predicted, colors[2] is written as
        // 0; if colors[2] was, colors[1] is.
        const uint32_t first = p == colors[0] ? colors[1] : colors[0];
        bits.put(1, pixel == first);
    });
}

void RERUZ_Base_Encoder::encode_graphics_block(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t n,
                                               const uint32_t* colors)
{
    // The colours go out in palette order before any index. Their number was already written by
    // subdivide_block.
    for (uint32_t i = 0; i < n; ++i)
        encode_color_vector(colors[i]);
    // The palette padded with a value no pixel has, so that the index is found in a fixed number of
    // steps without a branch to mispredict on every missed prediction.
    uint32_t palette[8];
    for (uint32_t i = 0; i < 8; ++i)
        palette[i] = i < n ? colors[i] : 0xFF000000u;
    // Up to four colours search four entries.
    if (n <= 4) {
        run_block(x, y, w, h, n, colors, 1, [&palette](Registers& bits, uint32_t pixel, uint32_t) {
            uint32_t index = 0;
            // Entry 0 is not compared: a pixel that matches no later entry keeps index 0. Runs
            // start with width 1 here, not 2 as for two and three colours.
            for (uint32_t k = 1; k < 4; ++k)
                index = palette[k] == pixel ? k : index;
            bits.put(2, index);
        });
        return;
    }
    // Five to eight colours need three bits for the index. The choice depends on n alone, which
    // precedes the block in the stream.
    run_block(x, y, w, h, n, colors, 1, [&palette](Registers& bits, uint32_t pixel, uint32_t) {
        uint32_t index = 0;
        for (uint32_t k = 1; k < 8; ++k)
            index = palette[k] == pixel ? k : index;
        bits.put(3, index);
    });
}
