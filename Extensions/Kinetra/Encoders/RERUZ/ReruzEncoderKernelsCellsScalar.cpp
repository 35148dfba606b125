// The scalar reference forms of the RERUZ encoder's cell analysis.
#include "Extensions/Kinetra/Encoders/RERUZ/ReruzEncoderKernels.h"

#include "video/RERUZ/RERUZ_Base.h"

#include <algorithm>

namespace {

// Works out, pixel by pixel in plain integer code, the results the vector sets have to reproduce
// for a cell or a run-coded area. Pixels are split into three planes, a plane yields its step
// bins, and separate functions scan coefficients, gather colours, predict pixels and list the
// occupied bins. The functions keep no state between calls; what carries over lives in the
// caller's arrays, such as the upper row and the side column. Callers reach them through the table
// returned at the end.
inline int32_t channel(uint32_t color, int shift)
{
    return static_cast<int32_t>((color >> shift) & 0xFF);
}

void colourPlanes(const uint32_t* const* rows, uint32_t x, uint32_t y, int32_t* g, int32_t* rc, int32_t* bc)
{
    for (uint32_t i = 0; i < 8; ++i) {
        const uint32_t* in = rows[y + i] + x;
        for (uint32_t j = 0; j < 8; ++j) {
            const int32_t r = channel(in[j], 16), gr = channel(in[j], 8), b = channel(in[j], 0);
            // The weighted sum spans 0 to 1020, so this plane runs from -8355840 for black to
            // 8355840 for white, inside kForwardSampleLimit (8388608).
            g[8 * i + j] = (r + 2 * gr + b) * 16384 - 8355840;
            rc[8 * i + j] = 32768 * r - 23988 * gr - 8788 * b;
            bc[8 * i + j] = 32768 * b - 23988 * gr - 8788 * r;
        }
    }
}

int32_t step(int32_t a, int32_t b)
{
    // Widened to 64 bits because two arbitrary 32-bit samples can differ by more than an int32_t
    // holds. A difference of 98304 gives (98304 + 32768) >> 16 = 2.
    const int64_t diff = a > b ? static_cast<int64_t>(a) - b : static_cast<int64_t>(b) - a;
    return static_cast<int32_t>(std::min<int64_t>((diff + 0x8000) >> 16, ReruzEncoderKernels::kLargestStepBin));
}

int32_t stepBins(const int32_t* plane, int32_t* bins)
{
    int32_t largest = 0;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            if (c < 7)
                largest = std::max(largest, bins[8 * r + c] = step(plane[8 * r + c], plane[8 * r + c + 1]));
            if (r < 7)
                largest = std::max(largest, bins[64 + 8 * r + c] = step(plane[8 * r + c], plane[8 * r + c + 8]));
        }
    return largest;
}

void zoneCounts(const int32_t* coefficients, uint32_t* counts)
{
    for (int zone = 0; zone < 3; ++zone) {
        counts[zone] = 0;
        // Searching downwards makes the first hit the last slot. Large coefficients at path slots
        // 25 and 30 leave counts[1] at 8, since that zone counts from slot 22.
        for (uint32_t p = 21; p >= 1; --p) {
            const int32_t c = coefficients[RERUZ_Base::BlockPath[22 * zone + p]];
            if (c >= 0xC000 || c <= -0xC000) {
                counts[zone] = p;
                break;
            }
        }
    }
}

uint32_t blockColours(const uint32_t* const* rows, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t limit,
                      uint32_t* colours)
{
    uint32_t count = 0;
    const bool wide = w > 8;
    for (uint32_t i = 0; i < h; ++i) {
        const uint32_t* row = rows[y + i] + x;
        uint32_t j = 0;
        while (j < w) {
            // Runs of one colour are the common case on a desktop: across a whole tile, four
            // pixels of the last colour found are passed over at once (in one cell the test costs
            // more than it saves).
            if (wide && count && j + 4 <= w) {
                const uint32_t last = colours[count - 1];
                if ((((row[j] ^ last) | (row[j + 1] ^ last) | (row[j + 2] ^ last) | (row[j + 3] ^ last)) & 0xFFFFFF) ==
                    0) {
                    j += 4;
                    continue;
                }
            }
            const uint32_t c = row[j++] & 0xFFFFFF;
            if (count && c == colours[count - 1])
                continue;
            if (std::find(colours, colours + count, c) != colours + count)
                continue;
            // Reached only by a colour not yet listed, so a block with exactly `limit` colours
            // succeeds; on failure the entries already written stay in `colours`.
            if (count == limit)
                return 0;
            colours[count++] = c;
        }
    }
    return count;
}

uint32_t predictEight(const uint32_t* in, uint32_t* up, uint32_t left, uint32_t corner, uint32_t* predictions)
{
    uint32_t misses = 0;
    for (uint32_t j = 0; j < 8; ++j) {
        const uint32_t u = up[j], pixel = in[j] & 0xFFFFFF;
        const uint32_t p = left == corner ? u : left;
        predictions[j] = p;
        misses |= static_cast<uint32_t>(pixel != p) << j;
        up[j] = pixel;
        // The next corner is the upper pixel as it was before up[j] was overwritten, hence the
        // copy in u.
        corner = u;
        left = pixel;
    }
    return misses;
}

uint64_t predictCell(const uint32_t* const* rows, uint32_t x, uint32_t y, uint32_t h, uint32_t* up, uint32_t* side,
                     uint32_t* predictions)
{
    uint64_t misses = 0;
    for (uint32_t i = 0; i < h; ++i) {
        const uint32_t* in = rows[y + i] + x;
        // The cast to signed lets row 0 read side[-1], so the caller's array needs an entry before
        // `side`.
        misses |=
            static_cast<uint64_t>(predictEight(in, up, side[i], side[static_cast<int32_t>(i) - 1], predictions + 8 * i))
            << (8 * i);
        side[i] = in[7] & 0xFFFFFF;
    }
    return misses;
}

void binsInUse(const uint8_t* counts, uint64_t* used)
{
    using ReruzEncoderKernels::kCountStride;
    for (uint32_t word = 0; word < ReruzEncoderKernels::kUsedWords; ++word)
        used[word] = 0;
    // A count for bin 259 in any set, for instance, sets bit 3 of used[4].
    for (uint32_t bin = 0; bin < kCountStride; ++bin)
        for (uint32_t set = 0; set < ReruzEncoderKernels::kCountSets; ++set)
            if (counts[set * kCountStride + bin] != 0)
                used[bin / 64] |= uint64_t(1) << (bin % 64);
}

} // namespace

namespace ReruzEncoderKernels {

const CellKernels& cellKernelsScalar()
{
    static const CellKernels kernels{"scalar",     colourPlanes, stepBins,    zoneCounts,
                                     blockColours, predictEight, predictCell, binsInUse};
    return kernels;
}

} // namespace ReruzEncoderKernels
