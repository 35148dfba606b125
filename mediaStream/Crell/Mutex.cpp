#include "mediaStream/Crell/Mutex.h"

#include "mediaStream/Crell/StringUtilities.h"

#include <pthread.h>

#include <cstdio>
#include <string>

namespace Crell {

struct Mutex::State {
    std::string name;
    pthread_mutex_t mutex;
};

Mutex::Mutex(const char* name, bool) : m_state(new State)
{
    m_state->name = name ? name : "";
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_state->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(&m_state->mutex);
}

void Mutex::lock()
{
    if (pthread_mutex_lock(&m_state->mutex) != 0) {
        // Written straight to standard error: the thread logs take mutexes themselves.
        const std::string message = stringf("Crell::Mutex::lock: Failed for mutex [%s].", m_state->name.c_str());
        std::fprintf(stderr, "%s\n", message.c_str());
        throw message;
    }
}

bool Mutex::tryLock()
{
    return pthread_mutex_trylock(&m_state->mutex) == 0;
}

void Mutex::unlock()
{
    pthread_mutex_unlock(&m_state->mutex);
}

} // namespace Crell
