/* Linux backend of the platform services that have no POSIX form: the cryptographic random
 * source (getrandom), per-thread CPU time (getrusage with RUSAGE_THREAD) and thread names
 * (pthread_setname_np, 15 characters). */
#define _GNU_SOURCE
#include "transport/src/os/osif.h"

#include <errno.h>
#include <pthread.h>
#include <string.h>
#include <sys/random.h>
#include <sys/resource.h>

int osRandomBytes(void* buffer, size_t length)
{
    unsigned char* out = buffer;
    while (length > 0) {
        ssize_t got = getrandom(out, length, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        out += got;
        length -= (size_t)got;
    }
    return 0;
}

int osThreadUserTime(int64_t* seconds, int64_t* microseconds)
{
    struct rusage usage;
    if (getrusage(RUSAGE_THREAD, &usage) != 0) {
        return -1;
    }
    *seconds = (int64_t)usage.ru_utime.tv_sec;
    *microseconds = (int64_t)usage.ru_utime.tv_usec;
    return 0;
}

void osNameThisThread(const char* name)
{
    char shortName[16];
    if (name == NULL) {
        return;
    }
    strncpy(shortName, name, sizeof(shortName) - 1);
    shortName[sizeof(shortName) - 1] = '\0';
    pthread_setname_np(pthread_self(), shortName);
}
