/* Linux backend of the signal handles: pipes for the counting types, poll() for their wait.
 *
 * The level and two-state types keep their state in memory under a small lock and wake their
 * waiters through a futex word, so a raise or a clear that nobody waits for costs no system call:
 * these two types are raised and lowered once a burst on every queue of the data path. The wake
 * is made once the lock is let go, so the woken thread does not block again on the lock its waker
 * still holds. Their descriptor (an eventfd) only mirrors the state for a multi-descriptor wait,
 * from the first time its number is handed out: for a level-triggered wait it is written and
 * drained when the state changes (lowered to raised, raised to lowered), never for a raise of a
 * raised handle; for an edge-triggered wait it is only written, at each raise of a lowered handle
 * while its watcher sleeps, so a clear stays in memory and a busy watcher costs nothing. */
#define _GNU_SOURCE
#include "transport/src/bridge/signalHandler.h"

#include "transport/src/log/logApi.h"
#include "transport/src/os/osif.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/futex.h>
#include <poll.h>
#include <pthread.h>
#include <stdint.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#define SIGNAL_CATEGORY 0

enum { MIRROR_NONE = 0, MIRROR_LEVEL = 1, MIRROR_EDGE = 2 };

// Pending raises of a level handle in order, as runs of one value: a close's abort after a run of
// events needs two runs, so a few are plenty; a raise past the last run fails as a full pipe did.
#define LEVEL_RUNS 16

typedef struct levelRun {
    uint8_t value;
    uint32_t count;
} levelRun_t;

// The in-memory state of the level and two-state types; every field under lock.
typedef struct memorySignal {
    pthread_mutex_t lock;
    uint32_t wakeCount;       // the futex word of the waiters: bumped at each raise they are woken for
    uint32_t raises;          // two-state: 0 or 1; level: pending raises (the sum of the runs); read lock-free
    uint32_t waiters;         // threads in waitForSingleReadHandle
    int mirrored;             // how the descriptor follows the state (MIRROR_...), once its number is handed out
    int descriptorSet;        // level mirror: the descriptor holds a raise
    signalWatcher_t* watcher; // edge mirror: the watching thread, whose sleep decides each write
    levelRun_t runs[LEVEL_RUNS];
    uint32_t firstRun;
    uint32_t runCount;
} memorySignal_t;

struct signalHandler {
    void* object;
    uint32_t type;
    int* descriptors;
    int* readEnd;
    int* writeEnd;
    memorySignal_t* memory; // the level and two-state types only
};

static int inMemory(const signalHandler_t* handle)
{
    return handle->type == SIGNAL_TYPE_LEVEL || handle->type == SIGNAL_TYPE_BINARY;
}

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

// The descriptor of the level and two-state types is one eventfd used as a flag: any non-zero
// count is "raised", and reading the count back to zero lowers it.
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

enum { WATCHER_ASLEEP = 1u, WATCHER_UNANNOUNCED = 2u };

// A raise the watcher must learn of: counted, and true when it sleeps (its descriptor must be
// written). One word holds both, so a raise is either counted before the watcher looks or sees it
// asleep.
static int announce(signalWatcher_t* watcher)
{
    return (__atomic_fetch_add(&watcher->state, WATCHER_UNANNOUNCED, __ATOMIC_SEQ_CST) & WATCHER_ASLEEP) != 0;
}

int signalWatcherMaySleep(signalWatcher_t* watcher)
{
    uint32_t expected = 0;
    if (__atomic_compare_exchange_n(&watcher->state, &expected, WATCHER_ASLEEP, 0, __ATOMIC_SEQ_CST,
                                    __ATOMIC_SEQ_CST)) {
        return 1;
    }
    // Raises came while it ran: the watcher looks for them itself; later ones are counted again.
    __atomic_store_n(&watcher->state, 0, __ATOMIC_SEQ_CST);
    return 0;
}

void signalWatcherAwake(signalWatcher_t* watcher)
{
    // Every raise counted while it slept wrote its descriptor, so the counts can go.
    __atomic_store_n(&watcher->state, 0, __ATOMIC_SEQ_CST);
}

