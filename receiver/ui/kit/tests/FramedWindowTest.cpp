/*
 * Drives TavixMainWindow and its sender variant with synthetic mouse events and checks geometry,
 * dragging, resize zones and closing. Mouse input goes straight to the window through sendMouse
 * and drag, so no real pointer is involved, while OwnedWindow cleans up windows that may delete
 * themselves on close. The picture of the decorated window takes two steps: the
 * FramedWindowScreens case starts a child process on a window manager's display, and in that child
 * the FramedWindowScreenshots case grabs and saves the image. In an ordinary run the second case
 * skips itself.
 */
#include "receiver/ui/kit/TavixMainHeader.h"
#include "receiver/ui/kit/TavixMainWindow.h"
#include "receiver/ui/kit/TavixMainWindowSenderGui.h"
#include "receiver/ui/kit/testing/WindowManagerDisplay.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Delivers one left-button event synchronously, so the window's state can be checked as soon as
// this returns. The global position is worked out from where the window stands at the moment of
// the call.
void sendMouse(QWidget* window, QEvent::Type type, QPoint local)
{
    const QPoint global = window->mapToGlobal(local);
    // Qt reports the buttons held after the event: a press already counts the left button, a
    // release no longer does. A move has no button that caused it, but the left one is still held.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(window, &event);
}

// Moves the mouse by travel after a press at local; the window moves while dragging, so the
// position is given in global coordinates of the press.
void drag(QWidget* window, QPoint local, QPoint travel)
{
    // Taken before the press, so the target does not depend on anything the window does in
    // response. With a press at global (400, 140) and a travel of (25, 30) the move ends at (425,
    // 170). No release is sent: the caller has to send one before the next drag.
    const QPoint pressGlobal = window->mapToGlobal(local);
    sendMouse(window, QEvent::MouseButtonPress, local);
    const QPoint target = pressGlobal + travel;
    QMouseEvent move(QEvent::MouseMove, window->mapFromGlobal(target), target, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(window, &move);
}

// A window that the test owns: deleted at the end unless it deleted itself.
struct OwnedWindow {
    // The pointer turns null when the window deletes itself after a close, and deleting null does
    // nothing, so the window is never deleted twice.
    QPointer<TavixMainWindow> window{new TavixMainWindow};
    ~OwnedWindow() { delete window.data(); }
    TavixMainWindow* operator->() const { return window; }
};

} // namespace

// A fresh window deletes itself on close and has no parent. The largest height Qt allows a widget
// is 16777215, so that value passes unchanged and 16777216 is cut down to it.
TEST(FramedWindow, ANewPlainWindowIs800WideWithoutHeaderAndAnEmptyTitle)
{
    OwnedWindow w;
    EXPECT_EQ(w->width(), 800);
    EXPECT_EQ(w->header->height(), 0);
    EXPECT_TRUE(w->windowTitle().isEmpty());
    EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(w->parent(), nullptr);
    EXPECT_EQ(w->scrollArea->widget(), w->getCentralWidget());
    w->setTitle("Panel");
    EXPECT_EQ(w->windowTitle(), QString("Panel"));
    EXPECT_EQ(w->mainHeader()->title->text(), QString("Panel"));
    w->resize(500, 300);
    EXPECT_EQ(w->size(), QSize(500, 300));
    w->setMaximumHeight(16777215);
    EXPECT_EQ(w->maximumHeight(), 16777215);
    EXPECT_EQ(TavixMainWindow::adjustToMaximumValue(16777216), 16777215);
}

// Titles name senders; a host name with markup is shown as typed, not rendered.
TEST(FramedWindow, ATitleWithMarkupIsShownAsTyped)
{
    OwnedWindow w;
    const QString title("Authenticate to <img src=\"/etc/hosts\"><b>sender</b>");
    w->setTitle(title);
    EXPECT_EQ(w->mainHeader()->title->textFormat(), Qt::PlainText);
    EXPECT_EQ(w->mainHeader()->title->text(), title);
}

