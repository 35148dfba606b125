#include "Crc32c.h"

#include "Extensions/Kinetra/VideoComponents/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include "Crc32cSse42.h"
#define KINETRA_CRC32C_SSE42 1
#endif

#include <mutex>

std::uint32_t crc32c_256[4][256];

namespace {

constexpr std::uint32_t kPolynomial = 0x82F63B78u;

std::uint32_t g_byteTable[256];

std::uint32_t rawTableUpdate(std::uint32_t crc, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        crc = (crc >> 8) ^ g_byteTable[(crc ^ bytes[i]) & 0xFF];
    return crc;
}

void fillTables()
{
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t crc = n;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (kPolynomial & (0u - (crc & 1u)));
        g_byteTable[n] = crc;
    }
    // Advancing over zero bytes is linear in the register, so each table tabulates the operator
    // for one byte position of the register.
    static const unsigned char zeros[256] = {};
    for (int k = 0; k < 4; ++k) {
        for (std::uint32_t n = 0; n < 256; ++n)
            crc32c_256[k][n] = rawTableUpdate(n << (8 * k), zeros, sizeof zeros);
    }
}

std::once_flag g_tablesOnce;

bool hardware()
{
#ifdef KINETRA_CRC32C_SSE42
    static const bool has = CpuFeatures().hasSSE4_2();
    return has;
#else
    return false;
#endif
}

} // namespace

void crc32c_init_hw()
{
    std::call_once(g_tablesOnce, fillTables);
}

std::uint32_t crc32cShift256(std::uint32_t crc)
{
    return crc32c_256[0][crc & 0xFF] ^ crc32c_256[1][(crc >> 8) & 0xFF] ^ crc32c_256[2][(crc >> 16) & 0xFF] ^
           crc32c_256[3][crc >> 24];
}

std::uint32_t crc32cTableUpdate(std::uint32_t crc, const void* data, std::size_t size)
{
    crc32c_init_hw();
    return rawTableUpdate(crc, data, size);
}

std::uint32_t crc32cTable(const void* data, std::size_t size)
{
    return ~crc32cTableUpdate(~0u, data, size);
}

bool crc32cUsesHardware()
{
    return hardware();
}

std::uint32_t crc32c(const void* data, std::size_t size)
{
    crc32c_init_hw();
#ifdef KINETRA_CRC32C_SSE42
    if (hardware())
        return ~Crc32cSse42::update(~0u, data, size);
#endif
    return crc32cTable(data, size);
}

std::uint32_t computeBlockCRCTable(const unsigned int* pixels, unsigned int rows, unsigned int columns,
                                   unsigned int pitch)
{
    if (rows == 0 || columns == 0)
        return 0;
    crc32c_init_hw();
    std::uint32_t crc = ~0u;
    for (unsigned int y = 0; y < rows; ++y)
        crc = rawTableUpdate(crc, pixels + static_cast<std::size_t>(y) * pitch, 4u * columns);
    return ~crc;
}

std::uint32_t computeBlockCRC(const unsigned int* pixels, unsigned int rows, unsigned int columns, unsigned int pitch)
{
    crc32c_init_hw();
#ifdef KINETRA_CRC32C_SSE42
    if (hardware())
        return Crc32cSse42::blockCRC(pixels, rows, columns, pitch);
#endif
    return computeBlockCRCTable(pixels, rows, columns, pitch);
}
