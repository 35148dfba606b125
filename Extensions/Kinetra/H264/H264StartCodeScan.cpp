#include "H264StartCodeScan.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using Lanes = std::uint8_t __attribute__((vector_size(16)));

Lanes load(const std::uint8_t* at)
{
    Lanes lanes;
    std::memcpy(&lanes, at, sizeof(lanes));
    return lanes;
}

// Bit j of the result set when lane j of hits is set.
std::uint64_t lanesToBits(Lanes hits)
{
    std::uint8_t bytes[16];
    std::memcpy(bytes, &hits, sizeof(bytes));
    std::uint64_t bits = 0;
    for (int j = 0; j < 16; ++j)
        bits |= std::uint64_t{bytes[j] & 1u} << j;
    return bits;
}

std::uint64_t portableLanes(const std::uint8_t* at)
{
    const Lanes zero = {}, one = zero + 1;
    const Lanes hits = (load(at) == zero) & (load(at + 1) == zero) & (load(at + 2) == one);
    std::uint64_t halves[2];
    std::memcpy(halves, &hits, sizeof(halves));
    // Most blocks hold no code; only one that does pays for its bits.
    return (halves[0] | halves[1]) == 0 ? 0 : lanesToBits(hits);
}

#if defined(__SSE2__)

std::uint64_t sse2Lanes(const std::uint8_t* at)
{
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
    const __m128i third = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 2));
    const __m128i hits = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(first, zero), _mm_cmpeq_epi8(second, zero)),
                                       _mm_cmpeq_epi8(third, one));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(hits));
}

std::uint64_t bestLanes(const std::uint8_t* at)
{
    return sse2Lanes(at);
}

#else

std::uint64_t bestLanes(const std::uint8_t* at)
{
    return portableLanes(at);
}

#endif

} // namespace

std::uint64_t H264StartCodeScan::scalarBlock(const std::uint8_t* block)
{
    std::uint64_t bits = 0;
    for (std::size_t j = 0; j < kBlock; ++j) {
        if (block[j] == 0 && block[j + 1] == 0 && block[j + 2] == 1)
            bits |= std::uint64_t{1} << j;
    }
    return bits;
}

std::uint64_t H264StartCodeScan::portableBlock(const std::uint8_t* block)
{
    return portableLanes(block) | portableLanes(block + 16) << 16 | portableLanes(block + 32) << 32 |
           portableLanes(block + 48) << 48;
}

std::uint64_t H264StartCodeScan::vectorBlock(const std::uint8_t* block)
{
    return bestLanes(block) | bestLanes(block + 16) << 16 | bestLanes(block + 32) << 32 | bestLanes(block + 48) << 48;
}
