// Differential tests: every operation against pixman's region16 functions on the same random
// inputs, and against a plain pixel-set oracle.
#include "RegionTestSupport.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <bitset>
#include <random>
#include <string>

namespace {

using namespace RegionTesting;
using Utilities::_Rectangle;

// Coordinates run from -16 up to, but not including, 48 on both axes, so the window holds 64 by 64
// pixels and includes negative positions. Pixel (x, y) has bit (y + 16) * 64 + (x + 16): (-16,
// -16) is bit 0 and (47, 47) is bit 4095. A box outside this range must not reach pixelsOf.
constexpr int kLow = -16;
constexpr int kHigh = 48;
constexpr int kSpan = kHigh - kLow;
using PixelSet = std::bitset<kSpan * kSpan>;

// Ties pixman's init and fini to scope, so an early return from a failed ASSERT still frees the
// region. Copying is deleted because two copies would finish the same storage twice.
struct Pixman {
    pixman_region16_t r;
    Pixman() { pixman_region_init(&r); }
    ~Pixman() { pixman_region_fini(&r); }
    Pixman(const Pixman&) = delete;
    Pixman& operator=(const Pixman&) = delete;
};

std::vector<_Box> pixmanBoxes(pixman_region16_t* r)
{
    int n = 0;
    // The pointer refers to storage that the region owns, so the boxes are copied out before the
    // region can change.
    const pixman_box16_t* b = pixman_region_rectangles(r, &n);
    std::vector<_Box> out;
    for (int i = 0; i < n; ++i) {
        out.push_back({b[i].x1, b[i].y1, b[i].x2, b[i].y2});
    }
    return out;
}

PixelSet pixelsOf(const std::vector<_Box>& boxes)
{
    PixelSet set;
    for (const _Box& b : boxes) {
        // x2 and y2 are exclusive: {0, 0, 10, 5} sets 50 bits. Overlapping boxes set the same bit
        // again, which makes the set a plain union without any band logic.
        for (int y = b.y1; y < b.y2; ++y) {
            for (int x = b.x1; x < b.x2; ++x) {
                set.set((y - kLow) * kSpan + (x - kLow));
            }
        }
    }
    return set;
}

// Random boxes inside the oracle's window, some of them overlapping or touching.
std::vector<_Box> randomBoxes(std::mt19937& rng, int count)
{
    // A position is at most 47 and a length at least 1, so even after the cut at 48 no box is
    // empty. For example x = 40 with length 20 becomes 40 to 48.
    std::uniform_int_distribution<int> pos(kLow, kHigh - 1);
    std::uniform_int_distribution<int> len(1, 20);
    std::vector<_Box> out;
    for (int i = 0; i < count; ++i) {
        const int x = pos(rng);
        const int y = pos(rng);
        out.push_back({static_cast<short>(x), static_cast<short>(y), static_cast<short>(std::min(x + len(rng), kHigh)),
                       static_cast<short>(std::min(y + len(rng), kHigh))});
    }
    return out;
}

// Adds the boxes one at a time to both regions, so each step also exercises a union with a growing
// left operand that is the destination too.
void build(const std::vector<_Box>& boxes, _Region* ours, pixman_region16_t* theirs)
{
    for (const _Box& b : boxes) {
        // Null data means a region of a single rectangle, which is the extents box itself.
        _Region one = {b, nullptr};
        ASSERT_TRUE(R::unite(ours, ours, &one));
        // pixman takes a width and a height here, not the far corner.
        pixman_region_union_rect(theirs, theirs, b.x1, b.y1, b.x2 - b.x1, b.y2 - b.y1);
    }
}

// The numeric values feed the random seed in the test below, so reordering them changes the inputs
// each case sees.
enum class Op { Unite, Intersect, Subtract, Inverse };

struct OpCase {
    const char* name;
    Op op;
    // When set, the destination is the first operand, so the operation must not overwrite boxes it
    // has still to read.
    bool inPlace;
};

class RegionVsPixman : public ::testing::TestWithParam<OpCase> {};

TEST_P(RegionVsPixman, SameBoxesAsPixmanAndTheSamePixelsAsTheOracle)
{
    const OpCase& c = GetParam();
    // A fixed seed per case makes a failure repeatable: unite gets 0 or 7, intersect 31 or 38,
    // subtract 62 or 69, inverse 93.
    std::mt19937 rng(static_cast<unsigned>(static_cast<int>(c.op) * 31 + (c.inPlace ? 7 : 0)));
    for (int iteration = 0; iteration < 300; ++iteration) {
        // Zero is included so that empty operands are met as well.
        std::uniform_int_distribution<int> count(0, 12);
        const std::vector<_Box> boxesA = randomBoxes(rng, count(rng));
        const std::vector<_Box> boxesB = randomBoxes(rng, count(rng));
        Owned a;
        Owned b;
        Pixman pa;
        Pixman pb;
        build(boxesA, &a, &pa.r);
        build(boxesB, &b, &pb.r);
        // The operands must agree before the operation runs; otherwise a difference in the result
        // could come from build.
        ASSERT_EQ(boxesOf(&a), pixmanBoxes(&pa.r));

        Owned out;
        Pixman pout;
        _Region* dst = c.inPlace ? &a : &out;
        // The window runs from -12 to 44, inside the range of the random boxes, so inverse also
        // meets boxes that cross its border or lie outside it.
        _Box window = {kLow + 4, kLow + 4, kHigh - 4, kHigh - 4};
        pixman_box16_t pwindow = {window.x1, window.y1, window.x2, window.y2};
        PixelSet expected;
        // The oracle starts from the raw box lists and not from the regions, so an in-place result
        // cannot disturb it.
        const PixelSet pixelsA = pixelsOf(boxesA);
        const PixelSet pixelsB = pixelsOf(boxesB);
        switch (c.op) {
        case Op::Unite:
            ASSERT_TRUE(R::unite(dst, &a, &b));
            pixman_region_union(&pout.r, &pa.r, &pb.r);
            expected = pixelsA | pixelsB;
            break;
        case Op::Intersect:
            ASSERT_TRUE(R::intersect(dst, &a, &b));
            pixman_region_intersect(&pout.r, &pa.r, &pb.r);
            expected = pixelsA & pixelsB;
            break;
        case Op::Subtract:
            ASSERT_TRUE(R::subtract(dst, &a, &b));
            pixman_region_subtract(&pout.r, &pa.r, &pb.r);
            expected = pixelsA & ~pixelsB;
            break;
        case Op::Inverse:
            ASSERT_TRUE(R::inverse(dst, &a, &window));
            pixman_region_inverse(&pout.r, &pa.r, &pwindow);
            expected = pixelsOf({window}) & ~pixelsA;
            break;
        }
        SCOPED_TRACE("iteration " + std::to_string(iteration));
        EXPECT_TRUE(R::valid(dst));
        // Equal lists mean the same split into bands and the same order, which is stricter than
        // covering the same pixels. The pixel check that follows would catch a mistake that both
        // libraries shared.
        EXPECT_EQ(boxesOf(dst), pixmanBoxes(&pout.r));
        EXPECT_EQ(pixelsOf(boxesOf(dst)), expected);
        // Extents are compared for non-empty results alone, since an empty region may keep its
        // collapsed extents at another position.
        if (R::notEmpty(dst)) {
            const pixman_box16_t* pe = pixman_region_extents(&pout.r);
            EXPECT_EQ(dst->extents, (_Box{pe->x1, pe->y1, pe->x2, pe->y2}));
            EXPECT_EQ(R::area(dst), static_cast<int>(expected.count()));
        }
        // EXPECT failures do not leave the loop, so this stops at the first bad iteration instead
        // of repeating the report up to 300 times.
        if (testing::Test::HasFailure()) {
            return;
        }
    }
}

// The last argument turns each case's name into the test's suffix, so names must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Region, RegionVsPixman,
                         ::testing::Values(OpCase{"unite", Op::Unite, false}, OpCase{"uniteInPlace", Op::Unite, true},
                                           OpCase{"intersect", Op::Intersect, false},
                                           OpCase{"intersectInPlace", Op::Intersect, true},
                                           OpCase{"subtract", Op::Subtract, false},
                                           OpCase{"subtractInPlace", Op::Subtract, true},
                                           OpCase{"inverse", Op::Inverse, false}),
                         [](const testing::TestParamInfo<OpCase>& info) { return std::string(info.param.name); });

