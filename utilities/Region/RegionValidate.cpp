// Repair of unsorted rectangle lists, conversion of rectangle lists, translation and the
// vertical merging into a compact list.
#include "RegionOps.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace Utilities {
namespace RegionOps {

namespace {

using PrivateRegionAccess::allocData;
using PrivateRegionAccess::freeData;

// A partial region that validate builds up: reg holds a banded list, and prevBand and curBand
// index the first box of its last two bands. While boxes are being placed, the right and bottom of
// reg.extents lag behind the list; validate completes them once the boxes are dealt out.
struct Descriptor {
    _Region reg;
    int prevBand;
    int curBand;
};

// Joins the last band into the one before it when they touch and have the same spans. The current
// band must run to the end of the list, since merging just cuts numRects. Returns where the now
// last band starts, which becomes the next prevStart. {0,0,5,2} and {0,2,5,4} become {0,0,5,4},
// and the result is 0.
int coalesceBands(_Region* r, int prevStart, int curStart)
{
    const int curCount = r->data->numRects - curStart;
    if (curCount == 0 || curCount != curStart - prevStart) {
        return curStart;
    }
    _Box* prev = regionBoxes(r->data) + prevStart;
    _Box* cur = regionBoxes(r->data) + curStart;
    if (prev->y2 != cur->y1) {
        return curStart;
    }
    for (int i = 0; i < curCount; ++i) {
        if (prev[i].x1 != cur[i].x1 || prev[i].x2 != cur[i].x2) {
            return curStart;
        }
    }
    for (int i = 0; i < curCount; ++i) {
        prev[i].y2 = cur->y2;
    }
    r->data->numRects -= curCount;
    return prevStart;
}

_Box& lastBox(_Region* r)
{
    return regionBoxes(r->data)[r->data->numRects - 1];
}

// Growing may replace the block, so a reference from lastBox must not be used after this call.
bool pushBox(_Region* r, const _Box& box)
{
    if (r->data->numRects >= r->data->size && !rectAlloc(r, 1)) {
        return false;
    }
    regionBoxes(r->data)[r->data->numRects++] = box;
    return true;
}

// Places box in the first descriptor it fits without breaking that descriptor's banding.
// Returns false when none fits.
bool placeBox(std::vector<Descriptor>& ri, const _Box& box, bool* overlap, bool* failed)
{
    for (Descriptor& d : ri) {
        _Region* reg = &d.reg;
        _Box& last = lastBox(reg);
        if (box.y1 == last.y1 && box.y2 == last.y2) {
            // Boxes arrive sorted by x1 within a band, so widening x2 is enough. After a span
            // 0..5, a box 5..9 just extends it to 0..9, while 4..9 also reports an overlap.
            if (box.x1 <= last.x2) {
                if (box.x1 < last.x2) {
                    *overlap = true;
                }
                last.x2 = std::max(last.x2, box.x2);
            } else if (!pushBox(reg, box)) {
                *failed = true;
            }
            return true;
        }
        // The box opens a new band, so the last x2 of the band before is final; the box's own x2
        // is left out because later boxes may still widen it. Coalescing comes before the push
        // because coalesceBands takes everything from curBand on as the band to merge.
        if (box.y1 >= last.y2) {
            reg->extents.x2 = std::max(reg->extents.x2, last.x2);
            reg->extents.x1 = std::min(reg->extents.x1, box.x1);
            d.prevBand = coalesceBands(reg, d.prevBand, d.curBand);
            d.curBand = reg->data->numRects;
            if (!pushBox(reg, box)) {
                *failed = true;
            }
            return true;
        }
    }
    return false;
}

// Coalesces every pair of touching bands with the same spans, in place; returns the new count.
int recoalesce(_Region* r)
{
    _Box* b = regionBoxes(r->data);
    const int n = r->data->numRects;
    int prevBand = 0;
    int write = 0;
    for (int i = 0; i < n;) {
        int j = i;
        const int bandStart = write;
        while (j < n && b[j].y1 == b[i].y1) {
            b[write++] = b[j++];
        }
        // coalesceBands finds the end of the last band through numRects, so the count is cut to
        // the boxes written so far, then read back because a merge shrinks it.
        r->data->numRects = write;
        prevBand = coalesceBands(r, prevBand, bandStart);
        write = r->data->numRects;
        i = j;
    }
    return write;
}

void releaseAll(std::vector<Descriptor>& ri)
{
    for (Descriptor& d : ri) {
        releaseStorage(&d.reg);
        d.reg.data = emptyData;
    }
}

} // namespace

// Sorts the list, deals the boxes out to descriptors that hold proper banded lists, then unites
// those in pairs. overlap may be null. If memory runs out, r is left broken and the result is
// false.
bool validate(_Region* r, bool* overlap)
{
    bool ignored = false;
    if (overlap == nullptr) {
        overlap = &ignored;
    }
    *overlap = false;
    if (r->data == nullptr) {
        return true;
    }
    const int numRects = r->data->numRects;
    if (numRects == 0) {
        return !isBroken(r);
    }
    // Extents with x1 < x2 mean that the list is already in order; a caller asks for sorting by
    // making the two equal, as rectsToRegion does. A single box is reduced to the form without
    // data, where extents is the box.
    if (r->extents.x1 < r->extents.x2) {
        if (numRects == 1) {
            releaseStorage(r);
            r->data = nullptr;
        }
        return true;
    }

    _Box* box = regionBoxes(r->data);
    std::sort(box, box + numRects,
              [](const _Box& a, const _Box& b) { return a.y1 != b.y1 ? a.y1 < b.y1 : a.x1 < b.x1; });

    std::vector<Descriptor> ri;
    try {
        ri.reserve(16);
        ri.push_back({*r, 0, 0});
    } catch (const std::bad_alloc&) {
        return makeBroken(r);
    }
    // Descriptor 0 has taken over r's block, with the first box already in place. r is pointed at
    // the empty data so that the block has one owner.
    ri[0].reg.extents = box[0];
    ri[0].reg.data->numRects = 1;
    r->extents = emptyBox;
    r->data = emptyData;

    bool failed = false;
    for (int i = 1; i < numRects && !failed; ++i) {
        // Descriptor 0 keeps r's block, which has room for every box, so it never moves and
        // only ever writes below index i: the boxes still to come stay intact.
        const _Box current = box[i];
        if (placeBox(ri, current, overlap, &failed)) {
            continue;
        }
        try {
            ri.push_back({{current, nullptr}, 0, 0});
        } catch (const std::bad_alloc&) {
            failed = true;
            break;
        }
        const int descriptors = static_cast<int>(ri.size());
        // The boxes still to come are spread over the descriptors as a first guess: with 20 boxes,
        // i = 5 and 2 descriptors, (14 + 2) / 2 = 8. pushBox grows the block if that is too few.
        if (!rectAlloc(&ri.back().reg, (numRects - i - 1 + descriptors) / descriptors)) {
            failed = true;
        }
    }
    if (failed) {
        releaseAll(ri);
        r->data = brokenData;
        r->extents = emptyBox;
        return false;
    }

    for (Descriptor& d : ri) {
        _Region* reg = &d.reg;
        const _Box& last = lastBox(reg);
        reg->extents.y2 = last.y2;
        reg->extents.x2 = std::max(reg->extents.x2, last.x2);
        coalesceBands(reg, d.prevBand, d.curBand);
        if (reg->data->numRects == 1) {
            releaseStorage(reg);
            reg->data = nullptr;
        }
    }

    bool ok = true;
    int count = static_cast<int>(ri.size());
    // With an odd count, descriptor 0 sits the round out. Five regions pair as 1+3 and 2+4, the
    // remaining three as 1+2, and the last two as 0+1.
    while (count > 1) {
        const int half = count / 2;
        for (int j = count & 1; j < half + (count & 1); ++j) {
            _Region* reg = &ri[j].reg;
            _Region* hreg = &ri[j + half].reg;
            // Both extents are saved first because unite writes into one of its own operands; the
            // union's bounds are computed from these copies.
            const _Box he = hreg->extents;
            const _Box re = reg->extents;
            if (!unite(reg, reg, hreg, overlap)) {
                ok = false;
            }
            if (!isBroken(reg)) {
                reg->extents = {std::min(re.x1, he.x1), std::min(re.y1, he.y1), std::max(re.x2, he.x2),
                                std::max(re.y2, he.y2)};
            }
            releaseStorage(hreg);
            hreg->data = emptyData;
        }
        count -= half;
        ri.resize(count);
        if (!ok) {
            releaseAll(ri);
            r->data = brokenData;
            r->extents = emptyBox;
            return false;
        }
    }
    *r = ri[0].reg;
    return true;
}

// Drops rectangles without area. With ordering 1 the list is taken as it stands, so the caller
// must supply boxes already sorted into bands; other values send it through validate. Failure
// shows as the shared brokenRegion or as a region whose data is brokenData, not as null.
_Region* rectsToRegion(int count, _Rectangle* rects, int ordering)
{
    _Region* region = PrivateRegionAccess::allocRegionRecord();
    if (region == &brokenRegion) {
        return region;
    }
    region->extents = emptyBox;
    region->data = emptyData;
    if (count <= 0 || rects == nullptr) {
        return region;
    }
    // The sums are formed in int so that they cannot wrap: x 32000 with width 1000 gives 33000,
    // cut to 32767. A rectangle starting at 32767 is left without width and rejected.
    auto toBox = [](const _Rectangle& rect, _Box& box) {
        const int x2 = std::min(rect.x + static_cast<int>(rect.width), 32767);
        const int y2 = std::min(rect.y + static_cast<int>(rect.height), 32767);
        box = {rect.x, rect.y, static_cast<short>(x2), static_cast<short>(y2)};
        return x2 > rect.x && y2 > rect.y;
    };
    if (count == 1) {
        _Box box;
        if (toBox(rects[0], box)) {
            region->extents = box;
            region->data = nullptr;
        }
        return region;
    }
    _RegionData* data = allocData(count);
    if (data == nullptr) {
        region->data = brokenData;
        return region;
    }
    region->data = data;
    _Box* out = regionBoxes(data);
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (toBox(rects[i], out[kept])) {
            ++kept;
        }
    }
    if (kept == 0) {
        releaseStorage(region);
        region->data = emptyData;
        return region;
    }
    data->numRects = kept;
    if (ordering == 1) {
        setExtents(region);
        if (kept == 1) {
            releaseStorage(region);
            region->data = nullptr;
        }
    } else {
        region->extents.x1 = region->extents.x2 = 0;
        validate(region, nullptr);
    }
    return region;
}