// A menu bar drawn inside the window (X11's way) sits above the content: the size operations are
// the content's, and the window adds the bar's height.
TEST(FramedWindow, AMenuBarInsideTheWindowAddsItsHeightAboveTheContent)
{
    OwnedWindow w;
    EXPECT_EQ(w->menuBarHeight(), 0);
    auto* bar = new QMenuBar;
    bar->addMenu("&Help")->addAction("&about");
    w->setMenuBar(bar);
    // The height depends on style and font, so it is measured instead of written down. A bar 22
    // pixels high would make the fixed window height 185 + 22 = 207.
    const int height = w->menuBarHeight();
    ASSERT_GT(height, 0);
    w->setFixedSize(QSize(610, 185));
    EXPECT_EQ(w->minimumSize(), QSize(610, 185 + height));
    EXPECT_EQ(w->maximumSize(), QSize(610, 185 + height));
    w->show();
    // Lets the pending layout work run; the geometries read below would otherwise be stale.
    QApplication::processEvents();
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 610, height));
    EXPECT_EQ(w->verticalLayoutWidget->geometry(), QRect(0, height, 610, 185));
    EXPECT_EQ(w->scrollArea->size(), QSize(610, 185));

    bar->hide();
    EXPECT_EQ(w->menuBarHeight(), 0) << "a hidden bar takes no room";
}

// The height drops by 74, from 600 to 526, and is then pinned by equal minimum and maximum; the
// width stays as it was.
TEST(FramedWindow, RemoveHeaderFixesA600HighWindowAt526)
{
    OwnedWindow w;
    w->resize(700, 600);
    w->removeHeader();
    EXPECT_EQ(w->height(), 526);
    EXPECT_EQ(w->minimumHeight(), 526);
    EXPECT_EQ(w->maximumHeight(), 526);
    EXPECT_EQ(w->width(), 700);
    EXPECT_EQ(w->header->height(), 0);
}

