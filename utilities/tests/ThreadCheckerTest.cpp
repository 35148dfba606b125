/*
 * Checks which thread a ThreadChecker accepts and whom a CheckedMutex counts as its holder, first
 * through their query methods and then through the assertion macros. OneThreadOnly supplies member
 * functions for the macros to run in, since the failure messages quote the function and the
 * member. The death tests exist only where TELVANE_THREAD_CHECKS is on, as a failed check must end
 * the process there.
 */
#include "utilities/ThreadChecker.h"
#include "utilities/CheckedMutex.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <mutex>
#include <thread>

namespace {

// A class with a thread rule, checked as the code under the rule checks it.
class OneThreadOnly {
public:
    void touch() { TELVANE_ASSERT_ON_THREAD(m_thread); }
    // The macro is given the member itself, and the expected message contains its name, so
    // renaming m_mutex or m_thread breaks the death tests.
    void touchHolding() { TELVANE_ASSERT_HELD(m_mutex); }
    Utilities::ThreadChecker m_thread;
    Utilities::CheckedMutex m_mutex;
};

} // namespace

TEST(ThreadChecker, BindsToTheFirstCallerAndAgainAfterDetach)
{
    Utilities::ThreadChecker checker;
    EXPECT_EQ(checker.boundThread(), std::thread::id());
    // Starts as the opposite of a refusal; the same flag is reused below, and each join comes
    // before it is read.
    bool other = true;
    std::thread first([&] { other = checker.calledOnValidThread(); });
    first.join();
    EXPECT_TRUE(other) << "an unbound checker binds to whoever asks first";
    EXPECT_FALSE(checker.calledOnValidThread());
    // After detach the next caller becomes the owner, here the main thread, so the second thread
    // is refused.
    checker.detach();
    EXPECT_TRUE(checker.calledOnValidThread());
    EXPECT_EQ(checker.boundThread(), std::this_thread::get_id());
    std::thread second([&] { other = checker.calledOnValidThread(); });
    second.join();
    EXPECT_FALSE(other);
    // Unlike a query, bindToCurrentThread takes the checker over although the main thread still
    // owns it.
    std::thread rebinding([&] {
        checker.bindToCurrentThread();
        other = checker.calledOnValidThread();
    });
    rebinding.join();
    EXPECT_TRUE(other);
    EXPECT_FALSE(checker.calledOnValidThread());
}

TEST(ThreadChecker, IsHeldFollowsTheHolderOfACheckedMutex)
{
    Utilities::CheckedMutex mutex;
    EXPECT_FALSE(mutex.isHeldByCurrentThread());
    std::unique_lock<Utilities::CheckedMutex> lock(mutex);
    EXPECT_TRUE(mutex.isHeldByCurrentThread());
    // Starts true so that the check fails if the thread never writes its answer.
    bool heldThere = true;
    std::thread other([&] { heldThere = mutex.isHeldByCurrentThread(); });
    other.join();
    EXPECT_FALSE(heldThere);
    lock.unlock();
    EXPECT_FALSE(mutex.isHeldByCurrentThread());
    // A lock taken by try_lock must record its holder just as lock does.
    EXPECT_TRUE(mutex.try_lock());
    EXPECT_TRUE(mutex.isHeldByCurrentThread());
    mutex.unlock();
}

TEST(ThreadChecker, ChecksPassOnTheRightThreadWithTheLockHeld)
{
    OneThreadOnly object;
    object.touch();
    object.touch();
    std::lock_guard<Utilities::CheckedMutex> lock(object.m_mutex);
    object.touchHolding();
    // No application object here: code of the UI thread runs in tests without one.
    TELVANE_ASSERT_UI_THREAD();
}

#if TELVANE_THREAD_CHECKS
namespace {

// Runs body on a fresh thread and joins it, so object may be a local of the caller. A plain
// function pointer takes only lambdas without captures, which is why object is passed along.
void runOnThreadNamed(const char* name, void (*body)(OneThreadOnly&), OneThreadOnly& object)
{
    std::thread thread([&] {
        // Linux allows 15 characters here besides the terminating null; a longer name is refused
        // and the messages would show another one.
        pthread_setname_np(pthread_self(), name);
        body(object);
    });
    thread.join();
}

} // namespace

// The message names the function, the thread it ran on and the thread the checker belongs to.
TEST(ThreadCheckerDeathTest, WrongThreadAbortsNamingTheFunctionAndBothThreads)
{
    // This style runs the test binary again for the death statement instead of carrying on in a
    // bare fork, which matters once threads are involved.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            OneThreadOnly object;
            pthread_setname_np(pthread_self(), "owner");
            object.touch();
            runOnThreadNamed(
                "intruder", [](OneThreadOnly& o) { o.touch(); }, object);
        },
        "Thread check failed: .*OneThreadOnly::touch.* ran on thread [0-9]+ \"intruder\", but m_thread belongs to "
        "thread [0-9]+ \"owner\"");
}

TEST(ThreadCheckerDeathTest, MutexNotHeldAbortsNamingTheFunctionAndTheLock)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            OneThreadOnly object;
            object.touchHolding();
        },
        "Lock check failed: .*OneThreadOnly::touchHolding.* without holding m_mutex");
    // Held by another thread is not held by this one.
    EXPECT_DEATH(
        {
            OneThreadOnly object;
            std::lock_guard<Utilities::CheckedMutex> lock(object.m_mutex);
            runOnThreadNamed(
                "other", [](OneThreadOnly& o) { o.touchHolding(); }, object);
        },
        "Lock check failed: .*touchHolding.* ran on thread [0-9]+ \"other\" without holding m_mutex");
}
#endif
