// The gesture icons of a display window: their placement, the 1.5 s hide timer (fired by the test
// instead of waited for), the sticky list, the pictures and who frees the icon windows.
#include "receiver/windows/GestureNotificationWindow.h"
#include "receiver/windows/HighlightColor.h"
#include "receiver/windows/MappedGestureNotification.h"
#include "receiver/windows/contract/testing/NullDisplayViewWindow.h"

#include <QApplication>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using Receiver::GestureNotificationWindow;
using Receiver::HighlightColor;
using Receiver::MappedGestureNotification;

namespace {

class GestureNotificationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window.setGeometry(100, 50, 1024, 768);
        m_icons = std::make_unique<MappedGestureNotification>(&m_window);
        m_icons->start();
    }
    // The display window becomes the application's active window, so the icons may show.
    void activate()
    {
        m_window.show();
        QApplication::setActiveWindow(&m_window);
        // A failed ASSERT leaves this helper but not the test that called it, so the test's later
        // visibility checks would run and fail too.
        ASSERT_EQ(QApplication::activeWindow(), &m_window);
    }
    // The picture is set through a url in the icon's style sheet, so the tests search that text
    // for the file's name.
    static QString picture(const GestureNotificationWindow* icon) { return icon->gestureIcon()->styleSheet(); }

    // Declared before m_icons so that it outlives them: members are destroyed in reverse order,
    // and the icons were given this window's address.
    Receiver::Testing::NullDisplayViewWindow m_window;
    std::unique_ptr<MappedGestureNotification> m_icons;
};

struct PlacementRow {
    const char* name;
    QRect window;
    QPoint sticky;
    QPoint gesture;
};

class GesturePlacement : public GestureNotificationTest, public ::testing::WithParamInterface<PlacementRow> {};

// 19 columns between an icon's last column and the window's last one; the sticky icon 20 pixels
// below the window's top, the gesture icon 20 pixels below the sticky icon's place.
TEST_P(GesturePlacement, NearTheTopRightCorner)
{
    // For the row "small", x is 50 + 800 - 80 - 20 = 750, the sticky y is 100 + 20 = 120 and the
    // gesture y is 120 + 40 + 20 = 180.
    const PlacementRow& row = GetParam();
    m_window.setGeometry(row.window);
    // The window is still hidden, and Qt holds back move and resize events until a widget is
    // shown, so the new place is asked for directly.
    m_icons->updateNotificationPosition();
    EXPECT_EQ(m_icons->iconSize(), QSize(80, 40));
    EXPECT_EQ(m_icons->getStickyStartPosition(), row.sticky);
    EXPECT_EQ(m_icons->getGestureStartPosition(), row.gesture);
    EXPECT_EQ(m_icons->stickyWindow()->pos(), row.sticky);
    EXPECT_EQ(m_icons->gestureWindow()->pos(), row.gesture);
}