// Zones run clockwise from 1 in the top left corner to 8 on the left edge, and 0 means no zone. In
// a 400 by 300 window the bands cover x 1 to 7 and 393 to 399, and y 1 to 7 and 293 to 299. The
// point (7, 7) is thus still the corner, (8, 1) is already the top edge, and coordinate 0 belongs
// to no band.
TEST(FramedWindow, PressZonesFollowTheSevenPixelBandsAtTheirPixelEdges)
{
    OwnedWindow w;
    w->resize(400, 300);
    struct Case {
        QPoint at;
        int zone;
    };
    const Case cases[] = {
        {{0, 0}, 0},     {{1, 1}, 1},     {{7, 7}, 1},     {{8, 1}, 2},     {{392, 1}, 2},   {{393, 1}, 3},
        {{399, 7}, 3},   {{399, 8}, 4},   {{393, 150}, 4}, {{392, 150}, 0}, {{400, 150}, 0}, {{399, 293}, 5},
        {{200, 293}, 6}, {{200, 299}, 6}, {{200, 292}, 0}, {{200, 300}, 0}, {{1, 299}, 7},   {{7, 293}, 7},
        {{1, 150}, 8},   {{7, 150}, 8},   {{8, 150}, 0},   {{1, 8}, 8},     {{1, 292}, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(w->resizeType(c.at), c.zone) << c.at.x() << "," << c.at.y();
}

TEST(FramedWindow, ADragStartsOnlyInTheTopAreaLeftOfTheChromeButtons)
{
    OwnedWindow w;
    w->resize(600, 400);
    w->show();
    // Three chrome buttons of 45 pixels each take the right end: 600 - 135 = 465, so x = 464 still
    // drags and x = 465 does not.
    const int end = 600 - 3 * 45;
    struct Case {
        QPoint at;
        bool drags;
    };
    for (const Case& c : {Case{{300, 81}, true}, Case{{300, 82}, false}, Case{{end - 1, 40}, true},
                          Case{{end, 40}, false}, Case{{0, 40}, false}, Case{{1, 40}, true}}) {
        sendMouse(w.window, QEvent::MouseButtonPress, c.at);
        EXPECT_EQ(w->isDragging(), c.drags) << c.at.x() << "," << c.at.y();
        // Ends the drag so that the next point starts from a window that is not dragging.
        sendMouse(w.window, QEvent::MouseButtonRelease, c.at);
        EXPECT_FALSE(w->isDragging());
    }
    w->hideAllChromeButtons();
    sendMouse(w.window, QEvent::MouseButtonPress, {599, 40});
    EXPECT_TRUE(w->isDragging()) << "without chrome buttons the whole top area drags";
}

TEST(FramedWindow, DraggingMovesTheWindowAndALeftBandDragOnlyVertically)
{
    OwnedWindow w;
    w->resize(600, 400);
    w->move(100, 100);
    w->show();
    // Read back after show() instead of assuming (100, 100), so that the checks compare only the
    // distance moved.
    const QPoint start = w->pos();
    drag(w.window, {300, 40}, {25, 30});
    EXPECT_EQ(w->pos(), start + QPoint(25, 30));
    sendMouse(w.window, QEvent::MouseButtonRelease, {300, 40});

    const QPoint second = w->pos();
    // x = 3 lies in the left resize band, so only the vertical part of the travel, 30, is applied
    // and the horizontal 25 is dropped.
    drag(w.window, {3, 40}, {25, 30});
    EXPECT_EQ(w->pos(), second + QPoint(0, 30));
    sendMouse(w.window, QEvent::MouseButtonRelease, {3, 40});

    w->setDragAllowed(false);
    const QPoint third = w->pos();
    drag(w.window, {300, 40}, {25, 30});
    EXPECT_FALSE(w->isDragging());
    EXPECT_EQ(w->pos(), third);
}

TEST(FramedWindow, TheCloseButtonClosesOnlyWhenCloseIsAvailable)
{
    // Not an OwnedWindow, because here the window has to delete itself and the test watches the
    // pointer become null.
    QPointer<TavixMainWindow> w = new TavixMainWindow;
    w->show();
    QSignalSpy canceled(w.data(), &TavixMainWindow::canceled);
    int closed = 0;
    QObject::connect(w.data(), &TavixMainWindow::windowClosed, [&](QCloseEvent*) { ++closed; });
    QSignalSpy destroyed(w.data(), &TavixMainWindow::windowDestroyed);
    w->setCloseAvailable(false);
    w->onCloseButton();
    // Closing deletes the window through a deferred event, which no event loop delivers here.
    // Flushing such events by hand shows that the refused close had not queued a deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(canceled.count(), 0);

    w->setCloseAvailable(true);
    w->onCloseButton();
    EXPECT_EQ(canceled.count(), 2) << "once from the button, once from closing";
    EXPECT_EQ(closed, 1);
    // The window object still exists at this point; only the flush on the next line destroys it.
    EXPECT_EQ(destroyed.count(), 0) << "deleted later";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(destroyed.count(), 1);
}

// Unlike the plain window, this one reports canceled once and is only hidden. The flush after the
// click would destroy it had a deletion been queued, so the later calls on w also prove that it
// survived. The test deletes it itself.
TEST(FramedWindow, TheSenderVariantHidesOnItsOwnCloseButtonAndStays)
{
    auto* w = new TavixMainWindowSenderGui;
    w->show();
    EXPECT_EQ(w->header->height(), 40);
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w->mainHeader()->parentWidget(), w->headerWidget);
    EXPECT_TRUE(w->minimizePB->isHidden());
    QSignalSpy canceled(w, &TavixMainWindow::canceled);
    w->closePB->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(canceled.count(), 1);
    EXPECT_FALSE(w->isVisible());
    w->setCollabAppearance();
    EXPECT_EQ(w->closePB->property("css").toString(), QString("collapse-modal"));
    EXPECT_FALSE(w->mainHeader()->styleSheet().contains("#title"));
    delete w;
}

// The screenshot runs on a private Xvfb under a window manager, so the picture shows the frame and
// the title bar the window manager draws around the kit's window.
TEST(FramedWindowScreens, UnderAWindowManager)
{
    // The child runs the filter "FramedWindowScreenshots.*", which does not match this suite's
    // name, so the child does not start another child.
    KitTesting::expectSuitePassesUnderWindowManager("FramedWindowScreenshots");
}

TEST(FramedWindowScreenshots, TheFramedWindowWithItsDecorations)
{
    // An ordinary run of the program reaches this case too, but has no window manager to draw a
    // frame.
    if (!KitTesting::insideWindowManagerDisplay()) {
        GTEST_SKIP() << "runs on the window manager's display that FramedWindowScreens starts";
    }
    OwnedWindow w;
    w->setTitle("Telvane");
    auto* layout = new QVBoxLayout(w->getCentralWidget());
    auto* heading = new QLabel("Connection");
    heading->setProperty("css", "H1");
    layout->addWidget(heading);
    auto* text = new QLabel("A framed window of the kit with its body image and buttons.");
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* button = new QPushButton("Connect");
    button->setProperty("css", "primary");
    layout->addWidget(button);
    layout->addWidget(new QPushButton("Cancel"));
    layout->addStretch(1);
    w->resize(480, 320);
    // No show() is needed before this, as grabFramed shows the window and waits for its frame.
    const QImage shot = KitTesting::grabFramed(w.window.data());
    ASSERT_FALSE(shot.isNull()) << "the window manager framed the window";
    // The resize to 480 by 320 sets the size without the frame, so a title bar must make the
    // picture higher. The width may stay equal, since a frame need not have side borders.
    EXPECT_GT(shot.height(), 320) << "the title bar is in the picture";
    EXPECT_GE(shot.width(), 480);
    EXPECT_FALSE(KitTesting::saveArtefact(shot, "framed-window.png").isEmpty());
}
