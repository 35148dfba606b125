#include "Crc32cSse42.h"

#include "Crc32c.h"

#include <nmmintrin.h>

#include <cstring>

#define KINETRA_SSE42 __attribute__((target("sse4.2")))

namespace Crc32cSse42 {
namespace {

KINETRA_SSE42 inline std::uint64_t word(const unsigned char* p)
{
    std::uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// One row of 32-bit pixels: two pixels a step, one step of four bytes for an odd last pixel.
KINETRA_SSE42 inline std::uint32_t row(std::uint32_t crc, const unsigned int* pixels, unsigned int columns)
{
    const auto* p = reinterpret_cast<const unsigned char*>(pixels);
    std::uint64_t c = crc;
    for (unsigned int pair = 0; pair < columns / 2; ++pair, p += 8)
        c = _mm_crc32_u64(c, word(p));
    crc = static_cast<std::uint32_t>(c);
    if (columns & 1u) {
        std::uint32_t last;
        std::memcpy(&last, p, sizeof last);
        crc = _mm_crc32_u32(crc, last);
    }
    return crc;
}

} // namespace

KINETRA_SSE42 std::uint32_t update(std::uint32_t crc, const void* data, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint64_t c = crc;
    for (; size >= 8; size -= 8, p += 8)
        c = _mm_crc32_u64(c, word(p));
    crc = static_cast<std::uint32_t>(c);
    for (; size > 0; --size, ++p)
        crc = _mm_crc32_u8(crc, *p);
    return crc;
}

KINETRA_SSE42 std::uint32_t blockCRC(const unsigned int* pixels, unsigned int rows, unsigned int columns,
                                     unsigned int pitch)
{
    if (rows == 0 || columns == 0)
        return 0;
    if (rows == 16 && columns == 16) {
        // Four independent streams over rows 0-3, 4-7, 8-11 and 12-15 keep the instruction's
        // latency hidden; the first carries the initial all-ones register.
        std::uint64_t c0 = ~0u, c1 = 0, c2 = 0, c3 = 0;
        for (unsigned int y = 0; y < 4; ++y) {
            const auto* r0 = reinterpret_cast<const unsigned char*>(pixels + static_cast<std::size_t>(y) * pitch);
            const auto* r1 = reinterpret_cast<const unsigned char*>(pixels + static_cast<std::size_t>(y + 4) * pitch);
            const auto* r2 = reinterpret_cast<const unsigned char*>(pixels + static_cast<std::size_t>(y + 8) * pitch);
            const auto* r3 = reinterpret_cast<const unsigned char*>(pixels + static_cast<std::size_t>(y + 12) * pitch);
            for (unsigned int i = 0; i < 64; i += 8) {
                c0 = _mm_crc32_u64(c0, word(r0 + i));
                c1 = _mm_crc32_u64(c1, word(r1 + i));
                c2 = _mm_crc32_u64(c2, word(r2 + i));
                c3 = _mm_crc32_u64(c3, word(r3 + i));
            }
        }
        std::uint32_t crc = static_cast<std::uint32_t>(c0);
        crc = crc32cShift256(crc) ^ static_cast<std::uint32_t>(c1);
        crc = crc32cShift256(crc) ^ static_cast<std::uint32_t>(c2);
        crc = crc32cShift256(crc) ^ static_cast<std::uint32_t>(c3);
        return ~crc;
    }
    std::uint32_t crc = ~0u;
    for (unsigned int y = 0; y < rows; ++y)
        crc = row(crc, pixels + static_cast<std::size_t>(y) * pitch, columns);
    return ~crc;
}

} // namespace Crc32cSse42
