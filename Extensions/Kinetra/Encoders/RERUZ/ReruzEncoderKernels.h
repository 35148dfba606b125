#pragma once

#include <cstdint>
#include <vector>

// The vector kernels of the RERUZ encoder's DCT cells. The portable scalar form is the reference
// the vector forms match bit for bit; those work in 32-bit lanes, exact for every cell the colour
// transform can produce (samples of at most 2^23 in magnitude keep every intermediate below 2^30,
// the two passes' largest gain being about 101). One source per instruction set, picked by the build.
namespace ReruzEncoderKernels {

constexpr int32_t kForwardSampleLimit = int32_t(1) << 23;

// The scaled forward transform, in place on 64 values in raster order (columns, then rows), before
// quantisation.
void forwardDctScalar(int64_t* values);
using ForwardDct = void (*)(int32_t* values);

template <typename Fn> struct Variant {
    const char* name;
    Fn fn;
};

// Every vector form this processor runs, best first; empty where there is none.
const std::vector<Variant<ForwardDct>>& forwardDctVariants();
// The best vector form, or null. Chosen once.
ForwardDct forwardDct();

// The forward transform and the quantiser step in one: each coefficient rounded to units of 65536,
// times its table entry, clamped to 32 bits. False, with the plane unchanged, when a sample lies
// beyond kForwardSampleLimit.
using QuantisedDct = bool (*)(const int32_t* table, int32_t* plane);
const std::vector<Variant<QuantisedDct>>& quantisedDctVariants();
QuantisedDct quantisedDct();

// The analysis of a cell and of a run-coded area, one set per instruction set; the scalar set is
// the reference the others match exactly.
struct CellKernels {
    const char* name;
    // The three colour planes of a whole 8x8 cell at (x, y), raster order.
    void (*colourPlanes)(const uint32_t* const* rows, uint32_t x, uint32_t y, int32_t* g, int32_t* rc, int32_t* bc);
    // The step between neighbours of a plane in units of 65536, rounded, at most 259: the pair of
    // row r, columns c and c + 1 at bins[8 * r + c] (c < 7), of rows r and r + 1, column c at
    // bins[64 + 8 * r + c] (r < 7); other entries are undefined. Returns the largest step, or -1 from
    // a vector form when a sample lies beyond kForwardSampleLimit (the scalar form takes any plane).
    int32_t (*stepBins)(const int32_t* plane, int32_t* bins);
    // Per zone of the coefficient path (slots 1..21, 23..43, 45..65), the last slot whose
    // coefficient is at least 0xC000 in magnitude, or 0.
    void (*zoneCounts)(const int32_t* coefficients, uint32_t* counts);
    // Up to `limit` (at most kMaxBlockColours) distinct colours of the block in raster order of
    // first appearance, the top byte ignored; 0 when it has more.
    uint32_t (*blockColours)(const uint32_t* const* rows, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                             uint32_t limit, uint32_t* colours);
    // The run coder's predictions for 8 pixels of a row (top byte ignored): each pixel's left and
    // upper-left neighbours, `left` and `corner` for the first, decide between its upper neighbour
    // and its left one (the upper when they are equal). Writes the predictions, replaces the upper
    // row `up` by the pixels and returns the bit mask of the pixels that differ from theirs.
    uint32_t (*predictEight)(const uint32_t* in, uint32_t* up, uint32_t left, uint32_t corner, uint32_t* predictions);
    // predictEight over the h (1 to 8) rows of an 8-wide cell at (x, y): row i's left and corner
    // are side[i] and side[i - 1], and side[i] becomes its last pixel once it is predicted. Writes
    // 8 * h predictions, leaves the last row in `up` and returns the misses, row i at bits 8i..8i+7.
    uint64_t (*predictCell)(const uint32_t* const* rows, uint32_t x, uint32_t y, uint32_t h, uint32_t* up,
                            uint32_t* side, uint32_t* predictions);
    // The bins that any of kCountSets sets of step counts (kCountStride bytes each, one after
    // another) holds: bit b of used[b / 64] for bin b, kUsedWords words.
    void (*binsInUse)(const uint8_t* counts, uint64_t* used);
};
constexpr uint32_t kMaxBlockColours = 16;
constexpr uint32_t kStepBins = 120;
constexpr int32_t kLargestStepBin = 259;
// The boost test counts its step bins in four sets taken in turn; a set is padded to whole vectors.
constexpr uint32_t kCountSets = 4, kCountStride = 288, kUsedWords = (kCountStride + 63) / 64;

const CellKernels& cellKernelsScalar();
// Every vector set this processor runs, best first; empty where there is none.
const std::vector<CellKernels>& cellKernelVariants();
// The best set, the scalar one where there is no vector set. Chosen once.
const CellKernels& cellKernels();

} // namespace ReruzEncoderKernels
