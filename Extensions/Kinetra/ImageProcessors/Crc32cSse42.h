#pragma once

#include <cstddef>
#include <cstdint>

// The CRC-32C forms on the SSE4.2 CRC32 instruction (x86 only). Callers make sure the processor has
// SSE4.2 and that crc32c_init_hw has run; Crc32c.h chooses between these and the table form.
namespace Crc32cSse42 {

// Advances a raw register (no inversion either side) over the bytes.
std::uint32_t update(std::uint32_t crc, const void* data, std::size_t size);
// computeBlockCRC's contract. A full 16 x 16 block runs four instruction streams over its four
// 256-byte quarters and joins them with crc32c_256.
std::uint32_t blockCRC(const unsigned int* pixels, unsigned int rows, unsigned int columns, unsigned int pitch);

} // namespace Crc32cSse42
