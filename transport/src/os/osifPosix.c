/* POSIX backend of the OS function table: pthread mutexes, reader-writer locks and threads,
 * counting semaphores on a mutex and a condition variable over CLOCK_MONOTONIC, and
 * clock_gettime(CLOCK_MONOTONIC) as the tick clock. */
#define _GNU_SOURCE
#include "transport/src/os/osif.h"

#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/select.h>
#include <sys/time.h>
#include <time.h>

struct osMutex {
    pthread_mutex_t mutex;
};

// The count changes only with mutex held, and cond wakes threads that found it at zero. Being 64
// bits wide, it leaves ample room above the 32-bit initial count.
struct osSem {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    uint64_t count;
};

/* A lock that never admits shared holders is a plain mutex underneath: cheaper, and it spins
 * briefly before sleeping, which suits the short holds of the pools and the core. */
struct osRwlock {
    union {
        pthread_rwlock_t rw;
        pthread_mutex_t mutex;
    } lock;
    // Set to 0 or 1 at creation and fixed from then on, because it says which member of the union
    // is live. Each function below tests it before touching the lock; using the other member would
    // treat foreign bytes as a lock.
    uint32_t sharedAllowed;
};

struct osThread {
    pthread_t thread;
};

static void* posixMalloc(size_t size)
{
    return malloc(size);
}

static void posixFree(void* block)
{
    free(block);
}

// Failure gives -1, not the pthread error number, and leaves *mutex as it was. The memory comes
// from malloc directly, not through the installed table.
static int posixMutexCreate(osMutex_t** mutex)
{
    osMutex_t* m = malloc(sizeof(*m));
    if (m == NULL) {
        return -1;
    }
    if (pthread_mutex_init(&m->mutex, NULL) != 0) {
        free(m);
        return -1;
    }
    *mutex = m;
    return 0;
}

// No thread may hold or wait for the mutex here. The memory goes even when the destroy reports an
// error, so the pointer is dead whatever the result.
static int posixMutexCleanup(osMutex_t* mutex)
{
    int rc = pthread_mutex_destroy(&mutex->mutex);
    free(mutex);
    return rc;
}

static int posixMutexLock(osMutex_t* mutex)
{
    return pthread_mutex_lock(&mutex->mutex);
}

// A mutex held elsewhere gives EBUSY as the return value; errno is not used.
static int posixMutexTrylock(osMutex_t* mutex)
{
    return pthread_mutex_trylock(&mutex->mutex);
}

static int posixMutexUnlock(osMutex_t* mutex)
{
    return pthread_mutex_unlock(&mutex->mutex);
}

static int posixSemCreate(osSem_t** sem, uint32_t initialCount)
{
    osSem_t* s = malloc(sizeof(*s));
    if (s == NULL) {
        return -1;
    }
    pthread_condattr_t attr;
    if (pthread_condattr_init(&attr) != 0) {
        free(s);
        return -1;
    }
    // Deadlines are tick-clock times, so the condition variable must wait on the same clock.
    int rc = pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    if (rc == 0) {
        rc = pthread_cond_init(&s->cond, &attr);
    }
    // The condition variable does not depend on the attributes once initialised, so they can go on
    // success and failure alike.
    pthread_condattr_destroy(&attr);
    if (rc != 0) {
        free(s);
        return -1;
    }
    // The last step that can fail undoes the earlier ones, so *sem is written only for a complete
    // semaphore.
    if (pthread_mutex_init(&s->mutex, NULL) != 0) {
        pthread_cond_destroy(&s->cond);
        free(s);
        return -1;
    }
    s->count = initialCount;
    *sem = s;
    return 0;
}

// No thread may still be waiting or posting: the mutex and condition variable they would use are
// destroyed with the memory.
static int posixSemCleanup(osSem_t* sem)
{
    if (sem == NULL) {
        return EINVAL;
    }
    pthread_cond_destroy(&sem->cond);
    pthread_mutex_destroy(&sem->mutex);
    free(sem);
    return 0;
}

static int posixSemWait(osSem_t* sem)
{
    if (sem == NULL) {
        return EINVAL;
    }
    int rc = pthread_mutex_lock(&sem->mutex);
    if (rc != 0) {
        return rc;
    }
    // Waking is no proof of a count: wake-ups can be spurious, and another thread may take the
    // count before this one has the mutex back. Hence the test is repeated after each wait. If the
    // wait itself fails, the loop ends and the count stays untouched.
    while (sem->count == 0 && rc == 0) {
        rc = pthread_cond_wait(&sem->cond, &sem->mutex);
    }
    if (rc == 0) {
        sem->count--;
    }
    pthread_mutex_unlock(&sem->mutex);
    return rc;
}

