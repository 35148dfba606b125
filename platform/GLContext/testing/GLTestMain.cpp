// The main of the OpenGL test programs: one application for the whole run (a QApplication for
// programs built with Qt's widgets, which OpenGL widgets need, a QGuiApplication otherwise) and,
// before any case, one context made and dropped, so that a machine without OpenGL fails at once
// with the reason instead of case by case.
#include "platform/GLContext/GLContext.h"

#ifdef QT_WIDGETS_LIB
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif
#include <gtest/gtest.h>

#include <cstdio>

// Blocks that the X client libraries, Qt's xcb platform and Mesa keep for the life of the process
// (display connections, screen objects, the driver's caches). Named here so that the leak check
// still reports ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libX11.so\n"
           "leak:libxcb.so\n"
           "leak:libxcb-glx.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libEGL_mesa.so\n"
           "leak:libglapi.so\n"
           "leak:swrast_dri.so\n"
           "leak:libgallium\n"
           "leak:libLLVM\n"
           "leak:libdrm.so\n"
           "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n"
           "leak:libqxcb.so\n"
           "leak:libQt5XcbQpa.so\n"
           "leak:libqxcb-glx-integration.so\n"
           "leak:libqxcb-egl-integration.so\n"
           "leak:QScreen::QScreen\n"
           "leak:QPlatformScreen::QPlatformScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n"
           "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n";
}

// Present in sanitizer builds only.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

int main(int argc, char** argv)
{
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    Platform::GL::Context::Failure failure = Platform::GL::Context::Failure::None;
    std::string reason;
    if (!Platform::GL::Context::create(0, nullptr, &failure, &reason)) {
        std::fprintf(stderr, "No OpenGL context on platform '%s': %s. GL tests run under cmake/run-with-xvfb.sh.\n",
                     qPrintable(TestApplication::platformName()), reason.c_str());
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    // Checked while the application lives: the window system and the OpenGL driver unload their
    // modules when it goes, after which their blocks could no longer be told from ours.
    if (__lsan_do_leak_check)
        __lsan_do_leak_check();
    return result;
}
