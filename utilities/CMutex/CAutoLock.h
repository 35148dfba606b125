#pragma once

#include "CMutex.h"

// Scoped lock of a CMutex (or a class derived from it): locks in the constructor and unlocks in
// the destructor, both through the mutex's virtual operations. The mutex must outlive the guard.
// A failed unlock cannot leave a destructor, so it is logged instead.
class CAutoLock {
public:
    explicit CAutoLock(CMutex& mutex);
    ~CAutoLock();

    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

private:
    CMutex& m_mutex;
};