static int posixSemPost(osSem_t* sem)
{
    if (sem == NULL) {
        return EINVAL;
    }
    int rc = pthread_mutex_lock(&sem->mutex);
    if (rc != 0) {
        return rc;
    }
    sem->count++;
    // One post adds one count, so waking one waiter is enough. A post with nobody waiting is not
    // lost, since the count remains for the next wait.
    pthread_cond_signal(&sem->cond);
    pthread_mutex_unlock(&sem->mutex);
    return 0;
}

static int posixSemTrywait(osSem_t* sem)
{
    if (sem == NULL) {
        return EINVAL;
    }
    int rc = pthread_mutex_lock(&sem->mutex);
    if (rc != 0) {
        return rc;
    }
    // EAGAIN is the answer for a zero count, returned directly and not through errno; it is
    // replaced only when a count was taken.
    rc = EAGAIN;
    if (sem->count > 0) {
        sem->count--;
        rc = 0;
    }
    pthread_mutex_unlock(&sem->mutex);
    return rc;
}

// The time is an absolute deadline on the tick clock, not a duration: callers add their interval
// to a posixGetTimeTick reading. A deadline already past still succeeds when a count is there,
// because the count is tested before any wait.
static int posixSemTimedwait(osSem_t* sem, uint32_t seconds, uint32_t nanoseconds)
{
    if (sem == NULL) {
        return EINVAL;
    }
    // Callers may add to the nanoseconds without carrying: 10 s and 1100000000 ns becomes 11 s and
    // 100000000 ns. Without the carry pthread_cond_timedwait would reject the value with EINVAL.
    struct timespec deadline = {.tv_sec = (time_t)seconds + nanoseconds / 1000000000u,
                                .tv_nsec = (long)(nanoseconds % 1000000000u)};
    int rc = pthread_mutex_lock(&sem->mutex);
    if (rc != 0) {
        return rc;
    }
    while (sem->count == 0 && rc == 0) {
        rc = pthread_cond_timedwait(&sem->cond, &sem->mutex, &deadline);
    }
    if (sem->count > 0 && rc != EINVAL) {
        // A count that arrived together with the timeout is still taken.
        sem->count--;
        rc = 0;
    }
    pthread_mutex_unlock(&sem->mutex);
    return rc;
}

// The count is not readable through this backend: the result is -1 and *value keeps what it held,
// so callers must not use it.
static int posixSemGetvalue(osSem_t* sem, int* value)
{
    (void)sem;
    (void)value;
    return -1;
}

