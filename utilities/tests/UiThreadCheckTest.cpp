/*
 * Checks the UI thread rule with an application object present: its thread passes, another is
 * refused, and in checked builds the assertion aborts there.
 */
#include "utilities/ThreadChecker.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <pthread.h>

#include <thread>

namespace {

void uiThreadOnly()
{
    TELVANE_ASSERT_UI_THREAD();
}

} // namespace

TEST(UiThreadCheck, PassesOnTheApplicationsThread)
{
    // The application must be created before the tests run, on the thread that runs them.
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    EXPECT_TRUE(Utilities::isOnUiThread());
    uiThreadOnly();
    bool elsewhere = true;
    std::thread other([&] { elsewhere = Utilities::isOnUiThread(); });
    other.join();
    EXPECT_FALSE(elsewhere);
}

#if TELVANE_THREAD_CHECKS
TEST(UiThreadCheckDeathTest, AnotherThreadAbortsNamingTheFunctionAndTheThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread other([] {
                // The name is set inside the new thread because the expected message quotes it.
                pthread_setname_np(pthread_self(), "worker");
                uiThreadOnly();
            });
            other.join();
        },
        "Thread check failed: .*uiThreadOnly.* ran on thread [0-9]+ \"worker\", but it runs on the UI thread only");
}
#endif
