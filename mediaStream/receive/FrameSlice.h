#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace MediaStream {

// The 32-byte trailer the sender appends to every unit of a sliced stream, copied unchanged. The
// accessors read its little-endian fields: x, y, width, height, slice index, frame number.
struct FrameSlice {
    static constexpr std::size_t kTrailerSize = 32;

    std::uint64_t words[4] = {};

    // The last kTrailerSize bytes of a unit of at least that size.
    static FrameSlice fromTrailer(const unsigned char* trailer);

    std::int32_t x() const { return static_cast<std::int32_t>(field(0)); }
    std::int32_t y() const { return static_cast<std::int32_t>(field(1)); }
    std::uint32_t width() const { return field(2); }
    std::uint32_t height() const { return field(3); }
    std::uint32_t sliceIndex() const { return field(4); }
    std::uint32_t frameNumber() const { return field(5); }

private:
    std::uint32_t field(int i) const;
};

// The slices of a sliced stream as last received: entry i is empty until slice i arrives once.
// Shared between the sliced source adapter and its geometry observers under the geometry lock.
struct SlicedFrameGeometry {
    explicit SlicedFrameGeometry(std::uint32_t count) : sliceCount(count), slices(count) {}

    std::uint32_t sliceCount;
    std::vector<std::shared_ptr<FrameSlice>> slices;
};

} // namespace MediaStream
