#include "video/RERUZ/RERUZ_Base_Decoder.h"

#include "video/RERUZ/ReruzSelect.h"

#include "utilities/Log/LogStream.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

constexpr RERUZ_Base_Decoder::RunLengthTable::RunLengthTable() : entries()
{
    for (uint32_t k = 0; k <= kMaxTailBits; ++k)
        for (uint32_t ones = 0; ones < 32; ++ones) {
            uint32_t value = 0, w = k, c = 0;
            for (uint32_t i = 0; i < ones && w <= kMaxTailBits; ++i) {
                value += 1u << w;
                w += c & 1;
                c = c < 5 ? c + 1 : 5;
            }
            entries[k][ones] = {value, w};
        }
}

// Built by the compiler (constant initialisation), so the hot path reads it without a guard.
const RERUZ_Base_Decoder::RunLengthTable RERUZ_Base_Decoder::s_runLengths;

constexpr RERUZ_Base_Decoder::LookaheadTable::LookaheadTable() : entries()
{
    // Each code of ones 1 bits, a 0 and a w-bit tail fills every entry its bits begin.
    for (uint32_t k = 0; k < kLookaheadWidths; ++k) {
        uint32_t base = 0, w = k, c = 0;
        for (uint32_t ones = 0; ones + 1 + w <= kLookaheadBits; ++ones) {
            const uint32_t length = ones + 1 + w;
            const uint32_t prefix = ((1u << ones) - 1) << 1;
            for (uint32_t tail = 0; tail < (1u << w); ++tail) {
                const uint32_t value = base + tail;
                if (value >= (1u << 12))
                    continue;
                const uint32_t code = (prefix << w | tail) << (kLookaheadBits - length);
                for (uint32_t rest = 0; rest < (1u << (kLookaheadBits - length)); ++rest)
                    entries[k][code | rest] = static_cast<uint16_t>(value << 4 | length);
            }
            base += 1u << w;
            w += c & 1;
            c = c < 5 ? c + 1 : 5;
        }
    }
}

const RERUZ_Base_Decoder::LookaheadTable RERUZ_Base_Decoder::s_lookahead;

constexpr RERUZ_Base_Decoder::EventTable::EventTable() : entries()
{
    // Each event value e bits wide, then each run code of at most the remaining bits, fills every
    // entry its bits begin; runs that need more than 9 bits of value are left to the slow read.
    for (uint32_t e = 1; e <= 3; ++e) {
        const uint32_t room = kLookaheadBits - e;
        uint32_t base = 0, w = event_run_width(e), c = 0;
        for (uint32_t ones = 0; ones + 1 + w <= room; ++ones) {
            const uint32_t runLength = ones + 1 + w;
            const uint32_t prefix = ((1u << ones) - 1) << 1;
            for (uint32_t tail = 0; tail < (1u << w); ++tail) {
                const uint32_t run = base + tail;
                if (run >= (1u << 9))
                    continue;
                for (uint32_t code = 0; code < (1u << e); ++code) {
                    const uint32_t length = e + runLength;
                    const uint32_t bits = (code << runLength | prefix << w | tail) << (kLookaheadBits - length);
                    for (uint32_t rest = 0; rest < (1u << (kLookaheadBits - length)); ++rest)
                        entries[e - 1][bits | rest] = static_cast<uint16_t>(run << 7 | code << 4 | length);
                }
            }
            base += 1u << w;
            w += c & 1;
            c = c < 5 ? c + 1 : 5;
        }
    }
}

const RERUZ_Base_Decoder::EventTable RERUZ_Base_Decoder::s_events;

uint32_t RERUZ_Base_Decoder::set_compression_quality(uint32_t q)
{
    if (m_state > NoBuffers)
        return m_state;
    if (q > 100) {
        m_state = InvalidQuality;
        return m_state;
    }
    set_quality(0, q);
    return 0;
}

void RERUZ_Base_Decoder::start(const uint8_t* p, size_t length)
{
    m_cursor = p;
    m_end = p + length;
    m_window = 0;
    m_bits = 0;
    m_pastEnd = 0;
    m_failed = false;
}

