// The colour list's search in SSE2, the baseline of every x86-64 processor, so it needs no run-time
// choice. The list is four vectors, so the search costs no branch on where the colour is.
#include "video/RERUZ/ReruzColorList.h"

#include <emmintrin.h>

namespace ReruzColorList {

static_assert(kLength == 16, "the list is four vectors of four colours");

uint32_t find(const uint32_t* list, uint32_t c)
{
    const __m128i key = _mm_set1_epi32(static_cast<int>(c));
    const __m128i* v = reinterpret_cast<const __m128i*>(list);
    const __m128i low =
        _mm_packs_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(v), key), _mm_cmpeq_epi32(_mm_loadu_si128(v + 1), key));
    const __m128i high =
        _mm_packs_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(v + 2), key), _mm_cmpeq_epi32(_mm_loadu_si128(v + 3), key));
    // One bit a colour, in list order; the bit past them answers kLength when none is set.
    const uint32_t hits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
    return static_cast<uint32_t>(__builtin_ctz(hits | (1u << kLength)));
}

} // namespace ReruzColorList
