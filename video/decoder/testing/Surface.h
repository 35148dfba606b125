#pragma once

// A decode target for tests: a surface whose lines are longer than its width (so a decoder that
// steps rows by the width instead of the line length shows), filled with a sentinel.

#include "video/decoder/Image.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace LegacyDecoderTesting {

constexpr uint32_t kSentinel = 0xDEADBEEF;

struct Surface {
    uint32_t width, height, stride;
    std::vector<uint32_t> pixels;

    Surface(uint32_t w, uint32_t h, uint32_t padding = 8)
        : width(w), height(h), stride(w + padding), pixels(size_t(stride) * h, kSentinel)
    {
    }
    uint32_t at(uint32_t x, uint32_t y) const { return pixels[size_t(y) * stride + x]; }

    std::shared_ptr<Imagery::Image> image()
    {
        auto out = std::make_shared<Imagery::Image>();
        out->data = reinterpret_cast<unsigned char*>(pixels.data());
        out->width = width;
        out->height = height;
        out->byteSize = width * height * 4;
        out->pixelStride = stride;
        return out;
    }

    // Pixels outside the rectangle (x, y, w, h) that no longer hold the sentinel, the padding
    // beyond each line's width included.
    size_t changedOutside(uint32_t x, uint32_t y, uint32_t w, uint32_t h) const
    {
        size_t changed = 0;
        for (uint32_t row = 0; row < height; ++row)
            for (uint32_t column = 0; column < stride; ++column) {
                const bool inside = column >= x && column < x + w && row >= y && row < y + h;
                if (!inside && pixels[size_t(row) * stride + column] != kSentinel)
                    ++changed;
            }
        return changed;
    }
};

} // namespace LegacyDecoderTesting
