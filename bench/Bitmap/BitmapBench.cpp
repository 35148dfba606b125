// A full-frame 32-bit Copy between two bitmaps, side by side with memcpy of the same bytes
// (target: within 1.2x of memcpy).
#include "utilities/Bitmap/BitmapUtilities.h"
#include "utilities/Bitmap/GlBitmap.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

using Utilities::Bitmap;
using Utilities::BitmapUtilities;
using Utilities::GlBitmap;

void bitmapCopy(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    GlBitmap src(w, h, 32);
    GlBitmap dst(w, h, 32);
    // Filling the source before the loop keeps the cost of first touching its pages out of the
    // timed copies.
    std::memset(src.getBitmapBits()->getBits(), 0x5A, src.getByteSize());
    for (auto _ : state) {
        BitmapUtilities::bltBitmapToBitmap(&src, &dst, Bitmap::Copy, 0, 0, 0, 0, w, h);
        // Nothing reads dst afterwards. The clobber makes the compiler assume that all memory is
        // observed here, so it can't drop the copy's stores.
        benchmark::ClobberMemory();
    }
    // The cast comes before the product, so it is computed in 64 bits. Bytes rather than
    // iterations make this rate directly comparable with plainMemcpy.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.getByteSize()));
}

void plainMemcpy(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    GlBitmap src(w, h, 32);
    GlBitmap dst(w, h, 32);
    std::memset(src.getBitmapBits()->getBits(), 0x5A, src.getByteSize());
    for (auto _ : state) {
        std::memcpy(dst.getBitmapBits()->getBits(), src.getBitmapBits()->getBits(), src.getByteSize());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.getByteSize()));
}

// The row-by-row path: a sub-area whose rows are not contiguous.
void bitmapCopyInset(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    GlBitmap src(w, h, 32);
    GlBitmap dst(w, h, 32);
    for (auto _ : state) {
        // One side starts at x = 1, so the width drops to w - 1 to stay inside both bitmaps. Each
        // row then leaves out one pixel, and one block copy over all rows would be wrong.
        BitmapUtilities::bltBitmapToBitmap(&src, &dst, Bitmap::Copy, 1, 0, 0, 0, w - 1, h);
        benchmark::ClobberMemory();
    }
    // Counts only the copied area: at 1920 x 1080 that is 1919 * 1080 * 4 = 8,290,080 bytes per
    // iteration.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(w - 1) * h * 4);
}

BENCHMARK(bitmapCopy)->Args({1920, 1080})->Args({3840, 2160});
BENCHMARK(plainMemcpy)->Args({1920, 1080})->Args({3840, 2160});
BENCHMARK(bitmapCopyInset)->Args({1920, 1080})->Args({3840, 2160});

} // namespace
