/*
 * Checks the operating system layer: semaphores, clocks, locks, threads, the log file and the
 * tables of functions through which callers reach them. The tests use os_intf, the built-in table,
 * directly, or osif, the installed one, which vessa_install_osfuncs can replace. That same call
 * fills a core table, from which the lock, memory, clock and log tests take their functions. The
 * installed table is shared by the whole process, so a test that replaces it has to put the
 * built-in one back.
 */
#include "transport/src/os/osif.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/os/osifCore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Joins the two parts of the tick clock into one number. The seconds are widened before the
// multiplication, since more than four seconds in nanoseconds no longer fit 32 bits.
uint64_t tickNanoseconds()
{
    uint32_t s = 0;
    uint32_t ns = 0;
    osif.os_get_time_tick(&s, &ns);
    return static_cast<uint64_t>(s) * 1000000000u + ns;
}

// The error comes back as the return value, so callers need not look at errno. Reading the value
// is the exception and returns -1.
TEST(OsifSemaphore, NullSemaphoreIsRefusedByEveryEntry)
{
    EXPECT_EQ(os_intf.os_sem_cleanup(nullptr), EINVAL);
    EXPECT_EQ(os_intf.os_sem_wait(nullptr), EINVAL);
    EXPECT_EQ(os_intf.os_sem_post(nullptr), EINVAL);
    EXPECT_EQ(os_intf.os_sem_trywait(nullptr), EINVAL);
    EXPECT_EQ(os_intf.os_sem_timedwait(nullptr, 0, 0), EINVAL);
    int value = 0;
    EXPECT_EQ(os_intf.os_sem_getvalue(nullptr, &value), -1);
}

TEST(OsifSemaphore, CountsPostsAndTimesOutAtAnAbsoluteDeadline)
{
    osSem_t* sem = nullptr;
    ASSERT_EQ(os_intf.os_sem_create(&sem, 1), 0);
    int value = 0;
    // Reading the count fails even on a valid semaphore, so the test learns the count by trying:
    // the initial 1 allows one take and the second fails.
    EXPECT_EQ(os_intf.os_sem_getvalue(sem, &value), -1);
    EXPECT_EQ(os_intf.os_sem_trywait(sem), 0);
    EXPECT_NE(os_intf.os_sem_trywait(sem), 0);

    // A deadline already passed times out at once instead of waiting.
    uint32_t s = 0;
    uint32_t ns = 0;
    os_intf.os_get_time_tick(&s, &ns);
    EXPECT_NE(os_intf.os_sem_timedwait(sem, s, ns), 0);

    // A deadline 2 ms ahead: the wait ends on time and not before it.
    uint64_t start = tickNanoseconds();
    uint64_t deadline = start + 2000000u;
    // The deadline is a point on the tick clock, not a length of time, split into whole seconds
    // and the nanoseconds left over.
    EXPECT_NE(os_intf.os_sem_timedwait(sem, static_cast<uint32_t>(deadline / 1000000000u),
                                       static_cast<uint32_t>(deadline % 1000000000u)),
              0);
    EXPECT_GE(tickNanoseconds(), deadline);

    // The count is 0 here, so the wait can end only through the post from the other thread,
    // whichever of the two runs first.
    std::thread poster([sem] { EXPECT_EQ(os_intf.os_sem_post(sem), 0); });
    EXPECT_EQ(os_intf.os_sem_wait(sem), 0);
    poster.join();

    // Posted in advance, so the timed wait succeeds at once; the 30 seconds are only an upper
    // bound that keeps a timeout from being mistaken for success.
    EXPECT_EQ(os_intf.os_sem_post(sem), 0);
    uint64_t far = tickNanoseconds() + 30ull * 1000000000u;
    EXPECT_EQ(os_intf.os_sem_timedwait(sem, static_cast<uint32_t>(far / 1000000000u),
                                       static_cast<uint32_t>(far % 1000000000u)),
              0);
    EXPECT_EQ(os_intf.os_sem_cleanup(sem), 0);
}

TEST(OsifClock, TickClockIsMonotonicAndSleepLastsAtLeastItsLength)
{
    uint64_t before = tickNanoseconds();
    os_intf.os_usleep(1500);
    uint64_t after = tickNanoseconds();
    EXPECT_GE(after - before, 1500000u);
    uint32_t s = 0;
    uint32_t ns = 0;
    os_intf.os_get_time_tick(&s, &ns);
    // The nanosecond part stays below one second; a larger one would mean that seconds were not
    // carried over.
    EXPECT_LT(ns, 1000000000u);
}

