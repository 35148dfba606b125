#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Random texts for protocol nonces and a byte fill the optimiser cannot drop. Any thread.
namespace Cxx {

// One byte from a generator seeded afresh from the system's random device.
unsigned char generateChar();

// 2 * count lower-case hexadecimal digits of random bytes; empty for 0.
std::string generateHex(unsigned count);

// The standard byte fill, reached through a volatile pointer so that wiping a secret just before
// its storage is released is never optimised away.
extern void* (*volatile memset_func)(void*, int, std::size_t);

// A uniform integer in [min, max], both ends included, from one process-wide 64-bit Mersenne
// twister whose whole state is seeded once from the system's random device. Draws are serialised,
// so any thread may call it. Not for secrets: the generator's output can be predicted from enough
// of it. Instantiated for std::uint64_t.
template <typename T> T randomNumber(T min, T max);

// A 36-character identifier in the 8-4-4-4-12 layout of lowercase hexadecimal digits, from two
// draws of randomNumber (no version or variant bits). Names per-connection objects.
std::string generateUUID();

// Overwrites the whole storage of text (its capacity, not only its length) with zero bytes and
// leaves it empty.
void wipe(std::string& text);

} // namespace Cxx
