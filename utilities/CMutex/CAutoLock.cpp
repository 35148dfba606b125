/*
 * Holds a CMutex for one scope.
 */
#include "CAutoLock.h"

#include "utilities/Log/LogStream.h"

CAutoLock::CAutoLock(CMutex& mutex) : m_mutex(mutex)
{
    // If this throws, the destructor never runs.
    m_mutex.lock();
}

CAutoLock::~CAutoLock()
{
    try {
        m_mutex.unlock();
    } catch (const std::exception& e) {
        LOG_ERROR(e.what());
    }
}
