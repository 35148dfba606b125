// The DCT areas of the RERUZ encoder: colour transform, quality-boost test, forward transform,
// analysis and coefficient coding.
#include "Extensions/Kinetra/Encoders/RERUZ/RERUZ_Base_Encoder.h"

#include "Extensions/Kinetra/Encoders/RERUZ/ReruzEncoderKernels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

inline uint32_t channel(uint32_t color, int shift)
{
    return (color >> shift) & 0xFF;
}

// value_class by a look with no branch: levels from 64 up share the last entry.
struct LevelClasses {
    uint8_t of[65];
    constexpr LevelClasses() : of()
    {
        for (uint32_t v = 1; v <= 64; ++v) {
            uint32_t width = 0;
            for (uint32_t rest = v; rest != 0; rest >>= 1)
                ++width;
            of[v] = static_cast<uint8_t>(width < 7 ? width : 7);
        }
    }
};
constexpr LevelClasses kLevelClasses;

inline uint32_t levelClass(uint32_t level)
{
    return kLevelClasses.of[level < 64 ? level : 64];
}

} // namespace

void RERUZ_Base_Encoder::forward_dct(const int32_t* table, int32_t* plane)
{
    static const ReruzEncoderKernels::QuantisedDct quantised = ReruzEncoderKernels::quantisedDct();
    static const ReruzEncoderKernels::ForwardDct vector = ReruzEncoderKernels::forwardDct();
    if (quantised && quantised(table, plane))
        return;
    int64_t v[64];
    // The colour transform keeps samples within the vector form's exact range; a plane from
    // elsewhere is checked all the same.
    const bool inRange = std::all_of(plane, plane + 64, [](int32_t p) {
        return p >= -ReruzEncoderKernels::kForwardSampleLimit && p <= ReruzEncoderKernels::kForwardSampleLimit;
    });
    if (vector && inRange) {
        alignas(32) int32_t lanes[64];
        std::copy_n(plane, 64, lanes);
        vector(lanes);
        std::copy_n(lanes, 64, v);
    } else {
        std::copy_n(plane, 64, v);
        ReruzEncoderKernels::forwardDctScalar(v);
    }
    for (int i = 0; i < 64; ++i) {
        const int64_t level = ((v[i] + 0x8000) >> 16) * table[i];
        plane[i] = static_cast<int32_t>(std::clamp<int64_t>(level, INT32_MIN, INT32_MAX));
    }
}

void RERUZ_Base_Encoder::RGB_to_GRcBc(uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    int32_t* g = m_dctBuffers[0].coefficients;
    int32_t* rc = m_dctBuffers[1].coefficients;
    int32_t* bc = m_dctBuffers[2].coefficients;
    if (w == 8 && h == 8) {
        // A full cell needs no averages.
        m_cells.colourPlanes(m_source, x, y, g, rc, bc);
        return;
    }
    int64_t sums[3] = {0, 0, 0};
    uint32_t s = 0;
    // A clipped cell packs its samples consecutively, as the decoder unpacks them.
    for (uint32_t i = 0; i < h; ++i) {
        const uint32_t* in = m_source[y + i] + x;
        for (uint32_t j = 0; j < w; ++j, ++s) {
            const int32_t r = static_cast<int32_t>(channel(in[j], 16));
            const int32_t gr = static_cast<int32_t>(channel(in[j], 8));
            const int32_t b = static_cast<int32_t>(channel(in[j], 0));
            g[s] = (r + 2 * gr + b) * 16384 - 8355840;
            rc[s] = 32768 * r - 23988 * gr - 8788 * b;
            bc[s] = 32768 * b - 23988 * gr - 8788 * r;
            sums[0] += g[s];
            sums[1] += rc[s];
            sums[2] += bc[s];
        }
    }
    if (s == 64)
        return;
    int32_t* planes[3] = {g, rc, bc};
    for (int p = 0; p < 3; ++p)
        std::fill(planes[p] + s, planes[p] + 64, static_cast<int32_t>(sums[p] / static_cast<int64_t>(s)));
}

