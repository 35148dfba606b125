#include "utilities/Displays/IDisplaysInfo.h"
#include "utilities/Displays/NullDisplaysInfo.h"
#include "utilities/Log/testing/LogCapture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// Without a GUI application there is no display list to read: the factory falls back to the empty
// description and says why.
TEST(CreateDisplaysInfo, FallsBackWithoutAWindowingSystem)
{
    Utilities::Testing::LogCapture log;
    const auto info = OrvDisplayInt::createDisplaysInfo();
    EXPECT_NE(std::dynamic_pointer_cast<OrvDisplayInt::NullDisplaysInfo>(info), nullptr);
    EXPECT_EQ(info->getNumActivePhysicalDisplays(), 0);
    EXPECT_TRUE(log.anyLineHolds("Using NullDisplaysInfo: "));
}

// A console application has no screens either, even though a Qt application object exists.
TEST(CreateDisplaysInfo, FallsBackInAConsoleApplication)
{
    int argc = 1;
    char name[] = "console";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const auto info = OrvDisplayInt::createDisplaysInfo();
    EXPECT_NE(std::dynamic_pointer_cast<OrvDisplayInt::NullDisplaysInfo>(info), nullptr);
}

} // namespace
