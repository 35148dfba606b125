/* The core service table over the installed OS table, the library's log file, the thread index
 * table and the providers of the core and sample OS interfaces. */
#include "transport/src/os/osifCore.h"

#include "transport/src/core/coreServices.h"
#include "transport/src/log/logApi.h"

#include <fcntl.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#define LOG_FILE_NAME "vessaSocketLog.txt"
#define THREAD_TABLE_SIZE 1024

// Set only after s_logFile holds an open stream, so a thread that reads true may use the stream
// without taking the mutex.
static atomic_bool s_logOpened;
static FILE* s_logFile;
static osMutex_t* s_logOpenMutex;
// Slots fill from index 0 and are not cleared again, so the first empty slot proves that the
// calling thread has no entry yet.
static _Atomic(void*) s_threadTable[THREAD_TABLE_SIZE];

// Looks up and registers without a lock. With slots 0 and 1 held by other threads and slot 2
// empty, a new thread claims 2 and finds 2 again on its later calls.
size_t debug_get_current_thread_index(void)
{
    void* self = osThreadSelf();
    for (size_t i = 0; i < THREAD_TABLE_SIZE; ++i) {
        void* held = atomic_load(&s_threadTable[i]);
        if (held == self) {
            return i;
        }
        if (held == NULL) {
            void* expected = NULL;
            // The exchange fails when another thread claims the slot first; the scan then moves on
            // to the next slot.
            if (atomic_compare_exchange_strong(&s_threadTable[i], &expected, self) || expected == self) {
                return i;
            }
        }
    }
    return 0;
}

// Returns true once the stream is ready. A failure leaves the flag clear, so the next message
// tries again and a log file created while the process runs is picked up. The name is relative to
// the working directory.
static bool openLogFile(void)
{
    struct stat status;
    // The library never creates its log: a user switches it on by creating the file.
    if (stat(LOG_FILE_NAME, &status) != 0 || s_logOpenMutex == NULL) {
        return false;
    }
    osif.os_mutex_lock(s_logOpenMutex);
    // Tested again under the mutex: two threads can both pass the caller's unlocked test, and the
    // second must not reopen the file or write another separator.
    if (!atomic_load(&s_logOpened)) {
        // Opened without O_CREAT: a file removed since the check above stays removed.
        int fd = open(LOG_FILE_NAME, O_WRONLY | O_APPEND | O_CLOEXEC);
        s_logFile = fd >= 0 ? fdopen(fd, "a") : NULL;
        if (s_logFile == NULL) {
            // When fdopen fails the descriptor is still open and has no other owner, so it is
            // closed here.
            if (fd >= 0) {
                close(fd);
            }
            osif.os_mutex_unlock(s_logOpenMutex);
            return false;
        }
        char separator[105];
        memset(separator, '*', 103);
        separator[103] = '\n';
        separator[104] = '\0';
        fputs(separator, s_logFile);
        atomic_store(&s_logOpened, true);
    }
    osif.os_mutex_unlock(s_logOpenMutex);
    return true;
}

static void coreLogMessage(const char* text)
{
    if (!atomic_load(&s_logOpened) && !openLogFile()) {
        return;
    }
    fprintf(s_logFile, "(%zu) %s: %s", debug_get_current_thread_index(), "LOG", text);
    // Flushed per message, so the text has left the stdio buffer before a caller such as
    // osFatalLockFailure raises its signal.
    fflush(s_logFile);
}

// Allocates from the C library directly, not through osif, so the block must go back through
// coreFree.
static void* coreMalloc(size_t size)
{
    return calloc(1, size);
}

static void coreFree(void* block)
{
    free(block);
}

static uint32_t coreRand(void)
{
    // Callers draw the control channel's secrets from here, so the value must not be guessable.
    uint32_t value = 0;
    if (osRandomBytes(&value, sizeof(value)) != 0) {
        // A secret from a weaker source would be guessable by a peer; stopping is the safe answer.
        coreLogMessage("core_rand: the system random source failed\n");
        abort();
    }
    return value;
}

static uint32_t coreGetTime(void)
{
    // The division drops the fraction: 1,999,999 microseconds gives 1.
    return (uint32_t)(osWallClockMicroseconds() / 1000000u);
}

static uint64_t coreGetTimeStamp(void)
{
    return osWallClockMicroseconds();
}

static int coreLockCreate(const char* name, uintptr_t reserved, int sharedAllowed, coreLock_t** lock)
{
    (void)name;
    (void)reserved;
    return osRwlockCreateFlagged(lock, sharedAllowed);
}

static int coreLockCleanup(coreLock_t* lock)
{
    return osif.os_rwlock_cleanup(lock);
}

// A non-zero result is not returned to the caller; it goes to osFatalLockFailure instead.
static int coreLockLock(coreLock_t* lock, int shared)
{
    int rc = osRwlockLock(lock, shared);
    if (rc != 0) {
        osFatalLockFailure(rc);
    }
    return 0;
}

