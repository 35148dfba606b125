/*
 * Finds every position in a block where a short byte sequence starts and answers with a mask, bit
 * j for position j. A Set made by of is matched alone, as a pair with a second one, or as a pair
 * over two adjoining blocks. Scalar, SSE2 and AVX2 forms stand behind the same signatures, and the
 * widest functions choose among them by asking the processor once. Matches may run past the
 * block's end, so the bytes after it must be readable up to the longer set's length less one.
 */
#include "H264SetMatch.h"
#include "H264SetMatchAvx2.h"

#include <cassert>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// A pair form's matches over two blocks, one after the other.
H264SetMatch::TwoBlocks eachOfTwoBlocks(H264SetMatch::PairForm pair, const std::uint8_t* block,
                                        const H264SetMatch::Set& first, const H264SetMatch::Set& second)
{
    H264SetMatch::TwoBlocks found;
    found.blocks[0] = pair(block, first, second);
    // A match that starts in the first block and ends in the second is found by the first call, so
    // none is lost at the seam.
    found.blocks[1] = pair(block + H264SetMatch::kBlock, first, second);
    return found;
}

#if defined(__SSE2__)

// Each byte of the set narrows the positions still matching, sixteen positions a lane.
std::uint64_t bestMatches(const std::uint8_t* block, const H264SetMatch::Set& set)
{
    // All ones: every position is a candidate until a byte rules it out. An empty set would
    // therefore match everywhere, which is why of demands at least one byte.
    __m128i lanes[4];
    for (int quarter = 0; quarter < 4; ++quarter)
        lanes[quarter] = _mm_set1_epi8(-1);
    for (std::size_t k = 0; k < set.length; ++k) {
        const __m128i wanted = _mm_set1_epi8(static_cast<char>(set.bytes[k]));
        for (int quarter = 0; quarter < 4; ++quarter) {
            // The load moves on by k while the lane stays, so lane position j tests byte j + k.
            // For the set 00 00 01 over 00 00 00 01, position 0 falls out at k = 2 and position 1
            // remains, giving bit 1.
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * quarter + k));
            lanes[quarter] = _mm_and_si128(lanes[quarter], _mm_cmpeq_epi8(bytes, wanted));
        }
    }
    // Each quarter gives 16 bits, placed at 0, 16, 32 and 48. They are widened first, since the
    // higher shifts do not fit 32 bits.
    std::uint64_t bits = 0;
    for (int quarter = 0; quarter < 4; ++quarter)
        bits |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(lanes[quarter]))} << (16 * quarter);
    return bits;
}

// Both sets' matches with the bytes loaded once where both sets reach them.
H264SetMatch::Pair bestPair(const std::uint8_t* block, const H264SetMatch::Set& first, const H264SetMatch::Set& second)
{
    __m128i firstLanes[4], secondLanes[4];
    for (int quarter = 0; quarter < 4; ++quarter) {
        firstLanes[quarter] = _mm_set1_epi8(-1);
        secondLanes[quarter] = firstLanes[quarter];
    }
    // The loop runs to the longer set's end, so the readable bytes after the block must suffice
    // for that one.
    const std::size_t longer = first.length > second.length ? first.length : second.length;
    for (std::size_t k = 0; k < longer; ++k) {
        // Past its own length the shorter set must stop narrowing, or bytes that are not part of
        // it would clear real matches.
        const bool inFirst = k < first.length, inSecond = k < second.length;
        const __m128i firstWanted = _mm_set1_epi8(static_cast<char>(first.bytes[k]));
        const __m128i secondWanted = _mm_set1_epi8(static_cast<char>(second.bytes[k]));
        for (int quarter = 0; quarter < 4; ++quarter) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * quarter + k));
            if (inFirst)
                firstLanes[quarter] = _mm_and_si128(firstLanes[quarter], _mm_cmpeq_epi8(bytes, firstWanted));
            if (inSecond)
                secondLanes[quarter] = _mm_and_si128(secondLanes[quarter], _mm_cmpeq_epi8(bytes, secondWanted));
        }
    }
    // The quarters are ORed in, which needs a new Pair to start with both masks at zero.
    H264SetMatch::Pair found;
    for (int quarter = 0; quarter < 4; ++quarter) {
        found.first |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(firstLanes[quarter]))}
                       << (16 * quarter);
        found.second |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(secondLanes[quarter]))}
                        << (16 * quarter);
    }
    return found;
}

#else

std::uint64_t bestMatches(const std::uint8_t* block, const H264SetMatch::Set& set)
{
    // Without SSE2 the vector names still work and give the scalar result.
    return H264SetMatch::scalarBlock(block, set);
}

H264SetMatch::Pair bestPair(const std::uint8_t* block, const H264SetMatch::Set& first, const H264SetMatch::Set& second)
{
    return H264SetMatch::scalarPair(block, first, second);
}