int signalIsRaised(const signalHandler_t* handle)
{
    return handle != NULL && handle->memory != NULL && __atomic_load_n(&handle->memory->raises, __ATOMIC_ACQUIRE) > 0;
}

// Under the handle's lock: the descriptor follows a change of the state. A hand-out writes a raised
// edge descriptor whatever its watcher does, so that the first wait on it sees the raise.
static void mirrorState(const signalHandler_t* handle, memorySignal_t* m, int handOut)
{
    if (m->mirrored == MIRROR_NONE) {
        return;
    }
    int want = m->raises > 0;
    uint64_t count = 1;
    if (m->mirrored == MIRROR_EDGE) {
        // Called for a lowered handle that was just raised (or on the hand-out of a raised one);
        // the descriptor is never drained, so only the write itself wakes an edge-triggered wait.
        if (!want || (m->watcher != NULL && !handOut && !announce(m->watcher))) {
            return;
        }
        if (write(*handle->writeEnd, &count, sizeof(count)) != (ssize_t)sizeof(count) && errno != EAGAIN) {
            logApiPrintf(SIGNAL_CATEGORY, 2, "%s: Unable to raise signal %p, errno %d\n", "signalFor", (void*)handle,
                         errno);
        }
        return;
    }
    if (want == m->descriptorSet) {
        return;
    }
    if (want) {
        // EAGAIN means the count is at its ceiling, which is still "raised".
        if (write(*handle->writeEnd, &count, sizeof(count)) != (ssize_t)sizeof(count) && errno != EAGAIN) {
            logApiPrintf(SIGNAL_CATEGORY, 2, "%s: Unable to raise signal %p, errno %d\n", "signalFor", (void*)handle,
                         errno);
            return;
        }
    } else if (read(*handle->readEnd, &count, sizeof(count)) < 0 && errno != EAGAIN) {
        logApiPrintf(SIGNAL_CATEGORY, 2, "%s: Unable to lower signal %p, errno %d\n", "clearSignal", (void*)handle,
                     errno);
        return;
    }
    m->descriptorSet = want;
}

static void setRaises(memorySignal_t* m, uint32_t raises)
{
    __atomic_store_n(&m->raises, raises, __ATOMIC_RELEASE);
}

static long futexCall(uint32_t* word, int operation, uint32_t value, const struct timespec* limit)
{
    return syscall(SYS_futex, word, operation, value, limit, NULL, FUTEX_BITSET_MATCH_ANY);
}

// The futex words this thread's raises bumped inside signalDeferWakes, to be woken at the flush.
// Only the words' addresses are kept: a wake never reads the handle.
enum { DEFERRED_WAKES = 8 };
static __thread struct {
    int deferring;
    int count;
    uint32_t* words[DEFERRED_WAKES];
} t_deferred;

void signalDeferWakes(void)
{
    t_deferred.deferring = 1;
}

void signalFlushWakes(void)
{
    for (int i = 0; i < t_deferred.count; ++i) {
        futexCall(t_deferred.words[i], FUTEX_WAKE_PRIVATE, INT_MAX, NULL);
    }
    t_deferred.count = 0;
    t_deferred.deferring = 0;
}

// True when the wake is left for the flush (a word already waiting for it counts once).
static int deferWake(uint32_t* word)
{
    if (!t_deferred.deferring) {
        return 0;
    }
    for (int i = 0; i < t_deferred.count; ++i) {
        if (t_deferred.words[i] == word) {
            return 1;
        }
    }
    if (t_deferred.count == DEFERRED_WAKES) {
        return 0;
    }
    t_deferred.words[t_deferred.count++] = word;
    return 1;
}

