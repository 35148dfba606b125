// The AVX2 forms of the RERUZ encoder's cell analysis: eight 32-bit lanes, one register a cell row.
// Every function carries the target attribute, so the rest of the program keeps the baseline
// instruction set and this runs only where the processor reports AVX2.
#include "Extensions/Kinetra/Encoders/RERUZ/ReruzEncoderKernelsX86.h"
#include "video/RERUZ/ReruzLanesAvx2.h"

#include <immintrin.h>

#include <algorithm>

namespace {

TELVANE_AVX2 void colourPlanes(const uint32_t* const* rows, uint32_t x, uint32_t y, int32_t* g, int32_t* rc,
                               int32_t* bc)
{
    const __m256i byte = _mm256_set1_epi32(0xFF), upper = _mm256_set1_epi32(0x00FF0000);
    const __m256i offset = _mm256_set1_epi32(8355840);
    // -8788 in the low and -23988 in the high half of each lane: one multiply-add weighs a pair.
    const __m256i weights = _mm256_set1_epi32(static_cast<int32_t>(0xA24CDDACu));
    for (uint32_t i = 0; i < 8; ++i) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[y + i] + x));
        const __m256i r = _mm256_and_si256(_mm256_srli_epi32(p, 16), byte);
        const __m256i gr = _mm256_and_si256(_mm256_srli_epi32(p, 8), byte);
        const __m256i b = _mm256_and_si256(p, byte);
        // Green in the high half of each lane, beside blue or red in the low half.
        const __m256i high = _mm256_and_si256(_mm256_slli_epi32(p, 8), upper);
        const __m256i luma = _mm256_add_epi32(_mm256_add_epi32(r, b), _mm256_add_epi32(gr, gr));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(g + 8 * i),
                            _mm256_sub_epi32(_mm256_slli_epi32(luma, 14), offset));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(rc + 8 * i),
            _mm256_add_epi32(_mm256_slli_epi32(r, 15), _mm256_madd_epi16(_mm256_or_si256(high, b), weights)));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(bc + 8 * i),
            _mm256_add_epi32(_mm256_slli_epi32(b, 15), _mm256_madd_epi16(_mm256_or_si256(high, r), weights)));
    }
}

// Rounded to units of 65536; within the sample limit a step is below 2^24, so no bin passes 256.
TELVANE_AVX2 inline __m256i bin(__m256i a, __m256i b)
{
    return _mm256_srli_epi32(_mm256_add_epi32(_mm256_abs_epi32(_mm256_sub_epi32(a, b)), _mm256_set1_epi32(0x8000)), 16);
}

TELVANE_AVX2 int32_t stepBins(const int32_t* plane, int32_t* bins)
{
    // Each lane's right neighbour; the last lane pairs with itself, into the unused eighth entry.
    const __m256i next = _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 7);
    __m256i row = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(plane));
    __m256i lowest = row, highest = row, largest = _mm256_setzero_si256();
    for (int r = 0; r < 8; ++r) {
        const __m256i across = bin(row, _mm256_permutevar8x32_epi32(row, next));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bins + 8 * r), across);
        largest = _mm256_max_epi32(largest, across);
        if (r == 7)
            break;
        const __m256i below = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(plane + 8 * (r + 1)));
        lowest = _mm256_min_epi32(lowest, below);
        highest = _mm256_max_epi32(highest, below);
        const __m256i down = bin(row, below);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bins + 64 + 8 * r), down);
        largest = _mm256_max_epi32(largest, down);
        row = below;
    }
    const __m256i outside =
        _mm256_or_si256(_mm256_cmpgt_epi32(highest, _mm256_set1_epi32(ReruzEncoderKernels::kForwardSampleLimit)),
                        _mm256_cmpgt_epi32(_mm256_set1_epi32(-ReruzEncoderKernels::kForwardSampleLimit), lowest));
    if (!_mm256_testz_si256(outside, outside))
        return -1;
    __m128i m = _mm_max_epi32(_mm256_castsi256_si128(largest), _mm256_extracti128_si256(largest, 1));
    m = _mm_max_epi32(m, _mm_srli_si128(m, 8));
    m = _mm_max_epi32(m, _mm_srli_si128(m, 4));
    return _mm_cvtsi128_si32(m);
}

// Four rows of a cell's coefficients at least 0xC000 in magnitude, as all-ones bytes in raster order.
TELVANE_AVX2 inline __m256i largeBytes(const int32_t* rows)
{
    const __m256i high = _mm256_set1_epi32(0xBFFF), low = _mm256_set1_epi32(-0xBFFF);
    __m256i words[4];
    for (int k = 0; k < 4; ++k) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows + 8 * k));
        words[k] = _mm256_or_si256(_mm256_cmpgt_epi32(v, high), _mm256_cmpgt_epi32(low, v));
    }
    // The packs work within each 128-bit half: rows 0..3's first four lanes, then their last four.
    const __m256i bytes =
        _mm256_packs_epi16(_mm256_packs_epi32(words[0], words[1]), _mm256_packs_epi32(words[2], words[3]));
    return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

