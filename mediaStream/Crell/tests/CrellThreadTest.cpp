#include "mediaStream/Crell/Log.h"
#include "mediaStream/Crell/Mutex.h"
#include "mediaStream/Crell/Semaphore.h"
#include "mediaStream/Crell/Thread.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A body that waits until the test lets it go.
struct Gate {
    Crell::Semaphore release{"CrellThreadTest.gate"};
    static void body(void* self) { static_cast<Gate*>(self)->release.wait(); }
};

void throwText(void*)
{
    throw "boom";
}

void logTwice(void*)
{
    Crell::Thread::logf("first %d\n", 1);
    Crell::Thread::logf("second\n");
}

TEST(CrellThread, NamesAreUniqueAmongRunningThreadsAndFreeAgainOnceFinished)
{
    Gate gate;
    Crell::Thread first("CrellThreadTest.unique", Gate::body, &gate);
    EXPECT_TRUE(first.isRunning());
    try {
        Crell::Thread second("CrellThreadTest.unique", Gate::body, &gate);
        FAIL() << "a second running thread took the same name";
    } catch (const std::string& text) {
        EXPECT_EQ(text, "Crell::Thread: The name \"CrellThreadTest.unique\" is not unique.");
    }
    gate.release.post();
    first.waitFinished();
    EXPECT_FALSE(first.isRunning());
    // The finished thread's object still exists; its name is free all the same.
    Crell::Thread again("CrellThreadTest.unique", Gate::body, &gate);
    gate.release.post();
    again.waitFinished();
}

TEST(CrellThread, EveryWaiterWakesWhenTheBodyReturnsAndLateWaitersReturnAtOnce)
{
    Gate gate;
    Crell::Thread thread("CrellThreadTest.waiters", Gate::body, &gate);
    std::atomic<int> woken{0};
    struct Waiter {
        Crell::Thread* thread;
        std::atomic<int>* woken;
        static void body(void* self)
        {
            Waiter* w = static_cast<Waiter*>(self);
            w->thread->waitFinished();
            ++*w->woken;
        }
    } waiter{&thread, &woken};
    std::vector<std::unique_ptr<Crell::Thread>> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back(new Crell::Thread("CrellThreadTest.waiter" + std::to_string(i), Waiter::body, &waiter));
    gate.release.post();
    for (auto& w : waiters)
        w->waitFinished();
    EXPECT_EQ(woken.load(), 3);
    thread.waitFinished();
}

TEST(CrellThread, ABodysThrowBecomesItsErrorMessageLogLineAndReport)
{
    testing::internal::CaptureStdout();
    Crell::Thread thread("CrellThreadTest thrower", throwText, nullptr);
    thread.waitFinished();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(thread.getErrorMessage(), "Const char* exception: boom");
    EXPECT_NE(printed.find("Thread \"CrellThreadTest thrower\":\nboom"), std::string::npos) << printed;
    const std::string log = readFile(Crell::Log::getDirectory() + "CrellThreadTest_thrower.txt");
    EXPECT_NE(log.find("Const char* exception: boom"), std::string::npos) << log;
}

TEST(CrellThread, TheFirstLineOfAThreadsLogHasTheHeaderInAFileNamedSafely)
{
    Crell::Thread thread("a:b c", logTwice, nullptr);
    thread.waitFinished();
    const std::string log = readFile(Crell::Log::getDirectory() + "a_b_c.txt");
    const std::string header = "Log file for Crell Thread \"a:b c\" (OS id = ";
    ASSERT_NE(log.find(header), std::string::npos) << log;
    EXPECT_EQ(log.find(header), log.rfind(header));
    EXPECT_LT(log.find(header), log.find("first 1\n"));
    EXPECT_NE(log.find("second\n"), std::string::npos);
}

