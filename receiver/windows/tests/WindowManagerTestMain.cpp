// The main of the display-window test program whose cases also run on a window manager's display:
// one QApplication for the whole run, and the leak check made while it lives, because the X
// platform and the OpenGL driver that a shown display view loads unload their modules with the
// application, after which their lasting blocks could no longer be told from ours (the child's
// suppressions name those modules).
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
    if (__lsan_do_leak_check)
        __lsan_do_leak_check();
    return result;
}
