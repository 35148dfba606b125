#pragma once

// The region algebra without the lock: the public functions of Region.h take the region lock
// and call these. Only the region sources include this header.

#include "Region.h"

namespace Utilities {
namespace RegionOps {

inline int count(const _Region* r)
{
    return r->data != nullptr ? r->data->numRects : 1;
}
inline _Box* boxes(_Region* r)
{
    return r->data != nullptr ? regionBoxes(r->data) : &r->extents;
}
inline bool isBroken(const _Region* r)
{
    return r->data == brokenData;
}
inline bool hasNoRects(const _Region* r)
{
    return r->data != nullptr && r->data->numRects == 0;
}
inline void releaseStorage(_Region* r)
{
    if (r->data != nullptr && r->data->size > 0) {
        PrivateRegionAccess::freeData(r->data);
    }
}
// Releases the storage and marks r broken; always false, for `return makeBroken(r);`.
bool makeBroken(_Region* r);

void init(_Region* r, _Box* box, int n);
bool copy(_Region* dst, _Region* src);
void setExtents(_Region* r);
bool rectAlloc(_Region* r, int n);
bool intersect(_Region* dst, _Region* a, _Region* b);
bool unite(_Region* dst, _Region* a, _Region* b, bool* overlap = nullptr);
bool subtract(_Region* dst, _Region* m, _Region* s);
bool inverse(_Region* dst, _Region* r, _Box* box);
bool append(_Region* dst, _Region* r);
bool validate(_Region* r, bool* overlap);
_Region* rectsToRegion(int count, _Rectangle* rects, int ordering);
void translate(_Region* r, int dx, int dy);
bool optimize(_Region* dst, _Region* src);

} // namespace RegionOps
} // namespace Utilities