TEST(CrellLog, FoldersAndFilesAreTheUsersAlone)
{
    Crell::Log log("CrellLogTest.txt");
    log("%s\n", "line");
    const std::string folder = Crell::Log::getDirectory();
    struct stat info;
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const std::string parent = folder.substr(0, folder.rfind('/', folder.size() - 2));
    ASSERT_EQ(stat(parent.c_str(), &info), 0) << parent;
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(log.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(readFile(log.path()), "line\n");
    EXPECT_NE(folder.find("Crell_logs/"), std::string::npos);
}

TEST(CrellLog, NamesAndTheDirectoryAreChecked)
{
    EXPECT_THROW(Crell::Log(""), std::string);
    try {
        Crell::Log bad("a b");
        FAIL();
    } catch (const std::string& text) {
        EXPECT_EQ(text,
                  "Log: The name \"a b\" contains white-space characters, which are invalid for a Log file name.");
    }
    Crell::Log opened("CrellLogTest.lock.txt");
    opened("x");
    try {
        Crell::Log::setDirectory("elsewhere");
        FAIL();
    } catch (const std::string& text) {
        EXPECT_EQ(text, "Crell::Log::setDirectory: Cannot change the directory; it is locked after the first log file "
                        "has been created.");
    }
    EXPECT_THROW(Crell::Log::setDirectory(""), std::string);
}

TEST(CrellLogDeathTest, SetDirectoryAppendsASlashBeforeTheFirstFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Crell::Log::setDirectory("logs");
            std::exit(Crell::Log::getDirectory() == "logs/" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(CrellSemaphore, NamesAreCutAndCountsTaken)
{
    const std::string name(40, 'n');
    Crell::Semaphore semaphore(name);
    EXPECT_EQ(semaphore.osName(), (std::to_string(getpid()) + name).substr(0, 30));
    EXPECT_FALSE(semaphore.tryWait(0));
    semaphore.post(2);
    EXPECT_TRUE(semaphore.tryWait(0));
    EXPECT_TRUE(semaphore.tryWait(0));
    EXPECT_FALSE(semaphore.tryWait(1));
    // Two live semaphores of one name do not collide.
    Crell::Semaphore twin(name);
    twin.post();
    EXPECT_FALSE(semaphore.tryWait(0));
    EXPECT_TRUE(twin.tryWait(0));
    EXPECT_THROW(Crell::Semaphore(""), std::string);
}

TEST(CrellMutex, IsRecursiveAndExcludesOtherThreads)
{
    Crell::Mutex mutex("CrellMutexTest");
    EXPECT_FALSE(mutex.isHeldByCurrentThread());
    mutex.lock();
    EXPECT_TRUE(mutex.tryLock());
    EXPECT_TRUE(mutex.isHeldByCurrentThread());
    struct Probe {
        Crell::Mutex* mutex;
        bool taken = true;
        bool heldBefore = true;
        static void body(void* self)
        {
            Probe* p = static_cast<Probe*>(self);
            p->heldBefore = p->mutex->isHeldByCurrentThread();
            p->taken = p->mutex->tryLock();
            if (p->taken)
                p->mutex->unlock();
        }
    } probe{&mutex};
    Crell::Thread other("CrellMutexTest.probe", Probe::body, &probe);
    other.waitFinished();
    EXPECT_FALSE(probe.taken);
    EXPECT_FALSE(probe.heldBefore) << "held by another thread is not held by this one";
    mutex.unlock();
    EXPECT_TRUE(mutex.isHeldByCurrentThread()) << "one level is still held";
    mutex.unlock();
    EXPECT_FALSE(mutex.isHeldByCurrentThread());
    Crell::Thread again("CrellMutexTest.probe2", Probe::body, &probe);
    again.waitFinished();
    EXPECT_TRUE(probe.taken);
}

// Threads each take the mutex rounds times (take), stay inside a while (hold) and let it go
// (release), counting into a plain counter in between: what they found there tells whether the
// mutex kept them apart (no overlap, and no increment lost).
struct Exclusion {
    int overlaps = 0;
    long counter = 0;
};

template <typename Take, typename Hold, typename Release>
Exclusion holdFromThreads(int threadCount, int rounds, Take take, Hold hold, Release release)
{
    Exclusion seen;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                take(t, i);
                if (inside.fetch_add(1) != 0)
                    ++overlaps;
                ++seen.counter;
                hold();
                inside.fetch_sub(1);
                release(t, i);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    seen.overlaps = overlaps.load();
    return seen;
}

// Waiters spin on a flag the holder keeps, which must follow every level of a recursive hold and
// every way of taking the mutex: threads that take it by lock() and by tryLock(), once or twice
// over, never find it held by another thread in between (a plain counter, changed only while
// holding the mutex, sees every increment).
TEST(CrellMutex, ContendedRecursiveHoldsExcludeEachOther)
{
    Crell::Mutex mutex("CrellMutexContended");
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    const auto twice = [](int i) { return (i % 2) == 0; };
    const Exclusion seen = holdFromThreads(
        kThreads, kRounds,
        [&](int t, int i) {
            if ((i + t) % 3 == 0) {
                while (!mutex.tryLock()) {
                }
            } else {
                mutex.lock();
            }
            if (twice(i))
                mutex.lock();
        },
        [] {},
        [&](int, int i) {
            if (twice(i))
                mutex.unlock();
            mutex.unlock();
        });
    EXPECT_EQ(seen.overlaps, 0);
    EXPECT_EQ(seen.counter, static_cast<long>(kThreads) * kRounds);
}

// Holds long enough that the waiters stop spinning and sleep in the system: each release wakes one
// sleeper, and one that wakes to find the mutex taken again sleeps once more, so every waiter
// gets its turn (a lost wake-up hangs the case), none while another holds it, and a thread that
// takes it at once meanwhile (tryLock) does not leave a sleeper behind either.
TEST(CrellMutex, WaitersThatSleepAreAllWokenInTurn)
{
    Crell::Mutex mutex("CrellMutexSleepers");
    constexpr int kThreads = 4;
    constexpr int kRounds = 30;
    const Exclusion seen = holdFromThreads(
        kThreads, kRounds,
        [&](int t, int i) {
            if (t == 0 && i % 2 == 0) {
                while (!mutex.tryLock())
                    std::this_thread::yield();
            } else {
                mutex.lock();
            }
        },
        [] { std::this_thread::sleep_for(std::chrono::microseconds(300)); }, [&](int, int) { mutex.unlock(); });
    EXPECT_EQ(seen.overlaps, 0);
    EXPECT_EQ(seen.counter, static_cast<long>(kThreads) * kRounds);
    // Free again: another thread takes it at once.
    bool taken = false;
    std::thread([&] {
        taken = mutex.tryLock();
        if (taken)
            mutex.unlock();
    }).join();
    EXPECT_TRUE(taken);
}

// The count is kept in an atomic and the system semaphore only sleeps and wakes: a ping-pong
// between two threads, the hand-offs through a waiter already asleep, one that finds the post
// there and one whose short timed waits keep running out as the posts come, loses no post and
// takes none twice.
TEST(CrellSemaphore, HandOffsBetweenThreadsLoseNoPost)
{
    Crell::Semaphore ping("CrellSemaphoreTest.ping");
    Crell::Semaphore pong("CrellSemaphoreTest.pong");
    constexpr int kRounds = 5000;
    std::atomic<int> seen{0};
    struct Peer {
        Crell::Semaphore* ping;
        Crell::Semaphore* pong;
        std::atomic<int>* seen;
        static void body(void* self)
        {
            Peer* peer = static_cast<Peer*>(self);
            for (int i = 0; i < kRounds; ++i) {
                if (i % 3 == 0)
                    peer->ping->wait();
                else if (i % 3 == 1)
                    peer->ping->spinThenWait(200);
                else
                    while (!peer->ping->waitFor(1)) {
                    }
                ++*peer->seen;
                peer->pong->post();
            }
        }
    } peer{&ping, &pong, &seen};
    Crell::Thread thread("CrellSemaphoreTest.peer", Peer::body, &peer);
    for (int i = 0; i < kRounds; ++i) {
        ping.post();
        if (i % 2)
            pong.wait();
        else
            while (!pong.waitFor(2)) {
            }
        ASSERT_EQ(seen.load(), i + 1);
    }
    thread.waitFinished();
    EXPECT_FALSE(ping.tryTake());
    EXPECT_FALSE(pong.tryTake());
    // Posts made before anybody waits are all there to take.
    ping.post(3);
    EXPECT_TRUE(ping.tryTake());
    ping.wait();
    ping.spinThenWait(0);
    EXPECT_FALSE(ping.tryWait(0));
    // A timed wait runs out with nothing posted, and takes what was posted before it.
    EXPECT_FALSE(ping.waitFor(1000));
    ping.post();
    EXPECT_TRUE(ping.waitFor(1000));
    EXPECT_FALSE(ping.tryTake());
}

} // namespace