// Chooses the kind of lock for its whole life. Any nonzero sharedAllowed gives a reader-writer
// lock, zero a plain mutex. Failure is 1 here, not -1, and *lock is then left unset.
int osRwlockCreateFlagged(osRwlock_t** lock, int sharedAllowed)
{
    osRwlock_t* l = malloc(sizeof(*l));
    if (l == NULL) {
        return 1;
    }
    l->sharedAllowed = sharedAllowed ? 1u : 0u;
    int rc;
    if (l->sharedAllowed) {
        rc = pthread_rwlock_init(&l->lock.rw, NULL);
    } else {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        // The adaptive type is a glibc extension that needs _GNU_SOURCE. It is not recursive, so a
        // thread that locks it twice blocks on itself.
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
        rc = pthread_mutex_init(&l->lock.mutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    if (rc != 0) {
        free(l);
        return 1;
    }
    *lock = l;
    return 0;
}

// On a lock created without sharing, the shared argument is ignored and readers exclude each other
// too. Code that nests shared holds therefore works only on a lock that admits them.
int osRwlockLock(osRwlock_t* lock, int shared)
{
    if (!lock->sharedAllowed) {
        return pthread_mutex_lock(&lock->lock.mutex);
    }
    return shared ? pthread_rwlock_rdlock(&lock->lock.rw) : pthread_rwlock_wrlock(&lock->lock.rw);
}

int osRwlockTryLock(osRwlock_t* lock, int shared)
{
    if (!lock->sharedAllowed) {
        return pthread_mutex_trylock(&lock->lock.mutex);
    }
    return shared ? pthread_rwlock_tryrdlock(&lock->lock.rw) : pthread_rwlock_trywrlock(&lock->lock.rw);
}

#if defined(__SANITIZE_THREAD__)
// gcc announces the tool with this macro, clang through __has_feature. The latter is called in a
// nested #if because a preprocessor without it could not parse the call.
#define VESSA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VESSA_THREAD_SANITIZER 1
#endif
#endif

/* ThreadSanitizer runtimes that do not intercept the CLOCK_MONOTONIC waits (those of clang 14 and
 * gcc 12 among them) would miss the acquisition, see only the release, and report every access the
 * lock guards as a race. Under the tool the wait is measured on the wall clock, whose waits every
 * runtime intercepts; a clock step during the millisecond only lengthens or shortens one wait. */
#ifdef VESSA_THREAD_SANITIZER
#define VESSA_LOCK_CLOCK CLOCK_REALTIME
#else
// The deadline is read from this clock and must be waited for on the same one. The waits in
// osRwlockTimedLock name CLOCK_MONOTONIC themselves, so a change here has to be made there as
// well.
#define VESSA_LOCK_CLOCK CLOCK_MONOTONIC
#endif

// Turns the relative time into an absolute deadline once, then waits for the lock; ETIMEDOUT means
// it was not acquired and must not be unlocked.
int osRwlockTimedLock(osRwlock_t* lock, int shared, uint32_t microseconds)
{
    struct timespec deadline;
    clock_gettime(VESSA_LOCK_CLOCK, &deadline);
    // Widened before multiplying, since a 32-bit product would overflow beyond about 4.29 seconds.
    // The carry follows: 999500000 ns plus 1000 microseconds is 1000500000 ns, that is one second
    // more and 500000 ns.
    uint64_t nanoseconds = (uint64_t)deadline.tv_nsec + (uint64_t)microseconds * 1000u;
    deadline.tv_sec += (time_t)(nanoseconds / 1000000000u);
    deadline.tv_nsec = (long)(nanoseconds % 1000000000u);
#ifdef VESSA_THREAD_SANITIZER
    if (!lock->sharedAllowed) {
        return pthread_mutex_timedlock(&lock->lock.mutex, &deadline);
    }
    return shared ? pthread_rwlock_timedrdlock(&lock->lock.rw, &deadline)
                  : pthread_rwlock_timedwrlock(&lock->lock.rw, &deadline);
#else
    if (!lock->sharedAllowed) {
        return pthread_mutex_clocklock(&lock->lock.mutex, CLOCK_MONOTONIC, &deadline);
    }
    return shared ? pthread_rwlock_clockrdlock(&lock->lock.rw, CLOCK_MONOTONIC, &deadline)
                  : pthread_rwlock_clockwrlock(&lock->lock.rw, CLOCK_MONOTONIC, &deadline);
#endif
}

static int posixRwlockCreate(osRwlock_t** lock)
{
    return osRwlockCreateFlagged(lock, 1);
}

static int posixRwlockCleanup(osRwlock_t* lock)
{
    if (lock->sharedAllowed) {
        pthread_rwlock_destroy(&lock->lock.rw);
    } else {
        pthread_mutex_destroy(&lock->lock.mutex);
    }
    free(lock);
    return 0;
}

// A read lock can fail, for example with EDEADLK when the thread already holds it for writing.
// Such a failure goes to osFatalLockFailure, as a caller that went on would touch guarded data
// without the lock.
static int posixRwlockRdlock(osRwlock_t* lock)
{
    int rc = osRwlockLock(lock, 1);
    if (rc != 0) {
        osFatalLockFailure(rc);
    }
    return rc;
}

static int posixRwlockWrlock(osRwlock_t* lock)
{
    int rc = osRwlockLock(lock, 0);
    if (rc != 0) {
        osFatalLockFailure(rc);
    }
    return rc;
}

// Shared and exclusive holds are released by the same call. Error numbers are folded into 1.
static int posixRwlockUnlock(osRwlock_t* lock)
{
    int rc = lock->sharedAllowed ? pthread_rwlock_unlock(&lock->lock.rw) : pthread_mutex_unlock(&lock->lock.mutex);
    return rc == 0 ? 0 : 1;
}

// Returns -1 without memory, otherwise what pthread_create gives. The handle is stored before the
// thread starts, but the id inside it may be written only after the body has begun, so the body
// should not rely on it.
static int posixThreadCreate(osThread_t** handle, osThreadBody_t body, void* argument)
{
    osThread_t* t = malloc(sizeof(*t));
    if (t == NULL) {
        return -1;
    }
    *handle = t;
    return pthread_create(&t->thread, NULL, body, argument);
}

// Frees the handle only; the thread is neither joined nor detached. Join, detach and cancel read
// the id from the handle, so they must come first.
static int posixThreadCleanup(osThread_t* handle)
{
    free(handle);
    return 0;
}

static int posixThreadJoin(osThread_t* handle, void** result)
{
    return pthread_join(handle->thread, result);
}

static int posixThreadDetach(osThread_t* handle)
{
    return pthread_detach(handle->thread);
}

// Only requests the end: by default the thread runs on to its next cancellation point, and a
// joinable one must still be joined.
static int posixThreadCancel(osThread_t* handle)
{
    return pthread_cancel(handle->thread);
}

static void posixThreadExit(void* result)
{
    pthread_exit(result);
}

// The value is the pthread id itself, cast, not an osThread_t pointer. It serves for comparing
// threads and must not be passed to the functions that take a handle.
void* osThreadSelf(void)
{
    return (void*)pthread_self();
}

// The monotonic clock is unaffected by wall-clock changes, and the semaphore deadlines rely on
// this being the same clock they wait on.
static void posixGetTimeTick(uint32_t* seconds, uint32_t* nanoseconds)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    *seconds = (uint32_t)now.tv_sec;
    *nanoseconds = (uint32_t)now.tv_nsec;
}

static void posixUsleep(uint64_t microseconds)
{
    struct timeval timeout;
    for (;;) {
        // select() may have changed the timeout; an interrupted sleep starts over with the full one.
        timeout.tv_sec = (time_t)(microseconds / 1000000u);
        // select() wants the parts separate: 2500000 microseconds is 2 s and 500000.
        timeout.tv_usec = (suseconds_t)(microseconds % 1000000u);
        if (select(0, NULL, NULL, NULL, &timeout) == 0 || errno != EINTR) {
            return;
        }
    }
}

// Wall-clock time since the Unix epoch, which can jump when the clock is set, so it does not suit
// deadlines. The seconds are widened before the multiplication.
uint64_t osWallClockMicroseconds(void)
{
    struct timeval now;
    gettimeofday(&now, NULL);
    return (uint64_t)now.tv_sec * 1000000u + (uint64_t)now.tv_usec;
}

static void posixLogMessage(const char* text)
{
    // The text is an argument, not the format, so percent signs in it print as they are. No
    // newline is added.
    fprintf(stderr, "%s: %s", "LOG", text);
}

static void posixEncStyle(int socket, int oldStyle, int newStyle, int congestionDetected)
{
    struct timeval now;
    gettimeofday(&now, NULL);
    struct tm utc;
    time_t seconds = now.tv_sec;
    // The reentrant form keeps the result on this stack; gmtime would share one buffer between
    // threads.
    gmtime_r(&seconds, &utc);
    char stamp[32];
    strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &utc);
    fprintf(stderr, "%s: %s.%03ld %s: socket:%d old_style:%d, new_style: %d, congestion_detected: %d\n", "LOG", stamp,
            (long)(now.tv_usec / 1000), "os_enc_style", socket, oldStyle, newStyle, congestionDetected);
}