void RERUZ_Base_Decoder::refill()
{
    if (m_end - m_cursor >= 8) {
        // Eight bytes at once; only the whole bytes that fit behind the valid bits are taken. The
        // bits below the taken bytes are cleared, so the window never holds bits it has not counted.
        uint64_t word;
        std::memcpy(&word, m_cursor, sizeof word);
        word = __builtin_bswap64(word);
        const uint32_t take = (64 - m_bits) >> 3;
        // 8 * take is 24..64: the mask is shifted in two steps so that no shift reaches 64.
        const uint64_t kept = ~((~uint64_t(0) >> (8 * take - 1)) >> 1);
        m_window |= (word & kept) >> m_bits;
        m_cursor += take;
        m_bits += 8 * take;
        return;
    }
    // Past the end the reader supplies zeros and remembers how many.
    while (m_bits <= 56) {
        uint64_t byte = 0;
        if (m_cursor < m_end)
            byte = *m_cursor++;
        else
            ++m_pastEnd;
        m_window |= byte << (56 - m_bits);
        m_bits += 8;
    }
}

void RERUZ_Base_Decoder::fail(const char* field, uint64_t value, uint64_t limit)
{
    if (!m_failed) {
        if (overrun())
            LOG_ERROR("RERUZ stream: data ends before the image (" << field << ")");
        else
            LOG_ERROR("RERUZ stream: " << field << " " << value << " is beyond its limit " << limit);
    }
    m_failed = true;
}

uint32_t RERUZ_Base_Decoder::decode_0(uint32_t k)
{
    if (m_bits < 34)
        refill();
    // The run of 1 bits is counted at once; each adds 2^w and widens the tail by one.
    const uint32_t ones = ~m_window == 0 ? 64 : static_cast<uint32_t>(__builtin_clzll(~m_window));
    if (ones >= 32 || k + ones > kMaxTailBits) {
        fail("prefix code tail", k + ones, kMaxTailBits);
        return 0;
    }
    m_window <<= ones + 1;
    m_bits -= ones + 1;
    const uint32_t w = k + ones;
    // The weights sum to 2^w - 2^k.
    return ((1u << w) - (1u << k)) + get_bits(w);
}

uint32_t RERUZ_Base_Decoder::fail_tail(uint32_t width)
{
    fail("prefix code tail", width, kMaxTailBits);
    return 0;
}

uint32_t RERUZ_Base_Decoder::decode_color_vector()
{
    uint32_t color;
    if (get_bit()) {
        uint32_t i = decode_1(2);
        if (i > 15) {
            fail("colour list index", i, 15);
            i = 0;
        }
        color = m_colorList[i];
        std::copy_backward(m_colorList, m_colorList + i, m_colorList + i + 1);
    } else {
        uint32_t b = decode_1(1);
        if (b > 15) {
            fail("colour list base index", b, 15);
            b = 0;
        }
        const uint32_t base = m_colorList[b];
        color = 0;
        for (uint32_t shift = 0; shift <= 16; shift += 8) {
            const int32_t m = static_cast<int32_t>(std::min(decode_0(1), 1024u));
            const int32_t delta = (m != 0 && get_bit()) ? -m : m;
            int32_t channel = static_cast<int32_t>((base >> shift) & 0xFF) + delta;
            if (channel < 0 || channel > 255) {
                fail("colour channel", static_cast<uint64_t>(channel < 0 ? -channel : channel), 255);
                channel = 0;
            }
            color |= static_cast<uint32_t>(channel) << shift;
        }
        std::copy_backward(m_colorList, m_colorList + 16, m_colorList + 17);
    }
    m_colorList[0] = color;
    return color;
}