// Shifts the boxes when the moved extents stay within 16 bits, empties r when they lie wholly
// outside, and otherwise clips box by box and merges again.
void translate(_Region* r, int dx, int dy)
{
    const int x1 = r->extents.x1 + dx;
    const int y1 = r->extents.y1 + dy;
    const int x2 = r->extents.x2 + dx;
    const int y2 = r->extents.y2 + dy;
    auto makeEmptyAt = [r](int ex1, int ey1) {
        releaseStorage(r);
        r->extents = {static_cast<short>(ex1), static_cast<short>(ey1), static_cast<short>(ex1),
                      static_cast<short>(ey1)};
        r->data = emptyData;
    };
    if (x1 >= SHRT_MIN && y1 >= SHRT_MIN && x2 <= SHRT_MAX && y2 <= SHRT_MAX) {
        r->extents = {static_cast<short>(x1), static_cast<short>(y1), static_cast<short>(x2), static_cast<short>(y2)};
        if (r->data != nullptr && r->data->size > 0) {
            _Box* b = regionBoxes(r->data);
            for (int i = 0; i < r->data->numRects; ++i) {
                b[i].x1 = static_cast<short>(b[i].x1 + dx);
                b[i].y1 = static_cast<short>(b[i].y1 + dy);
                b[i].x2 = static_cast<short>(b[i].x2 + dx);
                b[i].y2 = static_cast<short>(b[i].y2 + dy);
            }
        }
        return;
    }
    auto clampX = [](int v) { return std::clamp(v, SHRT_MIN, SHRT_MAX); };
    if (x1 > SHRT_MAX || y1 > SHRT_MAX || x2 < SHRT_MIN || y2 < SHRT_MIN) {
        makeEmptyAt(clampX(x1), clampX(y1));
        return;
    }
    r->extents = {static_cast<short>(clampX(x1)), static_cast<short>(clampX(y1)), static_cast<short>(clampX(x2)),
                  static_cast<short>(clampX(y2))};
    // A rectangle that clipping leaves without area (it started on the last row or column of
    // the plane) is no rectangle at all.
    if (r->extents.x1 >= r->extents.x2 || r->extents.y1 >= r->extents.y2) {
        makeEmptyAt(r->extents.x1, r->extents.y1);
        return;
    }
    if (r->data == nullptr || r->data->size <= 0) {
        return;
    }
    _Box* b = regionBoxes(r->data);
    const int n = r->data->numRects;
    int kept = 0;
    bool clipped = false;
    for (int i = 0; i < n; ++i) {
        const int bx1 = b[i].x1 + dx;
        const int by1 = b[i].y1 + dy;
        const int bx2 = b[i].x2 + dx;
        const int by2 = b[i].y2 + dy;
        if (bx1 > SHRT_MAX || by1 > SHRT_MAX || bx2 < SHRT_MIN || by2 < SHRT_MIN) {
            continue;
        }
        const int cx1 = clampX(bx1);
        const int cy1 = clampX(by1);
        const int cx2 = clampX(bx2);
        const int cy2 = clampX(by2);
        if (cx1 >= cx2 || cy1 >= cy2) {
            continue;
        }
        clipped = clipped || cx1 != bx1 || cy1 != by1 || cx2 != bx2 || cy2 != by2;
        b[kept++] = {static_cast<short>(cx1), static_cast<short>(cy1), static_cast<short>(cx2),
                     static_cast<short>(cy2)};
    }
    if (kept == n && !clipped) {
        return;
    }
    // Boxes cut or dropped at the edge of the plane can leave touching bands with the same
    // spans; they are merged again so that the region stays canonical.
    r->data->numRects = kept;
    // For example, {0,0,10,5} and {0,5,20,9} moved by dx 32760 are both cut to x 32760..32767 and
    // merge into one box with y 0..9.
    kept = recoalesce(r);
    if (kept == 0) {
        makeEmptyAt(r->extents.x1, r->extents.y1);
    } else if (kept == 1) {
        // Copied out first, as b points into the block about to be released.
        const _Box only = b[0];
        releaseStorage(r);
        r->extents = only;
        r->data = nullptr;
    } else {
        setExtents(r);
    }
}