INSTANTIATE_TEST_SUITE_P(Table, GesturePlacement,
                         ::testing::Values(PlacementRow{"wideRight", {1000, 0, 1920, 1080}, {2820, 20}, {2820, 80}},
                                           PlacementRow{"wideLeft", {0, 0, 1920, 1080}, {1820, 20}, {1820, 80}},
                                           PlacementRow{"small", {50, 100, 800, 600}, {750, 120}, {750, 180}}),
                         [](const ::testing::TestParamInfo<PlacementRow>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(GestureNotificationTest, TheGestureIconGoesWhenItsTimerRunsOut)
{
    activate();
    m_icons->showGestureNotification(Receiver::ThreeFingerTap);
    QTimer* timer = m_icons->hideTimer();
    EXPECT_EQ(timer->interval(), 1500);
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(m_icons->isGestureShown());
    EXPECT_TRUE(m_icons->gestureWindow()->isVisible());
    EXPECT_TRUE(picture(m_icons->gestureWindow()).contains(":gestures/3-tap-white"));
    // Each gesture starts the timer again; its end hides the icon and clears the flag.
    m_icons->showGestureNotification(Receiver::OneFingerPress);
    EXPECT_TRUE(timer->isActive());
    // invokeMethod finds the signal by its name and returns false if there is none, hence the
    // ASSERT. The connected slots run before it returns, so the checks can follow without an event
    // loop.
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
    EXPECT_FALSE(m_icons->isGestureShown());
    EXPECT_FALSE(m_icons->gestureWindow()->isVisible());
    // After the next connection's start the timer hides the icon again.
    m_icons->start();
    // Repeats the cycle after a second start(), since a hide connection lost there would leave
    // this icon showing.
    m_icons->showGestureNotification(Receiver::OneFingerPress);
    EXPECT_TRUE(m_icons->gestureWindow()->isVisible());
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
    EXPECT_FALSE(m_icons->gestureWindow()->isVisible());
}

// The list grows from left to left and right, so right is shown; hiding right brings left back.
// Adding left again and hiding it once must empty the list, or the flag and the icon would stay.
TEST_F(GestureNotificationTest, TheStickyIconShowsTheNewestGestureNotYetHidden)
{
    activate();
    m_icons->showStickyNotification(Receiver::OneFingerSwipeLeft);
    m_icons->showStickyNotification(Receiver::OneFingerSwipeRight);
    EXPECT_TRUE(picture(m_icons->stickyWindow()).contains("1-swipe-right-white"));
    m_icons->hideStickyNotification(Receiver::OneFingerSwipeRight);
    EXPECT_TRUE(picture(m_icons->stickyWindow()).contains("1-swipe-left-white"));
    EXPECT_TRUE(m_icons->stickyWindow()->isVisible());
    // The same gesture added twice goes with one hide.
    m_icons->showStickyNotification(Receiver::OneFingerSwipeLeft);
    m_icons->hideStickyNotification(Receiver::OneFingerSwipeLeft);
    EXPECT_FALSE(m_icons->isStickyShown());
    EXPECT_FALSE(m_icons->stickyWindow()->isVisible());
}

// Two states are kept apart: the flag says that the icon is wanted, while its visibility also
// needs the display window to be active.
TEST_F(GestureNotificationTest, AnIconShowsOnlyWhileItsWindowIsActive)
{
    m_icons->slotShowSticky();
    EXPECT_TRUE(m_icons->isStickyShown()) << "the flag is set all the same";
    EXPECT_FALSE(m_icons->stickyWindow()->isVisible());
    activate();
    m_icons->showNotifications();
    EXPECT_TRUE(m_icons->stickyWindow()->isVisible());
    // The events are handed over directly, which leaves the application's active window as it is.
    // The event alone hides the icon, and FocusIn can show it again because the window still
    // counts as active.
    QEvent focusOut(QEvent::FocusOut);
    m_icons->manageWindowEvent(&focusOut);
    EXPECT_FALSE(m_icons->stickyWindow()->isVisible());
    QEvent focusIn(QEvent::FocusIn);
    m_icons->manageWindowEvent(&focusIn);
    EXPECT_TRUE(m_icons->stickyWindow()->isVisible());
    m_icons->forceHide();
    EXPECT_FALSE(m_icons->stickyWindow()->isVisible());
    EXPECT_TRUE(m_icons->isStickyShown()) << "forceHide keeps the flags";
}

// Every gesture the icons name has a picture, the swipe in any direction too; a gesture without
// an entry shows the rectangle without a picture.
TEST_F(GestureNotificationTest, EveryNamedGestureHasItsPicture)
{
    using namespace Receiver;
    for (GestureId id :
         {ThreeFingerTap, OneFingerPress, ThreeFingerPress, FourFingerPress, OneFingerSwipeLeft, OneFingerSwipeRight,
          OneFingerSwipeUp, OneFingerSwipeDown, OneFingerSwipeAny, TwoFingerSwipeAny}) {
        const QString name = m_icons->getGestureIcon(id);
        ASSERT_FALSE(name.isEmpty()) << id;
        // A QPixmap is null when its file is missing or cannot be decoded, so a picture left out
        // of the resources is caught here.
        EXPECT_FALSE(QPixmap(":gestures/" + name).isNull()) << name.toStdString();
    }
    // The display window was not activated, so the icon stays hidden, but its style sheet is set
    // anyway. The bracket right after the slash shows that the name is empty.
    m_icons->showGestureNotification(TwoFingerPan);
    EXPECT_EQ(m_icons->getGestureIcon(TwoFingerPan), QString());
    EXPECT_TRUE(picture(m_icons->gestureWindow()).contains("url(:gestures/)"));
}

TEST_F(GestureNotificationTest, TheIconWindowsAreTopLevelAndFreedWithTheirOwner)
{
    QPointer<GestureNotificationWindow> sticky = m_icons->stickyWindow();
    QPointer<GestureNotificationWindow> gesture = m_icons->gestureWindow();
    // Without a parent widget, Qt does not delete the icons along with the display window; m_icons
    // has to do it, and owner() names the window they belong to.
    EXPECT_EQ(sticky->parentWidget(), nullptr);
    EXPECT_TRUE(sticky->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(sticky->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(sticky->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(sticky->owner(), &m_window);
    m_icons.reset();
    // A QPointer turns null when its object is destroyed. Null right after reset() means that the
    // windows were deleted at once, not by a deferred delete that waits for the event loop.
    EXPECT_TRUE(sticky.isNull());
    EXPECT_TRUE(gesture.isNull());
}

struct ColourRow {
    const char* name;
    const char* text;
    double opacity;
    int red;
    int green;
    int blue;
};

class HighlightColourText : public ::testing::TestWithParam<ColourRow> {};

TEST_P(HighlightColourText, ReadsFourBlankSeparatedFields)
{
    const ColourRow& row = GetParam();
    const HighlightColor colour = HighlightColor::parse(QString::fromUtf8(row.text));
    EXPECT_DOUBLE_EQ(colour.opacity, row.opacity);
    EXPECT_EQ(colour.red, row.red);
    EXPECT_EQ(colour.green, row.green);
    EXPECT_EQ(colour.blue, row.blue);
}

// The opacity is read from the front of its field, so the text with commas, which is a single
// field, still gives 0.5. With the tab the first field swallows 128, the two nines become red and
// green, and blue is missing. "1e999" does not fit a double and gives 0, not infinity; fields
// after the fourth are ignored. Values such as 300 or -4 are not brought into range.
INSTANTIATE_TEST_SUITE_P(Table, HighlightColourText,
                         ::testing::Values(ColourRow{"theDefault", "0.5 128 128 128", 0.5, 128, 128, 128},
                                           ColourRow{"extraBlanks", "  0.5   128 128  128  ", 0.5, 128, 128, 128},
                                           ColourRow{"commasAreNoSeparator", "0.5,128,128,128", 0.5, 0, 0, 0},
                                           ColourRow{"opacityNotANumber", "half 10 20 30", 0.0, 10, 20, 30},
                                           ColourRow{"hexadecimalColours", "1 0xFF 0x10 0X0a", 1.0, 255, 16, 10},
                                           ColourRow{"onlyTheOpacity", "0.25", 0.25, 0, 0, 0},
                                           ColourRow{"empty", "", 0.0, 0, 0, 0},
                                           ColourRow{"exponent", "2.5e-1 1 2 3", 0.25, 1, 2, 3},
                                           ColourRow{"tooLarge", "1e999 1 2 3 4 5", 0.0, 1, 2, 3},
                                           ColourRow{"unreadableColour", "0.5 red 7 x", 0.5, 0, 7, 0},
                                           ColourRow{"tabIsNoSeparator", "0.5\t128 9 9", 0.5, 9, 9, 0},
                                           ColourRow{"outOfRangePassesUnchanged", "3 300 -4 256", 3.0, 300, -4, 256}),
                         [](const ::testing::TestParamInfo<ColourRow>& info) { return std::string(info.param.name); });

} // namespace
