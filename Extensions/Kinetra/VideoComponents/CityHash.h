#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Kinetra {

// The 64-bit CityHash of a byte string, in the form LLVM's libc++ gives std::hash<std::string>
// on 64-bit machines (it differs from the first published CityHash for 4 to 8 bytes and above 64
// bytes). Codec keys are built on it and travel between sender and receiver, so it is written out
// here rather than taken from the standard library, whose string hash differs between
// implementations. Words are read little-endian on every host. Pure; any thread.
std::uint64_t cityHash64(std::string_view bytes);

} // namespace Kinetra
