#pragma once

#include <cstddef>
#include <cstdint>

// Aligned buffers and plain byte copies for code that hands image or compressed bytes between
// threads: the legacy decode jobs copy a sender's bytes into such a buffer so the submitter's own
// buffer can go at once.
//
// Reentrant; any thread. Nothing here throws.
namespace Platform {
namespace Ipp {

using Ipp8u = std::uint8_t;

// Result of the calls that can refuse their arguments. Callers in the design never look at it;
// it is there for tests and for code that wants to.
enum IppStatus : int {
    ippStsNoErr = 0,
    ippStsNullPtrErr = -1,
    ippStsSizeErr = -2,
    // A step that cannot hold the row, or an argument outside what the call offers.
    ippStsStepErr = -3,
    ippStsBadArgErr = -4,
    // A resize state that was not initialised, or not for these sizes.
    ippStsContextMatchErr = -5,
};

// Alignment of every buffer from ippsMalloc_8u, enough for the widest vector loads.
constexpr std::size_t kIppAlignment = 64;

// len bytes aligned to kIppAlignment, uninitialised; null when len is not positive or memory runs
// out. The buffer belongs to the caller and goes back with ippsFree.
Ipp8u* ippsMalloc_8u(int len);

// Releases a buffer from ippsMalloc_8u (or any of this layer's allocations); null is ignored.
void ippsFree(void* ptr);

// Copies len bytes from src to dst; the ranges must not overlap. Null pointers give
// ippStsNullPtrErr and a non-positive len ippStsSizeErr, with nothing written.
IppStatus ippsCopy_8u(const Ipp8u* src, Ipp8u* dst, int len);

} // namespace Ipp
} // namespace Platform
