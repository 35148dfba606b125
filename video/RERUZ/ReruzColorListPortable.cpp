// Processors without a vector form of the colour list's search take the scalar one.
#include "video/RERUZ/ReruzColorList.h"

namespace ReruzColorList {

uint32_t find(const uint32_t* list, uint32_t c)
{
    return findScalar(list, c);
}

} // namespace ReruzColorList
