#pragma once

#include <cstdint>

// The nearest-colour step of the run-coded blocks' colour contexts. The scalar form is the
// reference; the vector form (one source per instruction set, the build picks the one for its
// processor, the scalar form elsewhere) matches it entry for entry.
namespace ReruzContexts {

// The largest palette the vector form takes; the blocks that use contexts have at most this many.
constexpr uint32_t kMaxVectorPalette = 8;

// Replaces each of the n entries of p by its nearest of the m (at least 1) palette colours:
// the first whose low 24 bits equal the entry's, else the one at the least distance.
void nearestColorsScalar(uint32_t n, uint32_t* p, uint32_t m, const uint32_t* palette);

// The same without a vector unit, for processors that have no vector form: when the palette
// colours agree in their top byte, an entry equal to one of them stays as it is, which is tested
// without a branch per colour, and only the other entries search.
void nearestColorsPortable(uint32_t n, uint32_t* p, uint32_t m, const uint32_t* palette);

// The same for m up to kMaxVectorPalette, in the best form this processor has.
void nearestColors(uint32_t n, uint32_t* p, uint32_t m, const uint32_t* palette);
// Two lines (a block's row above and column to the left) with one palette, sharing the set-up.
void nearestColors(uint32_t n0, uint32_t* p0, uint32_t n1, uint32_t* p1, uint32_t m, const uint32_t* palette);

} // namespace ReruzContexts
