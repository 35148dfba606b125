#pragma once

#include <pthread.h>

// A plain mutex of the operating system. Not recursive: the owner must not lock it again. The
// mutex checks its owner, so a second lock by the owner or an unlock by another thread fails
// with an exception instead of deadlocking or corrupting the lock.
//
// Any thread may lock it; lock and unlock throw Utilities::Exception when the system call fails.
class CMutex {
public:
    CMutex();
    virtual ~CMutex();

    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    virtual void lock();
    virtual void unlock();

protected:
    pthread_mutex_t m_mutex;
};
