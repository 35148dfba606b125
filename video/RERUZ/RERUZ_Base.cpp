/*
 * Supplies the tables, quantiser setup, image buffers and colour contexts that the RERUZ coders
 * build on. assign_buffers must succeed before prepare_contexts or an enabled activity map is
 * used, because both work on vectors it allocates; it also calls reset, so each image starts from
 * the same colours and predictors. The nearest-colour functions serve prepare_contexts, which
 * limits the entries above and left of a block to that block's palette. set_quality stands apart
 * and touches only the quality and the quantiser tables.
 */
#include "video/RERUZ/RERUZ_Base.h"

#include "video/RERUZ/ReruzContexts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

const uint32_t RERUZ_Base::FirstPalette[16] = {
    0xFFFFFF, 0x000000, 0x404040, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0x0000FF,
    0xFFFFFF, 0x000000, 0x404040, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0x0000FF,
};

const uint8_t RERUZ_Base::SetTable[64] = {
    0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
    6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
};

const uint8_t RERUZ_Base::DCCodeBits[8] = {0, 0, 1, 2, 3, 4, 4, 5};
const uint8_t RERUZ_Base::ZZCodeBits[8] = {0, 0, 1, 2, 2, 3, 0, 0};

const uint8_t RERUZ_Base::ACCodeBits[8][8] = {
    {0, 0, 1, 2, 3, 3, 5, 6}, {0, 1, 2, 2, 3, 4, 5, 6}, {1, 2, 2, 3, 3, 4, 5, 6}, {2, 2, 3, 3, 4, 4, 5, 6},
    {3, 4, 4, 4, 4, 5, 6, 6}, {4, 4, 5, 5, 5, 6, 6, 6}, {4, 5, 5, 6, 6, 6, 6, 6}, {4, 5, 5, 6, 6, 6, 6, 7},
};

// The three groups start at entries 0, 22 and 44, and each begins with position 0. Leaving the
// zeros out, each group has 21 positions, and together they visit 1 to 63 exactly once, so moving
// an entry to another group must not duplicate or drop a position.
const uint8_t RERUZ_Base::BlockPath[68] = {
    // horizontal group
    0,
    1,
    2,
    3,
    10,
    11,
    4,
    5,
    12,
    13,
    6,
    20,
    28,
    14,
    21,
    29,
    7,
    22,
    15,
    23,
    30,
    31,
    // vertical group
    0,
    8,
    16,
    24,
    17,
    25,
    32,
    40,
    33,
    41,
    48,
    34,
    35,
    49,
    42,
    43,
    56,
    50,
    57,
    58,
    51,
    59,
    // diagonal group
    0,
    9,
    18,
    19,
    26,
    27,
    36,
    37,
    44,
    45,
    38,
    52,
    46,
    53,
    39,
    60,
    54,
    47,
    61,
    55,
    62,
    63,
    0,
    0,
};

// set_quality scales tables 0 and 1 by one factor and tables 2 and 3 by another. The first entry
// of each table is not read there, as that step is computed separately.
const uint8_t RERUZ_Base::DCT_Quantizer[4][64] = {
    {8,  7,  8,  10, 12, 14, 16, 18, 7,  9,  11, 12, 12, 14, 18, 20, 8,  11, 12, 14, 16, 18,
     20, 22, 10, 12, 14, 18, 20, 20, 22, 24, 12, 14, 16, 20, 22, 22, 24, 28, 14, 16, 18, 20,
     22, 24, 28, 30, 16, 18, 20, 22, 24, 28, 35, 40, 18, 20, 22, 24, 28, 30, 40, 45},
    {8,  9,  10, 12, 16, 18, 22, 24, 9,  10, 12, 14, 16, 20, 24, 28, 10, 12, 14, 16, 18, 24,
     24, 32, 12, 14, 16, 18, 20, 24, 32, 36, 16, 14, 18, 20, 22, 32, 40, 50, 18, 18, 18, 24,
     32, 40, 50, 60, 22, 18, 24, 32, 40, 50, 60, 80, 24, 28, 32, 36, 50, 60, 80, 90},
    {8,  6,  8,  10, 12, 14, 14, 16, 6,  8,  10, 12, 12, 14, 14, 16, 8,  10, 12, 12, 14, 14,
     16, 16, 10, 12, 12, 14, 14, 16, 18, 18, 12, 12, 14, 14, 16, 16, 18, 18, 14, 14, 14, 16,
     16, 18, 20, 20, 14, 14, 16, 18, 18, 20, 25, 25, 16, 16, 16, 18, 18, 20, 25, 30},
    {8,  8,  10, 12, 14, 18, 20, 24, 8,  9,  10, 12, 16, 18, 22, 26, 10, 10, 12, 12, 16, 20,
     24, 28, 12, 12, 12, 14, 18, 24, 28, 32, 14, 16, 16, 18, 20, 28, 32, 36, 18, 18, 20, 24,
     28, 28, 32, 38, 20, 22, 24, 28, 32, 32, 36, 40, 24, 26, 28, 32, 36, 38, 40, 40},
};

