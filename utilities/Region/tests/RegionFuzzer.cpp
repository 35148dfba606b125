// Runs byte-driven sequences of region operations on three regions, mirrored on pixman's
// region16 functions, and stops at the first result that is invalid or differs.
#include "utilities/Region/Region.h"

#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

namespace R = Utilities::PrivateRegionAccess;
using Utilities::_Box;
using Utilities::_Rectangle;
using Utilities::_Region;

// Decodes the fuzzer's bytes into operands. Past the end byte() yields zeros, so a step cut short
// by the end of the input still gets defined values, and the main loop stops at its next check of
// more().
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    bool more() const { return size > 0; }
    std::uint8_t byte()
    {
        if (size == 0) {
            return 0;
        }
        --size;
        return *data++;
    }
    short coordinate()
    {
        // Mostly small values, now and then the edges of the 16-bit plane.
        const std::uint8_t kind = byte();
        // A coordinate uses three bytes. Kinds divisible by 8 keep the raw value; for the others
        // the remainder lies in -199..199, so raw -1234 becomes -34. Small values make boxes meet
        // and overlap often.
        const std::int16_t raw = static_cast<std::int16_t>(byte() | (byte() << 8));
        return (kind & 7) == 0 ? raw : static_cast<short>(raw % 200);
    }
    _Box box()
    {
        // The corners are put in order below, but equal edges remain possible, so callers must
        // test for an empty box.
        short x1 = coordinate(), y1 = coordinate(), x2 = coordinate(), y2 = coordinate();
        if (x1 > x2) {
            std::swap(x1, x2);
        }
        if (y1 > y2) {
            std::swap(y1, y2);
        }
        return {x1, y1, x2, y2};
    }
};

// Compares box by box, which works because both sides keep the same canonical form: equal areas
// give equal lists. Extents are not compared.
bool same(_Region* ours, pixman_region16_t* theirs)
{
    int n = 0;
    const pixman_box16_t* b = pixman_region_rectangles(theirs, &n);
    if (n != R::numRects(ours)) {
        return false;
    }
    const _Box* o = R::rects(ours);
    for (int i = 0; i < n; ++i) {
        if (o[i].x1 != b[i].x1 || o[i].y1 != b[i].y1 || o[i].x2 != b[i].x2 || o[i].y2 != b[i].y2) {
            return false;
        }
    }
    return true;
}

// The expected translation, built box by box in int and clipped to the 16-bit plane: pixman's
// own translate mishandles boxes that clipping leaves without area.
void translateByBoxes(pixman_region16_t* r, int dx, int dy)
{
    int n = 0;
    const pixman_box16_t* b = pixman_region_rectangles(r, &n);
    std::vector<pixman_box16_t> kept;
    auto clip = [](int v) { return static_cast<std::int16_t>(std::min(std::max(v, -32768), 32767)); };
    for (int i = 0; i < n; ++i) {
        const pixman_box16_t moved = {clip(b[i].x1 + dx), clip(b[i].y1 + dy), clip(b[i].x2 + dx), clip(b[i].y2 + dy)};
        if (moved.x1 < moved.x2 && moved.y1 < moved.y2) {
            kept.push_back(moved);
        }
    }
    // b points into r's storage, so r is finished after the loop has read it. Building r anew from
    // the kept boxes also lets pixman merge bands that clipping made alike.
    pixman_region_fini(r);
    pixman_region_init_rects(r, kept.data(), static_cast<int>(kept.size()));
}

// Boxes of a band never touch, and touching bands never repeat the same spans.
bool canonical(const _Region* r)
{
    // Walks the list band by band, a band being a run of boxes with equal y1. prevStart is -1
    // until there is an earlier band to compare with.
    const int n = R::numRects(r);
    const _Box* b = R::rects(r);
    int prevStart = -1;
    int start = 0;
    while (start < n) {
        int end = start + 1;
        while (end < n && b[end].y1 == b[start].y1) {
            // Touching counts as a failure too: 0..5 followed by 5..9 in one band should have been
            // the single span 0..9.
            if (b[end].x1 <= b[end - 1].x2) {
                return false;
            }
            ++end;
        }
        // The spans are compared when both bands have the same number of boxes and meet without a
        // gap. {0,0,5,2} above {0,2,5,4} fails, while the same boxes one row apart pass.
        if (prevStart >= 0 && end - start == start - prevStart && b[prevStart].y2 == b[start].y1) {
            bool sameSpans = true;
            for (int i = 0; i < end - start; ++i) {
                sameSpans =
                    sameSpans && b[prevStart + i].x1 == b[start + i].x1 && b[prevStart + i].x2 == b[start + i].x2;
            }
            if (sameSpans) {
                return false;
            }
        }
        prevStart = start;
        start = end;
    }
    return true;
}

} // namespace

