#pragma once

#include <cstddef>
#include <cstdint>

namespace Imagery {

// One image in memory, as the legacy decoders pass it around. As the input of a decode job, `data`
// is the job's copy of the compressed bytes and `dataLength` their number, and the rectangle is the
// update's place in the remote display. As the output, `data` is the first pixel of the surface,
// `width` x `height` its size and `pixelStride` its line length in pixels; the surface memory holds
// `height` lines of `pixelStride` 32-bit pixels. The record owns nothing.
struct Image {
    unsigned char* data = nullptr;
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    // width x height x 4, saturated at the largest 32-bit value; no decoder reads it.
    uint32_t byteSize = 0;
    uint32_t pixelStride = 0;
    // Bytes at `data` that may be read; an output image leaves it 0.
    size_t dataLength = 0;
};

} // namespace Imagery
