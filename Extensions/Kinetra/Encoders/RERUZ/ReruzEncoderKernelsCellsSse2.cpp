// The SSE2 forms of the RERUZ encoder's cell analysis: four 32-bit lanes, a cell row as two halves.
#include "Extensions/Kinetra/Encoders/RERUZ/ReruzEncoderKernelsX86.h"

#include "video/RERUZ/RERUZ_Base.h"

#include <emmintrin.h>

#include <algorithm>

namespace {

// Does the cell analysis with SSE2 alone, building absolute value, signed maximum and lane
// selection from compares and masks. The kernels do not depend on one another and are gathered in
// one table at the end. Two things are shared: the zone rank table, built during static
// initialisation and also lent to the AVX2 set, and the scalar blockColours, which takes over when
// the limit exceeds the palette. Code that runs before this unit's static objects are built must
// not ask for zone counts, as the ranks may still be zero.
void colourPlanes(const uint32_t* const* rows, uint32_t x, uint32_t y, int32_t* g, int32_t* rc, int32_t* bc)
{
    const __m128i byte = _mm_set1_epi32(0xFF), upper = _mm_set1_epi32(0x00FF0000);
    const __m128i offset = _mm_set1_epi32(8355840);
    // -8788 in the low and -23988 in the high half of each lane: one multiply-add weighs a pair.
    const __m128i weights = _mm_set1_epi32(static_cast<int32_t>(0xA24CDDACu));
    for (uint32_t i = 0; i < 8; ++i) {
        const uint32_t* in = rows[y + i] + x;
        for (uint32_t half = 0; half < 8; half += 4) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + half));
            const __m128i r = _mm_and_si128(_mm_srli_epi32(p, 16), byte);
            const __m128i gr = _mm_and_si128(_mm_srli_epi32(p, 8), byte);
            const __m128i b = _mm_and_si128(p, byte);
            // Green in the high half of each lane, beside blue or red in the low half.
            const __m128i high = _mm_and_si128(_mm_slli_epi32(p, 8), upper);
            const __m128i luma = _mm_add_epi32(_mm_add_epi32(r, b), _mm_add_epi32(gr, gr));
            const size_t at = 8 * i + half;
            // Shifts by 14 and 15 stand for the factors 16384 and 32768, as SSE2 has no 32-bit low
            // multiply. Pixel 0xFF8000 (255, 128, 0) gives 511 * 16384 - 8355840 = 16384 here and
            // 8355840 - 3070464 = 5285376 in rc.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(g + at), _mm_sub_epi32(_mm_slli_epi32(luma, 14), offset));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(rc + at),
                             _mm_add_epi32(_mm_slli_epi32(r, 15), _mm_madd_epi16(_mm_or_si128(high, b), weights)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bc + at),
                             _mm_add_epi32(_mm_slli_epi32(b, 15), _mm_madd_epi16(_mm_or_si128(high, r), weights)));
        }
    }
}

// The sign mask is -1 for a negative lane: -5 xor -1 is 4, and 4 - (-1) is 5. INT32_MIN stays as
// it is, but two samples within the limit cannot differ by that much.
inline __m128i absolute(__m128i v)
{
    const __m128i sign = _mm_srai_epi32(v, 31);
    return _mm_sub_epi32(_mm_xor_si128(v, sign), sign);
}

inline __m128i larger(__m128i a, __m128i b)
{
    const __m128i greater = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(greater, a), _mm_andnot_si128(greater, b));
}