static int memorySignalFor(signalHandler_t* handle, uint8_t value)
{
    memorySignal_t* m = handle->memory;
    int rc = 1;
    int wake = 0;
    pthread_mutex_lock(&m->lock);
    uint32_t before = m->raises;
    if (handle->type == SIGNAL_TYPE_BINARY) {
        setRaises(m, 1);
    } else {
        levelRun_t* last = m->runCount > 0 ? &m->runs[(m->firstRun + m->runCount - 1) % LEVEL_RUNS] : NULL;
        if (last != NULL && last->value == value && last->count < UINT32_MAX) {
            last->count++;
            setRaises(m, m->raises + 1);
        } else if (m->runCount < LEVEL_RUNS) {
            levelRun_t* run = &m->runs[(m->firstRun + m->runCount) % LEVEL_RUNS];
            run->value = value;
            run->count = 1;
            m->runCount++;
            setRaises(m, m->raises + 1);
        } else {
            rc = -1;
        }
    }
    if (before == 0 && m->raises > 0) {
        mirrorState(handle, m, 0);
        if (m->waiters > 0) {
            __atomic_add_fetch(&m->wakeCount, 1, __ATOMIC_RELEASE);
            wake = 1;
        }
    }
    pthread_mutex_unlock(&m->lock);
    if (wake && !deferWake(&m->wakeCount)) {
        // After the unlock: the woken thread takes the lock at once. The handle may be freed by
        // now (its waiter saw the raise and its owner let go); a wake of a freed word wakes at
        // most a futex waiter that rechecks its own condition, as every futex waiter does.
        futexCall(&m->wakeCount, FUTEX_WAKE_PRIVATE, INT_MAX, NULL);
    }
    if (rc != 1) {
        logApiPrintf(SIGNAL_CATEGORY, 2, "%s: Unable to raise signal %p, errno %d\n", "signalFor", (void*)handle,
                     EAGAIN);
    }
    return rc;
}

static int memoryClearSignal(signalHandler_t* handle)
{
    memorySignal_t* m = handle->memory;
    int rc = 0;
    pthread_mutex_lock(&m->lock);
    if (handle->type == SIGNAL_TYPE_BINARY) {
        setRaises(m, 0);
    } else if (m->runCount == 0) {
        rc = -1;
    } else {
        levelRun_t* first = &m->runs[m->firstRun];
        rc = first->value;
        setRaises(m, m->raises - 1);
        if (--first->count == 0) {
            m->firstRun = (m->firstRun + 1) % LEVEL_RUNS;
            m->runCount--;
        }
    }
    if (m->mirrored == MIRROR_LEVEL) {
        mirrorState(handle, m, 0);
    }
    pthread_mutex_unlock(&m->lock);
    return rc;
}

// Waits until the handle is raised or the absolute monotonic limit (null: none) passes; nothing is
// consumed. 1 when raised, 0 on time-out.
static int memoryWait(signalHandler_t* handle, const struct timespec* limit)
{
    memorySignal_t* m = handle->memory;
    pthread_mutex_lock(&m->lock);
    m->waiters++;
    int timedOut = 0;
    while (m->raises == 0 && !timedOut) {
        // The count is read under the lock, so a raise after it changes the word and the wait
        // returns at once.
        uint32_t seen = m->wakeCount;
        pthread_mutex_unlock(&m->lock);
        int failed = futexCall(&m->wakeCount, FUTEX_WAIT_BITSET_PRIVATE, seen, limit) != 0 ? errno : 0;
        pthread_mutex_lock(&m->lock);
        // Any failure but a changed word or a signal (a limit the clock cannot take) ends the wait
        // as a time-out would.
        timedOut = failed != 0 && failed != EAGAIN && failed != EINTR;
    }
    m->waiters--;
    int raised = m->raises > 0;
    pthread_mutex_unlock(&m->lock);
    return raised;
}

static memorySignal_t* newMemorySignal(void)
{
    memorySignal_t* m = osif.os_malloc(sizeof(*m));
    if (m == NULL) {
        return NULL;
    }
    memset(m, 0, sizeof(*m));
    if (pthread_mutex_init(&m->lock, NULL) != 0) {
        logApiPrintf(SIGNAL_CATEGORY, 2, "%s: unable to create the signal's lock\n", "allocSignalHandlerForObj");
        osif.os_free(m);
        return NULL;
    }
    return m;
}

