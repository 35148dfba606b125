#pragma once

// The codes of one block's levels after its last one, from the scan position below it down to
// the first: each level as E(k) of its magnitude and a sign bit, k following the magnitudes. Inline
// in the encoder's transform path, three blocks per coded block. The serial form, scan position by
// scan position, is the reference; the fast form writes the same bits with one store per level,
// selected without branches, and a run of zeros without magnitude bits at once.
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreBitWriter.h"
#include "video/ZaDore/ZaDoreTables.h"

#include <cstdint>

namespace ZaDoreEncoderKernels {

inline uint32_t bitLength(uint32_t v)
{
    return 63 - static_cast<uint32_t>(__builtin_clzll(2 * static_cast<uint64_t>(v) + 1));
}

// Without magnitude bits a zero is a single 1 bit and leaves none: a run of zeros is one run of
// 1 bits. It reaches down from scan position z to the nearest position with a level, or to the
// first position; the loop goes on from the position just above that one.
inline int zeroRun(ZaDoreBitWriter& out, uint64_t coded, int z)
{
    const uint64_t below = coded & ((uint64_t(1) << z) - 1);
    const int stop = below == 0 ? -1 : 63 - __builtin_clzll(below);
    uint32_t zeros = static_cast<uint32_t>(z - stop);
    if (zeros > 32) {
        out.put(32, ~0u);
        zeros -= 32;
    }
    out.put(zeros, ~0u);
    return stop + 1;
}

// levels and negative by coefficient index; coded has bit z set for each scan position z with a
// level, and last (below 64) is the highest of them; k is the parameter after the last level.
inline void levelCodesSerial(ZaDoreBitWriter& out, const uint32_t* levels, const bool* negative, uint64_t coded,
                             int last, uint32_t k)
{
    for (int z = last - 1; z >= 0; --z) {
        const int index = ZaDoreTables::disorder_[z];
        const uint32_t m = levels[index];
        if (k == 0 && m == 0) {
            z = zeroRun(out, coded, z);
            continue;
        }
        out.prefix(k, m);
        if (m != 0) {
            k += bitLength(m);
            out.bit(negative[index]);
        }
        k >>= 1;
    }
}

// The same, each level's E(k) and its sign (none for a zero) one store selected without a branch:
// whether a level is 0, or fits its k bits, changes from position to position.
inline void levelCodes(ZaDoreBitWriter& stream, const uint32_t* levels, const bool* negative, uint64_t coded, int last,
                       uint32_t k)
{
    // A copy the compiler keeps in registers: the stream's byte stores could alias the member.
    ZaDoreBitWriter out = stream;
    for (int z = last - 1; z >= 0; --z) {
        const int index = ZaDoreTables::disorder_[z];
        const uint32_t m = levels[index];
        if (k == 0 && m == 0) {
            z = zeroRun(out, coded, z);
            continue;
        }
        const uint32_t length = bitLength(m);
        if (k < 31 && 2 * length <= 31 + k) {
            const bool fits = length <= k;
            const uint32_t n = fits ? k + 1 : 2 * length - k;
            const uint32_t code = fits ? (1u << k | m) : m;
            const uint32_t signed_ = m != 0 ? 1 : 0;
            out.put_bits(n + signed_, code << signed_ | (static_cast<uint32_t>(negative[index]) & signed_));
        } else {
            out.prefix(k, m);
            if (m != 0)
                out.bit(negative[index]);
        }
        k = (k + length) >> 1;
    }
    stream = out;
}

} // namespace ZaDoreEncoderKernels
