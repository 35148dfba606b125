/*
 * Compares two 32-bit pixel images in blocks of 16 by 16, sets one flag byte for each block that
 * differs and, in the copying form, brings the second image up to date with the first. The public
 * functions choose copying or flagging through a template argument, and best() picks the AVX2 walk
 * or the baseline one at run time. Both walks go row by row, handle whole blocks with vectors or
 * memcmp, and leave the rest of the row to tail(). Flags are only ever set, so the caller clears
 * them before a call.
 */
#include "BlockDifference.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define KINETRA_BLOCKS_AVX2 1
#endif

namespace {

// The shift turns a pixel column or row into its flag index: column 37 belongs to flag 2. Block
// size and shift must stay tied, as the masks and vector counts below assume 16 pixels.
constexpr unsigned int kShift = 4;
constexpr unsigned int kBlock = 1u << kShift;

#if defined(__SSE2__)

// The unaligned forms are needed because a row may start at any pixel address.
inline __m128i load(const std::uint32_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void store(std::uint32_t* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Sixteen pixels at once when nothing changed (the common case), halves of eight otherwise.
template <bool Copy> inline bool block(const std::uint32_t* s, std::uint32_t* d)
{
    const __m128i s0 = load(s), s1 = load(s + 4), s2 = load(s + 8), s3 = load(s + 12);
    const __m128i d0 = load(d), d1 = load(d + 4), d2 = load(d + 8), d3 = load(d + 12);
    const __m128i e01 = _mm_and_si128(_mm_cmpeq_epi32(s0, d0), _mm_cmpeq_epi32(s1, d1));
    const __m128i e23 = _mm_and_si128(_mm_cmpeq_epi32(s2, d2), _mm_cmpeq_epi32(s3, d3));
    // The byte mask has 16 bits, one for each byte of the vector, so 0xFFFF means that all 16
    // pixels match.
    if (_mm_movemask_epi8(_mm_and_si128(e01, e23)) == 0xFFFF)
        return false;
    if (Copy) {
        // Each half is written only if it changed: a difference in pixel 3 alone rewrites pixels 0
        // to 7 and leaves 8 to 15 untouched.
        if (_mm_movemask_epi8(e01) != 0xFFFF) {
            store(d, s0);
            store(d + 4, s1);
        }
        if (_mm_movemask_epi8(e23) != 0xFFFF) {
            store(d + 8, s2);
            store(d + 12, s3);
        }
    }
    return true;
}

#else

template <bool Copy> inline bool half(const std::uint32_t* s, std::uint32_t* d)
{
    if (std::memcmp(s, d, 8 * sizeof(std::uint32_t)) == 0)
        return false;
    if (Copy)
        std::memcpy(d, s, 8 * sizeof(std::uint32_t));
    return true;
}

template <bool Copy> inline bool block(const std::uint32_t* s, std::uint32_t* d)
{
    // The first result is kept in a variable and the second half is called ahead of the ||, so
    // short-circuiting can't skip copying the second half when the first has changed.
    const bool first = half<Copy>(s, d);
    return half<Copy>(s + 8, d + 8) || first;
}

#endif

// The pixels after the last whole block of a row, one by one.
template <bool Copy>
inline void tail(const std::uint32_t* s, std::uint32_t* d, unsigned int from, unsigned int width,
                 unsigned char* flagRow)
{
    for (unsigned int x = from; x < width; ++x) {
        if (s[x] != d[x]) {
            if (Copy)
                d[x] = s[x];
            flagRow[x >> kShift] = 1;
        }
    }
}

// Pitches count pixels, not bytes, while flagStride counts flag bytes. The flags need room for
// width and height each divided by 16 and rounded up.
template <bool Copy>
void walk(const std::uint32_t* src, std::size_t srcPitch, std::uint32_t* dst, std::size_t dstPitch, unsigned int width,
          unsigned int height, unsigned char* flags, std::size_t flagStride)
{
    // Rounds down to a multiple of 16: width 40 gives 32, and tail() takes pixels 32 to 39, which
    // fall under flag 2.
    const unsigned int whole = width & ~(kBlock - 1);
    for (unsigned int y = 0; y < height; ++y) {
        const std::uint32_t* s = src + y * srcPitch;
        std::uint32_t* d = dst + y * dstPitch;
        // Sixteen rows in turn share one flag row, so a change in any of them marks the block.
        unsigned char* flagRow = flags + (y >> kShift) * flagStride;
        for (unsigned int x = 0; x < whole; x += kBlock) {
            if (block<Copy>(s + x, d + x))
                flagRow[x >> kShift] = 1;
        }
        tail<Copy>(s, d, whole, width, flagRow);
    }
}

#ifdef KINETRA_BLOCKS_AVX2

// Lets single functions use AVX2 while the rest of the file is built for the baseline; they may
// run only after hasAvx2() has said yes.
#define KINETRA_AVX2 __attribute__((target("avx2")))

// One block of 16 pixels on 32-byte vectors: two a frame, each copied when it differs.
template <bool Copy> KINETRA_AVX2 inline void blockAvx2(const std::uint32_t* s, std::uint32_t* d, unsigned char* flag)
{
    const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 8));
    const __m256i x0 = _mm256_xor_si256(s0, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d)));
    const __m256i x1 = _mm256_xor_si256(s1, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 8)));
    // testz gives 1 when the XOR is all zero, that is when the eight pixels are equal.
    const bool same0 = _mm256_testz_si256(x0, x0), same1 = _mm256_testz_si256(x1, x1);
    if (same0 && same1)
        return;
    *flag = 1;
    if (Copy) {
        if (!same0)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), s0);
        if (!same1)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 8), s1);
    }
}