static void freeMemorySignal(memorySignal_t* m)
{
    if (m != NULL) {
        pthread_mutex_destroy(&m->lock);
        osif.os_free(m);
    }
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
        if (type == SIGNAL_TYPE_BINARY || type == SIGNAL_TYPE_LEVEL) {
            handle->memory = newMemorySignal();
            rc = handle->memory != NULL ? createBinaryWriteSignal(handle->descriptors) : -1;
            if (rc != 0) {
                logApiPrintf(SIGNAL_CATEGORY, 2, "%s: Error creating binary write signal!\n",
                             "allocSignalHandlerForObj");
            }
        } else {
            rc = openPipe(handle->descriptors);
        }
    }
    if (rc != 0) {
        freeMemorySignal(handle->memory);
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
    freeMemorySignal(handle->memory);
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
    case SIGNAL_TYPE_LEVEL:
        return memorySignalFor(handle, value);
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
    case SIGNAL_TYPE_LEVEL:
        return memoryClearSignal(handle);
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
    int rc;
    if (inMemory(handle)) {
        struct timespec deadline;
        if (timeout != NULL) {
            clock_gettime(CLOCK_MONOTONIC, &deadline);
            deadline.tv_sec += limit.tv_sec;
            deadline.tv_nsec += limit.tv_nsec;
            if (deadline.tv_nsec >= 1000000000L) {
                deadline.tv_sec++;
                deadline.tv_nsec -= 1000000000L;
            }
        }
        rc = memoryWait(handle, timeout != NULL ? &deadline : NULL);
    } else {
        rc = pollOnce(*handle->readEnd, timeout != NULL ? &limit : NULL);
    }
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

static int handOutDescriptor(const signalHandler_t* handle, int mode, signalWatcher_t* watcher)
{
    if (handle == NULL) {
        return -1;
    }
    if (inMemory(handle)) {
        // From now on a wait outside this file may watch the descriptor, so it follows the state.
        memorySignal_t* m = handle->memory;
        pthread_mutex_lock(&m->lock);
        if (m->mirrored == MIRROR_EDGE && m->watcher == NULL && watcher != NULL) {
            m->watcher = watcher;
        }
        if (m->mirrored == MIRROR_NONE) {
            m->mirrored = mode;
            m->watcher = mode == MIRROR_EDGE ? watcher : NULL;
            mirrorState(handle, m, 1);
        }
        pthread_mutex_unlock(&m->lock);
    }
    return *handle->readEnd;
}

int getHandlerWaitDescriptor(const signalHandler_t* handle)
{
    return handOutDescriptor(handle, MIRROR_LEVEL, NULL);
}

int getHandlerEdgeDescriptor(const signalHandler_t* handle)
{
    return handOutDescriptor(handle, MIRROR_EDGE, NULL);
}

int getHandlerEdgeDescriptorFor(const signalHandler_t* handle, signalWatcher_t* watcher)
{
    return handOutDescriptor(handle, MIRROR_EDGE, watcher);
}

// Both views of the state must agree: a wait on the handle and a wait on its descriptor.
static int isRaised(signalHandler_t* handle)
{
    struct timespec zero = {0, 0};
    int descriptor = pollOnce(getHandlerWaitDescriptor(handle), &zero) == 1;
    int memory = memoryWait(handle, &zero);
    return descriptor == memory ? descriptor : -1;
}

// Each step checks one property the bridge relies on; the step number goes to the log on failure.
static int testBinarySignal(signalHandler_t* handle)
{
    if (isRaised(handle) != 0) {
        return 1;
    }
    if (signalFor(handle, SIGNAL_VALUE_EVENT) != 1) {
        return 2;
    }
    if (isRaised(handle) != 1) {
        return 3;
    }
    if (clearSignal(handle) != 0) {
        return 4;
    }
    if (isRaised(handle) != 0) {
        return 5;
    }
    if (signalFor(handle, SIGNAL_VALUE_EVENT) != 1 || signalFor(handle, SIGNAL_VALUE_EVENT) != 1) {
        return 6;
    }
    if (clearSignal(handle) != 0 || isRaised(handle) != 0) {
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
