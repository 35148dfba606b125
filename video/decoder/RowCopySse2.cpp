#include "video/decoder/RowCopy.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace OrvCodec {

namespace {

// One row: the bytes up to the target's next 16-byte boundary and the last partial block by
// memcpy, the blocks between with stores that bypass the cache.
void streamRow(std::uint8_t* target, const std::uint8_t* source, std::size_t bytes)
{
    const std::size_t head = std::min(bytes, (16 - reinterpret_cast<std::uintptr_t>(target) % 16) % 16);
    std::memcpy(target, source, head);
    std::size_t done = head;
    for (; done + 64 <= bytes; done += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + done));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + done + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + done + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + done + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(target + done), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(target + done + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(target + done + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(target + done + 48), d);
    }
    for (; done + 16 <= bytes; done += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(target + done),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + done)));
    std::memcpy(target + done, source + done, bytes - done);
}

} // namespace

void copyRows(std::uint8_t* target, std::size_t targetStride, const std::uint8_t* source, std::size_t sourceStride,
              std::size_t rowBytes, std::size_t rows)
{
    if (rowBytes * rows < kStreamingBytes) {
        for (std::size_t row = 0; row < rows; ++row)
            std::memcpy(target + row * targetStride, source + row * sourceStride, rowBytes);
        return;
    }
    for (std::size_t row = 0; row < rows; ++row)
        streamRow(target + row * targetStride, source + row * sourceStride, rowBytes);
    // Streaming stores are weakly ordered: whoever reads the frame next must see them all.
    _mm_sfence();
}

} // namespace OrvCodec
