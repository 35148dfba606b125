// Processors without vector forms of the RERUZ encoder kernels: the encoder takes the scalar ones.
#include "Extensions/Kinetra/Encoders/RERUZ/ReruzEncoderKernels.h"

namespace ReruzEncoderKernels {

const std::vector<Variant<ForwardDct>>& forwardDctVariants()
{
    static const std::vector<Variant<ForwardDct>> none;
    return none;
}

ForwardDct forwardDct()
{
    return nullptr;
}

const std::vector<Variant<QuantisedDct>>& quantisedDctVariants()
{
    static const std::vector<Variant<QuantisedDct>> none;
    return none;
}

QuantisedDct quantisedDct()
{
    return nullptr;
}

} // namespace ReruzEncoderKernels

namespace ReruzEncoderKernels {

const std::vector<CellKernels>& cellKernelVariants()
{
    static const std::vector<CellKernels> none;
    return none;
}

const CellKernels& cellKernels()
{
    return cellKernelsScalar();
}

} // namespace ReruzEncoderKernels
