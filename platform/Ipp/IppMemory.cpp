#include "IppMemory.h"

#include <cstdlib>
#include <cstring>

namespace Platform {
namespace Ipp {

Ipp8u* ippsMalloc_8u(int len)
{
    if (len <= 0)
        return nullptr;
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (static_cast<std::size_t>(len) + kIppAlignment - 1) / kIppAlignment * kIppAlignment;
    return static_cast<Ipp8u*>(std::aligned_alloc(kIppAlignment, rounded));
}

void ippsFree(void* ptr)
{
    std::free(ptr);
}

IppStatus ippsCopy_8u(const Ipp8u* src, Ipp8u* dst, int len)
{
    if (src == nullptr || dst == nullptr)
        return ippStsNullPtrErr;
    if (len <= 0)
        return ippStsSizeErr;
    std::memcpy(dst, src, static_cast<std::size_t>(len));
    return ippStsNoErr;
}

} // namespace Ipp
} // namespace Platform