const float RERUZ_Base::IDCT_Mult[8] = {0.35355338f, 0.49039271f, 0.46193978f, 0.41573492f,
                                        0.35355338f, 0.27778515f, 0.19134171f, 0.097545169f};
// Each entry is one eighth of the reciprocal of its IDCT_Mult partner, for example 0.2548978 *
// 0.49039271 = 0.125. Change one table and the other must follow, or the encoder's multipliers no
// longer undo the decoder's steps.
const float RERUZ_Base::FDCT_Mult[8] = {0.35355338f, 0.2548978f, 0.27059805f, 0.30067244f,
                                        0.35355338f, 0.4499881f, 0.65328145f, 1.2814577f};

// A higher q gives a larger s and so finer steps. At q = 100, x is 2, s is 1 / 1.32 and c equals
// s; at q = 0, c is twice s. At 101 x reaches 0, and beyond that it turns negative.
void RERUZ_Base::set_quality(int direction, uint32_t q)
{
    // Encoder and decoder must arrive at identical steps, so these are single-precision operations
    // in exactly this order.
    const float x = q <= 49 ? 5000.0f / static_cast<float>(q + 1) : 200.0f - 2.0f * static_cast<float>(q - 1);
    const float s = 1.0f / (x * 0.16f + 1.0f);
    const float c = (static_cast<float>(q) * -0.01f + 2.0f) * s;
    m_quality = q;
    if (direction == 0) {
        const float fs = 65536.0f / s;
        const float fc = 65536.0f / c;
        // All four tables share this first entry, built from c even for tables 0 and 1. Adding 0.5
        // before the cast rounds to nearest, as the values are positive. At q = 100 it is 10813.
        const int32_t dc = static_cast<int32_t>(fc * 0.35355338f * 0.35355338f + 0.5f);
        for (int t = 0; t < 4; ++t) {
            const float f = t < 2 ? fs : fc;
            m_quantTables[t][0] = dc;
            for (int n = 1; n < 64; ++n) {
                // For table 0, n = 1 at q = 100 this is 7 * 0.35355338 * 86507.52 * 0.49039271 / 8
                // + 0.5, stored as 13124.
                const float step =
                    static_cast<float>(DCT_Quantizer[t][n]) * ((IDCT_Mult[n >> 3] * f) * IDCT_Mult[n & 7]) * 0.125f +
                    0.5f;
                m_quantTables[t][n] = static_cast<int32_t>(step);
            }
        }
    } else {
        const float sp = s * 65536.0f;
        const float cp = c * 65536.0f;
        const int32_t dc = static_cast<int32_t>(cp * 0.35355338f * 0.35355338f + 0.5f);
        for (int t = 0; t < 4; ++t) {
            const float f = t < 2 ? sp : cp;
            m_quantTables[t][0] = dc;
            for (int n = 1; n < 64; ++n) {
                const float mult =
                    FDCT_Mult[n >> 3] * f * FDCT_Mult[n & 7] * 8.0f / static_cast<float>(DCT_Quantizer[t][n]) + 0.5f;
                m_quantTables[t][n] = static_cast<int32_t>(mult);
            }
        }
    }
}

uint32_t RERUZ_Base::assign_buffers(uint32_t width, uint32_t height)
{
    // Error states are sticky: they are returned before any dimension is looked at.
    if (m_state > NoBuffers)
        return m_state;
    // The capacities are 16-bit multiples of 8, so neither dimension may reach 65529.
    if (width == 0 || height == 0 || (width >= 16384 && height >= 16384) || width > 65528 || height > 65528) {
        m_state = InvalidDimensions;
        return m_state;
    }
    if (width > m_capacityWidth || height > m_capacityHeight) {
        dispose_memory();
        // Rounding up to whole 8 x 8 cells, 100 to 104 for instance, gives a partly covered edge
        // cell its own map entry.
        m_capacityWidth = std::max(m_capacityWidth, (width + 7) & ~7u);
        m_capacityHeight = std::max(m_capacityHeight, (height + 7) & ~7u);
        m_mapStride = m_capacityWidth / 8;
        m_activityMap.assign(static_cast<size_t>(m_mapStride) * (m_capacityHeight / 8), 0);
        m_lineColors.assign(static_cast<size_t>(m_capacityWidth) + m_capacityHeight + 1, 0xFFFFFF);
    }
    m_width = width;
    m_height = height;
    reset();
    std::fill_n(above(), width, 0xFFFFFFu);
    // Starts at left() - 1 to include the corner slot, hence height + 1 entries. left() depends on
    // the capacity width, so this has to follow the allocation.
    std::fill_n(left() - 1, height + 1, 0xFFFFFFu);
    m_state = Ready;
    return m_state;
}

void RERUZ_Base::dispose_memory()
{
    // Capacities survive a re-allocation only through assign_buffers; here everything goes.
    std::vector<uint8_t>().swap(m_activityMap);
    std::vector<uint32_t>().swap(m_lineColors);
    m_capacityWidth = 0;
    m_capacityHeight = 0;
    m_mapStride = 0;
    // Ready falls back to NoBuffers, while error states stay as they are.
    if (m_state <= NoBuffers)
        m_state = NoBuffers;
}

