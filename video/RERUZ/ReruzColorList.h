#pragma once

#include <cstdint>

// The search of the coders' list of recent colours. The scalar form is the reference; the vector
// form (one source per instruction set, the build picks the one for its processor, the scalar
// form elsewhere) matches it exactly.
namespace ReruzColorList {

constexpr uint32_t kLength = 16;

// The index of the first of the kLength colours of list equal to c in all 32 bits, or kLength.
uint32_t findScalar(const uint32_t* list, uint32_t c);
uint32_t find(const uint32_t* list, uint32_t c);

} // namespace ReruzColorList