TEST(RegionVsPixmanValidate, UnsortedRectangleListsValidateAsPixmanDoes)
{
    std::mt19937 rng(99);
    for (int iteration = 0; iteration < 300; ++iteration) {
        // The lists are unsorted and may overlap, so the conversion has to sort, split and merge
        // them itself.
        std::uniform_int_distribution<int> count(2, 60);
        const std::vector<_Box> boxes = randomBoxes(rng, count(rng));
        std::vector<_Rectangle> rects;
        std::vector<pixman_box16_t> pboxes;
        for (const _Box& b : boxes) {
            // _Rectangle takes a position and a size, while pixman's box takes both corners.
            rects.push_back(
                {b.x1, b.y1, static_cast<unsigned short>(b.x2 - b.x1), static_cast<unsigned short>(b.y2 - b.y1)});
            pboxes.push_back({b.x1, b.y1, b.x2, b.y2});
        }
        _Region* ours = R::rectsToRegion(static_cast<int>(rects.size()), rects.data(), 0);
        Pixman theirs;
        pixman_region_init_rects(&theirs.r, pboxes.data(), static_cast<int>(pboxes.size()));
        SCOPED_TRACE("iteration " + std::to_string(iteration));
        EXPECT_TRUE(R::valid(ours));
        EXPECT_EQ(boxesOf(ours), pixmanBoxes(&theirs.r));
        EXPECT_EQ(pixelsOf(boxesOf(ours)), pixelsOf(boxes));
        // Freed before the early return, so a failing iteration does not leak the region.
        R::destroy(ours);
        if (testing::Test::HasFailure()) {
            return;
        }
    }
}