// Each step takes four bytes for the operation, the destination and two sources, applies the
// operation to both sides and compares the destination. At most 64 steps run per input. A mismatch
// ends in abort, which the fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reader in{data, size};
    _Region ours[3];
    pixman_region16_t theirs[3];
    for (int i = 0; i < 3; ++i) {
        R::init(&ours[i], nullptr, 0);
        pixman_region_init(&theirs[i]);
    }
    for (int step = 0; step < 64 && in.more(); ++step) {
        const std::uint8_t op = in.byte() % 8;
        // The three indexes may coincide, so operations whose destination is also a source are
        // exercised as well.
        const int d = in.byte() % 3, a = in.byte() % 3, b = in.byte() % 3;
        if (std::getenv("REGION_FUZZ_TRACE") != nullptr) {
            std::fprintf(stderr, "op %d dst %d a %d b %d\n", op, d, a, b);
        }
        switch (op) {
        case 0: {
            _Box box = in.box();
            if (box.x1 < box.x2 && box.y1 < box.y2) {
                // With null data the region is just its extents, so it owns no block and needs no
                // uninit, unlike pixman's p.
                _Region one = {box, nullptr};
                R::unite(&ours[d], &ours[a], &one);
                pixman_region16_t p;
                pixman_region_init_rect(&p, box.x1, box.y1, box.x2 - box.x1, box.y2 - box.y1);
                pixman_region_union(&theirs[d], &theirs[a], &p);
                pixman_region_fini(&p);
            }
            break;
        }
        case 1:
            R::unite(&ours[d], &ours[a], &ours[b]);
            pixman_region_union(&theirs[d], &theirs[a], &theirs[b]);
            break;
        case 2:
            R::intersect(&ours[d], &ours[a], &ours[b]);
            pixman_region_intersect(&theirs[d], &theirs[a], &theirs[b]);
            break;
        case 3:
            R::subtract(&ours[d], &ours[a], &ours[b]);
            pixman_region_subtract(&theirs[d], &theirs[a], &theirs[b]);
            break;
        case 4: {
            _Box box = in.box();
            if (box.x1 < box.x2 && box.y1 < box.y2) {
                pixman_box16_t pbox = {box.x1, box.y1, box.x2, box.y2};
                R::inverse(&ours[d], &ours[a], &box);
                pixman_region_inverse(&theirs[d], &theirs[a], &pbox);
            }
            break;
        }
        case 5: {
            const int dx = in.coordinate();
            const int dy = in.coordinate();
            if (std::getenv("REGION_FUZZ_TRACE") != nullptr) {
                std::fprintf(stderr, "translate %d %d\n", dx, dy);
                R::printRegion(&ours[d], Utilities::RegionAndRects);
            }
            R::translate(&ours[d], dx, dy);
            translateByBoxes(&theirs[d], dx, dy);
            break;
        }
        case 7: {
            bool overlap = false;
            R::append(&ours[d], &ours[a]);
            // Recorded before validate runs, because validate rewrites the extents and may drop
            // the data. Extents with x1 < x2 are its sign that the list needs no sorting.
            const bool keptSorted = ours[d].data != nullptr && ours[d].extents.x1 < ours[d].extents.x2;
            R::validate(&ours[d], &overlap);
            pixman_region_union(&theirs[d], &theirs[d], &theirs[a]);
            // Boxes that join the first or last band from the side keep the list sorted, so
            // validate leaves it as it is, and the joined band may now repeat the spans of the
            // band it touches. The area must still be pixman's: the list is sorted again from
            // scratch, which merges such bands, before it is compared. A list that validate did
            // sort must come out merged.
            if (keptSorted && R::valid(&ours[d]) && !canonical(&ours[d])) {
                // Equal x edges make validate sort the list instead of returning early.
                ours[d].extents.x2 = ours[d].extents.x1;
                R::validate(&ours[d], &overlap);
            }
            break;
        }
        case 6: {
            const int count = in.byte() % 24;
            std::vector<_Rectangle> rects;
            std::vector<pixman_box16_t> boxes;
            for (int i = 0; i < count; ++i) {
                const short x = in.coordinate(), y = in.coordinate();
                const unsigned short w = in.byte(), h = in.byte();
                rects.push_back({x, y, w, h});
                // Repeats the clipping and dropping that rectsToRegion does, since pixman takes
                // corner boxes, not widths. With x 32700 and w 100 both sides get x2 32767.
                const int x2 = std::min(x + w, 32767), y2 = std::min(y + h, 32767);
                if (x2 > x && y2 > y) {
                    boxes.push_back({x, y, static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2)});
                }
            }
            _Region* made = R::rectsToRegion(count, rects.data(), 0);
            // made is a separate record, so its contents are copied into ours[d] before it is
            // destroyed.
            R::copy(&ours[d], made);
            R::destroy(made);
            pixman_region_fini(&theirs[d]);
            pixman_region_init_rects(&theirs[d], boxes.data(), static_cast<int>(boxes.size()));
            break;
        }
        }
        // This also runs after steps that skipped an empty box; there the destination is simply
        // checked again unchanged.
        if (!R::valid(&ours[d]) || !canonical(&ours[d]) || !same(&ours[d], &theirs[d])) {
            std::fprintf(stderr, "step %d op %d dst %d a %d b %d valid %d canonical %d\n", step, op, d, a, b,
                         R::valid(&ours[d]), canonical(&ours[d]));
            R::printRegion(&ours[d], Utilities::RegionAndRects);
            int n = 0;
            const pixman_box16_t* pb = pixman_region_rectangles(&theirs[d], &n);
            for (int i = 0; i < n; ++i) {
                std::fprintf(stderr, "  pixman %d %d %d %d\n", pb[i].x1, pb[i].y1, pb[i].x2, pb[i].y2);
            }
            std::abort();
        }
    }
    for (int i = 0; i < 3; ++i) {
        R::uninit(&ours[i]);
        pixman_region_fini(&theirs[i]);
    }
    return 0;
}
