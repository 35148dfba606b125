#include "utilities/Displays/MacDisplaysInfo.h"

#include "utilities/Displays/DisplaysException.h"
#include "utilities/Displays/MacDisplaysUtilities.h"
#include "utilities/Displays/NullDisplaysInfo.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace {

using namespace OrvDisplayInt;
using Platform::CoreGraphics::DisplayRect;

// Under the offscreen platform the one Qt screen is the machine's only display.
TEST(MacDisplaysInfo, DescribesTheQtScreens)
{
    const std::shared_ptr<IDisplaysInfo> info = createDisplaysInfo();
    ASSERT_NE(std::dynamic_pointer_cast<MacDisplaysInfo>(info), nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_EQ(info->getNumActivePhysicalDisplays(), QGuiApplication::screens().size());

    const DisplayProperties first = info->getActivePhysicalDisplayProperties(0);
    EXPECT_EQ(first.x, screen.x());
    EXPECT_EQ(first.y, screen.y());
    EXPECT_EQ(first.width, screen.width());
    EXPECT_EQ(first.height, screen.height());
    EXPECT_EQ(first.orientation, 0);
    EXPECT_TRUE(first.active);
    EXPECT_EQ(first.reserved, 100);

    EXPECT_EQ(info->getVirtualDisplayWidth(), screen.width());
    EXPECT_EQ(info->getVirtualDisplayHeight(), screen.height());
    EXPECT_EQ(info->getVirtualDisplayXoffset(), 0);
    EXPECT_EQ(info->getVirtualDisplayYoffset(), 0);
    EXPECT_TRUE(info->areAllActiveDisplaysSameScaleFactor());

    EXPECT_TRUE(info->isActivePhysicalDisplayInWindow(0, screen.x(), screen.y(), screen.width(), screen.height()));
    EXPECT_FALSE(info->isActivePhysicalDisplayInWindow(0, screen.x() + 1, screen.y(), screen.width(), screen.height()));
    EXPECT_FALSE(info->isActivePhysicalDisplayInWindow(0, screen.x(), screen.y(), screen.width(), screen.height() - 1));
    EXPECT_FALSE(info->isActivePhysicalDisplayInWindow(16, INT_MIN, INT_MIN, INT_MAX, INT_MAX));
    EXPECT_FALSE(info->isActivePhysicalDisplayInWindow(-1, INT_MIN, INT_MIN, INT_MAX, INT_MAX));
}

TEST(MacDisplaysInfo, RefusesIndexesAndQueriesItCannotAnswer)
{
    MacDisplaysInfo info;
    for (unsigned long index : {static_cast<unsigned long>(QGuiApplication::screens().size()), 16ul, ~0ul}) {
        try {
            info.getActivePhysicalDisplayProperties(index);
            FAIL() << index;
        } catch (const DisplaysException& e) {
            EXPECT_STREQ(e.what(), "MacDisplays::getActivePhysicalDisplayProperties: invalid display index");
        }
    }
    const std::string notImplemented = "MacDisplays::Not Implemented Exception";
    auto expectNotImplemented = [&](auto call) {
        try {
            call();
            FAIL();
        } catch (const Utilities::Exception& e) {
            EXPECT_EQ(e.what(), notImplemented);
        }
    };
    expectNotImplemented([&] { info.getNumPhysicalDisplays(); });
    expectNotImplemented([&] { info.getPhysicalDisplayProperties(0); });
    expectNotImplemented([&] { info.getDisplays(); });
}

TEST(MacDisplaysUtilities, ExtentsOverSeveralDisplays)
{
    const std::vector<DisplayRect> rects{{0, 0, 1920, 1080}, {-1280.7, -200.5, 1280, 1024}, {1920, 0, 2560.9, 1440}};
    // Edges are truncated toward zero one by one: -1280.7 -> -1280, 1920 + 2560.9 -> 4480.
    EXPECT_EQ(MacDisplaysUtilities::calculateTotalDisplaysWidth(rects), 4480 + 1280);
    EXPECT_EQ(MacDisplaysUtilities::calculateTotalDisplaysHeight(rects), 1440 + 200);
    EXPECT_EQ(MacDisplaysUtilities::calculateDisplaysXoffset(rects), -1280);
    EXPECT_EQ(MacDisplaysUtilities::calculateDisplaysYoffset(rects), -200);

    const std::vector<DisplayRect> right{{100, 50, 10, 10}};
    EXPECT_EQ(MacDisplaysUtilities::calculateTotalDisplaysWidth(right), 10);
    EXPECT_EQ(MacDisplaysUtilities::calculateDisplaysXoffset(right), 0);
    EXPECT_EQ(MacDisplaysUtilities::calculateDisplaysYoffset(right), 0);
    EXPECT_EQ(MacDisplaysUtilities::calculateTotalDisplaysWidth({}), 0);

    // Bounds far outside the int range saturate instead of wrapping.
    const std::vector<DisplayRect> huge{{-1e300, 0, 1, 1}, {1e300, 0, NAN, 1}};
    EXPECT_EQ(MacDisplaysUtilities::calculateTotalDisplaysWidth(huge), INT_MAX);
    EXPECT_EQ(MacDisplaysUtilities::calculateDisplaysXoffset(huge), INT_MIN);
}

TEST(MacDisplaysInfo, WindowBoundsPerAxis)
{
    const DisplayRect display{100, 200, 300, 400};
    EXPECT_TRUE(MacDisplaysInfo::isWindowInsideWidthBounds(100, 300, display));
    EXPECT_FALSE(MacDisplaysInfo::isWindowInsideWidthBounds(101, 300, display));
    EXPECT_FALSE(MacDisplaysInfo::isWindowInsideWidthBounds(100, 299, display));
    EXPECT_TRUE(MacDisplaysInfo::isWindowInsideHeightBounds(0, 600, display));
    EXPECT_FALSE(MacDisplaysInfo::isWindowInsideHeightBounds(201, 600, display));
    // x + width past INT_MAX must not wrap into a small number.
    EXPECT_TRUE(MacDisplaysInfo::isWindowInsideWidthBounds(INT_MAX - 10, INT_MAX, DisplayRect{INT_MAX - 5, 0, 100, 1}));
}

TEST(NullDisplaysInfo, DescribesNothing)
{
    NullDisplaysInfo info;
    EXPECT_EQ(info.getNumPhysicalDisplays(), 0);
    EXPECT_EQ(info.getNumActivePhysicalDisplays(), 0);
    EXPECT_EQ(info.getVirtualDisplayWidth(), 0);
    EXPECT_EQ(info.getVirtualDisplayYoffset(), 0);
    const DisplayProperties d = info.getActivePhysicalDisplayProperties(3);
    EXPECT_FALSE(d.active);
    EXPECT_EQ(d.width, 0);
    EXPECT_EQ(d.reserved, 100);
    EXPECT_TRUE(info.getDisplays().empty());
    EXPECT_FALSE(info.isActivePhysicalDisplayInWindow(0, INT_MIN, INT_MIN, INT_MAX, INT_MAX));
}

} // namespace
