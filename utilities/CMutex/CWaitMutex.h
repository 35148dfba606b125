#pragma once

#include "CMutex.h"

#include <ctime>

// A mutex with one condition variable for threads that wait for a state change. sleep and
// TimedSleep are called by the thread that holds the mutex; wakeup and wakeup_all from any thread,
// with or without it. A return from a wait does not prove a wakeup (spurious wake-ups happen), so
// callers re-test their condition in a loop.
class CWaitMutex : public CMutex {
public:
    CWaitMutex();
    ~CWaitMutex() override;

    // Releases the mutex, waits for a wakeup and holds the mutex again on return.
    // Throws Utilities::Exception when the wait fails.
    virtual void sleep();

    // As sleep, but gives up at a wall-clock deadline milliseconds from now (a negative time
    // counts as 0). A normal return holds the mutex again; every failure, the time-out included,
    // first releases it through unlock() and then throws: Utilities::TimerException when the
    // deadline passes, Utilities::SysException (with the error number) on any other failure. A
    // caller that guards the wait with a CAutoLock takes the mutex again (lock()) before the
    // guard ends, so that the guard does not release it a second time.
    virtual void TimedSleep(int milliseconds);

    // Wake one, or every, waiting thread; without waiters they do nothing. Throw
    // Utilities::Exception when the system call fails.
    virtual void wakeup();
    virtual void wakeup_all();

    // The absolute deadline milliseconds after now (nanoseconds carried into seconds).
    static timespec deadlineAfter(const timespec& now, int milliseconds);

private:
    pthread_cond_t m_condition;
};