TEST(OsifLocks, CoreLockCreatedWithoutSharingIsAlwaysExclusive)
{
    core_osif_t core;
    ASSERT_EQ(vessa_install_osfuncs(&core, nullptr), 0);
    for (int shared : {0, 1}) {
        coreLock_t* lock = nullptr;
        ASSERT_EQ(core.core_lock_create("test", 0, shared, &lock), 0);
        // Both threads ask for a shared hold. With sharing not allowed at creation, this request
        // still becomes exclusive and the other thread is turned away.
        EXPECT_EQ(core.core_lock_lock(lock, 1), 0);
        // Another holder asking for a shared hold gets one only from a lock made shareable.
        int otherGotIt = -1;
        // The try is made from a second thread so that it meets a hold that is not its own, and
        // that thread releases whatever it got.
        std::thread other([&] {
            otherGotIt = osRwlockTryLock(lock, 1) == 0;
            if (otherGotIt) {
                core.core_lock_unlock(lock);
            }
        });
        other.join();
        EXPECT_EQ(otherGotIt, shared) << "shared-allowed " << shared;
        EXPECT_EQ(core.core_lock_unlock(lock), 0);
        EXPECT_EQ(core.core_lock_cleanup(lock), 0);
    }
}

// A write made under a lock taken with a bounded wait is seen by the next holder, and a holder's
// write by a bounded-wait reader. The hand-over signal between the threads is relaxed on purpose:
// only the lock orders the guarded value, so a thread checker that misses the bounded acquisition
// reports a race here.
TEST(OsifLocks, BoundedWaitOrdersWhatTheLockGuards)
{
    core_osif_t core;
    ASSERT_EQ(vessa_install_osfuncs(&core, nullptr), 0);
    for (int sharedAllowed : {0, 1}) {
        coreLock_t* lock = nullptr;
        ASSERT_EQ(core.core_lock_create("test", 0, sharedAllowed, &lock), 0);
        int guarded = 0;
        // Stage 1 means the thread has written 1 and unlocked; stage 2 means this thread has
        // written 2 and unlocked. Each side signals after its unlock, so the other does not wait
        // on a lock still held for the write.
        std::atomic<int> stage{0};
        std::thread other([&] {
            EXPECT_EQ(osRwlockTimedLock(lock, 0, 1000000), 0);
            guarded = 1;
            core.core_lock_unlock(lock);
            stage.store(1, std::memory_order_relaxed);
            while (stage.load(std::memory_order_relaxed) != 2) {
                std::this_thread::yield();
            }
            EXPECT_EQ(osRwlockTimedLock(lock, 1, 1000000), 0);
            EXPECT_EQ(guarded, 2) << "shared-allowed " << sharedAllowed;
            core.core_lock_unlock(lock);
        });
        while (stage.load(std::memory_order_relaxed) != 1) {
            std::this_thread::yield();
        }
        core.core_lock_lock(lock, 0);
        EXPECT_EQ(guarded, 1) << "shared-allowed " << sharedAllowed;
        guarded = 2;
        core.core_lock_unlock(lock);
        stage.store(2, std::memory_order_relaxed);
        other.join();
        EXPECT_EQ(core.core_lock_cleanup(lock), 0);
    }
}

TEST(OsifLocks, RefusedLockStopsTheProcess)
{
    // The death check runs the call in a child process, so the test program itself goes on.
    EXPECT_DEATH(osFatalLockFailure(EDEADLK), "");
}

TEST(OsifInstall, NullTableKeepsTheInstalledOneAndFillsTheCoreTable)
{
    os_intf_t custom = os_intf;
    // Static because the replacement sleep is a lambda without captures. It only counts, so calls
    // shows which table osif is using.
    static int calls = 0;
    custom.os_usleep = [](uint64_t) { ++calls; };
    core_osif_t core;
    ASSERT_EQ(vessa_install_osfuncs(&core, &custom), 0);
    osif.os_usleep(10);
    EXPECT_EQ(calls, 1);

    core_osif_t second;
    ASSERT_EQ(vessa_install_osfuncs(&second, nullptr), 0);
    osif.os_usleep(10);
    EXPECT_EQ(calls, 2);
    EXPECT_NE(second.core_malloc, nullptr);
    EXPECT_NE(second.core_lock_lock, nullptr);

    ASSERT_EQ(vessa_install_osfuncs(&second, &os_intf), 0);
    osif.os_usleep(10);
    EXPECT_EQ(calls, 2);
}

TEST(OsifCore, AllocationIsZeroedAndClocksAgree)
{
    core_osif_t core;
    ASSERT_EQ(vessa_install_osfuncs(&core, nullptr), 0);
    auto* bytes = static_cast<unsigned char*>(core.core_malloc(64));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(bytes[i], 0);
    }
    core.core_free(bytes);
    // Freeing null is allowed and does nothing.
    core.core_free(nullptr);
    // The stamp is in microseconds and is taken before the seconds, so its whole seconds cannot be
    // ahead of them; in the other order a second could pass between the calls. The limit of 2
    // leaves room for a slow run.
    uint64_t stamp = core.core_get_time_stamp();
    uint32_t seconds = core.core_get_time();
    EXPECT_LE(static_cast<uint32_t>(stamp / 1000000u), seconds);
    EXPECT_LE(seconds - static_cast<uint32_t>(stamp / 1000000u), 2u);
}