TEST(RegionVsPixmanTranslate, TranslationMatchesPixmanAndPointTestsMatchTheOracle)
{
    std::mt19937 rng(5);
    // Boxes from -16 to 48 moved by up to 40 stay between -56 and 88, far from the 16-bit limits,
    // so no clipping takes part here.
    std::uniform_int_distribution<int> shift(-40, 40);
    for (int iteration = 0; iteration < 200; ++iteration) {
        const std::vector<_Box> boxes = randomBoxes(rng, 8);
        Owned ours;
        Pixman theirs;
        build(boxes, &ours, &theirs.r);
        const PixelSet pixels = pixelsOf(boxes);
        // Steps of 3 give 22 positions per axis, 484 probes for each region. They come before the
        // translation because the oracle's bits describe the unmoved boxes.
        for (int y = kLow; y < kHigh; y += 3) {
            for (int x = kLow; x < kHigh; x += 3) {
                _Box hit;
                ASSERT_EQ(R::pointIn(&ours, x, y, &hit), pixels.test((y - kLow) * kSpan + (x - kLow))) << x << "," << y;
                // The 4 by 3 probe may reach past the oracle's window, which is harmless because
                // it is compared with pixman alone.
                _Box probe = {static_cast<short>(x), static_cast<short>(y), static_cast<short>(x + 4),
                              static_cast<short>(y + 3)};
                pixman_box16_t pprobe = {probe.x1, probe.y1, probe.x2, probe.y2};
                const pixman_region_overlap_t expected = pixman_region_contains_rectangle(&theirs.r, &pprobe);
                // rectIn answers 0 for outside, 1 for inside and 2 for partly; the mapping avoids
                // relying on pixman's enum values.
                const int mapped = expected == PIXMAN_REGION_OUT ? 0 : expected == PIXMAN_REGION_IN ? 1 : 2;
                ASSERT_EQ(R::rectIn(&ours, &probe), mapped) << probe;
            }
        }
        const int dx = shift(rng);
        const int dy = shift(rng);
        R::translate(&ours, dx, dy);
        pixman_region_translate(&theirs.r, dx, dy);
        EXPECT_EQ(boxesOf(&ours), pixmanBoxes(&theirs.r));
        EXPECT_TRUE(R::valid(&ours));
    }
}

} // namespace
