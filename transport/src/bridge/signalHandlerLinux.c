/* Linux backend of the signal handles: pipes for the counting and level types, an eventfd as the
 * two-state flag, and poll() for the single-handle wait. */
#define _GNU_SOURCE
#include "transport/src/bridge/signalHandler.h"

#include "transport/src/log/logApi.h"
#include "transport/src/os/osif.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdint.h>
#include <string.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#define SIGNAL_CATEGORY 0

struct signalHandler {
    void* object;
    uint32_t type;
    int* descriptors;
    int* readEnd;
    int* writeEnd;
};

static int setNonblocking(int fd)
{
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        logApiPrintf(SIGNAL_CATEGORY, 2, "%s: fcntl(NONBLOCK) error '%s'(%d).\n", "setNonblocking", strerror(errno),
                     errno);
        return -1;
    }
    return 0;
}

static int openPipe(int descriptors[2])
{
    if (pipe(descriptors) != 0) {
        logApiPrintf(SIGNAL_CATEGORY, 2, "%s: Error creating pipe: %d (%s)\n", "allocSignalHandlerForObj", errno,
                     strerror(errno));
        return -1;
    }
    for (int end = 0; end < 2; ++end) {
        if (setNonblocking(descriptors[end]) != 0) {
            logApiPrintf(SIGNAL_CATEGORY, 2, "%s: Error setting pipe[%d] to NON-Blocking!\n",
                         "allocSignalHandlerForObj", end);
            close(descriptors[0]);
            close(descriptors[1]);
            return -1;
        }
    }
    return 0;
}

// The two-state signal is one eventfd used as a flag: any non-zero count is "raised", and reading
// the count back to zero lowers it however many raises came before.
static int createBinaryWriteSignal(int descriptors[2])
{
    int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) {
        logApiPrintf(SIGNAL_CATEGORY, 2, "%s: eventfd() error '%s'(%d).\n", "createBinaryWriteSignal", strerror(errno),
                     errno);
        return -1;
    }
    descriptors[0] = fd;
    descriptors[1] = fd;
    return 0;
}

static int posixBinaryWriteSignalFor(const signalHandler_t* handle)
{
    uint64_t one = 1;
    // EAGAIN means the count is at its ceiling, which is still "raised".
    if (write(*handle->writeEnd, &one, sizeof(one)) != (ssize_t)sizeof(one) && errno != EAGAIN) {
        return -1;
    }
    return 1;
}

static int posixBinaryWriteClearSignal(const signalHandler_t* handle)
{
    uint64_t count;
    if (read(*handle->readEnd, &count, sizeof(count)) < 0 && errno != EAGAIN) {
        return -1;
    }
    return 0;
}

signalHandler_t* allocSignalHandlerForObj(void* object, uint32_t type, void* unused)
{
    (void)unused;
    if (type > SIGNAL_TYPE_BINARY) {
        logApiPrintf(SIGNAL_CATEGORY, 2, "%s: unknown signal type %u\n", "allocSignalHandlerForObj", (unsigned)type);
        return NULL;
    }
    if (type == SIGNAL_TYPE_DESCRIPTOR && object == NULL) {
        logApiPrintf(SIGNAL_CATEGORY, 2, "%s: a descriptor signal needs its object\n", "allocSignalHandlerForObj");
        return NULL;
    }
    signalHandler_t* handle = osif.os_malloc(sizeof(*handle));
    if (handle == NULL) {
        return NULL;
    }
    memset(handle, 0, sizeof(*handle));
    handle->object = object;
    handle->type = type;
    if (type == SIGNAL_TYPE_DESCRIPTOR) {
        handle->descriptors = object;
        handle->readEnd = object;
        handle->writeEnd = object;
        return handle;
    }
    handle->descriptors = osif.os_malloc(2 * sizeof(int));
    int rc = -1;
    if (handle->descriptors != NULL) {
        if (type == SIGNAL_TYPE_BINARY) {
            rc = createBinaryWriteSignal(handle->descriptors);
            if (rc != 0) {
                logApiPrintf(SIGNAL_CATEGORY, 2, "%s: Error creating binary write signal!\n",
                             "allocSignalHandlerForObj");
            }
        } else {
            rc = openPipe(handle->descriptors);
        }
    }
    if (rc != 0) {
        osif.os_free(handle->descriptors);
        osif.os_free(handle);
        return NULL;
    }
    handle->readEnd = &handle->descriptors[0];
    handle->writeEnd = &handle->descriptors[1];
    return handle;
}

int freeSignalHandlerFor(signalHandler_t* handle)
{
    if (handle == NULL) {
        return 0;
    }
    if (handle->type != SIGNAL_TYPE_DESCRIPTOR) {
        close(handle->descriptors[0]);
        if (handle->descriptors[1] != handle->descriptors[0]) {
            close(handle->descriptors[1]);
        }
        osif.os_free(handle->descriptors);
    }
    osif.os_free(handle);
    return 0;
}

void invalidateSignalHandler(signalHandler_t* handle)
{
    (void)handle;
}