static int coreLockUnlock(coreLock_t* lock)
{
    return osif.os_rwlock_unlock(lock);
}

// The line is formatted on the stack and logged before the raise, because the signal's default
// action ends the process.
void osFatalLockFailure(int rc)
{
    char line[128];
    snprintf(line, sizeof(line), "core_lock_lock rc:%d: raise(SIGSEGV)\n", rc);
    coreLogMessage(line);
    raise(SIGSEGV);
}

// Entries are positional and must follow the member order of core_osif_t. Swapping two of the same
// type, such as coreLockCleanup and coreLockUnlock, would still compile.
static const core_osif_t s_coreTable = {
    coreLogMessage,   coreMalloc,     coreFree,        coreRand,     coreGetTime,
    coreGetTimeStamp, coreLockCreate, coreLockCleanup, coreLockLock, coreLockUnlock,
};

// The OS table is copied first because the mutex is created through osif. A null osTable leaves
// osif as it is. A repeated call refreshes the tables but keeps the existing mutex.
int vessa_install_osfuncs(core_osif_t* coreTable, const os_intf_t* osTable)
{
    memset(coreTable, 0, sizeof(*coreTable));
    if (osTable != NULL) {
        osif = *osTable;
    }
    *coreTable = s_coreTable;
    if (s_logOpenMutex != NULL) {
        return 0;
    }
    return osif.os_mutex_create(&s_logOpenMutex);
}

// Clearing the pointer makes a second call do nothing and lets a later install create a new mutex.
// A log that is already open stays usable, since only opening it needs the mutex.
void vessa_uninstall_osfuncs(void)
{
    if (s_logOpenMutex != NULL) {
        osif.os_mutex_cleanup(s_logOpenMutex);
        s_logOpenMutex = NULL;
    }
}

static void logThreadLine(const char* what, const char* name)
{
    logApiPrintf(0, 0, "Thread %s: '%s' (%p)\n", what, name != NULL ? name : "", osThreadSelf());
}

void logThreadStart(const char* name)
{
    osNameThisThread(name);
    logThreadLine("start", name);
}

void logThreadEnd(const char* name)
{
    logThreadLine("end", name);
}

// The record is a copy, so a later change to boostrapped_osif does not reach it.
int init_core_osif_api_provider(core_osif_t* record)
{
    *record = boostrapped_osif;
    logApiPrintf(0, 5, "core_osif_api_provider %p initialized\n", (void*)record);
    return 0;
}

// This wrapper and those below call the built-in os_intf, not osif, so the sample record keeps the
// built-in backend even after another OS table is installed.
static int localSemCreate(osSem_t** sem, uint32_t count)
{
    return os_intf.os_sem_create(sem, count);
}
static int localSemCleanup(osSem_t* sem)
{
    return os_intf.os_sem_cleanup(sem);
}
static int localSemWait(osSem_t* sem)
{
    return os_intf.os_sem_wait(sem);
}
static int localSemPost(osSem_t* sem)
{
    return os_intf.os_sem_post(sem);
}
static int localSemTryWait(osSem_t* sem)
{
    return os_intf.os_sem_trywait(sem);
}
// The time is absolute: to wait 2 seconds from a tick of 100 s and 500 ns, pass 102 and 500.
static int localSemTimedWait(osSem_t* sem, uint32_t s, uint32_t ns)
{
    return os_intf.os_sem_timedwait(sem, s, ns);
}
static int localSemGetValue(osSem_t* sem, int* value)
{
    return os_intf.os_sem_getvalue(sem, value);
}
static int localThreadCreate(osThread_t** t, osThreadBody_t body, void* arg)
{
    return os_intf.os_thread_create(t, body, arg);
}
static int localThreadCleanup(osThread_t* t)
{
    return os_intf.os_thread_cleanup(t);
}
static int localThreadJoin(osThread_t* t, void** result)
{
    return os_intf.os_thread_join(t, result);
}
static int localThreadDetach(osThread_t* t)
{
    return os_intf.os_thread_detach(t);
}
static int localThreadCancel(osThread_t* t)
{
    return os_intf.os_thread_cancel(t);
}
static void localThreadExit(void* result)
{
    os_intf.os_thread_exit(result);
}
static void localGetTimeTick(uint32_t* s, uint32_t* ns)
{
    os_intf.os_get_time_tick(s, ns);
}
static void localUsleep(uint64_t us)
{
    os_intf.os_usleep(us);
}

int init_sample_osif_api_provider(sample_osif_api_t* record)
{
    // Also positional: the order must match the members of sample_osif_api_t.
    const sample_osif_api_t table = {
        localSemCreate,    localSemCleanup,   localSemWait,      localSemPost,       localSemTryWait,
        localSemTimedWait, localSemGetValue,  localThreadCreate, localThreadCleanup, localThreadJoin,
        localThreadDetach, localThreadCancel, localThreadExit,   localGetTimeTick,   localUsleep,
    };
    *record = table;
    logApiPrintf(0, 5, "sample_osif_api_provider %p initialized\n", (void*)record);
    return 0;
}
