#pragma once

#include <cstddef>
#include <cstdint>

namespace OrvCodec {

// Copies `rows` rows of `rowBytes` bytes, `sourceStride` bytes apart in the source and
// `targetStride` bytes apart in the target. Large copies (at least kStreamingBytes in all) write
// past the cache where the processor can, so that filling a frame does not first read every line
// of it into the cache; the stores are complete when the call returns. The ranges must not overlap.
void copyRows(std::uint8_t* target, std::size_t targetStride, const std::uint8_t* source, std::size_t sourceStride,
              std::size_t rowBytes, std::size_t rows);

// Below this many bytes a copy stays in the cache, where the next reader of a small update finds it.
constexpr std::size_t kStreamingBytes = 32 * 1024;

} // namespace OrvCodec
