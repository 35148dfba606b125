#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32C (Castagnoli, reflected polynomial 0x82F63B78, register started at all ones and the result
// inverted; the CRC of iSCSI), over bytes and over rectangles of 32-bit pixels. The dispatching
// calls use the processor's CRC32 instruction when it has SSE4.2 and the table form otherwise;
// both give the same values. Every call is reentrant once crc32c_init_hw has run (the dispatching
// calls run it themselves, once per process).

// Advances a raw register (no inversion either side) over the bytes, one table step a byte: the
// reference form.
std::uint32_t crc32cTableUpdate(std::uint32_t crc, const void* data, std::size_t size);
// The CRC-32C of the bytes by the table form; "123456789" gives 0xE3069283.
std::uint32_t crc32cTable(const void* data, std::size_t size);
// The CRC-32C of the bytes, on the instruction when the processor has it.
std::uint32_t crc32c(const void* data, std::size_t size);

// The CRC-32C of a rectangle of 32-bit pixels read row by row, each row contributing exactly its
// columns in memory order; pitch is the distance between row starts in pixels. Zero rows or
// columns give 0 (the CRC of no bytes).
std::uint32_t computeBlockCRC(const unsigned int* pixels, unsigned int rows, unsigned int columns, unsigned int pitch);
// The same by the table form.
std::uint32_t computeBlockCRCTable(const unsigned int* pixels, unsigned int rows, unsigned int columns,
                                   unsigned int pitch);
// Whether the dispatching calls use the instruction.
bool crc32cUsesHardware();

// Advance a raw register over 256 zero bytes: XOR of crc32c_256[k][byte k of the register] for the
// four bytes. Lets four CRCs over consecutive 256-byte quarters be joined into one.
extern std::uint32_t crc32c_256[4][256];
// Fills crc32c_256 and the byte table; safe to call from any thread, fills once.
void crc32c_init_hw();
std::uint32_t crc32cShift256(std::uint32_t crc);
