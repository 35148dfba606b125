#pragma once

// The vector library's memory calls as the decoders use them: buffers aligned for vector loads,
// and a plain byte copy. Callable from any thread; a buffer from ippsMalloc_8u is released with
// ippsFree only.

typedef unsigned char Ipp8u;
typedef int IppStatus;

enum : IppStatus { ippStsNoErr = 0, ippStsNullPtrErr = -8, ippStsSizeErr = -6 };

// A buffer of `length` bytes aligned to 64 bytes, or null when `length` is not positive or
// memory is exhausted.
Ipp8u* ippsMalloc_8u(int length);

// Releases a buffer from ippsMalloc_8u; null is ignored.
void ippsFree(void* buffer);

// Copies `length` bytes; ippStsNullPtrErr for a null pointer, ippStsSizeErr for a length below 1.
IppStatus ippsCopy_8u(const Ipp8u* source, Ipp8u* destination, int length);
