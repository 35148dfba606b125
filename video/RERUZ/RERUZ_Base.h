#pragma once

#include "video/RERUZ/RERUZ_Block.h"

#include <cstdint>
#include <vector>

// One colour component of a RERUZ DCT cell: its DC predictor, the two adaptive code widths and
// the 64 coefficients (raster order, index 8 * row + column), which hold the samples after the
// inverse transform.
struct RERUZ_DCT_Buffer {
    int32_t dc_total = 0;
    uint32_t dc_bits = 0;
    uint32_t count_bits = 0;
    int32_t coefficients[64] = {};
};

// State and tables shared by the RERUZ decoder and encoder: coder state, quality tables, the
// activity map, the colour contexts of the run coding, the colour registers and the DCT buffers.
// A coder object belongs to one thread at a time; the static tables are read-only.
class RERUZ_Base {
public:
    enum State : uint32_t {
        Ready = 0,
        NoBuffers = 1,
        InvalidDimensions = 3,
        InvalidQuality = 4,
        CorruptStream = 5,
        NoStartMarker = 6,
        OutputOverflow = 7,
    };

    RERUZ_Base() = default;
    RERUZ_Base(const RERUZ_Base&) = delete;
    RERUZ_Base& operator=(const RERUZ_Base&) = delete;

    uint32_t state() const { return m_state; }
    uint32_t quality() const { return m_quality; }

    // Builds the four quantiser tables for q (0..100, 101 is accepted too): direction 0 the
    // decoder's dequantiser steps, any other value the encoder's multipliers.
    void set_quality(int direction, uint32_t q);
    const int32_t* quant_table(int t) const { return m_quantTables[t]; }

    // Sizes the buffers for a width x height image and resets every per-image context. Returns the
    // state (3 for a zero dimension or both at 16384 or more; a sticky state is returned as is).
    uint32_t assign_buffers(uint32_t width, uint32_t height);
    void dispose_memory();

    // The per-image reset of the colour registers and DCT predictors.
    void reset();

    static void set_color(uint32_t n, uint32_t* p, uint32_t c);
    static uint32_t nearest_color(uint32_t n, const uint32_t* palette, uint32_t c);
    static void set_nearest_colors(uint32_t n, uint32_t* p, uint32_t m, const uint32_t* palette);

    // 2 when the map is off or every 8x8 cell of the block is active, 0 when none is, else 1.
    uint32_t block_activity(const RERUZ_Block& block) const;

    // The class of a value for the adaptive code widths: 0 for 0, its bit length up to 6, 7 above 63.
    static uint32_t value_class(uint32_t v) { return v > 63 ? 7 : SetTable[v]; }

    // round(-65536 * (n / 112) * log2(n / 112)) for n = 0..112: the entropy terms of the encoders'
    // quality-boost tests.
    static const int32_t* analysis_table();

    static const uint32_t FirstPalette[16];
    static const uint8_t SetTable[64];
    static const uint8_t DCCodeBits[8];
    static const uint8_t ZZCodeBits[8];
    static const uint8_t ACCodeBits[8][8];
    static const uint8_t BlockPath[68];
    static const uint8_t DCT_Quantizer[4][64];
    static const float IDCT_Mult[8];
    static const float FDCT_Mult[8];

protected:
    // Sets up the colour contexts of a run-coded block: the above entries of its columns and the
    // left entries of its rows become their nearest palette colour (or the first palette colour on
    // the image's top row or left column), and the corner slot above the first row copies the first.
    void prepare_contexts(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t n, const uint32_t* palette);

    uint32_t* left() { return m_lineColors.data() + m_capacityWidth + 1; }
    uint32_t* above() { return m_lineColors.data(); }
    uint8_t* activity_row(uint32_t cellRow) { return m_activityMap.data() + cellRow * m_mapStride; }
    const uint8_t* activity_row(uint32_t cellRow) const { return m_activityMap.data() + cellRow * m_mapStride; }

    uint32_t m_state = NoBuffers;
    uint32_t m_quality = ~0u;
    uint32_t m_mapEnabled = 0;
    uint32_t m_capacityWidth = 0;
    uint32_t m_capacityHeight = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_mapStride = 0;
    std::vector<uint8_t> m_activityMap;
    // above (capacity width entries), the corner slot, then left (capacity height entries).
    std::vector<uint32_t> m_lineColors;
    uint32_t m_solidColor = 0xFFFFFF;
    uint32_t m_pairColors[2] = {0xFFFFFF, 0x000000};
    uint32_t m_colorList[17] = {};
    int32_t m_quantTables[4][64] = {};
    RERUZ_DCT_Buffer m_dctBuffers[3];
};