#endif

#if defined(__SSE2__) && defined(__x86_64__)

// bestMatches' steps on 32 positions a lane; only run where the processor reports AVX2.
__attribute__((target("avx2"))) std::uint64_t wideMatches(const std::uint8_t* block, const H264SetMatch::Set& set)
{
    return H264SetMatchAvx2::block(block, set);
}

// The target attribute covers this function alone, so the rest still runs on processors without
// AVX2. Calling it unchecked on such a processor would be an illegal instruction.
__attribute__((target("avx2"))) H264SetMatch::TwoBlocks
wideTwoBlocks(const std::uint8_t* block, const H264SetMatch::Set& first, const H264SetMatch::Set& second)
{
    return H264SetMatchAvx2::twoBlocks(block, first, second);
}

__attribute__((target("avx2"))) H264SetMatch::Pair widePair(const std::uint8_t* block, const H264SetMatch::Set& first,
                                                            const H264SetMatch::Set& second)
{
    return H264SetMatchAvx2::pair(block, first, second);
}

H264SetMatch::Form widestMatches()
{
    // The processor is asked on the first call only; later calls just read the answer.
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide ? &wideMatches : &bestMatches;
}

H264SetMatch::PairForm widestPairs()
{
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide ? &widePair : &bestPair;
}

H264SetMatch::TwoBlocks widestTwo(const std::uint8_t* block, const H264SetMatch::Set& first,
                                  const H264SetMatch::Set& second)
{
    static const bool wide = __builtin_cpu_supports("avx2");
    // Without AVX2 the two blocks are matched one after the other with the pair form.
    return wide ? wideTwoBlocks(block, first, second) : eachOfTwoBlocks(&bestPair, block, first, second);
}

#else

H264SetMatch::Form widestMatches()
{
    return &bestMatches;
}

H264SetMatch::PairForm widestPairs()
{
    return &bestPair;
}

H264SetMatch::TwoBlocks widestTwo(const std::uint8_t* block, const H264SetMatch::Set& first,
                                  const H264SetMatch::Set& second)
{
    return eachOfTwoBlocks(&bestPair, block, first, second);
}

#endif

} // namespace

H264SetMatch::Set H264SetMatch::of(const std::uint8_t* bytes, std::size_t length)
{
    // Where asserts are compiled out, a longer length would make the copy below write past the
    // set's bytes.
    assert(length >= 1 && length <= kLongestSet);
    Set set;
    // The set keeps its own copy, so the caller's buffer may change or go afterwards.
    std::memcpy(set.bytes, bytes, length);
    set.length = length;
    return set;
}

std::uint64_t H264SetMatch::scalarBlock(const std::uint8_t* block, const Set& set)
{
    std::uint64_t bits = 0;
    for (std::size_t j = 0; j < kBlock; ++j) {
        // Compares the whole set at each position, so the last one reads length - 1 bytes beyond
        // the block.
        if (std::memcmp(block + j, set.bytes, set.length) == 0)
            bits |= std::uint64_t{1} << j;
    }
    return bits;
}

std::uint64_t H264SetMatch::vectorBlock(const std::uint8_t* block, const Set& set)
{
    return bestMatches(block, set);
}

std::uint64_t H264SetMatch::widestBlock(const std::uint8_t* block, const Set& set)
{
    // Looks up the form on each call; a loop over many blocks can fetch widestForm once and call
    // through it.
    return widestMatches()(block, set);
}

H264SetMatch::Form H264SetMatch::widestForm()
{
    return widestMatches();
}

H264SetMatch::Pair H264SetMatch::scalarPair(const std::uint8_t* block, const Set& first, const Set& second)
{
    // Two separate passes, whose masks bestPair must reproduce with its shared loads.
    Pair found;
    found.first = scalarBlock(block, first);
    found.second = scalarBlock(block, second);
    return found;
}

H264SetMatch::Pair H264SetMatch::vectorPair(const std::uint8_t* block, const Set& first, const Set& second)
{
    return bestPair(block, first, second);
}

H264SetMatch::Pair H264SetMatch::widestPair(const std::uint8_t* block, const Set& first, const Set& second)
{
    return widestPairs()(block, first, second);
}

H264SetMatch::PairForm H264SetMatch::widestPairForm()
{
    return widestPairs();
}

H264SetMatch::TwoBlocks H264SetMatch::scalarTwoBlocks(const std::uint8_t* block, const Set& first, const Set& second)
{
    // Reads up to two blocks plus the longer set's length less one.
    return eachOfTwoBlocks(&scalarPair, block, first, second);
}

H264SetMatch::TwoBlocks H264SetMatch::widestTwoBlocks(const std::uint8_t* block, const Set& first, const Set& second)
{
    return widestTwo(block, first, second);
}