inline __m128i load(const int32_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Rounded to units of 65536; within the sample limit a step is below 2^24, so no bin passes 256.
inline __m128i bin(__m128i a, __m128i b)
{
    // Samples beyond the limit may wrap in the subtraction; stepBins then returns -1. The logical
    // shift keeps every bin between 0 and 65535, so the signed maxima stay valid.
    return _mm_srli_epi32(_mm_add_epi32(absolute(_mm_sub_epi32(a, b)), _mm_set1_epi32(0x8000)), 16);
}

inline void store(int32_t* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// The range check is gathered along the way and read once at the end, so `bins` has been
// overwritten even when the result is -1. No cap at kLargestStepBin is needed, because accepted
// samples cannot reach it.
int32_t stepBins(const int32_t* plane, int32_t* bins)
{
    const __m128i high = _mm_set1_epi32(ReruzEncoderKernels::kForwardSampleLimit);
    const __m128i low = _mm_set1_epi32(-ReruzEncoderKernels::kForwardSampleLimit);
    __m128i outside = _mm_setzero_si128(), largest = _mm_setzero_si128();
    for (int r = 0; r < 8; ++r) {
        const int32_t* row = plane + 8 * r;
        const __m128i left = load(row), right = load(row + 4);
        outside = _mm_or_si128(outside, _mm_or_si128(_mm_cmpgt_epi32(left, high), _mm_cmplt_epi32(left, low)));
        outside = _mm_or_si128(outside, _mm_or_si128(_mm_cmpgt_epi32(right, high), _mm_cmplt_epi32(right, low)));
        // Pairs (0,1)..(3,4) and (3,4)..(6,7): the overlap writes the same bin twice.
        const __m128i first = bin(left, load(row + 1)), second = bin(load(row + 3), right);
        store(bins + 8 * r, first);
        // Starting at column 3 rather than 4 keeps the loads and the store inside the row: the
        // last pair is (6,7), and bins[8 * r + 7] stays untouched.
        store(bins + 8 * r + 3, second);
        largest = larger(largest, larger(first, second));
        if (r < 7) {
            const __m128i downLeft = bin(left, load(row + 8)), downRight = bin(right, load(row + 12));
            store(bins + 64 + 8 * r, downLeft);
            store(bins + 64 + 8 * r + 4, downRight);
            largest = larger(largest, larger(downLeft, downRight));
        }
    }
    if (_mm_movemask_epi8(outside) != 0)
        return -1;
    // Folds the upper half onto the lower, then lane 1 onto lane 0; the zeros shifted in cannot
    // exceed the non-negative bins.
    largest = larger(largest, _mm_srli_si128(largest, 8));
    largest = larger(largest, _mm_srli_si128(largest, 4));
    return _mm_cvtsi128_si32(largest);
}

// Per zone, each raster position's slot on the path (1..21), 0 where the zone does not pass.
struct ZoneRanks {
    // zoneCountsSse2 uses aligned loads; a zone takes 64 bytes, so each zone's ranks start on a
    // 16-byte boundary too.
    alignas(16) uint8_t ranks[3][64] = {};
    ZoneRanks()
    {
        for (int zone = 0; zone < 3; ++zone)
            for (uint8_t p = 1; p <= 21; ++p) {
                uint8_t& rank = ranks[zone][RERUZ_Base::BlockPath[22 * zone + p]];
                // Should the path meet a position twice in one zone, the later slot counts, as in
                // the scalar search from slot 21 down.
                rank = std::max(rank, p);
            }
    }
};
// The path is constant-initialised, so it is there when this is built.
const ZoneRanks s_zoneRanks;

// Whether every pixel of the row is one of the first n (at least 1) colours, which the registers
// hold too: the usual row, passed over without looking at single pixels. Few colours unrolled.
inline bool rowKnown(const uint32_t* row, uint32_t w, const __m128i* palette, uint32_t n, const uint32_t* colours)
{
    const __m128i mask = _mm_set1_epi32(0xFFFFFF);
    // Starts as all-ones so that a row narrower than four pixels passes the vector test and is
    // settled by the single-pixel loop at the end.
    __m128i all = _mm_set1_epi32(-1);
    uint32_t j = 0;
    auto pixels = [&]() { return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j)), mask); };
    switch (n) {
    case 1:
        for (; j + 4 <= w; j += 4)
            all = _mm_and_si128(all, _mm_cmpeq_epi32(pixels(), palette[0]));
        break;
    case 2:
        for (; j + 4 <= w; j += 4) {
            const __m128i v = pixels();
            all = _mm_and_si128(all, _mm_or_si128(_mm_cmpeq_epi32(v, palette[0]), _mm_cmpeq_epi32(v, palette[1])));
        }
        break;
    default:
        for (; j + 4 <= w; j += 4) {
            const __m128i v = pixels();
            __m128i known = _mm_cmpeq_epi32(v, palette[0]);
            for (uint32_t k = 1; k < n; ++k)
                known = _mm_or_si128(known, _mm_cmpeq_epi32(v, palette[k]));
            all = _mm_and_si128(all, known);
        }
        break;
    }
    if (_mm_movemask_epi8(all) != 0xFFFF)
        return false;
    for (; j < w; ++j)
        if (std::find(colours, colours + n, row[j] & 0xFFFFFF) == colours + n)
            return false;
    return true;
}

