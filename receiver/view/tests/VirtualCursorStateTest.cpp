// The virtual cursor rule and the pen/mouse source tracking, over the model's fakes and a real
// local cursor (through a recording subclass of its one entry the rule calls).

#include "receiver/view/VirtualCursorState.h"
#include "receiver/view/testing/FakeViewParts.h"

#include "receiver/display/LocalCursor.h"
#include "receiver/input/QtSyncPenEvent.h"

#include <QMouseEvent>

#include <gtest/gtest.h>

namespace Receiver {
namespace Testing {
namespace {

TEST(VirtualCursorStateTest, PenEchoKeepsThePenUntilTheSecondMouseMove)
{
    FakeViewParts parts;
    VirtualCursorState state(parts.model, nullptr);
    QtSyncPenEvent pen(nullptr, 0);
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);

    EXPECT_FALSE(state.isVirtualCursorActive());
    EXPECT_TRUE(state.updateState(&pen));
    EXPECT_TRUE(state.isVirtualCursorActive());
    EXPECT_FALSE(state.updateState(&pen));
    EXPECT_FALSE(state.updateState(&move)); // the pen's own echo
    EXPECT_TRUE(state.isVirtualCursorActive());
    EXPECT_FALSE(state.updateState(&press));
    EXPECT_TRUE(state.updateState(&move));
    EXPECT_FALSE(state.isVirtualCursorActive());
}

TEST(VirtualCursorStateTest, RequestCountsGameModeAndFloorDoNot)
{
    FakeViewParts parts;
    VirtualCursorState state(parts.model, nullptr);
    state.toggleGameMode(true);
    EXPECT_FALSE(state.isVirtualCursorActive());
    state.toggleVirtualCursor(true);
    EXPECT_TRUE(state.isVirtualCursorActive());
    // No local cursor yet: the rule has nothing to tell and does nothing.
    state.updateCursorState();
    state.toggleVirtualCursor(false);
    EXPECT_FALSE(state.isVirtualCursorActive());
}

} // namespace
} // namespace Testing
} // namespace Receiver