TEST(OsifCore, RandomNumbersComeFromTheSystemSource)
{
    core_osif_t core;
    ASSERT_EQ(vessa_install_osfuncs(&core, nullptr), 0);
    // The same seed (time and pid) would give the same series in two processes started together;
    // values from the system source do not repeat like that.
    std::set<uint32_t> values;
    for (int i = 0; i < 16; ++i) {
        values.insert(core.core_rand());
    }
    // At least 15 of the 16 draws must differ, which tolerates one chance repeat.
    EXPECT_GT(values.size(), 14u);
}

TEST(OsifThreads, ThreadsRunJoinAndGetIndicesInOrderOfFirstUse)
{
    // A thread gets its index on first use and keeps it, as the repeated call shows.
    size_t mine = debug_get_current_thread_index();
    EXPECT_EQ(debug_get_current_thread_index(), mine);
    osThread_t* thread = nullptr;
    // The thread function has no captures, so it writes to a static. Its address also serves as
    // the argument, which the thread returns to show that argument and result both pass through.
    static size_t otherIndex = 99;
    ASSERT_EQ(os_intf.os_thread_create(
                  &thread,
                  [](void* argument) -> void* {
                      otherIndex = debug_get_current_thread_index();
                      return argument;
                  },
                  &otherIndex),
              0);
    void* result = nullptr;
    EXPECT_EQ(os_intf.os_thread_join(thread, &result), 0);
    EXPECT_EQ(result, &otherIndex);
    EXPECT_EQ(os_intf.os_thread_cleanup(thread), 0);
    // Holds only if no other thread has taken an index since this one got its own. The value is
    // read after the join, when the thread has finished writing it.
    EXPECT_EQ(otherIndex, mine + 1);
}

TEST(OsifLogFile, WrittenOnlyWhenTheFileExistsWithOneSeparator)
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/vessaLogXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    // The log is opened by a relative name, so the test moves into an empty folder where no
    // earlier log can exist.
    ASSERT_EQ(chdir(folder), 0);

    core_osif_t core;
    ASSERT_EQ(vessa_install_osfuncs(&core, nullptr), 0);
    core.core_log_message("dropped\n");
    EXPECT_NE(access("vessaSocketLog.txt", F_OK), 0) << "the library must never create its log";

    {
        // The inner block closes the new empty file before the library writes to it.
        std::ofstream create("vessaSocketLog.txt");
    }
    core.core_log_message("first\n");
    core.core_log_message("second\n");
    std::ifstream in("vessaSocketLog.txt");
    std::string separator;
    std::string first;
    std::string second;
    std::getline(in, separator);
    std::getline(in, first);
    std::getline(in, second);
    // The separator goes in once, ahead of the first message, and the second message follows
    // directly. The message logged before the file existed is absent.
    EXPECT_EQ(separator, std::string(103, '*'));
    EXPECT_NE(first.find(") LOG: first"), std::string::npos) << first;
    EXPECT_EQ(first[0], '(');
    EXPECT_NE(second.find(") LOG: second"), std::string::npos) << second;

    // The file goes first because rmdir removes only empty folders, and the test leaves the folder
    // before deleting it.
    unlink("vessaSocketLog.txt");
    ASSERT_EQ(chdir(previous), 0);
    rmdir(folder);
}

TEST(OsifOutput, TableLinesGoToStandardError)
{
    testing::internal::CaptureStderr();
    os_intf.os_log_message("hello\n");
    os_intf.os_enc_style(3, 1, 2, 0);
    std::string text = testing::internal::GetCapturedStderr();
    EXPECT_NE(text.find("LOG: hello\n"), std::string::npos);
    EXPECT_NE(text.find("os_enc_style: socket:3 old_style:1, new_style: 2, congestion_detected: 0\n"),
              std::string::npos)
        << text;
}

TEST(OsifSample, ProviderForwardsToTheBuiltInTable)
{
    sample_osif_api_t sample;
    ASSERT_EQ(init_sample_osif_api_provider(&sample), 0);
    // The semaphore starts at 0, so the take below succeeds only if the post reached the same
    // semaphore.
    osSem_t* sem = nullptr;
    ASSERT_EQ(sample.localSemCreate(&sem, 0), 0);
    EXPECT_EQ(sample.localSemPost(sem), 0);
    EXPECT_EQ(sample.localSemTryWait(sem), 0);
    EXPECT_EQ(sample.localSemTryWait(nullptr), EINVAL);
    EXPECT_EQ(sample.localSemCleanup(sem), 0);
}

} // namespace
