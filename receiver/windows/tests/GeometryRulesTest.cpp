// The display window's geometry rules as tables: snapping to screen edges, the borderless fixed
// size, the placement checks, fitting to the remote display, and the
// toolbar's screen choice and sideways clamp.
#include "receiver/windows/SnapHelper.h"
#include "receiver/windows/Toolbar.h"
#include "receiver/windows/WindowPlacement.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace Receiver;

// Screens the test lays out, in the application's order.
class LaidOutScreens : public IScreenGeometry {
public:
    explicit LaidOutScreens(std::vector<QRect> screens) : m_screens(std::move(screens)) {}
    int getNumScreens() const override { return static_cast<int>(m_screens.size()); }
    int getScreenCoordinateX(int i) const override { return m_screens.at(i).x(); }
    int getScreenCoordinateY(int i) const override { return m_screens.at(i).y(); }
    int getScreenWidth(int i) const override { return m_screens.at(i).width(); }
    int getScreenHeight(int i) const override { return m_screens.at(i).height(); }
    // Public so that a test can move or resize a screen after a helper was built on the same
    // object.
    std::vector<QRect> m_screens;
};

const std::vector<QRect> kSideBySide{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)};

struct SnapCase {
    // Becomes the suffix of the test's name, so within one table it must be unique and made of
    // letters and digits. The other tables here use their names the same way.
    const char* name;
    std::vector<QRect> screens;
    bool horizontal;
    int start;  // left or top
    int extent; // width or height
    int expected;
};

class SnapTest : public ::testing::TestWithParam<SnapCase> {};

// The distance of 10 is exclusive: a left side at 1911 is 9 away from 1920 and snaps, one at 1910
// is 10 away and stays.
TEST_P(SnapTest, SnapsToTheNearestEdgeWithinTheDistance)
{
    const SnapCase& c = GetParam();
    SnapHelper helper(std::make_shared<LaidOutScreens>(c.screens), 10);
    // The far side goes in as start plus extent, one past the window's last pixel, so a window
    // that touches an edge has exactly that edge's value: 1004 + 916 = 1920.
    const int got =
        c.horizontal ? helper.getLeft(c.start, c.start + c.extent) : helper.getTop(c.start, c.start + c.extent);
    EXPECT_EQ(got, c.expected);
}

// The near side goes first: with the left at 3 and the right at 3 + 1915 = 1918, the right is
// closer to its edge, yet the left snaps to 0. A right side moves the start by its gap: 1000 + 916
// = 1916 is 4 short of 1920, so the left becomes 1004. A right side at -805 + 800 = -5 stays,
// although edge 0 is 5 away. The far edge 2560 is the second screen's x of 1280 plus screen 0's
// width of 1280.
INSTANTIATE_TEST_SUITE_P(
    Edges, SnapTest,
    ::testing::Values(SnapCase{"LeftSideSnapsToTheSecondScreen", kSideBySide, true, 1915, 800, 1920},
                      SnapCase{"RightSidePastTheFarEdgeMovesBack", kSideBySide, true, 3845 - 800, 800, 3845 - 800 - 5},
                      SnapCase{"NinePixelsAwaySnaps", kSideBySide, true, 1911, 800, 1920},
                      SnapCase{"TenPixelsAwayStays", kSideBySide, true, 1910, 800, 1910},
                      SnapCase{"LeftSideWinsOverRightSide", kSideBySide, true, 3, 1915, 0},
                      SnapCase{"RightSideSnapsToTheMiddleEdge", kSideBySide, true, 1000, 916, 1004},
                      SnapCase{"RightSideNearZeroNeverSnaps", {QRect(0, 0, 1920, 1080)}, true, -805, 800, -805},
                      SnapCase{"TopSnapsToZero", kSideBySide, false, -7, 600, 0},
                      SnapCase{"BottomSnapsToTheScreenHeight", kSideBySide, false, 484, 600, 480},
                      SnapCase{"FarEdgeUsesScreenZerosSize",
                               {QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 1080)},
                               true,
                               2560 - 400 + 4,
                               400,
                               2560 - 400}),
    [](const auto& info) { return std::string(info.param.name); });