void RERUZ_Base::reset()
{
    m_solidColor = 0xFFFFFF;
    m_pairColors[0] = 0xFFFFFF;
    m_pairColors[1] = 0x000000;
    std::memcpy(m_colorList, FirstPalette, sizeof(FirstPalette));
    m_colorList[16] = 0;
    for (RERUZ_DCT_Buffer& buffer : m_dctBuffers) {
        buffer.dc_total = 0;
        buffer.dc_bits = 0;
        buffer.count_bits = 0;
    }
}

void RERUZ_Base::set_color(uint32_t n, uint32_t* p, uint32_t c)
{
    std::fill_n(p, n, c);
}

uint32_t RERUZ_Base::nearest_color(uint32_t n, const uint32_t* palette, uint32_t c)
{
    // Contexts are mostly palette colours already: the exact match is the first entry at distance 0.
    for (uint32_t i = 0; i < n; ++i)
        if (((palette[i] ^ c) & 0xFFFFFF) == 0)
            return i;
    uint32_t best = 0;
    // Above the largest possible distance, 3 * 255 = 765, so the first entry is always taken. The
    // strict comparison keeps the lowest index on a tie: 0x303030 against {0x000000, 0x404040} has
    // distances 144 and 48 and returns 1.
    int bestDistance = 4095;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t p = palette[i];
        const int distance = std::abs(static_cast<int>(p & 0xFF) - static_cast<int>(c & 0xFF)) +
                             std::abs(static_cast<int>((p >> 8) & 0xFF) - static_cast<int>((c >> 8) & 0xFF)) +
                             std::abs(static_cast<int>((p >> 16) & 0xFF) - static_cast<int>((c >> 16) & 0xFF));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
            if (distance == 0)
                break;
        }
    }
    return best;
}

void RERUZ_Base::set_nearest_colors(uint32_t n, uint32_t* p, uint32_t m, const uint32_t* palette)
{
    // An empty palette still supplies its first colour, so palette[0] must be readable even when m
    // is 0.
    if (m == 0)
        set_color(n, p, palette[0]);
    else if (m <= ReruzContexts::kMaxVectorPalette)
        ReruzContexts::nearestColors(n, p, m, palette);
    else
        ReruzContexts::nearestColorsScalar(n, p, m, palette);
}

uint32_t RERUZ_Base::block_activity(const RERUZ_Block& block) const
{
    if (!m_mapEnabled)
        return 2;
    // Has to come before the cell ranges, where a zero width or height minus 1 would wrap around.
    if (block.width == 0 || block.height == 0)
        return 1;
    // The ranges include both ends and blocks need not be aligned: x = 6 with width 4 covers
    // pixels 6 to 9 and so columns 0 and 1.
    const uint32_t c0 = block.x / 8, c1 = (block.x + block.width - 1) / 8;
    const uint32_t r0 = block.y / 8, r1 = (block.y + block.height - 1) / 8;
    uint32_t active = 0;
    for (uint32_t r = r0; r <= r1; ++r) {
        const uint8_t* row = activity_row(r);
        for (uint32_t c = c0; c <= c1; ++c)
            active += row[c] != 0;
    }
    const uint32_t cells = (r1 - r0 + 1) * (c1 - c0 + 1);
    return active == 0 ? 0 : (active == cells ? 2 : 1);
}

void RERUZ_Base::prepare_contexts(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t n, const uint32_t* palette)
{
    uint32_t* up = above() + x;
    uint32_t* side = left() + y;
    // Away from the top and left edges, a small palette lets one call handle both runs. An empty
    // palette takes the longer way below, which fills with palette[0].
    if (x != 0 && y != 0 && n != 0 && n <= ReruzContexts::kMaxVectorPalette) {
        ReruzContexts::nearestColors(w, up, h, side, n, palette);
        side[-1] = side[0];
        return;
    }
    if (y != 0)
        set_nearest_colors(w, up, n, palette);
    else
        set_color(w, up, palette[0]);
    if (x != 0)
        set_nearest_colors(h, side, n, palette);
    else
        set_color(h, side, palette[0]);
    // For y = 0 this is the corner slot; further down it overwrites the left entry of the row
    // above the block. h must be at least 1.
    side[-1] = side[0];
}

const int32_t* RERUZ_Base::analysis_table()
{
    // Built on the first call and only read afterwards; C++ makes this initialisation happen once
    // even with several threads. Entry 0 is set by hand because log2(0) is not finite. For n = 56,
    // p is 0.5 and the entry is 32768.
    static const struct Table {
        int32_t values[113];
        Table()
        {
            values[0] = 0;
            for (int n = 1; n < 112; ++n) {
                const double p = n / 112.0;
                values[n] = static_cast<int32_t>(std::lround(-65536.0 * p * std::log2(p)));
            }
            values[112] = 0;
        }
    } table;
    return table.values;
}