// The same walk on 32-byte vectors.
template <bool Copy>
KINETRA_AVX2 void walkAvx2(const std::uint32_t* src, std::size_t srcPitch, std::uint32_t* dst, std::size_t dstPitch,
                           unsigned int width, unsigned int height, unsigned char* flags, std::size_t flagStride)
{
    const unsigned int whole = width & ~(kBlock - 1);
    for (unsigned int y = 0; y < height; ++y) {
        const std::uint32_t* s = src + y * srcPitch;
        std::uint32_t* d = dst + y * dstPitch;
        unsigned char* flagRow = flags + (y >> kShift) * flagStride;
        // x carries over from the wide loop to the single-block loop. With width 100, whole is 96:
        // one wide step covers 0 to 63, two single blocks 64 to 95, and tail() the last four
        // pixels.
        unsigned int x = 0;
        // Four blocks a step while nothing differs: one test over eight vector pairs.
        for (; x + 4 * kBlock <= whole; x += 4 * kBlock) {
            const auto* sv = reinterpret_cast<const __m256i*>(s + x);
            const auto* dv = reinterpret_cast<const __m256i*>(d + x);
            __m256i any = _mm256_setzero_si256();
            for (int v = 0; v < 8; ++v)
                any = _mm256_or_si256(any, _mm256_xor_si256(_mm256_loadu_si256(sv + v), _mm256_loadu_si256(dv + v)));
            if (_mm256_testz_si256(any, any))
                continue;
            // Something in these 64 pixels differs, so each block is tested again to flag and copy
            // just the changed ones.
            for (unsigned int b = 0; b < 4; ++b)
                blockAvx2<Copy>(s + x + b * kBlock, d + x + b * kBlock, flagRow + (x >> kShift) + b);
        }
        for (; x < whole; x += kBlock)
            blockAvx2<Copy>(s + x, d + x, flagRow + (x >> kShift));
        tail<Copy>(s, d, whole, width, flagRow);
    }
}

bool hasAvx2()
{
    // The processor is asked once, on the first call, and the answer is kept.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#endif

template <bool Copy>
void best(const std::uint32_t* src, std::size_t srcPitch, std::uint32_t* dst, std::size_t dstPitch, unsigned int width,
          unsigned int height, unsigned char* flags, std::size_t flagStride)
{
#ifdef KINETRA_BLOCKS_AVX2
    if (hasAvx2())
        return walkAvx2<Copy>(src, srcPitch, dst, dstPitch, width, height, flags, flagStride);
#endif
    walk<Copy>(src, srcPitch, dst, dstPitch, width, height, flags, flagStride);
}

} // namespace

bool blockDifferenceUsesAvx2()
{
#ifdef KINETRA_BLOCKS_AVX2
    return hasAvx2();
#else
    return false;
#endif
}

// Skips the run-time choice, yet gives the same pixels and flags as copyChangedBlocks, so the two
// can be compared on an AVX2 machine.
void copyChangedBlocksBaseline(const std::uint32_t* src, std::size_t srcPitch, std::uint32_t* dst, std::size_t dstPitch,
                               unsigned int width, unsigned int height, unsigned char* flags, std::size_t flagStride)
{
    walk<true>(src, srcPitch, dst, dstPitch, width, height, flags, flagStride);
}

void copyChangedBlocks(const std::uint32_t* src, std::size_t srcPitch, std::uint32_t* dst, std::size_t dstPitch,
                       unsigned int width, unsigned int height, unsigned char* flags, std::size_t flagStride)
{
    best<true>(src, srcPitch, dst, dstPitch, width, height, flags, flagStride);
}

void flagChangedBlocks(const std::uint32_t* a, std::size_t aPitch, const std::uint32_t* b, std::size_t bPitch,
                       unsigned int width, unsigned int height, unsigned char* flags, std::size_t flagStride)
{
    // Nothing is written through the second image when not copying.
    best<false>(a, aPitch, const_cast<std::uint32_t*>(b), bPitch, width, height, flags, flagStride);
}