int signalFor(signalHandler_t* handle, uint8_t value)
{
    if (handle == NULL) {
        return -1;
    }
    switch (handle->type) {
    case SIGNAL_TYPE_DESCRIPTOR:
        return -1;
    case SIGNAL_TYPE_BINARY:
        return posixBinaryWriteSignalFor(handle);
    default:
        break;
    }
    ssize_t written = write(*handle->writeEnd, &value, 1);
    if (written != 1) {
        logApiPrintf(SIGNAL_CATEGORY, 2, "%s: Unable to raise signal %p, errno %d\n", "signalFor", (void*)handle,
                     errno);
        return -1;
    }
    return 1;
}

int clearSignal(signalHandler_t* handle)
{
    if (handle == NULL) {
        return -1;
    }
    switch (handle->type) {
    case SIGNAL_TYPE_DESCRIPTOR:
        return 0;
    case SIGNAL_TYPE_BINARY:
        return posixBinaryWriteClearSignal(handle);
    default:
        break;
    }
    uint8_t value;
    ssize_t got = read(*handle->readEnd, &value, 1);
    if (got == 1) {
        return value;
    }
    if (got == 0) {
        return 0;
    }
    if (errno != EAGAIN) {
        logApiPrintf(SIGNAL_CATEGORY, 3, "%s: Signal was already cleared %d.\n", "bsdClearSignal", errno);
    }
    return -1;
}

static int pollOnce(int fd, const struct timespec* limit)
{
    struct pollfd watched = {fd, POLLIN, 0};
    int rc;
    do {
        rc = ppoll(&watched, 1, limit, NULL);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        logApiPrintf(SIGNAL_CATEGORY, 2, "%s: Errno after poll is %d, %s\n", "waitForSingleReadHandle", errno,
                     strerror(errno));
        return -1;
    }
    if (rc > 0 && (watched.revents & POLLNVAL) != 0) {
        logApiPrintf(SIGNAL_CATEGORY, 2, "%s:%d: Errno in poll index %d is %d, %s\n", "waitForSingleReadHandle",
                     __LINE__, 0, EBADF, strerror(EBADF));
        return -1;
    }
    return rc > 0 ? 1 : 0;
}

int waitForSingleReadHandle(signalHandler_t* handle, const struct timeval* timeout, int* value)
{
    if (handle == NULL) {
        return -1;
    }
    struct timespec limit;
    if (timeout != NULL) {
        if (timeout->tv_sec < 0 || timeout->tv_usec < 0 || timeout->tv_usec >= 1000000) {
            logApiPrintf(SIGNAL_CATEGORY, 2, "%s: invalid time-out %lld s %ld us\n", "waitForSingleReadHandle",
                         (long long)timeout->tv_sec, (long)timeout->tv_usec);
            return -1;
        }
        limit.tv_sec = timeout->tv_sec;
        limit.tv_nsec = (long)timeout->tv_usec * 1000;
    }
    int rc = pollOnce(*handle->readEnd, timeout != NULL ? &limit : NULL);
    if (rc == 0) {
        logApiPrintf(SIGNAL_CATEGORY, 2, "%s: time-out after %lld s %ld ns\n", "waitForSingleReadHandle",
                     (long long)limit.tv_sec, limit.tv_nsec);
        return 0;
    }
    if (rc == 1 && handle->type <= SIGNAL_TYPE_CONTROL) {
        int cleared = clearSignal(handle);
        if (value != NULL) {
            *value = cleared;
        }
    }
    return rc;
}

uint32_t getHandlerType(const signalHandler_t* handle)
{
    return handle != NULL ? handle->type : UINT32_MAX;
}

void* getHandlerObject(const signalHandler_t* handle)
{
    return handle != NULL ? handle->object : NULL;
}

int getHandlerWaitDescriptor(const signalHandler_t* handle)
{
    return handle != NULL ? *handle->readEnd : -1;
}

static int isRaised(const signalHandler_t* handle)
{
    struct timespec zero = {0, 0};
    return pollOnce(*handle->readEnd, &zero) == 1;
}

// Each step checks one property the bridge relies on; the step number goes to the log on failure.
static int testBinarySignal(signalHandler_t* handle)
{
    if (isRaised(handle)) {
        return 1;
    }
    if (signalFor(handle, SIGNAL_VALUE_EVENT) != 1) {
        return 2;
    }
    if (!isRaised(handle)) {
        return 3;
    }
    if (clearSignal(handle) != 0) {
        return 4;
    }
    if (isRaised(handle)) {
        return 5;
    }
    if (signalFor(handle, SIGNAL_VALUE_EVENT) != 1 || signalFor(handle, SIGNAL_VALUE_EVENT) != 1) {
        return 6;
    }
    if (clearSignal(handle) != 0 || isRaised(handle)) {
        return 7;
    }
    return 0;
}

int initSignalHandler(void)
{
    signalHandler_t* handle = allocSignalHandlerForObj(NULL, SIGNAL_TYPE_BINARY, NULL);
    if (handle == NULL) {
        logApiPrintf(SIGNAL_CATEGORY, 1, "%s: unable to create a binary write signal\n", "testInitialState");
        return 0;
    }
    int failed = testBinarySignal(handle);
    freeSignalHandlerFor(handle);
    if (failed != 0) {
        logApiPrintf(SIGNAL_CATEGORY, 1, "%s: Binary write fd failed test %d.\n", "testInitialState", failed);
        return 0;
    }
    return 1;
}

int shutdownSignalHandler(void)
{
    return 0;
}
