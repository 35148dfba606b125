#pragma once

// Legacy image updates made with our own encoders (RERUZ, ZaDore) and with CharLS (JPEG-LS), in
// the payload framing the receiver decodes, for tests and benchmarks.

#include "core/LegacyProtocol/ImageCodec.h"

#include <cstdint>
#include <vector>

namespace LegacyDecoderTesting {

// A 32-bit image, rows `width` pixels apart, colour in the low 24 bits.
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;
    Picture(uint32_t w, uint32_t h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    uint32_t at(uint32_t x, uint32_t y) const { return pixels[size_t(y) * width + x]; }
};

// A desktop-like picture (window, text, photo, gradient).
Picture desktopPicture(uint32_t width, uint32_t height, uint32_t seed = 4);

// The payload of one update that codes the rectangle (x, y, w, h) of `source` with `codec`.
std::vector<uint8_t> encodeUpdate(LegacyProtocol::ImageCodec codec, const Picture& source, uint32_t x, uint32_t y,
                                  uint32_t w, uint32_t h);

// A JPEG-LS payload around an arbitrary stream.
std::vector<uint8_t> jpegLsPayload(const std::vector<uint8_t>& stream, uint32_t magic = 42);

} // namespace LegacyDecoderTesting
