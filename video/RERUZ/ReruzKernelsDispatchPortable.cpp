// Processors without vector forms of the RERUZ cell kernels: the decoder takes the scalar ones.
#include "video/RERUZ/ReruzKernels.h"

namespace ReruzKernels {

const std::vector<Variant<InverseDct>>& inverseDctVariants()
{
    static const std::vector<Variant<InverseDct>> none;
    return none;
}

const std::vector<Variant<Color>>& colorVariants()
{
    static const std::vector<Variant<Color>> none;
    return none;
}

InverseDct inverseDct()
{
    return nullptr;
}

Color color()
{
    return nullptr;
}

} // namespace ReruzKernels
