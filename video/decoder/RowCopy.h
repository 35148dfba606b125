#pragma once

// The copy of a rectangle's rows from a packed payload into a surface, the whole work of a RAW
// update. Rows of a tile are short (512 bytes for 128 pixels) and a frame apart, so into a surface
// larger than the cache an ordinary copy first reads every destination line it is about to
// overwrite; the streaming form writes whole lines past the cache instead and saves that read.
// The scalar form is the reference the streaming form is tested against.
#include <cstddef>
#include <cstdint>

namespace OrvCodec::RowCopy {

// Surfaces of at least this many bytes do not stay in the cache between two updates of the same
// rectangle, so their rows are streamed.
constexpr std::size_t kStreamingSurfaceBytes = std::size_t(4) << 20;

// rows rows of rowBytes bytes, from source (rows sourceStride bytes apart) to target (rows
// targetStride bytes apart).
void copyScalar(std::uint8_t* target, std::size_t targetStride, const std::uint8_t* source, std::size_t sourceStride,
                std::size_t rowBytes, std::size_t rows);

// The same with non-temporal stores where the platform has them (the scalar form elsewhere);
// the stores are fenced before it returns, so another thread that is told afterwards sees them.
void copyStreaming(std::uint8_t* target, std::size_t targetStride, const std::uint8_t* source, std::size_t sourceStride,
                   std::size_t rowBytes, std::size_t rows);

// The form for a surface of surfaceBytes bytes.
inline void copy(std::uint8_t* target, std::size_t targetStride, const std::uint8_t* source, std::size_t sourceStride,
                 std::size_t rowBytes, std::size_t rows, std::size_t surfaceBytes)
{
    if (surfaceBytes >= kStreamingSurfaceBytes)
        copyStreaming(target, targetStride, source, sourceStride, rowBytes, rows);
    else
        copyScalar(target, targetStride, source, sourceStride, rowBytes, rows);
}

} // namespace OrvCodec::RowCopy