// A whole cell: each round takes the first pixel no colour found so far matches, which is the first
// appearance of a new colour, and strikes every pixel of that colour from the cell at once.
uint32_t cellColours(const uint32_t* const* rows, uint32_t x, uint32_t y, uint32_t limit, uint32_t* colours)
{
    const __m128i mask = _mm_set1_epi32(0xFFFFFF);
    __m128i cell[16];
    for (uint32_t i = 0; i < 16; ++i)
        cell[i] =
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[y + i / 2] + x + 4 * (i % 2))), mask);
    // Bit 8 * row + column is set while that pixel's colour is still unlisted. The pixel picked in
    // a round matches its own colour, so each round clears at least one bit and the loop ends.
    uint64_t left = ~uint64_t(0);
    uint32_t count = 0;
    while (left != 0) {
        const uint32_t at = static_cast<uint32_t>(__builtin_ctzll(left));
        if (count == limit)
            return 0;
        const uint32_t c = rows[y + at / 8][x + at % 8] & 0xFFFFFF;
        colours[count++] = c;
        const __m128i colour = _mm_set1_epi32(static_cast<int32_t>(c));
        uint64_t same = 0;
        // Register i holds half i % 2 of row i / 2, so lane 3 of register 4 lands on bit 19, which
        // is row 2, column 3.
        for (uint32_t i = 0; i < 16; ++i)
            same |= static_cast<uint64_t>(
                        static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(cell[i], colour)))))
                    << (4 * i);
        left &= ~same;
    }
    return count;
}

uint32_t blockColours(const uint32_t* const* rows, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t limit,
                      uint32_t* colours)
{
    // The palette below has kMaxBlockColours registers; a larger limit would let `take` write past
    // its end.
    if (limit > ReruzEncoderKernels::kMaxBlockColours)
        return ReruzEncoderKernels::cellKernelsScalar().blockColours(rows, x, y, w, h, limit, colours);
    if (w == 8 && h == 8)
        return cellColours(rows, x, y, limit, colours);
    const __m128i mask = _mm_set1_epi32(0xFFFFFF);
    __m128i palette[ReruzEncoderKernels::kMaxBlockColours];
    uint32_t count = 0;
    // One pixel as the reference takes it; false when the block has more than `limit` colours.
    auto take = [&](uint32_t pixel) {
        const uint32_t c = pixel & 0xFFFFFF;
        if (std::find(colours, colours + count, c) != colours + count)
            return true;
        if (count == limit)
            return false;
        palette[count] = _mm_set1_epi32(static_cast<int32_t>(c));
        colours[count++] = c;
        return true;
    };
    for (uint32_t i = 0; i < h; ++i) {
        const uint32_t* row = rows[y + i] + x;
        // The count is tested first since rowKnown reads palette[0], which is unset until the
        // first colour is taken.
        if (count != 0 && rowKnown(row, w, palette, count, colours))
            continue;
        uint32_t j = 0;
        for (; j + 4 <= w; j += 4) {
            const __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j)), mask);
            __m128i known = _mm_setzero_si128();
            for (uint32_t k = 0; k < count; ++k)
                known = _mm_or_si128(known, _mm_cmpeq_epi32(v, palette[k]));
            // The mask is fixed before the four pixels are taken. If all show one new colour it is
            // 0xF: the first pixel adds the colour, and `take` finds the other three in the list.
            uint32_t fresh = ~static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(known))) & 0xF;
            // The pixels no colour found so far matches, in order: an earlier one may add the colour
            // of a later one.
            while (fresh != 0) {
                const uint32_t lane = static_cast<uint32_t>(__builtin_ctz(fresh));
                fresh &= fresh - 1;
                if (!take(row[j + lane]))
                    return 0;
            }
        }
        for (; j < w; ++j)
            if (!take(row[j]))
                return 0;
    }
    return count;
}

uint32_t predictEight(const uint32_t* in, uint32_t* up, uint32_t left, uint32_t corner, uint32_t* predictions)
{
    const __m128i mask = _mm_set1_epi32(0xFFFFFF);
    uint32_t misses = 0;
    for (int half = 0; half < 8; half += 4) {
        // A prediction depends on actual neighbours, not on earlier predictions, so four lanes can
        // be worked out at once. Only `in` is masked: `up`, `left` and `corner` are compared in
        // full 32 bits and need a zero top byte to match.
        const __m128i x = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + half)), mask);
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + half));
        // Each lane's left and upper-left neighbours: the lanes moved up by one, the first from outside.
        const __m128i l = _mm_or_si128(_mm_slli_si128(x, 4), _mm_cvtsi32_si128(static_cast<int32_t>(left)));
        const __m128i d = _mm_or_si128(_mm_slli_si128(u, 4), _mm_cvtsi32_si128(static_cast<int32_t>(corner)));
        const __m128i same = _mm_cmpeq_epi32(l, d);
        // With left and corner A and upper pixels A, A, B, a row starting A, B, B gets predictions
        // A, A, B: one miss, at bit 1.
        const __m128i p = _mm_or_si128(_mm_and_si128(same, u), _mm_andnot_si128(same, l));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(predictions + half), p);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(up + half), x);
        const uint32_t hits = static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(x, p))));
        misses |= (~hits & 0xFu) << half;
        // Lane 3 of the pixels and of the old upper row, still held in u after the store, become
        // the outside neighbours of the second half.
        left = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(x, 0xFF)));
        corner = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(u, 0xFF)));
    }
    return misses;
}