void RERUZ_Base_Decoder::decode_activity(uint32_t mode)
{
    const uint32_t columns = (m_width + 7) / 8;
    const uint32_t rows = (m_height + 7) / 8;
    if (mode != 1) {
        const uint8_t value = mode == 0 ? 0 : 1;
        for (uint32_t r = 0; r < rows; ++r)
            std::fill_n(activity_row(r), columns, value);
        return;
    }
    uint32_t n = decode_0(3);
    const uint32_t lastRow = rows - 1, lastColumn = columns - 1;
    for (uint32_t r = 0; r < rows && !failed(); ++r) {
        uint8_t* row = activity_row(r);
        const uint8_t* up = r ? activity_row(r - 1) : nullptr;
        for (uint32_t c = 0; c < columns; ++c) {
            uint8_t p;
            if (!up)
                p = c ? row[c - 1] : 0;
            else if (c == 0)
                p = up[0];
            else
                p = row[c - 1] == up[c - 1] ? up[c] : row[c - 1];
            if (n == 1) {
                row[c] = p ^ 1;
                if (r != lastRow || c != lastColumn)
                    n = decode_0(3);
            } else {
                --n;
                row[c] = p;
            }
        }
        if (overrun())
            fail("activity map", r, rows);
    }
}

void RERUZ_Base_Decoder::decode_strip()
{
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
        while (more && !failed()) {
            const RERUZ_Block tile(tileWidth, stripHeight, strip);
            const uint32_t consumed = decode_tile(tile, strip, tileWidth);
            if (overrun())
                fail("tile data", strip.y, m_height);
            more = strip.shorten(consumed);
        }
    } while (!failed() && strip.move_down());
}

uint32_t RERUZ_Base_Decoder::decode_tile(const RERUZ_Block& tile, const RERUZ_Block& strip, uint32_t tileWidth)
{
    const uint32_t activity = block_activity(tile);
    if (activity == 0)
        return tile.width;
    if (activity == 1) {
        subdivide_block(tile);
        return tile.width;
    }
    const bool room = tile.x + tile.width < m_width;
    const uint32_t kind = get_bits(2);
    if (kind == 3) {
        decode_3_color_block(tile.x, tile.y, tile.width, tile.height);
        return tile.width;
    }
    // Widths are computed wide: an extension count comes from the stream.
    auto widened = [&](uint64_t tiles) {
        const uint64_t w = std::min<uint64_t>(tiles * tileWidth, strip.width);
        return RERUZ_Block(static_cast<uint32_t>(w), tile.height, strip);
    };
    if (kind == 1 || kind == 2) {
        const uint64_t extension = room ? decode_1(1) : 0;
        const RERUZ_Block area = widened(extension + 1);
        if (kind == 1)
            decode_1_color_block(area.x, area.y, area.width, area.height);
        else
            decode_2_color_block(area.x, area.y, area.width, area.height);
        return area.width;
    }
    const uint64_t extension = room ? decode_1(1) : get_bit();
    if (extension == 0) {
        subdivide_block(tile);
        return tile.width;
    }
    const RERUZ_Block area = widened(extension);
    decode_general_block(area);
    return area.width;
}

void RERUZ_Base_Decoder::subdivide_block(const RERUZ_Block& block)
{
    for (uint32_t y = block.y; y < block.y + block.height && !failed(); y += 8) {
        const uint32_t h = std::min(8u, block.y + block.height - y);
        const uint8_t* map = activity_row(y / 8);
        for (uint32_t x = block.x; x < block.x + block.width && !failed(); x += 8) {
            if (map[x / 8] == 0)
                continue;
            const uint32_t w = std::min(8u, block.x + block.width - x);
            const uint32_t kind = decode_1(1);
            switch (kind) {
            case 0: {
                RERUZ_Block cell(w, h);
                cell.x = cell.x_start = x;
                cell.y = y;
                decode_general_block(cell);
                break;
            }
            case 1:
                decode_1_color_block(x, y, w, h);
                break;
            case 2:
                decode_2_color_block(x, y, w, h);
                break;
            case 3:
                decode_3_color_block(x, y, w, h);
                break;
            default:
                if (kind > 8) {
                    fail("cell kind", kind, 8);
                    return;
                }
                decode_graphics_block(x, y, w, h, kind);
                break;
            }
        }
    }
}

