// What a loss-recovery feature should give back, worked out independently of the feature's own
// code, for tests that drive the real feature over a lossy link and compare. Header-only.
#pragma once

#include "transport/src/blockfec/fecCodes.h"

#include <vector>

namespace VessaTesting {

// The data units of one block the erasure code can restore, by the decoder's rule: a parity that
// misses exactly one data unit restores it, repeated until nothing changes. Bit i = data index i
// (lostData) or parity index j (lostParity); the result is the subset of lostData restored.
inline unsigned fecRecoverable(const fecCode_t& code, unsigned lostData, unsigned lostParity)
{
    unsigned missing = lostData;
    for (bool progress = true; progress && missing != 0;) {
        progress = false;
        for (unsigned j = 0; j < code.m; ++j) {
            if (lostParity & (1u << j))
                continue;
            unsigned eq = fecGenGetEquation(&code, j) >> 16, covered = 0;
            for (unsigned i = 0; i < code.k; ++i)
                if (eq & (0x8000u >> i))
                    covered |= 1u << i;
            unsigned here = covered & missing;
            if (here != 0 && (here & (here - 1)) == 0) {
                missing &= ~here;
                progress = true;
            }
        }
    }
    return lostData & ~missing;
}

// The unit numbers, in order, that piggybacked copies bring back when each datagram also carries
// the three units before it: unit id is delivered when datagram id or one of the next three
// arrived. arrived[id] says whether datagram id reached the receiver.
inline std::vector<unsigned> piggybackDelivered(const std::vector<bool>& arrived)
{
    const unsigned n = static_cast<unsigned>(arrived.size());
    std::vector<unsigned> expected;
    for (unsigned id = 0; id < n; ++id) {
        bool covered = false;
        for (unsigned later = id; later <= id + 3 && later < n; ++later)
            covered = covered || arrived[later];
        if (covered)
            expected.push_back(id);
    }
    return expected;
}

} // namespace VessaTesting