// The edges are the screens' distinct left or top coordinates plus one far edge, the largest of
// them plus screen 0's width or height. Here x values of 1920, 0 and 0 give 0 and 1920, and 1920 +
// 1920 adds 3840.
TEST(SnapEdges, SortedWithoutDuplicatesAndRebuiltOnlyForScreenZero)
{
    auto screens = std::make_shared<LaidOutScreens>(
        std::vector<QRect>{QRect(1920, 0, 1920, 1080), QRect(0, 0, 1920, 1080), QRect(0, 1080, 1920, 1080)});
    SnapHelper helper(screens, 10);
    EXPECT_EQ(helper.xEdges(), (std::vector<int>{0, 1920, 3840}));
    EXPECT_EQ(helper.yEdges(), (std::vector<int>{0, 1080, 2160}));

    // The helper shares this object, so the new rectangle can already be read when screen 1 is
    // reported; unchanged edges show that they are stored.
    screens->m_screens[0] = QRect(2000, 0, 1000, 800);
    helper.slotScreenResized(1);
    EXPECT_EQ(helper.xEdges(), (std::vector<int>{0, 1920, 3840})) << "another screen's resize keeps the edges";
    helper.slotScreenResized(0);
    // The far edges use screen 0's new size: 2000 + 1000 = 3000 across and, from the third
    // screen's top, 1080 + 800 = 1880 down.
    EXPECT_EQ(helper.xEdges(), (std::vector<int>{0, 2000, 3000}));
    EXPECT_EQ(helper.yEdges(), (std::vector<int>{0, 1080, 1880}));
}

// With no screens there is not even an edge at 0; otherwise 3 and -2, both within the distance,
// would move to 0.
TEST(SnapEdges, NoScreensSnapNothing)
{
    SnapHelper helper(std::make_shared<LaidOutScreens>(std::vector<QRect>{}), 10);
    EXPECT_EQ(helper.getLeft(3, 100), 3);
    EXPECT_EQ(helper.getTop(-2, 100), -2);
}

struct BorderlessCase {
    const char* name;
    QSize remote;
    QSize desktop;
    bool limit;
    QSize expected;
};

class BorderlessSizeTest : public ::testing::TestWithParam<BorderlessCase> {};

