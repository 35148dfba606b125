// The notice of a refused display on an X display of its own: the person types into the display
// window of a connected session when the sender's display is refused. The notice comes up beside
// that window, and the X server still gives the person's keys to the display window, not to the
// notice (where Space or Escape would close it).
#include "ChannelFixture.h"

#include "receiver/connection/contract/DisplayRefusal.h"
#include "receiver/ui/kit/TavixMessageBox.h"
#include "receiver/view/DisplayView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <X11/Xlib.h>

#include <gtest/gtest.h>

namespace {

using namespace DirectorTesting;

// The X server as another program sees it: where the keyboard focus is, and a click that gives it
// to a window (with no window manager on the display, the program asks the server itself).
class XServerFocus {
public:
    XServerFocus() : m_display(XOpenDisplay(nullptr)) {}
    ~XServerFocus()
    {
        if (m_display != nullptr) {
            XCloseDisplay(m_display);
        }
    }
    XServerFocus(const XServerFocus&) = delete;
    XServerFocus& operator=(const XServerFocus&) = delete;

    bool valid() const { return m_display != nullptr; }
    void giveTo(unsigned long window)
    {
        XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
        XSync(m_display, False);
    }
    unsigned long focused()
    {
        Window window = 0;
        int revert = 0;
        XGetInputFocus(m_display, &window, &revert);
        return window;
    }

private:
    Display* m_display;
};

TavixMessageBox* shownBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<TavixMessageBox*>(widget);
        if (box != nullptr && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

TEST_F(ChannelFixture, ARefusalNoticeLeavesTheKeyboardWithTheDisplayWindow)
{
    XServerFocus server;
    ASSERT_TRUE(server.valid()) << "no X display";
    Receiver::ReceiverSession& session = connectedSession(true);
    Receiver::Globals::isShowGuiDialogs = true;
    const auto views = m_director->listActiveDisplayViews();
    ASSERT_EQ(views.size(), 1u);
    Receiver::DisplayView* view = views.front();
    QWidget* window = view->window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    server.giveTo(window->winId());
    view->setFocus();
    ASSERT_TRUE(
        serveUntil([&] { return QGuiApplication::focusWindow() == window->windowHandle() && view->hasFocus(); }));

    DisplayRefusal refusal;
    refusal.display = "slice 3";
    refusal.width = 1920;
    refusal.height = 1080;
    refusal.decoderLimit = 16;
    emit session.signalDisplayRefused(session, refusal);
    QPointer<TavixMessageBox> box;
    ASSERT_TRUE(serveUntil([&] { return (box = shownBox()) != nullptr; })) << "no notice";
    // Exposed once the server has mapped it, by which time an activation on mapping has been asked
    // for and answered.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    EXPECT_EQ(server.focused(), window->winId()) << "the notice took the keyboard from the display window";
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::focusWindow(), window->windowHandle());
    EXPECT_TRUE(view->hasFocus());
    if (box) {
        box->close();
    }
    session.disconnect(EmbeddedDisconnectReason::ClosedByReceiver);
}

} // namespace
