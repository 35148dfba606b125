#include "video/decoder/RowCopy.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace OrvCodec::RowCopy {

void copyScalar(std::uint8_t* target, std::size_t targetStride, const std::uint8_t* source, std::size_t sourceStride,
                std::size_t rowBytes, std::size_t rows)
{
    for (std::size_t row = 0; row < rows; ++row)
        std::memcpy(target + row * targetStride, source + row * sourceStride, rowBytes);
}

#if defined(__SSE2__)

namespace {

// One row: an ordinary copy up to the first cache line boundary of the target, then whole lines
// streamed, 64 bytes a step, and the rest ordinary again. A streamed line that is not whole would
// cost a read of it after all.
inline void streamRow(std::uint8_t* target, const std::uint8_t* source, std::size_t bytes)
{
    const std::size_t head = std::min(bytes, (64 - (reinterpret_cast<std::uintptr_t>(target) & 63)) & 63);
    std::memcpy(target, source, head);
    target += head;
    source += head;
    bytes -= head;
    auto* out = reinterpret_cast<__m128i*>(target);
    const auto* in = reinterpret_cast<const __m128i*>(source);
    for (; bytes >= 64; bytes -= 64, out += 4, in += 4) {
        const __m128i a = _mm_loadu_si128(in), b = _mm_loadu_si128(in + 1);
        const __m128i c = _mm_loadu_si128(in + 2), d = _mm_loadu_si128(in + 3);
        _mm_stream_si128(out, a);
        _mm_stream_si128(out + 1, b);
        _mm_stream_si128(out + 2, c);
        _mm_stream_si128(out + 3, d);
    }
    std::memcpy(out, in, bytes);
}

} // namespace

void copyStreaming(std::uint8_t* target, std::size_t targetStride, const std::uint8_t* source, std::size_t sourceStride,
                   std::size_t rowBytes, std::size_t rows)
{
    for (std::size_t row = 0; row < rows; ++row)
        streamRow(target + row * targetStride, source + row * sourceStride, rowBytes);
    _mm_sfence();
}

#else

void copyStreaming(std::uint8_t* target, std::size_t targetStride, const std::uint8_t* source, std::size_t sourceStride,
                   std::size_t rowBytes, std::size_t rows)
{
    copyScalar(target, targetStride, source, sourceStride, rowBytes, rows);
}

#endif

} // namespace OrvCodec::RowCopy
