#pragma once

#include <cstddef>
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

// Overwrites the whole storage of text (its capacity, not only its length) with zero bytes and
// leaves it empty.
void wipe(std::string& text);

} // namespace Cxx
