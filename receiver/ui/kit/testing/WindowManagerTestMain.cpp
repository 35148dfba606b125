// The main of the Qt test programs whose cases also run on a window manager's display (see
// WindowManagerDisplay.h): one QApplication for the whole run, and in the child on that display
// the leak check made while the application lives, because the X platform (and the OpenGL driver
// a shown OpenGL widget loads) unload their modules with the application, after which their
// lasting blocks could no longer be told from ours; the child's suppressions
// (window-manager-leaks.supp) name those modules.
#include "receiver/ui/kit/testing/WindowManagerDisplay.h"

#include <QApplication>
#include <gtest/gtest.h>

#include "utilities/testing/QtLeakSuppressions.inc"

// Present in sanitizer builds only.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Only the child on the window manager's display: elsewhere the check at exit, after the
    // application, sees no X modules and keeps the offscreen platform's suppressions apart.
    if (__lsan_do_leak_check && KitTesting::insideWindowManagerDisplay())
        __lsan_do_leak_check();
    return result;
}