// An axis larger than the desktop is cut to it, and the other axis then gets 20 more pixels,
// itself capped at the desktop: 3840x1000 becomes 1920x1020, while 3840x1070 would need 1090 rows
// and stops at 1080.
TEST_P(BorderlessSizeTest, FixedSizeFollowsTheDesktop)
{
    const BorderlessCase& c = GetParam();
    EXPECT_EQ(WindowPlacement::borderlessSize(c.remote, c.desktop, 20, c.limit), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, BorderlessSizeTest,
    ::testing::Values(
        BorderlessCase{"WiderThanTheDesktop", QSize(3840, 1000), QSize(1920, 1080), true, QSize(1920, 1020)},
        BorderlessCase{"WiderRoomCappedAtTheDesktopHeight", QSize(3840, 1070), QSize(1920, 1080), true,
                       QSize(1920, 1080)},
        BorderlessCase{"TallerThanTheDesktop", QSize(1000, 2160), QSize(1920, 1080), true, QSize(1020, 1080)},
        BorderlessCase{"BothLarger", QSize(3840, 2160), QSize(1920, 1080), true, QSize(1920, 1080)},
        BorderlessCase{"BothSmaller", QSize(1280, 720), QSize(1920, 1080), true, QSize(1280, 720)},
        BorderlessCase{"SameWidthTallerIsClampedOnly", QSize(1920, 2000), QSize(1920, 1080), true, QSize(1920, 1080)},
        BorderlessCase{"UnlimitedIsTheRemoteSize", QSize(3840, 1000), QSize(1920, 1080), false, QSize(3840, 1000)}),
    [](const auto& info) { return std::string(info.param.name); });

struct PlacementCase {
    const char* name;
    QRect rect;
    bool visible;
    bool positionUsable; // of rect's top-left
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

// A rectangle is visible when a single screen shows at least 100 by 100 pixels of it. At (1820,
// 940) the first screen shows 1920 - 1820 = 100 columns and 1040 - 940 = 100 rows, which is
// enough. Parts on two screens are not added up: a width of 100 at 1870 puts 50 columns on each
// and fails.
TEST_P(PlacementTest, VisibleAndPositionChecks)
{
    const PlacementCase& c = GetParam();
    const QList<QRect> screens{QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 1024)};
    EXPECT_EQ(WindowPlacement::isVisible(c.rect, screens), c.visible);
    // This check gets the corner without the size, so a 50 by 50 window at (1700, 100) passes it.
    // It asks for more room than isVisible: 100 columns and 100 rows to the screen's end are too
    // few, the 200 and 224 left at (3000, 800) are enough.
    EXPECT_EQ(WindowPlacement::isPositionUsable(c.rect.topLeft(), screens), c.positionUsable);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, PlacementTest,
    ::testing::Values(PlacementCase{"Inside", QRect(100, 100, 800, 600), true, true},
                      PlacementCase{"HundredSquareLeftOnScreen", QRect(1820, 940, 800, 600), true, false},
                      PlacementCase{"NinetyNineWideLeft", QRect(1821, 100, 99, 600), false, false},
                      PlacementCase{"OffEveryScreen", QRect(-900, -700, 800, 600), false, false},
                      PlacementCase{"BelowTheSecondScreen", QRect(2000, 1000, 800, 600), false, false},
                      PlacementCase{"AcrossBothScreens", QRect(1870, 10, 100, 100), false, false},
                      PlacementCase{"TooSmallButAUsablePosition", QRect(1700, 100, 50, 50), false, true},
                      PlacementCase{"OnTheSecondScreen", QRect(3000, 800, 800, 600), true, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct FitCase {
    const char* name;
    QSize remote;
    QSize expected;
};

class FitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitTest, FitsTheRemoteDisplayIntoTheArea)
{
    const FitCase& c = GetParam();
    // The frame of 2 by 30 is taken off the area first, leaving 1918 by 1010. 1280x1200 is cut to
    // 1010 rows and gains 20 columns, 1300; 1910 + 20 = 1930 is capped at 1918.
    EXPECT_EQ(WindowPlacement::fitSize(c.remote, QSize(1920, 1040), QSize(2, 30), 20), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Areas, FitTest,
                         ::testing::Values(FitCase{"Fits", QSize(1280, 720), QSize(1280, 720)},
                                           FitCase{"HeightCutWidthGrows", QSize(1280, 1200), QSize(1300, 1010)},
                                           FitCase{"WidthCutHeightGrows", QSize(2560, 720), QSize(1918, 740)},
                                           FitCase{"GrowthCapped", QSize(1910, 1200), QSize(1918, 1010)},
                                           FitCase{"BothCut", QSize(3840, 2160), QSize(1918, 1010)}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ScreenChoiceCase {
    const char* name;
    QList<QRect> screens;
    QRect window;
    int initial;
    int expected;
};

class ToolbarScreenTest : public ::testing::TestWithParam<ScreenChoiceCase> {};

// The screen under the middle of the window's top edge wins; if there is none, the largest overlap
// decides, and a tie goes to the lower index whatever the initial screen is. In kGap a window from
// 700 to 1499 has 300 columns on both screens, so 0 is chosen.
TEST_P(ToolbarScreenTest, ChoosesTheScreenOfTheWindowsTop)
{
    const ScreenChoiceCase& c = GetParam();
    EXPECT_EQ(Toolbar::chooseScreen(c.window, c.screens, c.initial), c.expected);
}

// The third screen lies below the other two. A 3000 by 2000 window at (100, 1000) is mostly on it,
// yet the top centre at x 1600 is on screen 0, and that counts.
const QList<QRect> kThree{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080), QRect(0, 1080, 3840, 1080)};
// Two screens with a 200 px gap, so that a window's top-centre can lie on neither.
const QList<QRect> kGap{QRect(0, 0, 1000, 1000), QRect(1200, 0, 1000, 1000)};

INSTANTIATE_TEST_SUITE_P(
    Layouts, ToolbarScreenTest,
    ::testing::Values(ScreenChoiceCase{"TopCentreOnTheSecond", kThree, QRect(1800, 100, 800, 600), 0, 1},
                      ScreenChoiceCase{"LargerOverlapWins", kGap, QRect(700, 10, 1000, 100), 0, 1},
                      ScreenChoiceCase{"EqualOverlapsKeepTheEarlierScreen", kGap, QRect(700, 10, 800, 100), 1, 0},
                      ScreenChoiceCase{"ScreenBelowTheTopIsNeverChosen", kThree, QRect(100, 1000, 3000, 2000), 2, 0},
                      ScreenChoiceCase{"OffEveryScreenKeepsTheWindowsOwn", kThree, QRect(-5000, -5000, 100, 100), 2,
                                       2}),
    [](const auto& info) { return std::string(info.param.name); });

struct ClampCase {
    const char* name;
    int x;
    int width;
    int parent;
    int expected;
};

class ToolbarClampTest : public ::testing::TestWithParam<ClampCase> {};

// A negative x gives 0 at once; otherwise a right side past the parent gives parent minus width,
// 1280 - 800 = 480. The order matters for a toolbar wider than its parent: x -10 gives 0, while x
// 0 gives 600 - 800 = -200.
TEST_P(ToolbarClampTest, StaysWithinItsParent)
{
    const ClampCase& c = GetParam();
    EXPECT_EQ(Toolbar::clampX(c.x, c.width, c.parent), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Edges, ToolbarClampTest,
                         ::testing::Values(ClampCase{"Inside", 100, 800, 1280, 100},
                                           ClampCase{"PastTheLeft", -30, 800, 1280, 0},
                                           ClampCase{"PastTheRight", 600, 800, 1280, 480},
                                           ClampCase{"WiderNegativeIsZero", -10, 800, 600, 0},
                                           ClampCase{"WiderOtherwiseNegative", 0, 800, 600, -200}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
