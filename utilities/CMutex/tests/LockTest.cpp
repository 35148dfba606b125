#include "utilities/CMutex/ActiveObj.h"
#include "utilities/CMutex/CAutoLock.h"
#include "utilities/CMutex/CWaitMutex.h"
#include "utilities/CMutex/SysException.h"
#include "utilities/CMutex/TimerException.h"
#include "utilities/Log/Logger.h"
#include "utilities/Log/testing/LogCapture.h"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <thread>

namespace {

using Utilities::Testing::LogCapture;

TEST(CMutexTest, RelockByOwnerAndUnlockByStrangerThrowInsteadOfHanging)
{
    CMutex mutex;
    mutex.lock();
    EXPECT_THROW(mutex.lock(), Utilities::Exception);
    std::thread stranger([&] {
        try {
            mutex.unlock();
            ADD_FAILURE() << "unlock by a thread that does not own the mutex succeeded";
        } catch (const Utilities::Exception& e) {
            EXPECT_STREQ(e.what(), "CMutex::unlock: pthread_mutex_unlock failed.");
        }
    });
    stranger.join();
    mutex.unlock();
}

TEST(CWaitMutexTest, DeadlineCarriesNanosecondsIntoSeconds)
{
    struct {
        const char* name;
        long sec, nsec;
        int ms;
        long wantSec, wantNsec;
    } cases[] = {
        {"carry", 100, 600000000, 1500, 102, 100000000}, {"noCarry", 100, 100000000, 1500, 101, 600000000},
        {"zero", 100, 999999999, 0, 100, 999999999},     {"exactSecond", 100, 0, 1000, 101, 0},
        {"negativeCountsAsZero", 100, 5, -20, 100, 5},   {"carryToExactBoundary", 7, 500000000, 500, 8, 0},
    };
    for (const auto& c : cases) {
        timespec now{};
        now.tv_sec = c.sec;
        now.tv_nsec = c.nsec;
        const timespec deadline = CWaitMutex::deadlineAfter(now, c.ms);
        EXPECT_EQ(deadline.tv_sec, c.wantSec) << c.name;
        EXPECT_EQ(deadline.tv_nsec, c.wantNsec) << c.name;
    }
}

// Lets a test ask whether another thread could take the mutex right now.
class ProbeMutex : public CWaitMutex {
public:
    bool tryLockAndRelease()
    {
        if (pthread_mutex_trylock(&m_mutex) != 0) {
            return false;
        }
        pthread_mutex_unlock(&m_mutex);
        return true;
    }
};

// A timed-out wait gives the mutex up before it throws: another thread can take it at once. A
// guarded caller takes it back before its guard ends, and the guard's one unlock then succeeds.
TEST(CWaitMutexTest, TimeoutReleasesTheMutexBeforeThrowing)
{
    LogCapture log;
    ProbeMutex mutex;
    {
        CAutoLock guard(mutex);
        try {
            mutex.TimedSleep(0);
            FAIL() << "TimedSleep(0) returned";
        } catch (const Utilities::TimerException& e) {
            EXPECT_STREQ(e.what(), "CWaitMutex::TimedSleep: pthread_cond_timedwait failed with error ETIMEDOUT.");
            std::thread other([&] { EXPECT_TRUE(mutex.tryLockAndRelease()); });
            other.join();
            // Not held by this thread any more: unlocking it again is refused.
            EXPECT_THROW(mutex.unlock(), Utilities::Exception);
            mutex.lock();
        }
    }
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    std::thread other([&] { EXPECT_TRUE(mutex.tryLockAndRelease()); });
    other.join();
}

TEST(CWaitMutexTest, WakeupBeforeDeadlineReturnsWithMutexHeld)
{
    CWaitMutex mutex;
    bool ready = false;
    std::thread waker([&] {
        CAutoLock guard(mutex);
        ready = true;
        mutex.wakeup();
    });
    {
        CAutoLock guard(mutex);
        while (!ready) {
            mutex.TimedSleep(60000);
        }
        // Held again: re-locking by the owner is refused.
        EXPECT_THROW(mutex.lock(), Utilities::Exception);
    }
    waker.join();
}

TEST(CWaitMutexTest, WakeupAllReleasesEveryWaiterAndIsHarmlessWithoutWaiters)
{
    CWaitMutex mutex;
    mutex.wakeup();
    mutex.wakeup_all();
    int waiting = 0;
    bool go = false;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            CAutoLock guard(mutex);
            ++waiting;
            while (!go) {
                mutex.sleep();
            }
        });
    }
    for (;;) {
        CAutoLock guard(mutex);
        if (waiting == 4) {
            go = true;
            mutex.wakeup_all();
            break;
        }
        try {
            mutex.TimedSleep(1);
        } catch (const Utilities::TimerException&) {
            // The time-out gave the mutex up; the guard releases it once more.
            mutex.lock();
        }
    }
    for (auto& t : threads) {
        t.join();
    }
}

TEST(SysExceptionTest, StreamsMessageAndSystemText)
{
    const Utilities::SysException e("X", 2);
    EXPECT_EQ(e.getErr(), 2);
    std::ostringstream narrow;
    narrow << e;
    EXPECT_EQ(narrow.str(), std::string("X: ") + std::strerror(2));
    std::wostringstream wide;
    wide << e;
    EXPECT_EQ(wide.str().substr(0, 3), L"X: ");
    EXPECT_EQ(getErrString(ENOENT), std::strerror(ENOENT));
}

class Counted : public Utilities::ActiveObj {
public:
    explicit Counted(std::atomic<int>* deleted) : m_deleted(deleted) {}
    ~Counted() override { ++*m_deleted; }
    int activations = 0;
    int deactivations = 0;
    int removals = 0;
    bool failActivate = false;

protected:
    void doActivate() override
    {
        if (failActivate) {
            throw Utilities::Exception("no");
        }
        ++activations;
    }
    void doDeactivate() override { ++deactivations; }
    void doRemoveCircularDependencies() override { ++removals; }

private:
    std::atomic<int>* m_deleted;
};

TEST(ActiveObjTest, HooksRunOncePerStateChange)
{
    std::atomic<int> deleted{0};
    Counted object(&deleted);
    EXPECT_FALSE(object.isActive());
    object.deactivate();
    EXPECT_EQ(object.deactivations, 0);
    object.activate();
    object.activate();
    EXPECT_EQ(object.activations, 1);
    EXPECT_TRUE(object.isActive());
    object.deactivate();
    object.deactivate();
    EXPECT_EQ(object.deactivations, 1);
    object.removeCircularDependencies();
    EXPECT_EQ(object.removals, 1);
    object.failActivate = true;
    EXPECT_THROW(object.activate(), Utilities::Exception);
    EXPECT_FALSE(object.isActive());
}

TEST(IntrusiveRefCountTest, CountsWithoutDeletingAndLastIntrusiveReleaseDeletesOnce)
{
    std::atomic<int> deleted{0};
    {
        Counted object(&deleted);
        EXPECT_EQ(object.refCount(), 0);
        object.addRef();
        EXPECT_EQ(object.removeRef(), 0);
        EXPECT_EQ(object.refCount(), 0);
    }
    EXPECT_EQ(deleted.load(), 1);

    boost::intrusive_ptr<Utilities::IIntrusiveRefCount> first(new Counted(&deleted));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([copy = first] {
            for (int i = 0; i < 2000; ++i) {
                boost::intrusive_ptr<Utilities::IIntrusiveRefCount> more(copy);
            }
        });
    }
    first.reset();
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(deleted.load(), 2);
}

} // namespace
