#include "platform/Ipp/IppMemory.h"

#include <cstdlib>
#include <cstring>

namespace {
// One cache line, which also covers the widest vector registers.
constexpr size_t kAlignment = 64;
} // namespace

Ipp8u* ippsMalloc_8u(int length)
{
    if (length <= 0)
        return nullptr;
    void* buffer = nullptr;
    if (posix_memalign(&buffer, kAlignment, static_cast<size_t>(length)) != 0)
        return nullptr;
    return static_cast<Ipp8u*>(buffer);
}

void ippsFree(void* buffer)
{
    std::free(buffer);
}

IppStatus ippsCopy_8u(const Ipp8u* source, Ipp8u* destination, int length)
{
    if (source == nullptr || destination == nullptr)
        return ippStsNullPtrErr;
    if (length <= 0)
        return ippStsSizeErr;
    std::memcpy(destination, source, static_cast<size_t>(length));
    return ippStsNoErr;
}