// The entries are matched to the fields by position, so their order must follow os_intf_t. The
// compiler cannot notice two swapped functions of the same signature, such as mutex lock and
// unlock. A change here belongs in the osif table below too.
const os_intf_t os_intf = {
    posixMalloc,       posixFree,         posixMutexCreate,   posixMutexCleanup,  posixMutexLock,    posixMutexTrylock,
    posixMutexUnlock,  posixSemCreate,    posixSemCleanup,    posixSemWait,       posixSemPost,      posixSemTrywait,
    posixSemTimedwait, posixSemGetvalue,  posixRwlockCreate,  posixRwlockCleanup, posixRwlockRdlock, posixRwlockWrlock,
    posixRwlockUnlock, posixThreadCreate, posixThreadCleanup, posixThreadJoin,    posixThreadDetach, posixThreadCancel,
    posixThreadExit,   posixGetTimeTick,  posixUsleep,        posixLogMessage,    posixEncStyle,
};

// The installed table starts as the built-in one so that modules work before the library's
// initialisation has run (the tests call modules directly).
os_intf_t osif = {
    posixMalloc,       posixFree,         posixMutexCreate,   posixMutexCleanup,  posixMutexLock,    posixMutexTrylock,
    posixMutexUnlock,  posixSemCreate,    posixSemCleanup,    posixSemWait,       posixSemPost,      posixSemTrywait,
    posixSemTimedwait, posixSemGetvalue,  posixRwlockCreate,  posixRwlockCleanup, posixRwlockRdlock, posixRwlockWrlock,
    posixRwlockUnlock, posixThreadCreate, posixThreadCleanup, posixThreadJoin,    posixThreadDetach, posixThreadCancel,
    posixThreadExit,   posixGetTimeTick,  posixUsleep,        posixLogMessage,    posixEncStyle,
};
