// Processors without a vector form of the context step take the portable one.
#include "video/RERUZ/ReruzContexts.h"

namespace ReruzContexts {

void nearestColors(uint32_t n, uint32_t* p, uint32_t m, const uint32_t* palette)
{
    nearestColorsPortable(n, p, m, palette);
}

void nearestColors(uint32_t n0, uint32_t* p0, uint32_t n1, uint32_t* p1, uint32_t m, const uint32_t* palette)
{
    nearestColorsPortable(n0, p0, m, palette);
    nearestColorsPortable(n1, p1, m, palette);
}

} // namespace ReruzContexts
