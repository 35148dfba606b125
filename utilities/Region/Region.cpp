// The public region functions: each takes the region lock for the whole call, so that no caller
// can corrupt the shared caches by forgetting it.
#include "Region.h"
#include "RegionOps.h"

#include <algorithm>
#include <climits>
#include <iostream>

namespace Utilities {
namespace PrivateRegionAccess {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;
using namespace RegionOps;

bool boxesOverlap(const _Box& a, const _Box& b)
{
    return a.x2 > b.x1 && a.x1 < b.x2 && a.y2 > b.y1 && a.y1 < b.y2;
}

short clamp16(int v)
{
    return static_cast<short>(std::clamp(v, SHRT_MIN, SHRT_MAX));
}

} // namespace

void init(_Region* r, _Box* box, int n)
{
    Lock lock(RegionAccess::m_regionMutex);
    RegionOps::init(r, box, n);
}

_Region* create(_Box* box, int n)
{
    Lock lock(RegionAccess::m_regionMutex);
    _Region* r = allocRegionRecord();
    if (r != &brokenRegion) {
        RegionOps::init(r, box, n);
    }
    return r;
}

void uninit(_Region* r)
{
    Lock lock(RegionAccess::m_regionMutex);
    releaseStorage(r);
}

void destroy(_Region* r)
{
    Lock lock(RegionAccess::m_regionMutex);
    freeRegionRecord(r);
}

bool copy(_Region* dst, _Region* src)
{
    Lock lock(RegionAccess::m_regionMutex);
    return RegionOps::copy(dst, src);
}

void setExtents(_Region* r)
{
    Lock lock(RegionAccess::m_regionMutex);
    RegionOps::setExtents(r);
}

bool rectAlloc(_Region* r, int n)
{
    Lock lock(RegionAccess::m_regionMutex);
    return RegionOps::rectAlloc(r, n);
}

bool intersect(_Region* dst, _Region* a, _Region* b)
{
    Lock lock(RegionAccess::m_regionMutex);
    return RegionOps::intersect(dst, a, b);
}

bool unite(_Region* dst, _Region* a, _Region* b)
{
    Lock lock(RegionAccess::m_regionMutex);
    return RegionOps::unite(dst, a, b);
}

bool uniteCoords(_Region* dst, _Region* a, short p, short q, short r, short s, containerType type)
{
    Lock lock(RegionAccess::m_regionMutex);
    // Position and size can reach past the 16-bit plane; the box is clipped to it instead of
    // wrapping round to the far side.
    _Box box;
    if (type == PositionAndSize) {
        box = {p, q, clamp16(p + r), clamp16(q + s)};
    } else {
        box = {p, q, r, s};
    }
    if (box.x1 >= box.x2 || box.y1 >= box.y2) {
        _Region none = {emptyBox, emptyData};
        return RegionOps::unite(dst, a, &none);
    }
    static _Region scratch;
    scratch = {box, nullptr};
    return RegionOps::unite(dst, a, &scratch);
}

bool subtract(_Region* dst, _Region* m, _Region* s)
{
    Lock lock(RegionAccess::m_regionMutex);
    return RegionOps::subtract(dst, m, s);
}

bool inverse(_Region* dst, _Region* r, _Box* box)
{
    Lock lock(RegionAccess::m_regionMutex);
    return RegionOps::inverse(dst, r, box);
}

bool append(_Region* dst, _Region* r)
{
    Lock lock(RegionAccess::m_regionMutex);
    return RegionOps::append(dst, r);
}

bool validate(_Region* r, bool* overlap)
{
    Lock lock(RegionAccess::m_regionMutex);
    return RegionOps::validate(r, overlap);
}

_Region* rectsToRegion(int count, _Rectangle* rects, int ordering)
{
    Lock lock(RegionAccess::m_regionMutex);
    return RegionOps::rectsToRegion(count, rects, ordering);
}

void translate(_Region* r, int dx, int dy)
{
    Lock lock(RegionAccess::m_regionMutex);
    RegionOps::translate(r, dx, dy);
}

int rectIn(_Region* r, _Box* box)
{
    Lock lock(RegionAccess::m_regionMutex);
    if (hasNoRects(r) || !boxesOverlap(r->extents, *box)) {
        return 0;
    }
    if (r->data == nullptr) {
        const _Box& e = r->extents;
        return (e.x1 <= box->x1 && e.x2 >= box->x2 && e.y1 <= box->y1 && e.y2 >= box->y2) ? 1 : 2;
    }
    bool partIn = false;
    bool partOut = false;
    int y = box->y1;
    const _Box* b = regionBoxes(r->data);
    const _Box* end = b + r->data->numRects;
    for (; b != end; ++b) {
        if (b->y2 <= y) {
            continue;
        }
        if (b->y1 > y) {
            partOut = true;
            if (partIn || b->y1 >= box->y2) {
                break;
            }
            y = b->y1;
        }
        if (b->x2 <= box->x1) {
            continue;
        }
        if (b->x1 > box->x1) {
            partOut = true;
            if (partIn) {
                break;
            }
        }
        if (b->x1 < box->x2) {
            partIn = true;
            if (partOut) {
                break;
            }
        }
        if (b->x2 >= box->x2) {
            y = b->y2;
            if (y >= box->y2) {
                break;
            }
        } else {
            partOut = true;
            break;
        }
    }
    return partIn ? (y < box->y2 ? 2 : 1) : 0;
}

bool pointIn(_Region* r, int x, int y, _Box* out)
{
    Lock lock(RegionAccess::m_regionMutex);
    const _Box& e = r->extents;
    if (hasNoRects(r) || !(x >= e.x1 && x < e.x2 && y >= e.y1 && y < e.y2)) {
        return false;
    }
    if (r->data == nullptr) {
        *out = e;
        return true;
    }
    const _Box* b = regionBoxes(r->data);
    const _Box* end = b + r->data->numRects;
    for (; b != end; ++b) {
        if (y >= b->y2) {
            continue;
        }
        if (y < b->y1 || x < b->x1) {
            return false;
        }
        if (x >= b->x2) {
            continue;
        }
        *out = *b;
        return true;
    }
    return false;
}

bool equal(_Region* a, _Region* b)
{
    Lock lock(RegionAccess::m_regionMutex);
    const _Box& ea = a->extents;
    const _Box& eb = b->extents;
    if (ea.x1 != eb.x1 || ea.y1 != eb.y1 || ea.x2 != eb.x2 || ea.y2 != eb.y2) {
        return false;
    }
    const int n = count(a);
    if (n != count(b)) {
        return false;
    }
    const _Box* ba = boxes(a);
    const _Box* bb = boxes(b);
    for (int i = 0; i < n; ++i) {
        if (ba[i].x1 != bb[i].x1 || ba[i].y1 != bb[i].y1 || ba[i].x2 != bb[i].x2 || ba[i].y2 != bb[i].y2) {
            return false;
        }
    }
    return true;
}

bool valid(_Region* r)
{
    Lock lock(RegionAccess::m_regionMutex);
    const _Box& e = r->extents;
    if (e.x1 > e.x2 || e.y1 > e.y2) {
        return false;
    }
    const int n = count(r);
    if (n == 0) {
        return e.x1 == e.x2 && e.y1 == e.y2 && (r->data == emptyData || r->data->size > 0);
    }
    if (n == 1) {
        return r->data == nullptr;
    }
    const _Box* b = regionBoxes(r->data);
    _Box box = {b[0].x1, b[0].y1, b[n - 1].x2, b[n - 1].y2};
    for (int i = 0; i < n; ++i) {
        if (b[i].x1 >= b[i].x2 || b[i].y1 >= b[i].y2) {
            return false;
        }
        box.x1 = std::min(box.x1, b[i].x1);
        box.x2 = std::max(box.x2, b[i].x2);
        if (i == 0) {
            continue;
        }
        if (b[i].y1 < b[i - 1].y1) {
            return false;
        }
        if (b[i].y1 == b[i - 1].y1 && (b[i].y2 != b[i - 1].y2 || b[i].x1 < b[i - 1].x2)) {
            return false;
        }
    }
    box.y2 = b[n - 1].y2;
    return box.x1 == e.x1 && box.y1 == e.y1 && box.x2 == e.x2 && box.y2 == e.y2;
}

bool notEmpty(_Region* r)
{
    Lock lock(RegionAccess::m_regionMutex);
    return r->data == nullptr || r->data->numRects != 0;
}

bool broken(_Region* r)
{
    Lock lock(RegionAccess::m_regionMutex);
    return isBroken(r);
}

void empty(_Region* r)
{
    Lock lock(RegionAccess::m_regionMutex);
    releaseStorage(r);
    r->extents.x2 = r->extents.x1;
    r->extents.y2 = r->extents.y1;
    r->data = emptyData;
}

void reset(_Region* r, _Box* box)
{
    Lock lock(RegionAccess::m_regionMutex);
    releaseStorage(r);
    r->extents = *box;
    r->data = nullptr;
}

_Box* extentsBox(_Region* r)
{
    return &r->extents;
}

int area(_Region* r)
{
    Lock lock(RegionAccess::m_regionMutex);
    if (hasNoRects(r)) {
        return 0;
    }
    long long sum = 0;
    const _Box* b = boxes(r);
    for (int i = 0, n = count(r); i < n; ++i) {
        sum += static_cast<long long>(b[i].x2 - b[i].x1) * (b[i].y2 - b[i].y1);
    }
    return static_cast<int>(std::min<long long>(sum, INT_MAX));
}

int findMaxBand(_Region* r)
{
    Lock lock(RegionAccess::m_regionMutex);
    const int n = count(r);
    if (n <= 1) {
        return n;
    }
    const _Box* b = regionBoxes(r->data);
    int best = 0;
    for (int i = 0; i < n;) {
        int j = i;
        while (j < n && b[j].y1 == b[i].y1) {
            ++j;
        }
        best = std::max(best, j - i);
        i = j;
    }
    return best;
}

bool dataCopy(_Region* dst, _Region* src)
{
    Lock lock(RegionAccess::m_regionMutex);
    if (dst == src || dst->data != nullptr) {
        return true;
    }
    if (src->data != nullptr && src->data->size > 0) {
        _RegionData* data = allocData(src->data->numRects);
        if (data == nullptr) {
            return makeBroken(dst);
        }
        data->numRects = src->data->numRects;
        dst->data = data;
    }
    return true;
}

bool optimize(_Region* dst, _Region* src)
{
    Lock lock(RegionAccess::m_regionMutex);
    return RegionOps::optimize(dst, src);
}

bool isCopyRegionListEmpty(std::vector<_CopyRegion>*& list)
{
    Lock lock(RegionAccess::m_regionMutex);
    if (list == nullptr) {
        return true;
    }
    for (const _CopyRegion& entry : *list) {
        const _Region* r = entry.second;
        if (r == nullptr) {
            continue;
        }
        if (r->data == nullptr || r->data->numRects > 0) {
            return false;
        }
    }
    return true;
}

int printRegion(_Region* r, displayRegion mode)
{
    Lock lock(RegionAccess::m_regionMutex);
    const int n = count(r);
    const int size = r->data != nullptr ? r->data->size : 0;
    const _Box& e = r->extents;
    std::cerr << "    num: " << n << " size: " << size << ": "
              << "extents x,y,w,h: " << e.x1 << ' ' << e.y1 << ' ' << (e.x2 - e.x1) << ' ' << (e.y2 - e.y1)
              << std::endl;
    if (mode == RegionAndRects) {
        const _Box* b = boxes(r);
        for (int i = 0; i < n; ++i) {
            std::cerr << "    Rect" << (i + 1) << " x,y,w,h: " << b[i].x1 << ' ' << b[i].y1 << ' '
                      << (b[i].x2 - b[i].x1) << ' ' << (b[i].y2 - b[i].y1) << std::endl;
        }
    }
    return n;
}

int numRects(const _Region* r)
{
    return count(r);
}

const _Box* rects(const _Region* r)
{
    return boxes(const_cast<_Region*>(r));
}

} // namespace PrivateRegionAccess
} // namespace Utilities
