// Processors without vector forms of the ZaDore block kernels take the scalar ones.
#include "video/ZaDore/ZaDoreKernels.h"

namespace ZaDoreKernels {

const std::vector<Variant<InverseTransform>>& inverseTransformVariants()
{
    static const std::vector<Variant<InverseTransform>> none;
    return none;
}

const std::vector<Variant<Color>>& colorVariants()
{
    static const std::vector<Variant<Color>> none;
    return none;
}

InverseTransform inverseTransform()
{
    return inverseTransformScalar;
}

Color color()
{
    return colorScalar;
}

} // namespace ZaDoreKernels
