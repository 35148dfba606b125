#pragma once

#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreBitWriter.h"
#include "video/ZaDore/ZaDoreTables.h"

#include <cstddef>
#include <cstdint>
#include <vector>

enum NcOption {
    NcBlockMode = 0,
    NcQualityBoost = 1,
};

// Encodes 32-bit images (colour in the low 24 bits, 0xRRGGBB) into the three ZaDore streams: 8x8
// blocks equal to the reference are skipped, blocks of at most 8 mispredicted colours are coded
// without loss against a colour cache, the rest through an 8x8 integer transform. Each stream is
// written within the capacity its caller gives; a frame that does not fit is reported (-1), never
// cut short silently. One thread at a time; the caller owns all buffers; never throws.
class ZaDoreEncoder {
public:
    ZaDoreEncoder();
    virtual ~ZaDoreEncoder() = default;

    // Codes `source` (width x height, rows `sourcePitch` pixels apart) against `reference`, which
    // takes every coded block. When both are one buffer every block is coded. Each length is the
    // capacity on entry and the bytes written on return (-1 for a stream that overflowed). Returns 0,
    // or -1 when any stream overflowed.
    int encode(uint32_t* reference, int referencePitch, const uint32_t* source, int sourcePitch, uint32_t width,
               uint32_t height, uint8_t* modeStream, int& modeLength, uint8_t* coefficientStream,
               int& coefficientLength, uint8_t* skipStream, int& skipLength);

    // Codes 8-bit planes into one stream; length is the capacity on entry, the bytes written (or -1)
    // on return, which is also the result.
    virtual int encode_planes(const plane_t* planes, int count, uint8_t* out, int& length);

    void setOption(NcOption option, uint32_t value);
    void set_quality(int q);
    void set_video_quality(int q);
    void reset();

    int quality() const { return m_quality; }
    const int32_t* quant_table(int t) const { return m_tables[t]; }
    const int32_t* video_table(int t) const { return m_videoTables[t]; }

    // The 8x8 forward integer transform (samples 8 * y + x in, coefficients 8 * h + v out).
    static void forward_transform(const int16_t* samples, int16_t* coefficients);

    // A capacity for each stream that holds any frame of this size.
    static size_t max_stream_size(uint32_t width, uint32_t height);

private:
    bool doblock(uint32_t* block, int pitch, int x0, int w, int h, uint32_t corner, bool leftPalette);
    void cache_lru(ZaDoreBitWriter& mode, uint32_t color, int k);
    static uint32_t cache_lup(int index, uint32_t prediction, int n, const uint32_t* palette, uint32_t& length);
    void dct_block(const uint32_t* block, int pitch, int w, int h);
    // steps: the table in 16 bits, or null when it does not fit them.
    void dct_encode(const int16_t* samples, const int32_t* table, const uint16_t* steps, int16_t& predictor);
    // The same from the block's transform coefficients.
    void dct_code(const int16_t* coefficients, const int32_t* table, const uint16_t* steps, int16_t& predictor);
    const uint16_t* steps(int t) const { return m_narrowSteps[t] ? m_steps[t] : nullptr; }
    bool fragile_block(int parameter, const int16_t* plane);

    int m_quality = 65;
    int m_videoQuality = 65;
    int m_blockMode = 1;
    bool m_qualityBoost = true;
    uint32_t m_colorCache[20] = {};
    uint32_t m_left[8] = {};
    std::vector<uint32_t> m_top;
    ZaDoreBitWriter m_mode;
    ZaDoreBitWriter m_coefficients;
    ZaDoreBitWriter m_skip;
    int16_t m_dcPredictors[3] = {};
    int32_t m_tables[4][64] = {};
    int32_t m_videoTables[2][64] = {};
    uint16_t m_steps[4][64] = {};
    bool m_narrowSteps[4] = {};
    uint32_t m_colors[64] = {};
    int16_t m_planes[3][64] = {};
    uint8_t m_histogram[256] = {};
};
