/*
 * The block FEC codec's one arithmetic kernel: a byte region XORed into another (the parity
 * equations are sums over GF(2), so no multiply is needed). The fastest form the processor
 * offers is chosen once, at first use: AVX2, else SSE2, else the portable loop, which stays as the
 * reference the others are checked against. Pure functions, safe on any thread; the regions may
 * not overlap.
 */
#ifndef VESSA_FEC_XOR_H
#define VESSA_FEC_XOR_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*fecXorKernel_t)(uint8_t* target, const uint8_t* source, size_t length);

/* target[i] ^= source[i] for i < length, with the kernel chosen for this processor. */
void fecXorInto(uint8_t* target, const uint8_t* source, size_t length);

/* The kernels by name, for tests and benchmarks: "scalar" always, "sse2" and "avx2" when the
 * processor has them; null otherwise. */
fecXorKernel_t fecXorKernel(const char* name);
/* The name of the kernel fecXorInto uses. */
const char* fecXorKernelName(void);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_FEC_XOR_H */
