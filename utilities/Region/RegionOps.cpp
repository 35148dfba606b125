// The band sweep and the set operations built on it. Regions stay canonical: boxes of a band
// never touch and vertically touching bands never repeat the same spans, so two regions
// covering the same pixels hold the same boxes.
#include "RegionOps.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Utilities {
namespace RegionOps {

namespace {

using PrivateRegionAccess::allocData;
using PrivateRegionAccess::freeData;

bool overlaps(const _Box& a, const _Box& b)
{
    return a.x2 > b.x1 && a.x1 < b.x2 && a.y2 > b.y1 && a.y1 < b.y2;
}

bool subsumes(const _Box& r1, const _Box& r2)
{
    return r1.x1 <= r2.x1 && r1.x2 >= r2.x2 && r1.y1 <= r2.y1 && r1.y2 >= r2.y2;
}

bool addBox(_Region* dst, int x1, int y1, int x2, int y2)
{
    if (dst->data == nullptr || dst->data->numRects >= dst->data->size) {
        if (!rectAlloc(dst, 1)) {
            return false;
        }
    }
    _Box& b = regionBoxes(dst->data)[dst->data->numRects++];
    b.x1 = static_cast<short>(x1);
    b.y1 = static_cast<short>(y1);
    b.x2 = static_cast<short>(x2);
    b.y2 = static_cast<short>(y2);
    return true;
}

// Merges the band starting at curStart into the one before it when both have the same spans
// and touch; returns where the previous band now starts.
int coalesce(_Region* dst, int prevStart, int curStart)
{
    const int curCount = dst->data->numRects - curStart;
    if (curCount == 0 || curCount != curStart - prevStart) {
        return curStart;
    }
    _Box* prev = regionBoxes(dst->data) + prevStart;
    _Box* cur = regionBoxes(dst->data) + curStart;
    if (prev->y2 != cur->y1) {
        return curStart;
    }
    for (int i = 0; i < curCount; ++i) {
        if (prev[i].x1 != cur[i].x1 || prev[i].x2 != cur[i].x2) {
            return curStart;
        }
    }
    const short y2 = cur->y2;
    for (int i = 0; i < curCount; ++i) {
        prev[i].y2 = y2;
    }
    dst->data->numRects -= curCount;
    return prevStart;
}

bool appendBand(_Region* dst, const _Box* r, const _Box* end, int top, int bottom)
{
    for (; r != end; ++r) {
        if (!addBox(dst, r->x1, top, r->x2, bottom)) {
            return false;
        }
    }
    return true;
}

const _Box* bandEnd(const _Box* r, const _Box* end)
{
    const short y1 = r->y1;
    while (r != end && r->y1 == y1) {
        ++r;
    }
    return r;
}

using OverlapProc = bool (*)(_Region*, const _Box*, const _Box*, const _Box*, const _Box*, int, int, bool*);

bool intersectO(_Region* dst, const _Box* r1, const _Box* r1End, const _Box* r2, const _Box* r2End, int y1, int y2,
                bool*)
{
    // The hottest loop of the display path: boxes are written through a local cursor and the
    // count is stored once at the end, growing the block only when the cursor reaches its end.
    _RegionData* data = dst->data;
    _Box* out = regionBoxes(data) + data->numRects;
    _Box* limit = regionBoxes(data) + data->size;
    do {
        const short x1 = std::max(r1->x1, r2->x1);
        const short x2 = std::min(r1->x2, r2->x2);
        if (x1 < x2) {
            if (out == limit) {
                data->numRects = static_cast<int>(out - regionBoxes(data));
                if (!rectAlloc(dst, 1)) {
                    return false;
                }
                data = dst->data;
                out = regionBoxes(data) + data->numRects;
                limit = regionBoxes(data) + data->size;
            }
            *out++ = {x1, static_cast<short>(y1), x2, static_cast<short>(y2)};
        }
        // Which side ends first is data-dependent; advancing by the comparisons' values keeps
        // the loop free of branches the processor cannot predict.
        const bool end1 = r1->x2 == x2;
        const bool end2 = r2->x2 == x2;
        r1 += end1;
        r2 += end2;
    } while (r1 != r1End && r2 != r2End);
    data->numRects = static_cast<int>(out - regionBoxes(data));
    return true;
}

bool unionO(_Region* dst, const _Box* r1, const _Box* r1End, const _Box* r2, const _Box* r2End, int y1, int y2,
            bool* overlap)
{
    int x1;
    int x2;
    if (r1->x1 < r2->x1) {
        x1 = r1->x1;
        x2 = r1->x2;
        ++r1;
    } else {
        x1 = r2->x1;
        x2 = r2->x2;
        ++r2;
    }
    auto merge = [&](const _Box*& r) {
        if (r->x1 <= x2) {
            if (r->x1 < x2 && overlap != nullptr) {
                *overlap = true;
            }
            x2 = std::max<int>(x2, r->x2);
        } else {
            if (!addBox(dst, x1, y1, x2, y2)) {
                return false;
            }
            x1 = r->x1;
            x2 = r->x2;
        }
        ++r;
        return true;
    };
    while (r1 != r1End && r2 != r2End) {
        if (!(r1->x1 < r2->x1 ? merge(r1) : merge(r2))) {
            return false;
        }
    }
    while (r1 != r1End) {
        if (!merge(r1)) {
            return false;
        }
    }
    while (r2 != r2End) {
        if (!merge(r2)) {
            return false;
        }
    }
    return addBox(dst, x1, y1, x2, y2);
}

bool subtractO(_Region* dst, const _Box* r1, const _Box* r1End, const _Box* r2, const _Box* r2End, int y1, int y2,
               bool*)
{
    int x1 = r1->x1;
    auto nextMinuend = [&]() {
        ++r1;
        if (r1 != r1End) {
            x1 = r1->x1;
        }
    };
    do {
        if (r2->x2 <= x1) {
            ++r2;
        } else if (r2->x1 <= x1) {
            x1 = r2->x2;
            if (x1 >= r1->x2) {
                nextMinuend();
            } else {
                ++r2;
            }
        } else if (r2->x1 < r1->x2) {
            if (!addBox(dst, x1, y1, r2->x1, y2)) {
                return false;
            }
            x1 = r2->x2;
            if (x1 >= r1->x2) {
                nextMinuend();
            } else {
                ++r2;
            }
        } else {
            if (r1->x2 > x1 && !addBox(dst, x1, y1, r1->x2, y2)) {
                return false;
            }
            nextMinuend();
        }
    } while (r1 != r1End && r2 != r2End);
    while (r1 != r1End) {
        if (!addBox(dst, x1, y1, r1->x2, y2)) {
            return false;
        }
        nextMinuend();
    }
    return true;
}

// The band sweep over a and b into dst. overlapProc handles the parts where both have boxes;
// the appendNon flags say whether parts covered by only one operand are kept.
bool regionOp(_Region* dst, _Region* a, _Region* b, OverlapProc overlapProc, bool appendNonA, bool appendNonB,
              bool* overlap)
{
    if (isBroken(a) || isBroken(b)) {
        return makeBroken(dst);
    }
    // Taken before dst changes, since dst may be a or b.
    const int na = count(a);
    const int nb = count(b);
    const _Box* r1 = boxes(a);
    const _Box* r2 = boxes(b);
    const _Box* r1End = r1 + na;
    const _Box* r2End = r2 + nb;

    _RegionData* oldData = nullptr;
    if ((dst == a && na > 1) || (dst == b && nb > 1)) {
        oldData = dst->data;
        dst->data = emptyData;
    } else if (dst->data == nullptr || dst->data->size <= 0) {
        dst->data = emptyData;
    } else {
        dst->data->numRects = 0;
    }

    const int wanted = 2 * std::max(na, nb);
    if (dst->data->size < wanted && !rectAlloc(dst, wanted)) {
        freeData(oldData);
        return false;
    }

    auto fail = [&]() {
        freeData(oldData);
        return makeBroken(dst);
    };

    int ybot = std::min(r1->y1, r2->y1);
    int prevBand = 0;
    while (r1 != r1End && r2 != r2End) {
        const _Box* r1BandEnd = bandEnd(r1, r1End);
        const _Box* r2BandEnd = bandEnd(r2, r2End);
        int ytop;
        if (r1->y1 < r2->y1) {
            if (appendNonA) {
                const int top = std::max<int>(r1->y1, ybot);
                const int bot = std::min(r1->y2, r2->y1);
                if (top != bot) {
                    const int curBand = dst->data->numRects;
                    if (!appendBand(dst, r1, r1BandEnd, top, bot)) {
                        return fail();
                    }
                    prevBand = coalesce(dst, prevBand, curBand);
                }
            }
            ytop = r2->y1;
        } else if (r2->y1 < r1->y1) {
            if (appendNonB) {
                const int top = std::max<int>(r2->y1, ybot);
                const int bot = std::min(r2->y2, r1->y1);
                if (top != bot) {
                    const int curBand = dst->data->numRects;
                    if (!appendBand(dst, r2, r2BandEnd, top, bot)) {
                        return fail();
                    }
                    prevBand = coalesce(dst, prevBand, curBand);
                }
            }
            ytop = r1->y1;
        } else {
            ytop = r1->y1;
        }

        ybot = std::min(r1->y2, r2->y2);
        if (ybot > ytop) {
            const int curBand = dst->data->numRects;
            if (!overlapProc(dst, r1, r1BandEnd, r2, r2BandEnd, ytop, ybot, overlap)) {
                return fail();
            }
            prevBand = coalesce(dst, prevBand, curBand);
        }
        if (r1->y2 == ybot) {
            r1 = r1BandEnd;
        }
        if (r2->y2 == ybot) {
            r2 = r2BandEnd;
        }
    }

    auto appendRest = [&](const _Box* r, const _Box* end) {
        const _Box* rBandEnd = bandEnd(r, end);
        const int curBand = dst->data->numRects;
        if (!appendBand(dst, r, rBandEnd, std::max<int>(r->y1, ybot), r->y2)) {
            return false;
        }
        coalesce(dst, prevBand, curBand);
        for (r = rBandEnd; r != end; ++r) {
            if (!addBox(dst, r->x1, r->y1, r->x2, r->y2)) {
                return false;
            }
        }
        return true;
    };
    if (r1 != r1End && appendNonA) {
        if (!appendRest(r1, r1End)) {
            return fail();
        }
    } else if (r2 != r2End && appendNonB) {
        if (!appendRest(r2, r2End)) {
            return fail();
        }
    }

    freeData(oldData);

    if (dst->data->numRects == 0) {
        releaseStorage(dst);
        dst->data = emptyData;
    } else if (dst->data->numRects == 1) {
        dst->extents = regionBoxes(dst->data)[0];
        releaseStorage(dst);
        dst->data = nullptr;
    }
    return true;
}

void makeEmpty(_Region* r, _RegionData* marker)
{
    releaseStorage(r);
    r->extents.x2 = r->extents.x1;
    r->extents.y2 = r->extents.y1;
    r->data = marker;
}

void makeSingle(_Region* r, const _Box& box)
{
    releaseStorage(r);
    r->extents = box;
    r->data = nullptr;
}

bool boxIsEmpty(const _Box& b)
{
    return b.x1 >= b.x2 || b.y1 >= b.y2;
}

} // namespace

bool makeBroken(_Region* r)
{
    releaseStorage(r);
    r->extents = emptyBox;
    r->data = brokenData;
    return false;
}

void init(_Region* r, _Box* box, int n)
{
    if (box != nullptr) {
        r->extents = *box;
        r->data = nullptr;
        return;
    }
    r->extents = emptyBox;
    r->data = emptyData;
    if (n > 1) {
        _RegionData* data = allocData(n);
        if (data != nullptr) {
            r->data = data;
        }
    }
}

bool copy(_Region* dst, _Region* src)
{
    if (dst == src) {
        return true;
    }
    dst->extents = src->extents;
    if (src->data != nullptr && src->data->size > 0) {
        const int n = src->data->numRects;
        if (dst->data == nullptr || dst->data->size < n) {
            releaseStorage(dst);
            dst->data = allocData(src->data->size);
            if (dst->data == nullptr) {
                dst->data = emptyData;
                return makeBroken(dst);
            }
        }
        dst->data->numRects = n;
        std::memmove(regionBoxes(dst->data), regionBoxes(src->data), static_cast<std::size_t>(n) * sizeof(_Box));
        return true;
    }
    releaseStorage(dst);
    dst->data = src->data;
    return true;
}

void setExtents(_Region* r)
{
    if (r->data == nullptr) {
        return;
    }
    if (r->data->size <= 0 || r->data->numRects == 0) {
        r->extents.x2 = r->extents.x1;
        r->extents.y2 = r->extents.y1;
        return;
    }
    const _Box* b = regionBoxes(r->data);
    const int n = r->data->numRects;
    short x1 = b[0].x1;
    short x2 = b[0].x2;
    for (int i = 1; i < n; ++i) {
        x1 = std::min(x1, b[i].x1);
        x2 = std::max(x2, b[i].x2);
    }
    r->extents = {x1, b[0].y1, x2, b[n - 1].y2};
}

bool rectAlloc(_Region* r, int n)
{
    if (r->data == nullptr) {
        _RegionData* data = allocData(n + 1);
        if (data == nullptr) {
            return makeBroken(r);
        }
        regionBoxes(data)[0] = r->extents;
        data->numRects = 1;
        r->data = data;
        return true;
    }
    if (r->data->size <= 0) {
        _RegionData* data = allocData(n);
        if (data == nullptr) {
            return makeBroken(r);
        }
        r->data = data;
        return true;
    }
    const int numRects = r->data->numRects;
    int grow = n;
    if (n == 1) {
        grow = numRects <= 500 ? numRects : 250;
    }
    const long long wanted = static_cast<long long>(numRects) + grow;
    if (r->data->size >= wanted) {
        return true;
    }
    if (wanted > (1 << 30)) {
        return makeBroken(r);
    }
    _RegionData* data = allocData(static_cast<int>(wanted));
    if (data == nullptr) {
        return makeBroken(r);
    }
    std::memcpy(regionBoxes(data), regionBoxes(r->data), static_cast<std::size_t>(numRects) * sizeof(_Box));
    data->numRects = numRects;
    freeData(r->data);
    r->data = data;
    return true;
}

bool intersect(_Region* dst, _Region* a, _Region* b)
{
    if (hasNoRects(a) || hasNoRects(b) || !overlaps(a->extents, b->extents)) {
        const bool brokenOperand = isBroken(a) || isBroken(b);
        makeEmpty(dst, brokenOperand ? brokenData : emptyData);
        return !brokenOperand;
    }
    if (a->data == nullptr && b->data == nullptr) {
        const _Box box = {std::max(a->extents.x1, b->extents.x1), std::max(a->extents.y1, b->extents.y1),
                          std::min(a->extents.x2, b->extents.x2), std::min(a->extents.y2, b->extents.y2)};
        makeSingle(dst, box);
        return true;
    }
    if (a->data == nullptr && subsumes(a->extents, b->extents)) {
        return copy(dst, b);
    }
    if (b->data == nullptr && subsumes(b->extents, a->extents)) {
        return copy(dst, a);
    }
    if (a == b) {
        return copy(dst, a);
    }
    if (!regionOp(dst, a, b, intersectO, false, false, nullptr)) {
        return false;
    }
    setExtents(dst);
    return true;
}

bool unite(_Region* dst, _Region* a, _Region* b, bool* overlap)
{
    if (a == b) {
        return copy(dst, a);
    }
    if (hasNoRects(a)) {
        if (isBroken(a)) {
            return makeBroken(dst);
        }
        return copy(dst, b) && !isBroken(dst);
    }
    if (hasNoRects(b)) {
        if (isBroken(b)) {
            return makeBroken(dst);
        }
        return copy(dst, a) && !isBroken(dst);
    }
    if (a->data == nullptr && subsumes(a->extents, b->extents)) {
        if (overlap != nullptr) {
            *overlap = true;
        }
        return copy(dst, a);
    }
    if (b->data == nullptr && subsumes(b->extents, a->extents)) {
        if (overlap != nullptr) {
            *overlap = true;
        }
        return copy(dst, b);
    }
    const _Box extents = {std::min(a->extents.x1, b->extents.x1), std::min(a->extents.y1, b->extents.y1),
                          std::max(a->extents.x2, b->extents.x2), std::max(a->extents.y2, b->extents.y2)};
    if (!regionOp(dst, a, b, unionO, true, true, overlap)) {
        return false;
    }
    dst->extents = extents;
    return true;
}

bool subtract(_Region* dst, _Region* m, _Region* s)
{
    if (hasNoRects(m) || hasNoRects(s) || !overlaps(m->extents, s->extents)) {
        if (isBroken(s)) {
            return makeBroken(dst);
        }
        return copy(dst, m) && !isBroken(dst);
    }
    if (m == s) {
        makeEmpty(dst, emptyData);
        return true;
    }
    if (!regionOp(dst, m, s, subtractO, true, false, nullptr)) {
        return false;
    }
    setExtents(dst);
    return true;
}

bool inverse(_Region* dst, _Region* r, _Box* box)
{
    if (hasNoRects(r) || !overlaps(*box, r->extents)) {
        if (isBroken(r)) {
            return makeBroken(dst);
        }
        // An empty box is no single rectangle: a region never holds one.
        if (boxIsEmpty(*box)) {
            makeEmpty(dst, emptyData);
        } else {
            makeSingle(dst, *box);
        }
        return true;
    }
    _Region invReg = {*box, nullptr};
    if (!regionOp(dst, &invReg, r, subtractO, true, false, nullptr)) {
        return false;
    }
    setExtents(dst);
    return true;
}

bool append(_Region* dst, _Region* r)
{
    if (isBroken(r)) {
        return makeBroken(dst);
    }
    if (r->data == nullptr && dst->data == emptyData) {
        dst->extents = r->extents;
        dst->data = nullptr;
        return true;
    }
    const int n = count(r);
    if (n == 0) {
        return true;
    }
    // Taken before dst grows: r may be dst itself.
    const _Box rExtents = r->extents;
    int dn = count(dst);
    if (isBroken(dst)) {
        dn = 0;
    }
    const int wanted = (dn == 0 && n < 200) ? 200 : n;
    if (dst->data == nullptr || dst->data->size <= 0 || dst->data->numRects + wanted > dst->data->size) {
        if (dst->data != nullptr && dst->data->size <= 0) {
            dst->data = emptyData;
        }
        if (!rectAlloc(dst, wanted)) {
            return false;
        }
    }
    _Box* dBoxes = regionBoxes(dst->data);
    _Box* newBoxes = boxes(r);
    if (dn == 0) {
        dst->extents = rExtents;
        std::memmove(dBoxes + dst->data->numRects, newBoxes, static_cast<std::size_t>(n) * sizeof(_Box));
    } else if (dst->extents.x1 < dst->extents.x2) {
        const int dCount = dst->data->numRects;
        const _Box& first = newBoxes[0];
        const _Box& last = dBoxes[dCount - 1];
        const _Box& rLast = newBoxes[n - 1];
        const _Box& dFirst = dBoxes[0];
        if (first.y1 > last.y2 || (first.y1 == last.y1 && first.y2 == last.y2 && first.x1 > last.x2)) {
            dst->extents.x1 = std::min(dst->extents.x1, rExtents.x1);
            dst->extents.x2 = std::max(dst->extents.x2, rExtents.x2);
            dst->extents.y2 = rExtents.y2;
            std::memmove(dBoxes + dCount, newBoxes, static_cast<std::size_t>(n) * sizeof(_Box));
        } else if (rLast.y2 < dFirst.y1 || (rLast.y1 == dFirst.y1 && rLast.y2 == dFirst.y2 && rLast.x2 < dFirst.x1)) {
            std::memmove(dBoxes + n, dBoxes, static_cast<std::size_t>(dCount) * sizeof(_Box));
            std::memmove(dBoxes, newBoxes == dBoxes ? dBoxes + n : newBoxes,
                         static_cast<std::size_t>(n) * sizeof(_Box));
            dst->extents.x1 = std::min(dst->extents.x1, rExtents.x1);
            dst->extents.x2 = std::max(dst->extents.x2, rExtents.x2);
            dst->extents.y1 = rExtents.y1;
        } else {
            dst->extents.x2 = dst->extents.x1;
            std::memmove(dBoxes + dCount, newBoxes, static_cast<std::size_t>(n) * sizeof(_Box));
        }
    } else {
        std::memmove(dBoxes + dst->data->numRects, newBoxes, static_cast<std::size_t>(n) * sizeof(_Box));
    }
    dst->data->numRects += n;
    return true;
}

} // namespace RegionOps
} // namespace Utilities
