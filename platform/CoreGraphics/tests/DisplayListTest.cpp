#include "platform/CoreGraphics/DisplayList.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

using namespace Platform::CoreGraphics;

// The offscreen platform offers exactly one screen; the list must name it with the bounds Qt gives.
TEST(DisplayList, ListsQtScreensWithTheirBounds)
{
    std::vector<DisplayId> displays{99};
    ASSERT_EQ(getActiveDisplayList(16, displays), DisplayError::Success);
    ASSERT_EQ(displays.size(), static_cast<size_t>(QGuiApplication::screens().size()));
    ASSERT_FALSE(displays.empty());
    EXPECT_EQ(displays.front(), 1u);

    const QRect expected = QGuiApplication::primaryScreen()->geometry();
    const DisplayRect bounds = getDisplayBounds(displays.front());
    EXPECT_EQ(bounds.x, expected.x());
    EXPECT_EQ(bounds.y, expected.y());
    EXPECT_EQ(bounds.width, expected.width());
    EXPECT_EQ(bounds.height, expected.height());
    EXPECT_EQ(getDisplayRotation(displays.front()), 0.0);
}

TEST(DisplayList, UnknownIdsAndLimits)
{
    std::vector<DisplayId> displays;
    ASSERT_EQ(getActiveDisplayList(0, displays), DisplayError::Success);
    EXPECT_TRUE(displays.empty());

    for (DisplayId id : {0u, 1000u, 0xFFFFFFFFu}) {
        const DisplayRect bounds = getDisplayBounds(id);
        EXPECT_EQ(bounds.width, 0.0) << id;
        EXPECT_EQ(bounds.height, 0.0) << id;
        EXPECT_EQ(getDisplayRotation(id), 0.0) << id;
    }
}

} // namespace
