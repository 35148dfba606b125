#pragma once

#include "H264SlotMixes.h"

#if defined(__x86_64__)
#include <immintrin.h>

// H264SlotMixes' keys and short slots of four sets at once, for the picture check's AVX2 walk over
// sets drawn at random: only run where the processor reports AVX2 (the walk is chosen by it).
// H264SlotMixes::keyOfWords and shortSlot are the reference, which a test compares this with.
//
// Plain functions of their bytes; any thread.
struct H264SlotMixesAvx2 {
    struct Four {
        // The keys, a set's two words a 128-bit lane: the first two sets, then the last two.
        __m256i firstTwo;
        __m256i lastTwo;
        std::size_t places[4];
    };

    // As keyOfWords and shortSlot for each of the four sets at a0..a3 (kLongestShort bytes read at
    // each) of lengths l0..l3, 1 to kLongestShort + 1: a length past the longest keeps all 16 bytes.
    __attribute__((target("avx2"))) static Four four(const std::uint8_t* a0, const std::uint8_t* a1,
                                                     const std::uint8_t* a2, const std::uint8_t* a3, std::size_t l0,
                                                     std::size_t l1, std::size_t l2, std::size_t l3,
                                                     const H264SlotMixes& mixes);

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

__attribute__((target("avx2"))) inline H264SlotMixesAvx2::Four
H264SlotMixesAvx2::four(const std::uint8_t* a0, const std::uint8_t* a1, const std::uint8_t* a2, const std::uint8_t* a3,
                        std::size_t l0, std::size_t l1, std::size_t l2, std::size_t l3, const H264SlotMixes& mixes)
{
    const auto& masks = H264SlotMixesWords::kByteMasks.bytes;
    Four four;
    four.firstTwo = _mm256_and_si256(two(a0, a1), two(masks[l0], masks[l1]));
    four.lastTwo = _mm256_and_si256(two(a2, a3), two(masks[l2], masks[l3]));
    // Multipliers 0 and 2 go with each word's low half, 1 and 3 with its high half.
    const __m256i multipliers = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mixes.shortMultipliers()));
    const __m256i even = _mm256_permute4x64_epi64(multipliers, 0x88), odd = _mm256_permute4x64_epi64(multipliers, 0xDD);
    constexpr unsigned kShift = 32 - H264SlotMixes::kTableBits;
    constexpr std::size_t kSlotMask = (std::size_t(1) << H264SlotMixes::kTableBits) - 1;
    const __m256i first = _mm256_srli_epi64(sums(four.firstTwo, even, odd), kShift);
    const __m256i last = _mm256_srli_epi64(sums(four.lastTwo, even, odd), kShift);
    const __m128i firstHigh = _mm256_extracti128_si256(first, 1), lastHigh = _mm256_extracti128_si256(last, 1);
    four.places[0] = (static_cast<std::size_t>(_mm_cvtsi128_si64(_mm256_castsi256_si128(first))) + l0) & kSlotMask;
    four.places[1] = (static_cast<std::size_t>(_mm_cvtsi128_si64(firstHigh)) + l1) & kSlotMask;
    four.places[2] = (static_cast<std::size_t>(_mm_cvtsi128_si64(_mm256_castsi256_si128(last))) + l2) & kSlotMask;
    four.places[3] = (static_cast<std::size_t>(_mm_cvtsi128_si64(lastHigh)) + l3) & kSlotMask;
    return four;
}

#endif
