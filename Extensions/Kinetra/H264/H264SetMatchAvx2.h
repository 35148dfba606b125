#pragma once

#include "H264SetMatch.h"

#if defined(__x86_64__)
#include <immintrin.h>

// H264SetMatch's AVX2 form, in a header so that a loop built for AVX2 itself calls it without a
// call: only run where the processor reports AVX2 (H264SetMatch::widestForm chooses it).
//
// Plain functions of their bytes; any thread.
struct H264SetMatchAvx2 {
    // As H264SetMatch::scalarBlock: reads kBlock + set.length - 1 bytes.
    __attribute__((target("avx2"))) static std::uint64_t block(const std::uint8_t* block, const H264SetMatch::Set& set);
    // As H264SetMatch::scalarPair: reads kBlock + the longer length - 1 bytes.
    __attribute__((target("avx2"))) static H264SetMatch::Pair
    pair(const std::uint8_t* block, const H264SetMatch::Set& first, const H264SetMatch::Set& second);

    // As H264SetMatch::scalarTwoBlocks: reads 2 * kBlock + the longer length - 1 bytes.
    __attribute__((target("avx2"))) static H264SetMatch::TwoBlocks
    twoBlocks(const std::uint8_t* block, const H264SetMatch::Set& first, const H264SetMatch::Set& second);

private:
    // The set's bytes from from on narrow low and high, the positions still matching in each half.
    __attribute__((target("avx2"))) static void narrow(const std::uint8_t* block, const H264SetMatch::Set& set,
                                                       std::size_t from, __m256i& low, __m256i& high)
    {
        for (std::size_t k = from; k < set.length; ++k) {
            const __m256i wanted = _mm256_set1_epi8(static_cast<char>(set.bytes[k]));
            low = _mm256_and_si256(
                low, _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + k)), wanted));
            high = _mm256_and_si256(
                high, _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 + k)), wanted));
        }
    }

    // narrow for the four quarters of two blocks.
    __attribute__((target("avx2"))) static void narrowTwo(const std::uint8_t* block, const H264SetMatch::Set& set,
                                                          std::size_t from, __m256i (&quarters)[4])
    {
        for (std::size_t k = from; k < set.length; ++k) {
            const __m256i wanted = _mm256_set1_epi8(static_cast<char>(set.bytes[k]));
            for (std::size_t quarter = 0; quarter < 4; ++quarter)
                quarters[quarter] = _mm256_and_si256(
                    quarters[quarter],
                    _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * quarter + k)),
                                      wanted));
        }
    }

    __attribute__((target("avx2"))) static std::uint64_t positions(__m256i low, __m256i high)
    {
        return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(low))} |
               std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
    }
};

// Each byte of the set narrows the positions still matching, 32 positions a lane.
__attribute__((target("avx2"))) inline std::uint64_t H264SetMatchAvx2::block(const std::uint8_t* block,
                                                                             const H264SetMatch::Set& set)
{
    __m256i low = _mm256_set1_epi8(-1), high = low;
    narrow(block, set, 0, low, high);
    return positions(low, high);
}

// The bytes both sets reach are loaded once and compared with each; the longer set's last bytes
// after them.
__attribute__((target("avx2"))) inline H264SetMatch::Pair
H264SetMatchAvx2::pair(const std::uint8_t* block, const H264SetMatch::Set& first, const H264SetMatch::Set& second)
{
    __m256i firstLow = _mm256_set1_epi8(-1), firstHigh = firstLow, secondLow = firstLow, secondHigh = firstLow;
    const std::size_t common = first.length < second.length ? first.length : second.length;
    std::size_t k = 0;
    for (; k < common; ++k) {
        const __m256i lowBytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + k));
        const __m256i highBytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 + k));
        const __m256i firstWanted = _mm256_set1_epi8(static_cast<char>(first.bytes[k]));
        const __m256i secondWanted = _mm256_set1_epi8(static_cast<char>(second.bytes[k]));
        firstLow = _mm256_and_si256(firstLow, _mm256_cmpeq_epi8(lowBytes, firstWanted));
        firstHigh = _mm256_and_si256(firstHigh, _mm256_cmpeq_epi8(highBytes, firstWanted));
        secondLow = _mm256_and_si256(secondLow, _mm256_cmpeq_epi8(lowBytes, secondWanted));
        secondHigh = _mm256_and_si256(secondHigh, _mm256_cmpeq_epi8(highBytes, secondWanted));
    }
    narrow(block, first, k, firstLow, firstHigh);
    narrow(block, second, k, secondLow, secondHigh);
    H264SetMatch::Pair found;
    found.first = positions(firstLow, firstHigh);
    found.second = positions(secondLow, secondHigh);
    return found;
}

// As pair, with each byte both sets reach loaded once for the two blocks' four quarters.
__attribute__((target("avx2"))) inline H264SetMatch::TwoBlocks
H264SetMatchAvx2::twoBlocks(const std::uint8_t* block, const H264SetMatch::Set& first, const H264SetMatch::Set& second)
{
    __m256i firsts[4], seconds[4];
    for (std::size_t quarter = 0; quarter < 4; ++quarter) {
        firsts[quarter] = _mm256_set1_epi8(-1);
        seconds[quarter] = firsts[quarter];
    }
    const std::size_t common = first.length < second.length ? first.length : second.length;
    std::size_t k = 0;
    for (; k < common; ++k) {
        const __m256i firstWanted = _mm256_set1_epi8(static_cast<char>(first.bytes[k]));
        const __m256i secondWanted = _mm256_set1_epi8(static_cast<char>(second.bytes[k]));
        for (std::size_t quarter = 0; quarter < 4; ++quarter) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * quarter + k));
            firsts[quarter] = _mm256_and_si256(firsts[quarter], _mm256_cmpeq_epi8(bytes, firstWanted));
            seconds[quarter] = _mm256_and_si256(seconds[quarter], _mm256_cmpeq_epi8(bytes, secondWanted));
        }
    }
    narrowTwo(block, first, k, firsts);
    narrowTwo(block, second, k, seconds);
    H264SetMatch::TwoBlocks found;
    for (std::size_t half = 0; half < 2; ++half) {
        found.blocks[half].first = positions(firsts[2 * half], firsts[2 * half + 1]);
        found.blocks[half].second = positions(seconds[2 * half], seconds[2 * half + 1]);
    }
    return found;
}

#endif
