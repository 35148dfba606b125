// The main of the Qt test programs: one QApplication for the whole run, destroyed before the
// leak check at exit.
#include <QApplication>
#include <gtest/gtest.h>

#include "QtLeakSuppressions.inc"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
