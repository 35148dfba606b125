// The slice layout a MediaStream sender sends with sliced video: moved into positive space and
// stretched to tile the bounding box (which always contains the origin).
#include "Extensions/Kinetra/MediaStream/Sender/SliceCalculator.h"

#include "utilities/Exception.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Rect = Utilities::Geometry::RectangleT<int>;

// Shorthand for an id with its rectangle (left, top, right, bottom), used for the input and for
// the expected slices.
struct Display {
    std::uint32_t id;
    Rect rect;
};

struct SliceCase {
    const char* name;
    // Added in this order, which matters when an id occurs twice: the later display replaces the
    // earlier.
    std::vector<Display> displays;
    // By key, in key order.
    std::vector<Display> expected;
};

// Fills in a name and a dpi besides the geometry, so the test can tell whether they survive the
// calculation.
SourceInfo source(const Display& display)
{
    SourceInfo info;
    info.id = display.id;
    info.rect = display.rect;
    info.name = "display " + std::to_string(display.id);
    info.dpi = 120;
    return info;
}

class SliceTable : public ::testing::TestWithParam<SliceCase> {};

TEST_P(SliceTable, LayoutBecomesTiledPositiveSlices)
{
    const SliceCase& row = GetParam();
    SliceCalculator calculator;
    for (const Display& display : row.displays)
        calculator.addSlice(source(display));
    const SliceCalculator::SliceData slices = calculator.calculate();
    // Stops the test on a wrong count, since the loop below would otherwise step past the end of
    // the slices.
    ASSERT_EQ(slices.size(), row.expected.size());
    // The result is walked alongside the expected rows, which is why those have to be listed in
    // key order.
    auto slice = slices.begin();
    for (const Display& expected : row.expected) {
        SCOPED_TRACE(expected.id);
        EXPECT_EQ(slice->first, expected.id);
        EXPECT_EQ(slice->second.id, expected.id);
        EXPECT_EQ(slice->second.rect, expected.rect);
        // Everything else of the description is carried through.
        EXPECT_EQ(slice->second.dpi, 120);
        EXPECT_EQ(slice->second.name, "display " + std::to_string(expected.id));
        ++slice;
    }
}

// Stretching adds the uncovered width to the right edge. In the gap case the box is 3920 wide and
// the slices cover 3840, so 80 is added and 3920 becomes 4000. For the repeated id, the box keeps
// 1920 by 1080 from the replaced display, so the remaining 1280 by 720 grows by 640 and 360. Where
// slices overlap, the covered width exceeds the box (3840 against 2920); the difference is
// negative and nothing shrinks.
INSTANTIATE_TEST_SUITE_P(
    Layouts, SliceTable,
    ::testing::Values(
        SliceCase{"OneDisplay", {{0, {0, 0, 1920, 1080}}}, {{0, {0, 0, 1920, 1080}}}},
        SliceCase{"SideBySide",
                  {{0, {0, 0, 1920, 1080}}, {1, {1920, 0, 3840, 1080}}},
                  {{0, {0, 0, 1920, 1080}}, {1, {1920, 0, 3840, 1080}}}},
        SliceCase{"LeftOfOriginShiftsRight",
                  {{0, {-1920, 0, 0, 1080}}, {1, {0, 0, 1920, 1080}}},
                  {{0, {0, 0, 1920, 1080}}, {1, {1920, 0, 3840, 1080}}}},
        SliceCase{"AboveOriginShiftsDown",
                  {{0, {0, -1080, 1920, 0}}, {1, {0, 0, 1920, 1080}}},
                  {{0, {0, 0, 1920, 1080}}, {1, {0, 1080, 1920, 2160}}}},
        SliceCase{"GapStretchesTheRightmost",
                  {{0, {0, 0, 1920, 1080}}, {1, {2000, 0, 3920, 1080}}},
                  {{0, {0, 0, 1920, 1080}}, {1, {2000, 0, 4000, 1080}}}},
        SliceCase{"OffsetFromOriginStretchesBothWays", {{0, {100, 100, 1380, 1124}}}, {{0, {100, 100, 1480, 1224}}}},
        SliceCase{"Stacked",
                  {{0, {0, 0, 1920, 1080}}, {1, {0, 1080, 1920, 2160}}},
                  {{0, {0, 0, 1920, 1080}}, {1, {0, 1080, 1920, 2160}}}},
        SliceCase{"SameIdReplacesButBoundsKeepBoth",
                  {{0, {0, 0, 1920, 1080}}, {0, {0, 0, 1280, 720}}},
                  {{0, {0, 0, 1920, 1080}}}},
        SliceCase{"ShorterRightDisplayIsLeftAlone",
                  {{0, {0, 0, 1920, 1080}}, {1, {1920, 0, 3200, 720}}},
                  {{0, {0, 0, 1920, 1080}}, {1, {1920, 0, 3200, 720}}}},
        SliceCase{"OverlapDoesNotShrinkTheRightmost",
                  {{0, {0, 0, 1920, 1080}}, {1, {1000, 0, 2920, 1080}}},
                  {{0, {0, 0, 1920, 1080}}, {1, {1000, 0, 2920, 1080}}}},
        SliceCase{"OverlapBothWaysKeepsEverySlice",
                  {{0, {0, 0, 1920, 1080}}, {1, {100, 100, 300, 300}}, {2, {200, 200, 1920, 1080}}},
                  {{0, {0, 0, 1920, 1080}}, {1, {100, 100, 300, 300}}, {2, {200, 200, 1920, 1080}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty calculator has no bounding box to work from, so it throws; the message is compared in
// full.
TEST(SliceCalculatorTest, NoDisplayIsRefusedWithTheMethodName)
{
    SliceCalculator calculator;
    try {
        calculator.calculate();
        // FAIL returns from the test and throws nothing, so the handler below can't swallow it.
        FAIL() << "calculate answered without slices";
    } catch (const Utilities::Exception& e) {
        EXPECT_STREQ(e.what(), "SliceCalculator::calculate - No Slices supplied");
    }
}

} // namespace
