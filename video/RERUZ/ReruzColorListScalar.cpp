/*
 * Scans upward, testing the bound first so list[kLength] is never read.
 */
#include "video/RERUZ/ReruzColorList.h"

namespace ReruzColorList {

uint32_t findScalar(const uint32_t* list, uint32_t c)
{
    uint32_t i = 0;
    while (i < kLength && list[i] != c)
        ++i;
    return i;
}

} // namespace ReruzColorList
