#pragma once

#include "video/decoder/Image.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace OrvCodec {

// Where an update's rectangle lies in the surface memory. Made only for a rectangle inside the
// surface, so a decoder that writes `height` rows of `width` pixels from `first`, rows `stride`
// pixels apart, stays inside both the rectangle and the surface.
struct DecodeTarget {
    uint32_t* first = nullptr;
    size_t stride = 0;
    uint32_t width = 0;
    uint32_t height = 0;

    bool empty() const { return width == 0 || height == 0; }

    // Bytes from `first` to the end of the rectangle's last row.
    size_t extentBytes() const { return empty() ? 0 : ((height - 1) * stride + width) * 4; }

    // Locates the input's rectangle in the output surface; nothing, with an ERROR line that names
    // `decoder`, the field and its limit, when the surface has no memory, its line is shorter than
    // its width, or the rectangle reaches beyond it.
    static std::optional<DecodeTarget> locate(const Imagery::Image& input, const Imagery::Image& output,
                                              const char* decoder);
};

} // namespace OrvCodec