uint64_t predictCell(const uint32_t* const* rows, uint32_t x, uint32_t y, uint32_t h, uint32_t* up, uint32_t* side,
                     uint32_t* predictions)
{
    uint64_t misses = 0;
    for (uint32_t i = 0; i < h; ++i) {
        const uint32_t* in = rows[y + i] + x;
        // Each row leaves its pixels in `up` as the upper neighbours of the next, so rows must go
        // top to bottom. The widening comes before the shift, which reaches 56 for row 7.
        misses |=
            static_cast<uint64_t>(predictEight(in, up, side[i], side[static_cast<int32_t>(i) - 1], predictions + 8 * i))
            << (8 * i);
        side[i] = in[7] & 0xFFFFFF;
    }
    return misses;
}

} // namespace

namespace ReruzEncoderKernels {

const uint8_t* zoneRanks()
{
    return &s_zoneRanks.ranks[0][0];
}

void zoneCountsSse2(const int32_t* coefficients, uint32_t* counts)
{
    // Strict compares against one less, so 0xC000 and -0xC000 themselves count as large.
    const __m128i high = _mm_set1_epi32(0xBFFF), low = _mm_set1_epi32(-0xBFFF);
    __m128i large[4];
    for (int q = 0; q < 4; ++q) {
        __m128i words[4];
        for (int k = 0; k < 4; ++k) {
            const __m128i v = load(coefficients + 16 * q + 4 * k);
            words[k] = _mm_or_si128(_mm_cmpgt_epi32(v, high), _mm_cmplt_epi32(v, low));
        }
        // All-ones or zero lanes pack to all-ones or zero bytes, in raster order.
        large[q] = _mm_packs_epi16(_mm_packs_epi32(words[0], words[1]), _mm_packs_epi32(words[2], words[3]));
    }
    for (int zone = 0; zone < 3; ++zone) {
        const uint8_t* ranks = s_zoneRanks.ranks[zone];
        // The mask keeps a position's slot where its coefficient is large and zero elsewhere, so
        // the largest byte is the last large slot: slots 3 and 8 give 8, none gives 0.
        __m128i m = _mm_max_epu8(
            _mm_max_epu8(_mm_and_si128(large[0], _mm_load_si128(reinterpret_cast<const __m128i*>(ranks))),
                         _mm_and_si128(large[1], _mm_load_si128(reinterpret_cast<const __m128i*>(ranks + 16)))),
            _mm_max_epu8(_mm_and_si128(large[2], _mm_load_si128(reinterpret_cast<const __m128i*>(ranks + 32))),
                         _mm_and_si128(large[3], _mm_load_si128(reinterpret_cast<const __m128i*>(ranks + 48)))));
        m = _mm_max_epu8(m, _mm_srli_si128(m, 8));
        m = _mm_max_epu8(m, _mm_srli_si128(m, 4));
        m = _mm_max_epu8(m, _mm_srli_si128(m, 2));
        m = _mm_max_epu8(m, _mm_srli_si128(m, 1));
        // Only the lowest byte has been compared with all sixteen; the three above it hold partial
        // maxima and are cut off.
        counts[zone] = static_cast<uint32_t>(_mm_cvtsi128_si32(m)) & 0xFF;
    }
}

void binsInUseSse2(const uint8_t* counts, uint64_t* used)
{
    static_assert(kCountSets == 4 && kCountStride % 32 == 0, "two 16-byte chunks a 32-bit half of a word");
    const __m128i zero = _mm_setzero_si128();
    for (uint32_t word = 0; word < kUsedWords; ++word)
        used[word] = 0;
    for (uint32_t at = 0; at < kCountStride; at += 16) {
        __m128i any = zero;
        for (uint32_t set = 0; set < kCountSets; ++set)
            any =
                _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + set * kCountStride + at)));
        // A zero byte in `any` means no set counted that bin. Without the final mask the inverted
        // upper bits would mark bins of later chunks too. Bin 259 is bit 3 of the chunk at 256,
        // and so bit 3 of used[4].
        const uint32_t held = ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero))) & 0xFFFFu;
        used[at / 64] |= static_cast<uint64_t>(held) << (at % 64);
    }
}

const CellKernels& cellKernelsSse2()
{
    // Entries are matched to CellKernels by position, so their order must follow its members.
    static const CellKernels kernels{"sse2",       colourPlanes, stepBins,    zoneCountsSse2,
                                     blockColours, predictEight, predictCell, binsInUseSse2};
    return kernels;
}

} // namespace ReruzEncoderKernels
