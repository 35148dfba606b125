// Region union, subtraction and intersection of two regions of N rectangles each, side by side
// with pixman's region16 functions on the same inputs (target: not slower than pixman).
#include "utilities/Region/Region.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <random>
#include <vector>

namespace {

namespace R = Utilities::PrivateRegionAccess;
using Utilities::_Box;
using Utilities::_Region;

// A scattered region: N boxes on a grid with random sizes, so that the result keeps about N
// rectangles instead of merging into a few.
std::vector<_Box> gridBoxes(int n, unsigned seed)
{
    // A fixed seed gives both libraries the same boxes.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> jitter(0, 6);
    std::vector<_Box> out;
    const int side = 1;
    int columns = 1;
    // Finds the smallest square grid that holds n boxes: 4 columns for 10, 10 for 100 and 32 for
    // 1000.
    while (columns * columns < n) {
        ++columns;
    }
    for (int i = 0; i < n; ++i) {
        const int x = (i % columns) * 24 + jitter(rng) * side;
        const int y = (i / columns) * 24 + jitter(rng);
        // A box starts at most 6 into its 24-wide cell and is 12 to 18 long, so it ends by 6 + 18
        // = 24. Boxes of one set may touch but never overlap. The largest coordinate, 32 * 24 =
        // 768, fits a short.
        out.push_back({static_cast<short>(x), static_cast<short>(y), static_cast<short>(x + 12 + jitter(rng)),
                       static_cast<short>(y + 12 + jitter(rng))});
    }
    return out;
}

// Holds the same two operands in both libraries' forms, a with pa and b with pb, and frees all
// four at the end.
struct Inputs {
    _Region a;
    _Region b;
    pixman_region16_t pa;
    pixman_region16_t pb;
    explicit Inputs(int n)
    {
        // Each region must be a valid empty one first, because the loops below use it as both
        // source and destination.
        R::init(&a, nullptr, 0);
        R::init(&b, nullptr, 0);
        pixman_region_init(&pa);
        pixman_region_init(&pb);
        for (const _Box& box : gridBoxes(n, 1)) {
            _Region one = {box, nullptr};
            R::unite(&a, &a, &one);
            // pixman takes width and height where _Box stores the far corner.
            pixman_region_union_rect(&pa, &pa, box.x1, box.y1, box.x2 - box.x1, box.y2 - box.y1);
        }
        // Copied by value because the box is moved. Another seed and the shift by 7 and 5 make b
        // cut across a's boxes rather than repeat them.
        for (_Box box : gridBoxes(n, 2)) {
            box.x1 += 7;
            box.x2 += 7;
            box.y1 += 5;
            box.y2 += 5;
            _Region one = {box, nullptr};
            R::unite(&b, &b, &one);
            pixman_region_union_rect(&pb, &pb, box.x1, box.y1, box.x2 - box.x1, box.y2 - box.y1);
        }
    }
    ~Inputs()
    {
        R::uninit(&a);
        R::uninit(&b);
        pixman_region_fini(&pa);
        pixman_region_fini(&pb);
    }
};

enum Kind { Unite, Subtract, Intersect };

template <Kind kind> void ours(benchmark::State& state)
{
    Inputs in(static_cast<int>(state.range(0)));
    _Region dst;
    R::init(&dst, nullptr, 0);
    for (auto _ : state) {
        // kind is a template argument, so the choice is constant within each instantiation.
        if (kind == Unite) {
            // dst carries over from one iteration to the next, so each pass replaces the previous
            // result; the pixman side does the same.
            R::unite(&dst, &in.a, &in.b);
        } else if (kind == Subtract) {
            R::subtract(&dst, &in.a, &in.b);
        } else {
            R::intersect(&dst, &in.a, &in.b);
        }
        benchmark::DoNotOptimize(dst.data);
    }
    // The size of the last result. Comparing it with pixman's count shows whether both produced
    // equally many rectangles.
    state.counters["rects"] = R::numRects(&dst);
    R::uninit(&dst);
}

template <Kind kind> void pixman(benchmark::State& state)
{
    Inputs in(static_cast<int>(state.range(0)));
    pixman_region16_t dst;
    pixman_region_init(&dst);
    for (auto _ : state) {
        if (kind == Unite) {
            pixman_region_union(&dst, &in.pa, &in.pb);
        } else if (kind == Subtract) {
            pixman_region_subtract(&dst, &in.pa, &in.pb);
        } else {
            pixman_region_intersect(&dst, &in.pa, &in.pb);
        }
        benchmark::DoNotOptimize(dst.data);
    }
    state.counters["rects"] = pixman_region_n_rects(&dst);
    pixman_region_fini(&dst);
}

void sizes(benchmark::internal::Benchmark* b)
{
    // The argument is the number of boxes in each operand, not in both together.
    b->Arg(10)->Arg(100)->Arg(1000);
}

BENCHMARK_TEMPLATE(ours, Unite)->Apply(sizes);
BENCHMARK_TEMPLATE(pixman, Unite)->Apply(sizes);
BENCHMARK_TEMPLATE(ours, Subtract)->Apply(sizes);
BENCHMARK_TEMPLATE(pixman, Subtract)->Apply(sizes);
BENCHMARK_TEMPLATE(ours, Intersect)->Apply(sizes);
BENCHMARK_TEMPLATE(pixman, Intersect)->Apply(sizes);

} // namespace