bool RERUZ_Base_Encoder::fragile_block(int parameter, const int32_t* plane)
{
    (void)parameter;
    int32_t bins[ReruzEncoderKernels::kStepBins];
    int32_t maxBin = m_cells.stepBins(plane, bins);
    if (maxBin < 0)
        maxBin = ReruzEncoderKernels::cellKernelsScalar().stepBins(plane, bins);
    if (maxBin < 13)
        return false;
    // Four counts per bin, taken in turn: a run of equal bins then waits on four counters instead
    // of one. The walk from the top bin down skips the empty ones, found afterwards in vectors.
    using ReruzEncoderKernels::kCountStride;
    alignas(32) uint8_t counts[ReruzEncoderKernels::kCountSets][kCountStride];
    std::memset(counts, 0, sizeof counts);
    for (int r = 0; r < 8; ++r) {
        const int32_t* across = bins + 8 * r;
        ++counts[0][across[0]];
        ++counts[1][across[1]];
        ++counts[2][across[2]];
        ++counts[3][across[3]];
        ++counts[0][across[4]];
        ++counts[1][across[5]];
        ++counts[2][across[6]];
    }
    for (int i = 64; i < 64 + 56; i += 4) {
        ++counts[0][bins[i]];
        ++counts[1][bins[i + 1]];
        ++counts[2][bins[i + 2]];
        ++counts[3][bins[i + 3]];
    }
    constexpr int kWords = static_cast<int>(ReruzEncoderKernels::kUsedWords);
    uint64_t used[kWords];
    m_cells.binsInUse(&counts[0][0], used);
    const int32_t* analysis = analysis_table();
    int64_t entropy = 0;
    int32_t total = 0;
    int32_t edge = maxBin;
    for (int word = kWords - 1; word >= 0; --word)
        for (uint64_t bits = used[word]; bits != 0;) {
            const int top = 63 - __builtin_clzll(bits);
            bits &= ~(uint64_t(1) << top);
            const int32_t bin = 64 * word + top;
            const int32_t n = counts[0][bin] + counts[1][bin] + counts[2][bin] + counts[3][bin];
            entropy += analysis[std::min(n, 112)];
            total += n;
            if (total < 4)
                edge = bin;
        }
    return entropy <= static_cast<int64_t>(edge + 50) * 2048;
}

void RERUZ_Base_Encoder::dct_analysis(const RERUZ_DCT_Buffer& buffer, uint32_t* counts, bool& allZero,
                                      uint32_t& mode) const
{
    // Zone A (horizontal) is path slots 1..21, zone B 23..43, zone C 45..65.
    m_cells.zoneCounts(buffer.coefficients, counts);
    allZero = (counts[0] | counts[1] | counts[2]) == 0;
    if (!allZero)
        mode = 0;
    else
        mode = ((buffer.coefficients[0] + 0x8000) >> 16) == buffer.dc_total ? 2 : 1;
}

[[gnu::always_inline]] inline void
RERUZ_Base_Encoder::write_zone_levels(Registers& bits, const RERUZ_DCT_Buffer& buffer, uint32_t base, uint32_t count)
{
    if (count == 0)
        return;
    // A level of 0 has no sign bit: the sign goes into the same write, shifted in or not, so a
    // coefficient costs no branch on its level.
    const int32_t* coefficients = buffer.coefficients;
    const uint8_t* path = BlockPath + base;
    // The last coefficient of the zone is at least 1 and codes its level less one from width 0.
    uint32_t c2 = 0, c1 = 0;
    {
        const int32_t c = coefficients[path[count]];
        const uint32_t level = static_cast<uint32_t>((std::abs(static_cast<int64_t>(c)) + 0x4000) >> 16);
        const uint32_t value = level - 1, sign = c < 0;
        const uint32_t entry = value < kCodeTableValues ? s_codes.entries[0][value] : 0;
        if (entry != 0 && (entry & 31u) < 24) {
            bits.put((entry & 31u) + 1, (entry >> 5) << 1 | sign);
        } else {
            bits.code(value, 0);
            bits.put(1, sign);
        }
        c1 = value_class(level);
    }
    for (uint32_t p = count - 1; p >= 1; --p) {
        const int32_t c = coefficients[path[p]];
        // |c| is at most 2^31, so the rounding add stays within 32 unsigned bits.
        const uint32_t magnitude = c < 0 ? 0u - static_cast<uint32_t>(c) : static_cast<uint32_t>(c);
        const uint32_t level = (magnitude + 0x4000) >> 16;
        // The context's widths are all below the table's eight.
        const uint32_t k = ACCodeBits[c2][c1] & (kCodeTableWidths - 1);
        const uint32_t nonzero = level != 0, sign = static_cast<uint32_t>(c < 0) & nonzero;
        const uint32_t entry = level < kCodeTableValues ? s_levels.entries[k][level] : 0;
        if (entry != 0) {
            bits.put(entry & 31u, entry >> 5 | sign);
        } else {
            bits.code(level, k);
            if (nonzero)
                bits.put(1, sign);
        }
        c2 = c1;
        c1 = levelClass(level);
    }
}

