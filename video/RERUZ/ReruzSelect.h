#pragma once

#include <cstdint>

// Branch-free selection for the pixel loops of the run-coded blocks, where each pixel's choice
// depends on decoded data and a branch would be mispredicted about as often as taken. Compilers
// turn a plain select in such a loop back into a branch, so the x86-64 form pins the conditional
// move; the portable form is the reference and serves other processors.
namespace ReruzSelect {

// x == y ? a : b, by a mask the compiler cannot see through.
inline uint32_t equalPortable(uint32_t x, uint32_t y, uint32_t a, uint32_t b)
{
    uint32_t mask = 0u - static_cast<uint32_t>(x == y);
    asm("" : "+r"(mask));
    return b ^ ((a ^ b) & mask);
}

inline uint32_t equal(uint32_t x, uint32_t y, uint32_t a, uint32_t b)
{
#if defined(__x86_64__)
    asm("cmpl %2, %1\n\tcmovel %3, %0" : "+r"(b) : "r"(x), "r"(y), "r"(a) : "cc");
    return b;
#else
    return equalPortable(x, y, a, b);
#endif
}

} // namespace ReruzSelect
