/*
 * Compares a buffer with itself shifted by one period and returns the first position that differs.
 * The forms differ only in step width and hand their remainder down: 64 positions, then 16 (or 8
 * without SSE2), then single bytes. All of them give the same answer, so a caller may swap one for
 * another. The widest form is picked at run time from what the processor reports.
 */
#include "H264RepeatScan.h"

#include <cassert>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

#if defined(__SSE2__)

// Sixteen positions a step; the few left at the end one at a time.
std::size_t bestEnd(const std::uint8_t* data, std::size_t period, std::size_t from, std::size_t end)
{
    std::size_t at = from;
    // The bound keeps each load inside end, and the loads need no alignment.
    for (; at + 16 <= end; at += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at - period));
        const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, before)));
        // A set bit means equal, so the lowest zero bit is the first difference: 0xFFF7 gives at +
        // 3.
        if (same != 0xFFFFu)
            return at + static_cast<std::size_t>(__builtin_ctz(~same));
    }
    return H264RepeatScan::scalarEnd(data, period, at, end);
}

#else

// Eight positions a step, in whole words.
std::size_t bestEnd(const std::uint8_t* data, std::size_t period, std::size_t from, std::size_t end)
{
    std::size_t at = from;
    for (; at + 8 <= end; at += 8) {
        std::uint64_t here, before;
        std::memcpy(&here, data + at, sizeof(here));
        std::memcpy(&before, data + at - period, sizeof(before));
        // The word only shows that some byte differs; the scalar pass finds which, independent of
        // byte order.
        if (here != before)
            return H264RepeatScan::scalarEnd(data, period, at, at + 8);
    }
    return H264RepeatScan::scalarEnd(data, period, at, end);
}

#endif

#if defined(__SSE2__) && defined(__x86_64__)

// Where lane's 32 positions from at are each the byte one period before; only run where the
// processor reports AVX2.
__attribute__((target("avx2"))) inline std::uint64_t sameAsBefore(const std::uint8_t* data, std::size_t period,
                                                                  std::size_t at)
{
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at - period));
    // Going through 32 unsigned bits keeps a set top bit from spreading into the upper half, which
    // the caller fills with the second lane.
    return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(here, before)))};
}

// Sixty-four positions a step in two lanes of 32.
__attribute__((target("avx2"))) std::size_t wideEnd(const std::uint8_t* data, std::size_t period, std::size_t from,
                                                    std::size_t end)
{
    std::size_t at = from;
    for (; at + 64 <= end; at += 64) {
        const std::uint64_t same = sameAsBefore(data, period, at) | sameAsBefore(data, period, at + 32) << 32;
        if (same != ~std::uint64_t{0})
            return at + static_cast<std::size_t>(__builtin_ctzll(~same));
    }
    // At most 63 positions are left: three steps of 16 and up to 15 single bytes.
    return bestEnd(data, period, at, end);
}

H264RepeatScan::Form widestEnds()
{
    // Asked once and then kept; C++ makes this first initialisation thread-safe.
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide ? &wideEnd : &bestEnd;
}

#else

H264RepeatScan::Form widestEnds()
{
    return &bestEnd;
}

#endif

} // namespace

std::size_t H264RepeatScan::scalarEnd(const std::uint8_t* data, std::size_t period, std::size_t from, std::size_t end)
{
    // Where asserts are compiled out the caller alone keeps this rule: a smaller from would read
    // before data, and a period of 0 would compare each byte with itself and return end.
    assert(period >= 1 && from >= period);
    for (std::size_t at = from; at < end; ++at) {
        // For abcabcabd with period 3 from 3, the d at 8 is the first byte unlike the one three
        // before it, so 8 is returned.
        if (data[at] != data[at - period])
            return at;
    }
    return end;
}

std::size_t H264RepeatScan::vectorEnd(const std::uint8_t* data, std::size_t period, std::size_t from, std::size_t end)
{
    return bestEnd(data, period, from, end);
}

std::size_t H264RepeatScan::widestEnd(const std::uint8_t* data, std::size_t period, std::size_t from, std::size_t end)
{
    return widestEnds()(data, period, from, end);
}

H264RepeatScan::Form H264RepeatScan::widestForm()
{
    return widestEnds();
}