TELVANE_AVX2 void zoneCounts(const int32_t* coefficients, uint32_t* counts)
{
    const __m256i top = largeBytes(coefficients), bottom = largeBytes(coefficients + 32);
    const uint8_t* const table = ReruzEncoderKernels::zoneRanks();
    for (int zone = 0; zone < 3; ++zone) {
        const uint8_t* ranks = table + 64 * zone;
        const __m256i m =
            _mm256_max_epu8(_mm256_and_si256(top, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ranks))),
                            _mm256_and_si256(bottom, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ranks + 32))));
        __m128i h = _mm_max_epu8(_mm256_castsi256_si128(m), _mm256_extracti128_si256(m, 1));
        h = _mm_max_epu8(h, _mm_srli_si128(h, 8));
        h = _mm_max_epu8(h, _mm_srli_si128(h, 4));
        h = _mm_max_epu8(h, _mm_srli_si128(h, 2));
        h = _mm_max_epu8(h, _mm_srli_si128(h, 1));
        counts[zone] = static_cast<uint32_t>(_mm_cvtsi128_si32(h)) & 0xFF;
    }
}

TELVANE_AVX2 inline __m256i pixels(const uint32_t* p, __m256i mask)
{
    return _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), mask);
}

// Whether every pixel of the row is one of the first n (at least 1) colours, which the registers
// hold too: the usual row, passed over without looking at single pixels. Few colours unrolled.
TELVANE_AVX2 inline bool rowKnown(const uint32_t* row, uint32_t w, const __m256i* palette, uint32_t n,
                                  const uint32_t* colours)
{
    const __m256i mask = _mm256_set1_epi32(0xFFFFFF), ones = _mm256_set1_epi32(-1);
    __m256i all = ones;
    uint32_t j = 0;
    switch (n) {
    case 1:
        for (; j + 8 <= w; j += 8)
            all = _mm256_and_si256(all, _mm256_cmpeq_epi32(pixels(row + j, mask), palette[0]));
        break;
    case 2:
        for (; j + 8 <= w; j += 8) {
            const __m256i v = pixels(row + j, mask);
            all = _mm256_and_si256(
                all, _mm256_or_si256(_mm256_cmpeq_epi32(v, palette[0]), _mm256_cmpeq_epi32(v, palette[1])));
        }
        break;
    case 3:
        for (; j + 8 <= w; j += 8) {
            const __m256i v = pixels(row + j, mask);
            all = _mm256_and_si256(all, _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi32(v, palette[0]),
                                                                        _mm256_cmpeq_epi32(v, palette[1])),
                                                        _mm256_cmpeq_epi32(v, palette[2])));
        }
        break;
    default:
        for (; j + 8 <= w; j += 8) {
            const __m256i v = pixels(row + j, mask);
            __m256i known = _mm256_cmpeq_epi32(v, palette[0]);
            for (uint32_t k = 1; k < n; ++k)
                known = _mm256_or_si256(known, _mm256_cmpeq_epi32(v, palette[k]));
            all = _mm256_and_si256(all, known);
        }
        break;
    }
    if (!_mm256_testc_si256(all, ones))
        return false;
    for (; j < w; ++j)
        if (std::find(colours, colours + n, row[j] & 0xFFFFFF) == colours + n)
            return false;
    return true;
}

// A whole cell: each round takes the first pixel no colour found so far matches, which is the first
// appearance of a new colour, and strikes every pixel of that colour from the cell at once.
TELVANE_AVX2 uint32_t cellColours(const uint32_t* const* rows, uint32_t x, uint32_t y, uint32_t limit,
                                  uint32_t* colours)
{
    const __m256i mask = _mm256_set1_epi32(0xFFFFFF);
    __m256i cell[8];
    // The round's new colour comes from this copy in one load, not through the row pointers: the
    // rounds follow one another, each waiting on the last.
    alignas(32) uint32_t copy[64];
    for (uint32_t i = 0; i < 8; ++i) {
        cell[i] = pixels(rows[y + i] + x, mask);
        _mm256_store_si256(reinterpret_cast<__m256i*>(copy + 8 * i), cell[i]);
    }
    uint64_t left = ~uint64_t(0);
    uint32_t count = 0;
    while (left != 0) {
        const uint32_t at = static_cast<uint32_t>(__builtin_ctzll(left));
        if (count == limit)
            return 0;
        const uint32_t c = copy[at];
        colours[count++] = c;
        const __m256i colour = _mm256_set1_epi32(static_cast<int32_t>(c));
        uint64_t same = 0;
        for (uint32_t i = 0; i < 8; ++i)
            same |= static_cast<uint64_t>(static_cast<uint32_t>(
                        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(cell[i], colour)))))
                    << (8 * i);
        left &= ~same;
    }
    return count;
}

