// The main of Qt test programs whose cases make their own application object (one at a time),
// with the same leak suppressions as QtTestMain.
#include <gtest/gtest.h>

#include "QtLeakSuppressions.inc"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
