#pragma once

#include "H264StartCodeScan.h"

#if defined(__x86_64__)
#include <immintrin.h>

// H264StartCodeScan's AVX2 form, in a header so that a loop built for AVX2 itself calls it without
// a call: only run where the processor reports AVX2 (H264StartCodeScan::widestForm chooses it).
//
// Plain functions of their bytes; any thread.
struct H264StartCodeScanAvx2 {
    // As H264StartCodeScan::scalarBlock: reads kReach bytes.
    __attribute__((target("avx2"))) static H264StartCodeScan::Masks block(const std::uint8_t* block, std::uint8_t type);

private:
    __attribute__((target("avx2"))) static __m256i bytesAt(const std::uint8_t* at)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    }
};

// The block's positions in two halves, each byte of a code read by a load of its own so that no
// bit crosses from one half or one block to the next.
__attribute__((target("avx2"))) inline H264StartCodeScan::Masks H264StartCodeScanAvx2::block(const std::uint8_t* block,
                                                                                             std::uint8_t type)
{
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi8(1);
    const __m256i pairsLow =
        _mm256_and_si256(_mm256_cmpeq_epi8(bytesAt(block), zero), _mm256_cmpeq_epi8(bytesAt(block + 1), zero));
    const __m256i pairsHigh =
        _mm256_and_si256(_mm256_cmpeq_epi8(bytesAt(block + 32), zero), _mm256_cmpeq_epi8(bytesAt(block + 33), zero));
    // Two zeros in a row are rare in coded data; without them there is nothing more to look at.
    if (_mm256_testz_si256(pairsLow, pairsLow) && _mm256_testz_si256(pairsHigh, pairsHigh))
        return {};
    const __m256i codesLow = _mm256_and_si256(pairsLow, _mm256_cmpeq_epi8(bytesAt(block + 2), one));
    const __m256i codesHigh = _mm256_and_si256(pairsHigh, _mm256_cmpeq_epi8(bytesAt(block + 34), one));
    const std::uint64_t codes = std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(codesLow))} |
                                std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(codesHigh))} << 32;
    if (codes == 0)
        return {};
    const __m256i bits = _mm256_set1_epi8(0x1F), wanted = _mm256_set1_epi8(static_cast<char>(type));
    const __m256i typedLow =
        _mm256_and_si256(codesLow, _mm256_cmpeq_epi8(_mm256_and_si256(bytesAt(block + 3), bits), wanted));
    const __m256i typedHigh =
        _mm256_and_si256(codesHigh, _mm256_cmpeq_epi8(_mm256_and_si256(bytesAt(block + 35), bits), wanted));
    return {codes, std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(typedLow))} |
                       std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(typedHigh))} << 32};
}

#endif
