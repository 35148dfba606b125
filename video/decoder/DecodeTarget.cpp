/*
 * Checks an update's rectangle against its surface before a decoder writes a pixel, then turns it
 * into a pointer, a stride and a size. The surface is checked first, then each axis; the first
 * failure is logged and ends the call.
 */
#include "video/decoder/DecodeTarget.h"

#include "utilities/Log/LogStream.h"

namespace OrvCodec {

std::optional<DecodeTarget> DecodeTarget::locate(const Imagery::Image& input, const Imagery::Image& output,
                                                 const char* decoder)
{
    if (output.data == nullptr) {
        LOG_ERROR(decoder << ": the surface has no memory");
        return std::nullopt;
    }
    if (output.pixelStride < output.width) {
        LOG_ERROR(decoder << ": surface pixelStride " << output.pixelStride << " is below its width " << output.width);
        return std::nullopt;
    }
    // 64-bit sums: a rectangle near the 32-bit limit must not wrap back inside the surface.
    if (uint64_t{input.x} + input.width > output.width) {
        LOG_ERROR(decoder << ": rectangle x " << input.x << " + width " << input.width << " exceeds surface width "
                          << output.width);
        return std::nullopt;
    }
    // An empty rectangle on the edge passes: y 1080 + height 0 does not exceed 1080, so callers
    // test empty() before using the pointer.
    if (uint64_t{input.y} + input.height > output.height) {
        LOG_ERROR(decoder << ": rectangle y " << input.y << " + height " << input.height << " exceeds surface height "
                          << output.height);
        return std::nullopt;
    }
    DecodeTarget target;
    target.stride = output.pixelStride;
    target.width = input.width;
    target.height = input.height;
    // Stride and x count 32-bit pixels, not bytes: with stride 100, x 5 and y 2, the rectangle
    // starts at pixel 205.
    target.first = reinterpret_cast<uint32_t*>(output.data) + size_t{input.y} * target.stride + input.x;
    return target;
}

} // namespace OrvCodec
