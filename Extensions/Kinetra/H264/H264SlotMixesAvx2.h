#pragma once

#include "H264SlotMixes.h"

#if defined(__x86_64__)
#include <immintrin.h>

// H264SlotMixes' keys and short slots of four sets at once, their lengths among them, for the
// picture check's AVX2 walk over sets drawn at random: only run where the processor reports AVX2
// (the walk is chosen by it). H264SlotMixes::keyOfWords and shortSlot are the reference, which a
// test compares this with.
//
// Plain functions of their bytes; any thread.
struct H264SlotMixesAvx2 {
    // As keyOfWords and shortSlot for each of four sets, their lengths found in the lanes too from
    // where the codes lie: each set's bytes run from bytes + its offset (0 to 63) to the first code
    // at or past it, bit j of codes (j < 64) or of codesAfter (j - 64) telling a code at bytes + j,
    // and a set that reaches past kLongestShort bytes has a length one past it (its key all 16
    // bytes, which no short set's slot holds). kLongestShort bytes are read at each offset. The
    // keys are a set's two words a 128-bit lane, sets 0 and 1 in firstTwo, 2 and 3 in lastTwo;
    // lengths and places (the slots) a 64-bit lane each in the order of sets 0, 2, 1, 3, the order
    // the two pairs of keys are summed in (laneOf).
    struct FourAt {
        __m256i firstTwo;
        __m256i lastTwo;
        __m256i lengths;
        __m256i places;
    };
    __attribute__((target("avx2"))) static FourAt fourAt(const std::uint8_t* bytes, std::size_t o0, std::size_t o1,
                                                         std::size_t o2, std::size_t o3, std::uint64_t codes,
                                                         std::uint64_t codesAfter, const H264SlotMixes& mixes);
    // Lane of set which (0 to 3) in FourAt's order.
    static constexpr int laneOf(int which) { return which == 1 ? 2 : which == 2 ? 1 : which; }

private:
    __attribute__((target("avx2"))) static __m256i two(const std::uint8_t* first, const std::uint8_t* second)
    {
        return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first))),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(second)), 1);
    }

    // Each lane's two words' halves times their multipliers (even: the low halves', odd: the high
    // halves'), as 64-bit products of 32-bit halves, summed across the lane into both its words.
    __attribute__((target("avx2"))) static __m256i sums(__m256i keys, __m256i even, __m256i odd)
    {
        const __m256i both =
            _mm256_add_epi64(_mm256_mul_epu32(keys, even), _mm256_mul_epu32(_mm256_srli_epi64(keys, 32), odd));
        return _mm256_add_epi64(both, _mm256_shuffle_epi32(both, 0x4E));
    }
};

// A set's length is where the lowest code bit at or past its offset lies: the codes shifted to the
// offset in each lane, a bit past the longest short set stopping the search, and the lowest bit
// left isolated. The bits below it are the set's bytes, spread to a byte each; the length is the
// exponent of that bit as a float.
__attribute__((target("avx2"))) inline H264SlotMixesAvx2::FourAt
H264SlotMixesAvx2::fourAt(const std::uint8_t* bytes, std::size_t o0, std::size_t o1, std::size_t o2, std::size_t o3,
                          std::uint64_t codes, std::uint64_t codesAfter, const H264SlotMixes& mixes)
{
    const __m256i offsets = _mm256_set_epi64x(static_cast<long long>(o3), static_cast<long long>(o1),
                                              static_cast<long long>(o2), static_cast<long long>(o0));
    const __m256i shifted =
        _mm256_or_si256(_mm256_srlv_epi64(_mm256_set1_epi64x(static_cast<long long>(codes)), offsets),
                        _mm256_sllv_epi64(_mm256_set1_epi64x(static_cast<long long>(codesAfter)),
                                          _mm256_sub_epi64(_mm256_set1_epi64x(64), offsets)));
    const __m256i stopped =
        _mm256_or_si256(shifted, _mm256_set1_epi64x(std::int64_t{1} << (H264SlotMixes::kLongestShort + 1)));
    const __m256i end = _mm256_and_si256(stopped, _mm256_sub_epi64(_mm256_setzero_si256(), stopped));
    const __m256i inSet = _mm256_add_epi64(end, _mm256_set1_epi64x(-1));
    // The end bit is below 2^18, so the float of each 32-bit half is exact and the high half 0.
    FourAt four;
    four.lengths =
        _mm256_sub_epi64(_mm256_srli_epi64(_mm256_castps_si256(_mm256_cvtepi32_ps(end)), 23), _mm256_set1_epi64x(127));
    // Byte k of a lane's two words is the set's when bit k of its bits is: its low bits' byte k / 8
    // spread and tested by the bit k % 8. Each 128-bit lane holds the bits of a first-pair set in
    // its low word and of a last-pair one in its high word.
    const __m256i bitOfByte = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ull));
    const auto spread = [&](__m256i pick) __attribute__((target("avx2")))
    {
        return _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(inSet, pick), bitOfByte), bitOfByte);
    };
    const __m256i firstMasks = spread(_mm256_set_epi64x(0x0101010101010101, 0, 0x0101010101010101, 0));
    const __m256i lastMasks =
        spread(_mm256_set_epi64x(0x0909090909090909, 0x0808080808080808, 0x0909090909090909, 0x0808080808080808));
    four.firstTwo = _mm256_and_si256(two(bytes + o0, bytes + o1), firstMasks);
    four.lastTwo = _mm256_and_si256(two(bytes + o2, bytes + o3), lastMasks);
    const __m256i multipliers = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mixes.shortMultipliers()));
    const __m256i even = _mm256_permute4x64_epi64(multipliers, 0x88), odd = _mm256_permute4x64_epi64(multipliers, 0xDD);
    constexpr unsigned kShift = 32 - H264SlotMixes::kTableBits;
    // Each pair's sums fill both words of their 128-bit lane: the first pair's low words and the
    // last pair's high words make the order 0, 2, 1, 3.
    const __m256i summed = _mm256_blend_epi32(sums(four.firstTwo, even, odd), sums(four.lastTwo, even, odd), 0xCC);
    four.places = _mm256_and_si256(_mm256_add_epi64(_mm256_srli_epi64(summed, kShift), four.lengths),
                                   _mm256_set1_epi64x((std::int64_t{1} << H264SlotMixes::kTableBits) - 1));
    return four;
}

#endif