TELVANE_AVX2 uint32_t blockColours(const uint32_t* const* rows, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                                   uint32_t limit, uint32_t* colours)
{
    if (limit > ReruzEncoderKernels::kMaxBlockColours)
        return ReruzEncoderKernels::cellKernelsScalar().blockColours(rows, x, y, w, h, limit, colours);
    if (w == 8 && h == 8)
        return cellColours(rows, x, y, limit, colours);
    const __m256i mask = _mm256_set1_epi32(0xFFFFFF);
    __m256i palette[ReruzEncoderKernels::kMaxBlockColours];
    uint32_t count = 0;
    // One pixel as the reference takes it; false when the block has more than `limit` colours.
    auto take = [&](uint32_t pixel) {
        const uint32_t c = pixel & 0xFFFFFF;
        if (std::find(colours, colours + count, c) != colours + count)
            return true;
        if (count == limit)
            return false;
        colours[count++] = c;
        return true;
    };
    // Colours below `knownCount` are in the palette registers too.
    uint32_t knownCount = 0;
    for (uint32_t i = 0; i < h; ++i) {
        const uint32_t* row = rows[y + i] + x;
        if (count != 0 && rowKnown(row, w, palette, count, colours))
            continue;
        uint32_t j = 0;
        for (; j + 8 <= w; j += 8) {
            const __m256i v = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + j)), mask);
            __m256i known = _mm256_setzero_si256();
            for (uint32_t k = 0; k < knownCount; ++k)
                known = _mm256_or_si256(known, _mm256_cmpeq_epi32(v, palette[k]));
            uint32_t fresh = ~static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(known))) & 0xFF;
            // The pixels no colour found so far matches, in order: an earlier one may add the colour
            // of a later one.
            while (fresh != 0) {
                const uint32_t lane = static_cast<uint32_t>(__builtin_ctz(fresh));
                fresh &= fresh - 1;
                if (!take(row[j + lane]))
                    return 0;
            }
            for (uint32_t k = knownCount; k < count; ++k)
                palette[k] = _mm256_set1_epi32(static_cast<int32_t>(colours[k]));
            knownCount = count;
        }
        for (; j < w; ++j)
            if (!take(row[j]))
                return 0;
        for (uint32_t k = knownCount; k < count; ++k)
            palette[k] = _mm256_set1_epi32(static_cast<int32_t>(colours[k]));
        knownCount = count;
    }
    return count;
}

TELVANE_AVX2 uint32_t predictEight(const uint32_t* in, uint32_t* up, uint32_t left, uint32_t corner,
                                   uint32_t* predictions)
{
    const __m256i x = pixels(in, _mm256_set1_epi32(0xFFFFFF));
    const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(up));
    // Each lane's left and upper-left neighbours: the lanes moved up by one, the first from outside.
    const __m256i previous = _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6);
    const __m256i l =
        _mm256_blend_epi32(_mm256_permutevar8x32_epi32(x, previous), _mm256_set1_epi32(static_cast<int32_t>(left)), 1);
    const __m256i d = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(u, previous),
                                         _mm256_set1_epi32(static_cast<int32_t>(corner)), 1);
    const __m256i p = _mm256_blendv_epi8(l, u, _mm256_cmpeq_epi32(l, d));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(predictions), p);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(up), x);
    return ~static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(x, p)))) & 0xFFu;
}

TELVANE_AVX2 uint64_t predictCell(const uint32_t* const* rows, uint32_t x, uint32_t y, uint32_t h, uint32_t* up,
                                  uint32_t* side, uint32_t* predictions)
{
    uint64_t misses = 0;
    for (uint32_t i = 0; i < h; ++i) {
        const uint32_t* in = rows[y + i] + x;
        misses |=
            static_cast<uint64_t>(predictEight(in, up, side[i], side[static_cast<int32_t>(i) - 1], predictions + 8 * i))
            << (8 * i);
        side[i] = in[7] & 0xFFFFFF;
    }
    return misses;
}

TELVANE_AVX2 void binsInUse(const uint8_t* counts, uint64_t* used)
{
    using ReruzEncoderKernels::kCountStride;
    static_assert(ReruzEncoderKernels::kCountSets == 4 && kCountStride % 32 == 0, "a 32-byte chunk a half word");
    const __m256i zero = _mm256_setzero_si256();
    for (uint32_t word = 0; word < ReruzEncoderKernels::kUsedWords; ++word)
        used[word] = 0;
    for (uint32_t at = 0; at < kCountStride; at += 32) {
        const __m256i* set = reinterpret_cast<const __m256i*>(counts + at);
        constexpr uint32_t kStep = kCountStride / 32;
        const __m256i any =
            _mm256_or_si256(_mm256_or_si256(_mm256_loadu_si256(set), _mm256_loadu_si256(set + kStep)),
                            _mm256_or_si256(_mm256_loadu_si256(set + 2 * kStep), _mm256_loadu_si256(set + 3 * kStep)));
        const uint32_t held = ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(any, zero)));
        used[at / 64] |= static_cast<uint64_t>(held) << (at % 64);
    }
}

} // namespace

namespace ReruzEncoderKernels {

const CellKernels& cellKernelsAvx2()
{
    static const CellKernels kernels{"avx2",       colourPlanes, stepBins,    zoneCounts,
                                     blockColours, predictEight, predictCell, binsInUse};
    return kernels;
}

} // namespace ReruzEncoderKernels