// Joins vertically touching boxes with equal x1 and x2 even when their bands differ elsewhere, so
// the result need not be banded: {0,0,5,2}, {8,0,9,2}, {0,2,5,4} become {0,0,5,4}, {8,0,9,2}.
// Returns false for fewer than two boxes or when memory runs out. dst must not be src and must not
// own a block, since its data pointer is overwritten.
bool optimize(_Region* dst, _Region* src)
{
    if (src->data == nullptr || src->data->size <= 0 || src->data->numRects < 2) {
        return false;
    }
    const int n = src->data->numRects;
    std::vector<char> marked;
    try {
        marked.assign(static_cast<std::size_t>(n), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    dst->extents = emptyBox;
    _RegionData* data = allocData(n);
    if (data == nullptr) {
        dst->data = emptyData;
        return false;
    }
    const _Box* in = regionBoxes(src->data);
    _Box* out = regionBoxes(data);
    int outCount = 0;
    for (int j = 0; j < n; ++j) {
        if (marked[j]) {
            continue;
        }
        _Box& o = out[outCount++];
        o = in[j];
        for (int k = j + 1; k < n; ++k) {
            // The input is sorted by y1, so no later box can touch o. Each join moves o.y2 down,
            // which lets the scan reach further bands.
            if (in[k].y1 > o.y2) {
                break;
            }
            if (in[k].y1 == o.y2 && in[k].x1 == in[j].x1 && in[k].x2 == in[j].x2) {
                o.y2 = in[k].y2;
                marked[k] = 1;
            }
        }
    }
    dst->extents = src->extents;
    data->numRects = outCount;
    dst->data = data;
    return true;
}

} // namespace RegionOps
} // namespace Utilities
