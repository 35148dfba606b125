#pragma once

// Which scan positions of a block have a level, from which coefficients have one: bit z set when
// the coefficient at scan position z has a level. The coefficient codes end at the highest such
// position and each run of zeros at the next one below. This walk over the set bits is the
// reference; the AVX2 quantiser permutes its bytes into scan order instead (see
// ZaDoreQuantiser.h), as a walk whose length changes from block to block mispredicts its end.
#include "video/ZaDore/ZaDoreTables.h"

#include <cstdint>

namespace ZaDoreEncoderKernels {

// byIndex has bit i set for each coefficient index i with a level.
inline uint64_t scanOrder(uint64_t byIndex)
{
    // The scan position of each coefficient index, the inverse of the scan order.
    struct Positions {
        uint8_t of[64];
        Positions()
        {
            for (int z = 0; z < 64; ++z)
                of[ZaDoreTables::disorder_[z]] = static_cast<uint8_t>(z);
        }
    };
    static const Positions scan;
    uint64_t coded = 0;
    for (; byIndex != 0; byIndex &= byIndex - 1)
        coded |= uint64_t(1) << scan.of[__builtin_ctzll(byIndex)];
    return coded;
}

} // namespace ZaDoreEncoderKernels
