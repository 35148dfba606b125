// The main of the Qt test programs: one QApplication for the whole run, destroyed before the
// leak check at exit.
#include <QApplication>
#include <gtest/gtest.h>

// Qt 5.15's offscreen platform never frees the screen it registers (a cycle of the screen and
// its private parts). Those blocks are named here so that the leak check still reports ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QScreen::QScreen\n"
           "leak:QPlatformScreen::QPlatformScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n"
           "leak:libqoffscreen.so\n"
           "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n";
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
