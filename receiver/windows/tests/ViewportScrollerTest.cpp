// The setup-mode viewport scroller over a window with a real scroll area: which presses it takes,
// how a right-button drag moves the bars, and a drag ended by hiding the window.
#include "receiver/windows/ViewportScroller.h"
#include "receiver/windows/contract/testing/NullDisplayViewWindow.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Receiver;

// Gives the scroller real scroll bars to drive and logs its cursor calls in order, so that a test
// can compare the whole sequence.
class ScrollingWindow : public Testing::NullDisplayViewWindow {
public:
    explicit ScrollingWindow(QSize content)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        area = new QScrollArea(this);
        auto* inner = new QWidget;
        // The fixed size decides whether bars appear: 100 x 100 fits the 400 x 300 window, 2000 x
        // 2000 overflows it both ways.
        inner->setFixedSize(content);
        // The scroll area takes ownership of the inner widget.
        area->setWidget(inner);
        layout->addWidget(area);
        resize(400, 300);
    }
    QScrollBar* horizontalScrollBar() override { return area->horizontalScrollBar(); }
    QScrollBar* verticalScrollBar() override { return area->verticalScrollBar(); }
    // QWidget::isVisible is true only while the ancestors are shown too, so this answers false
    // until the window is shown and again once it is hidden.
    bool isVerticalScrollVisible() override { return area->verticalScrollBar()->isVisible(); }
    bool isHorizontalScrollVisible() override { return area->horizontalScrollBar()->isVisible(); }
    void setDisplayViewCursor(Qt::CursorShape shape) override { calls.push_back("cursor " + std::to_string(shape)); }
    void restoreCursor() override { calls.push_back("restore"); }

    QScrollArea* area;
    std::vector<std::string> calls;
};

// sendEvent delivers synchronously, so the effects can be checked as soon as this returns. The
// held buttons are those after the event: a press includes its own button, a release no longer
// does.
bool send(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
    return event.isAccepted();
}

// The scroller is declared after the window it points to, so it is built second and destroyed
// first. The events processed here let the layout settle, which gives the bars their visibility
// and range before a test reads them.
struct Shown {
    explicit Shown(QSize content) : window(content), scroller(&window)
    {
        window.show();
        QCoreApplication::processEvents();
    }
    ScrollingWindow window;
    ViewportScroller scroller;
};

TEST(ViewportScroller, RightPressWithoutScrollBarsIsLeftToTheWindow)
{
    Shown shown(QSize(100, 100));
    // Checks the precondition: with a bar visible, the press below would start a drag.
    ASSERT_FALSE(shown.window.isHorizontalScrollVisible());
    send(&shown.window, QEvent::MouseButtonPress, QPoint(50, 50), Qt::RightButton, Qt::RightButton);
    EXPECT_FALSE(shown.scroller.isScrolling());
    EXPECT_TRUE(shown.window.calls.empty());
}

TEST(ViewportScroller, LeftPressIsNotTaken)
{
    Shown shown(QSize(2000, 2000));
    // The content overflows here, so the button alone is the reason for the refusal.
    send(&shown.window, QEvent::MouseButtonPress, QPoint(50, 50), Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(shown.scroller.isScrolling());
}

TEST(ViewportScroller, ContentFollowsARightButtonDrag)
{
    Shown shown(QSize(2000, 2000));
    QScrollBar* horizontal = shown.window.horizontalScrollBar();
    QScrollBar* vertical = shown.window.verticalScrollBar();
    // Starts away from the minimum so that the bars have room to move both ways.
    horizontal->setValue(100);
    vertical->setValue(100);
    send(&shown.window, QEvent::MouseButtonPress, QPoint(50, 50), Qt::RightButton, Qt::RightButton);
    ASSERT_TRUE(shown.scroller.isScrolling());
    // From (50, 50) to (80, 40) is 30 right and 10 up: 100 - 30 = 70 across and 100 + 10 = 110
    // down.
    send(&shown.window, QEvent::MouseMove, QPoint(80, 40), Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(horizontal->value(), 70) << "dragging 30 px right lowers the value by 30";
    EXPECT_EQ(vertical->value(), 110);
    // The pointer is now 450 px right of the press, which would put the bar at 100 - 450 = -350.
    send(&shown.window, QEvent::MouseMove, QPoint(500, 40), Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(horizontal->value(), horizontal->minimum()) << "clamped to the bar's range";
    send(&shown.window, QEvent::MouseButtonRelease, QPoint(500, 40), Qt::RightButton, Qt::NoButton);
    EXPECT_FALSE(shown.scroller.isScrolling());
    EXPECT_EQ(shown.window.calls, (std::vector<std::string>{"cursor " + std::to_string(Qt::SizeAllCursor), "restore"}));
}

TEST(ViewportScroller, HidingTheWindowEndsTheDragWithoutRestoringTheCursor)
{
    Shown shown(QSize(2000, 2000));
    send(&shown.window, QEvent::MouseButtonPress, QPoint(50, 50), Qt::RightButton, Qt::RightButton);
    ASSERT_TRUE(shown.scroller.isScrolling());
    shown.window.hide();
    // The release arrives after the hide and must not add a "restore" to the log.
    send(&shown.window, QEvent::MouseButtonRelease, QPoint(50, 50), Qt::RightButton, Qt::NoButton);
    EXPECT_FALSE(shown.scroller.isScrolling());
    EXPECT_EQ(shown.window.calls, (std::vector<std::string>{"cursor " + std::to_string(Qt::SizeAllCursor)}));
}

} // namespace
