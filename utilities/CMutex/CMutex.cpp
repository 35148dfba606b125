/*
 * Wraps an error-checking pthread mutex and turns nonzero results of lock and unlock into
 * exceptions.
 */
#include "CMutex.h"

#include "utilities/Exception.h"

CMutex::CMutex()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Must precede pthread_mutex_init, which reads the type; afterwards the attributes are no
    // longer needed.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK);
    pthread_mutex_init(&m_mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

CMutex::~CMutex()
{
    pthread_mutex_destroy(&m_mutex);
}

void CMutex::lock()
{
    if (pthread_mutex_lock(&m_mutex) != 0) {
        throw Utilities::Exception("CMutex::lock: pthread_mutex_lock failed.");
    }
}

void CMutex::unlock()
{
    if (pthread_mutex_unlock(&m_mutex) != 0) {
        throw Utilities::Exception("CMutex::unlock: pthread_mutex_unlock failed.");
    }
}