void RERUZ_Base_Encoder::dct_encoder(uint32_t e, const uint32_t* counts, bool allZero, RERUZ_DCT_Buffer& buffer)
{
    const int32_t d = (buffer.coefficients[0] + 0x8000) >> 16;
    const int32_t diff = d - buffer.dc_total;
    const uint32_t magnitude = static_cast<uint32_t>(diff < 0 ? -diff : diff);
    encode_1(magnitude, buffer.dc_bits);
    buffer.dc_bits = DCCodeBits[value_class(magnitude)];
    if (diff != 0) {
        put_bits(1, diff < 0);
        buffer.dc_total = d;
    }
    if (e == 1) {
        buffer.count_bits = 0;
        return;
    }
    if (buffer.count_bits == 0) {
        put_bits(1, allZero);
        if (allZero)
            return;
    }
    // The three zones and their counts share one register copy of the writer.
    Registers bits(*this);
    bits.code(counts[2], buffer.count_bits);
    buffer.count_bits = ZZCodeBits[value_class(counts[2])];
    write_zone_levels(bits, buffer, 44, counts[2]);
    bits.code(counts[1], buffer.count_bits);
    write_zone_levels(bits, buffer, 22, counts[1]);
    bits.code(counts[0], buffer.count_bits);
    write_zone_levels(bits, buffer, 0, counts[0]);
    bits.sync();
}

void RERUZ_Base_Encoder::encode_general_block(const RERUZ_Block& block)
{
    for (uint32_t y = block.y; y < block.y + block.height; y += 8) {
        const uint32_t h = std::min(8u, block.y + block.height - y);
        for (uint32_t x = block.x; x < block.x + block.width; x += 8) {
            const uint32_t w = std::min(8u, block.x + block.width - x);
            RGB_to_GRcBc(x, y, w, h);
            const bool fragile = m_qualityBoost && fragile_block(3, m_dctBuffers[0].coefficients);
            uint32_t counts[3][3];
            bool allZero[3];
            uint32_t e = 2;
            for (int i = 0; i < 3; ++i) {
                const int32_t* table = m_quantTables[(fragile ? 2 : 0) + (i ? 1 : 0)];
                forward_dct(table, m_dctBuffers[i].coefficients);
                uint32_t mode = 0;
                dct_analysis(m_dctBuffers[i], counts[i], allZero[i], mode);
                e = std::min(e, mode);
            }
            if (fragile)
                e = 0;
            if (fragile)
                put_bits(3, 4);
            else if (e == 0)
                put_bits(1, 0);
            else if (e == 1)
                put_bits(2, 3);
            else
                put_bits(3, 5);
            for (int i = 0; i < 3; ++i) {
                RERUZ_DCT_Buffer& buffer = m_dctBuffers[i];
                if (e == 2) {
                    buffer.dc_bits = buffer.count_bits = 0;
                    continue;
                }
                dct_encoder(e, counts[i], allZero[i], buffer);
                if (allZero[i])
                    buffer.count_bits = 0;
            }
        }
    }
    set_color(block.width, above() + block.x, m_solidColor);
    set_color(block.height, left() + block.y, m_solidColor);
}
