#include "platform/AppServices/AppServices.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>

namespace {

struct PointerPlace {
    int x;
    int y;
};

PointerPlace pointerOn(Display* display)
{
    Window root = 0, child = 0;
    int x = 0, y = 0, windowX = 0, windowY = 0;
    unsigned mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &windowX, &windowY, &mask);
    return {x, y};
}

} // namespace

// Set again where it is, the pointer stays where another client last put it (a person's move
// that came after the program last looked), and no motion the server reports takes it elsewhere.
TEST(PointerTest, SettingThePointerAgainLeavesItWhereAnotherClientPutIt)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "the test runs on an X display of its own";
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, PointerMotionMask);
    for (const PointerPlace place : {PointerPlace{100, 120}, PointerPlace{7, 300}, PointerPlace{640, 2}}) {
        XWarpPointer(display, None, root, 0, 0, 0, 0, place.x, place.y);
        // The warp's own motion is dropped: only what follows counts.
        XSync(display, True);
        ASSERT_TRUE(Utilities::setPointerAgainWhereItIs());
        XSync(display, False);
        const PointerPlace now = pointerOn(display);
        EXPECT_EQ(now.x, place.x);
        EXPECT_EQ(now.y, place.y);
        // The server may report the set as a motion; it then tells the place the pointer is at.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            ASSERT_EQ(event.type, MotionNotify);
            EXPECT_EQ(event.xmotion.x_root, place.x);
            EXPECT_EQ(event.xmotion.y_root, place.y);
        }
    }
    XCloseDisplay(display);
}
