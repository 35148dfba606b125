#include "transport/src/blockfec/fecXor.h"

#include <stdatomic.h>
#include <string.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define FEC_XOR_X86 1
#endif

static void xorScalar(uint8_t* target, const uint8_t* source, size_t length)
{
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t a, b;
        memcpy(&a, target + i, 8);
        memcpy(&b, source + i, 8);
        a ^= b;
        memcpy(target + i, &a, 8);
    }
    for (; i < length; ++i) {
        target[i] ^= source[i];
    }
}

#ifdef FEC_XOR_X86
__attribute__((target("sse2"))) static void xorSse2(uint8_t* target, const uint8_t* source, size_t length)
{
    size_t i = 0;
    for (; i + 64 <= length; i += 64) {
        for (size_t j = 0; j < 64; j += 16) {
            __m128i a = _mm_loadu_si128((const __m128i*)(target + i + j));
            __m128i b = _mm_loadu_si128((const __m128i*)(source + i + j));
            _mm_storeu_si128((__m128i*)(target + i + j), _mm_xor_si128(a, b));
        }
    }
    for (; i + 16 <= length; i += 16) {
        __m128i a = _mm_loadu_si128((const __m128i*)(target + i));
        __m128i b = _mm_loadu_si128((const __m128i*)(source + i));
        _mm_storeu_si128((__m128i*)(target + i), _mm_xor_si128(a, b));
    }
    xorScalar(target + i, source + i, length - i);
}

__attribute__((target("avx2"))) static void xorAvx2(uint8_t* target, const uint8_t* source, size_t length)
{
    size_t i = 0;
    for (; i + 128 <= length; i += 128) {
        for (size_t j = 0; j < 128; j += 32) {
            __m256i a = _mm256_loadu_si256((const __m256i*)(target + i + j));
            __m256i b = _mm256_loadu_si256((const __m256i*)(source + i + j));
            _mm256_storeu_si256((__m256i*)(target + i + j), _mm256_xor_si256(a, b));
        }
    }
    for (; i + 32 <= length; i += 32) {
        __m256i a = _mm256_loadu_si256((const __m256i*)(target + i));
        __m256i b = _mm256_loadu_si256((const __m256i*)(source + i));
        _mm256_storeu_si256((__m256i*)(target + i), _mm256_xor_si256(a, b));
    }
    xorSse2(target + i, source + i, length - i);
}
#endif

fecXorKernel_t fecXorKernel(const char* name)
{
    if (name == NULL) {
        return NULL;
    }
    if (strcmp(name, "scalar") == 0) {
        return xorScalar;
    }
#ifdef FEC_XOR_X86
    __builtin_cpu_init();
    if (strcmp(name, "sse2") == 0 && __builtin_cpu_supports("sse2")) {
        return xorSse2;
    }
    if (strcmp(name, "avx2") == 0 && __builtin_cpu_supports("avx2")) {
        return xorAvx2;
    }
#endif
    return NULL;
}

static const char* bestName(void)
{
    static const char* const order[] = {"avx2", "sse2"};
    for (size_t i = 0; i < sizeof(order) / sizeof(order[0]); ++i) {
        if (fecXorKernel(order[i]) != NULL) {
            return order[i];
        }
    }
    return "scalar";
}

/* Chosen once; a race between first callers only picks the same kernel twice. */
static _Atomic(fecXorKernel_t) s_kernel;
static const char* _Atomic s_kernelName;

static fecXorKernel_t chosenKernel(void)
{
    fecXorKernel_t kernel = atomic_load_explicit(&s_kernel, memory_order_acquire);
    if (kernel == NULL) {
        const char* name = bestName();
        atomic_store_explicit(&s_kernelName, name, memory_order_relaxed);
        kernel = fecXorKernel(name);
        atomic_store_explicit(&s_kernel, kernel, memory_order_release);
    }
    return kernel;
}

void fecXorInto(uint8_t* target, const uint8_t* source, size_t length)
{
    chosenKernel()(target, source, length);
}

const char* fecXorKernelName(void)
{
    chosenKernel();
    return atomic_load_explicit(&s_kernelName, memory_order_relaxed);
}
