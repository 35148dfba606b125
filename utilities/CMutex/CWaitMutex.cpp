#include "CWaitMutex.h"

#include "SysException.h"
#include "TimerException.h"

#include <cerrno>

CWaitMutex::CWaitMutex()
{
    pthread_cond_init(&m_condition, nullptr);
}

CWaitMutex::~CWaitMutex()
{
    pthread_cond_destroy(&m_condition);
}

void CWaitMutex::sleep()
{
    if (pthread_cond_wait(&m_condition, &m_mutex) != 0) {
        throw Utilities::Exception("CWaitMutex::sleep pthread_cond_wait failed.");
    }
}

timespec CWaitMutex::deadlineAfter(const timespec& now, int milliseconds)
{
    if (milliseconds < 0) {
        milliseconds = 0;
    }
    timespec deadline;
    deadline.tv_sec = now.tv_sec + milliseconds / 1000;
    deadline.tv_nsec = now.tv_nsec + static_cast<long>(milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_nsec -= 1000000000L;
        deadline.tv_sec += 1;
    }
    return deadline;
}

void CWaitMutex::TimedSleep(int milliseconds)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const timespec deadline = deadlineAfter(now, milliseconds);
    const int rv = pthread_cond_timedwait(&m_condition, &m_mutex, &deadline);
    if (rv == 0) {
        return;
    }
    unlock();
    if (rv == ETIMEDOUT) {
        throw Utilities::TimerException("CWaitMutex::TimedSleep: pthread_cond_timedwait failed with error ETIMEDOUT.");
    }
    throw Utilities::SysException("CWaitMutex::TimedSleep: Thread wait failure", rv);
}

void CWaitMutex::wakeup()
{
    if (pthread_cond_signal(&m_condition) != 0) {
        throw Utilities::Exception("CWaitMutex::wakeup pthread_cond_signal failed.");
    }
}

void CWaitMutex::wakeup_all()
{
    if (pthread_cond_broadcast(&m_condition) != 0) {
        throw Utilities::Exception("CWaitMutex::wakeup_all: pthread_cond_broadcast failed.");
    }
}