template <uint32_t EventBits, typename Event>
void RERUZ_Base_Decoder::run_block(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t n, const uint32_t* palette,
                                   uint32_t runBits, Event event)
{
    prepare_contexts(x, y, w, h, n, palette);
    uint32_t* up = above() + x;
    uint32_t* side = left() + y;
    // The predicted pixels before the next event. A run of 0 has no event behind it: the count
    // wraps to the largest value, which no block (at most 2^21 pixels) uses up.
    uint32_t ahead = decode_1(runBits) - 1;
    for (uint32_t i = 0; i < h; ++i) {
        uint32_t* out = m_rows[y + i] + x;
        uint32_t l = side[i];
        uint32_t d = side[static_cast<int32_t>(i) - 1];
        const bool lastRow = i + 1 == h;
        uint32_t j = 0;
        while (j < w) {
            // The pixels before the next event follow the prediction; they need no bits.
            const uint32_t predicted = std::min(w - j, ahead);
            if (predicted != 0) {
                const uint32_t stop = j + predicted;
                // While left and diagonal differ the left colour repeats, and the row above takes it.
                while (l != d) {
                    d = up[j];
                    up[j] = l;
                    out[j] = l;
                    if (++j == stop)
                        break;
                }
                // Once they agree every pixel copies the one above, which then stays as it is.
                if (j < stop) {
                    copy_pixels(out + j, up + j, stop - j);
                    l = d = up[stop - 1];
                    j = stop;
                }
                ahead -= predicted;
            }
            if (j == w)
                break;
            const uint32_t u = up[j];
            // The event's bits come first, then the next run, which the block's last pixel has not.
            uint32_t code = 0;
            if (!lastRow || j + 1 != w) {
                uint32_t count;
                if constexpr (EventBits == 0)
                    count = decode_1(runBits);
                else
                    code = read_event(EventBits, count);
                ahead = count - 1;
            } else if constexpr (EventBits != 0) {
                code = get_bits(EventBits);
            }
            const uint32_t pixel = event(l == d ? u : l, code);
            up[j] = pixel;
            out[j] = pixel;
            d = u;
            l = pixel;
            ++j;
        }
        side[i] = l;
    }
}

void RERUZ_Base_Decoder::decode_1_color_block(uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    if (get_bit())
        m_solidColor = decode_color_vector();
    fill_pixels(above() + x, w, m_solidColor);
    fill_pixels(left() + y, h, m_solidColor);
    for (uint32_t i = 0; i < h; ++i)
        fill_pixels(m_rows[y + i] + x, w, m_solidColor);
}

void RERUZ_Base_Decoder::decode_2_color_block(uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    if (get_bit()) {
        if (get_bit())
            m_pairColors[0] = decode_color_vector();
        if (get_bit())
            m_pairColors[1] = decode_color_vector();
    }
    const uint32_t toggle = m_pairColors[0] ^ m_pairColors[1];
    run_block<0>(x, y, w, h, 2, m_pairColors, 2, [toggle](uint32_t p, uint32_t) { return p ^ toggle; });
}

namespace {

constexpr uint8_t kPredicted = 0xFF;

// One row of a two-pass block: each pixel takes its prediction (the left colour while left and
// diagonal differ, else the one above) or, where events holds a value, the event's colour. Returns
// the row's last colour.
template <uint32_t EventBits, typename Width>
[[gnu::always_inline]] inline uint32_t select_row(uint32_t* out, uint32_t* up, const uint8_t* events, Width w,
                                                  uint32_t l, uint32_t d, const uint32_t* palette)
{
    const uint32_t c0 = palette[0], c1 = palette[1], c2 = palette[2];
    for (uint32_t j = 0; j < w; ++j) {
        const uint32_t u = up[j];
        const uint32_t predicted = ReruzSelect::equal(l, d, u, l);
        const uint32_t e = events[j];
        uint32_t chosen;
        if constexpr (EventBits == 1) {
            // A three-colour event takes the first (bit 0 set) or second other colour.
            const uint32_t first = ReruzSelect::equal(predicted, c0, c1, c0);
            const uint32_t second = ReruzSelect::equal(predicted, c1, c2, ReruzSelect::equal(predicted, c0, c2, c1));
            chosen = ReruzSelect::equal(e & 1, 0, second, first);
        } else {
            chosen = palette[e & 7];
        }
        const uint32_t pixel = ReruzSelect::equal(e, kPredicted, predicted, chosen);
        up[j] = pixel;
        out[j] = pixel;
        d = u;
        l = pixel;
    }
    return l;
}

} // namespace

