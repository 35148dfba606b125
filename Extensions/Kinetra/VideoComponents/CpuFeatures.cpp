#include "CpuFeatures.h"

#include <cpuid.h>

CpuFeatures::CpuFeatures()
{
    getCpuFeatures();
}

void CpuFeatures::getCpuFeatures()
{
    m_sse = m_sse2 = m_sse42 = false;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // Leaf 0 answers the highest leaf; without leaf 1 the processor states no feature bits.
    __cpuid(0, eax, ebx, ecx, edx);
    if (eax == 0)
        return;
    __cpuid(1, eax, ebx, ecx, edx);
    m_sse = (edx & (1u << 25)) != 0;
    m_sse2 = (edx & (1u << 26)) != 0;
    m_sse42 = (ecx & (1u << 20)) != 0;
}