template <uint32_t EventBits>
void RERUZ_Base_Decoder::mapped_run_block(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t n,
                                          const uint32_t* palette, uint32_t runBits)
{
    prepare_contexts(x, y, w, h, n, palette);
    const uint32_t size = w * h;
    // The event values by pixel in raster order, kPredicted where the prediction holds.
    uint8_t events[kMaxMappedPixels];
    std::memset(events, kPredicted, size);
    // The next event's pixel; a run of 0 wraps it beyond the block, as in run_block.
    uint32_t at = decode_1(runBits) - 1;
    while (at < size - 1) {
        uint32_t count;
        uint32_t code = read_event(EventBits, count);
        if constexpr (EventBits > 1) {
            if (code >= n) {
                fail("graphics colour index", code, n - 1);
                code = 0;
            }
        }
        events[at] = static_cast<uint8_t>(code);
        at = count != 0 ? at + count : size;
    }
    // The block's last pixel has no run behind its event.
    if (at == size - 1) {
        uint32_t code = get_bits(EventBits);
        if constexpr (EventBits > 1) {
            if (code >= n) {
                fail("graphics colour index", code, n - 1);
                code = 0;
            }
        }
        events[at] = static_cast<uint8_t>(code);
    }
    uint32_t* up = above() + x;
    uint32_t* side = left() + y;
    // Cells, the commonest blocks, take rows of a fixed width, which the compiler unrolls.
    if (w == 8) {
        for (uint32_t i = 0; i < h; ++i)
            side[i] =
                select_row<EventBits>(m_rows[y + i] + x, up, events + 8 * i, std::integral_constant<uint32_t, 8>(),
                                      side[i], side[static_cast<int32_t>(i) - 1], palette);
    } else {
        for (uint32_t i = 0; i < h; ++i)
            side[i] = select_row<EventBits>(m_rows[y + i] + x, up, events + w * i, w, side[i],
                                            side[static_cast<int32_t>(i) - 1], palette);
    }
}

void RERUZ_Base_Decoder::decode_3_color_block(uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    uint32_t c[3];
    for (uint32_t& color : c)
        color = decode_color_vector();
    three_color_runs(x, y, w, h, c);
}

void RERUZ_Base_Decoder::three_color_runs(uint32_t x, uint32_t y, uint32_t w, uint32_t h, const uint32_t* c,
                                          bool serial)
{
    static_assert(event_run_width(1) == 2, "three-colour runs start at width 2");
    if (!serial && w * h <= kMaxMappedPixels) {
        mapped_run_block<1>(x, y, w, h, 3, c, 2);
        return;
    }
    run_block<1>(x, y, w, h, 3, c, 2, [c](uint32_t p, uint32_t first) {
        if (p == c[0])
            return first ? c[1] : c[2];
        if (p == c[1])
            return first ? c[0] : c[2];
        return first ? c[0] : c[1];
    });
}

void RERUZ_Base_Decoder::decode_graphics_block(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t k)
{
    // Entries beyond k are read, never kept, by the selecting pixel loop.
    uint32_t palette[8] = {};
    for (uint32_t i = 0; i < k; ++i)
        palette[i] = decode_color_vector();
    graphics_runs(x, y, w, h, k, palette);
}

void RERUZ_Base_Decoder::graphics_runs(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t k,
                                       const uint32_t* palette, bool serial)
{
    static_assert(event_run_width(2) == 1 && event_run_width(3) == 1, "graphics runs start at width 1");
    if (!serial && w * h <= kMaxMappedPixels) {
        if (k == 4)
            mapped_run_block<2>(x, y, w, h, k, palette, 1);
        else
            mapped_run_block<3>(x, y, w, h, k, palette, 1);
        return;
    }
    auto event = [&](uint32_t, uint32_t index) {
        if (index >= k) {
            fail("graphics colour index", index, k - 1);
            index = 0;
        }
        return palette[index];
    };
    if (k == 4)
        run_block<2>(x, y, w, h, k, palette, 1, event);
    else
        run_block<3>(x, y, w, h, k, palette, 1, event);
}
