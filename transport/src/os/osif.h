/*
 * The transport's only way to the operating system: the OS function table (`os_intf`, the
 * built-in backend; `osif`, the installed copy most modules call) and the core service table that
 * the core keeps as `boostrapped_osif` (log output, zeroed allocation, random numbers, wall-clock
 * time and the core's named locks).
 *
 * Every entry may be called from any thread. Lock entries that the platform refuses are fatal: the
 * library logs "core_lock_lock rc:<n>: raise(SIGSEGV)" and stops the process.
 */
#ifndef VESSA_OSIF_H
#define VESSA_OSIF_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct osMutex osMutex_t;
typedef struct osSem osSem_t;
/* A reader-writer lock that is shared only when created with its shared-allowed flag. */
typedef struct osRwlock osRwlock_t;
typedef struct osThread osThread_t;
typedef osRwlock_t coreLock_t;

typedef void* (*osThreadBody_t)(void*);

typedef struct os_intf {
    void* (*os_malloc)(size_t size);
    void (*os_free)(void* block);
    int (*os_mutex_create)(osMutex_t** mutex);
    int (*os_mutex_cleanup)(osMutex_t* mutex);
    int (*os_mutex_lock)(osMutex_t* mutex);
    int (*os_mutex_trylock)(osMutex_t* mutex);
    int (*os_mutex_unlock)(osMutex_t* mutex);
    int (*os_sem_create)(osSem_t** sem, uint32_t initialCount);
    int (*os_sem_cleanup)(osSem_t* sem);
    int (*os_sem_wait)(osSem_t* sem);
    int (*os_sem_post)(osSem_t* sem);
    int (*os_sem_trywait)(osSem_t* sem);
    /* Waits until the absolute tick-clock time seconds * 1e9 + nanoseconds; non-zero on timeout. */
    int (*os_sem_timedwait)(osSem_t* sem, uint32_t seconds, uint32_t nanoseconds);
    int (*os_sem_getvalue)(osSem_t* sem, int* value);
    int (*os_rwlock_create)(osRwlock_t** lock);
    int (*os_rwlock_cleanup)(osRwlock_t* lock);
    int (*os_rwlock_rdlock)(osRwlock_t* lock);
    int (*os_rwlock_wrlock)(osRwlock_t* lock);
    int (*os_rwlock_unlock)(osRwlock_t* lock);
    int (*os_thread_create)(osThread_t** handle, osThreadBody_t body, void* argument);
    int (*os_thread_cleanup)(osThread_t* handle);
    int (*os_thread_join)(osThread_t* handle, void** result);
    int (*os_thread_detach)(osThread_t* handle);
    int (*os_thread_cancel)(osThread_t* handle);
    void (*os_thread_exit)(void* result);
    /* The monotonic clock (stops while the machine sleeps) in whole seconds and the remainder. */
    void (*os_get_time_tick)(uint32_t* seconds, uint32_t* nanoseconds);
    void (*os_usleep)(uint64_t microseconds);
    void (*os_log_message)(const char* text);
    void (*os_enc_style)(int socket, int oldStyle, int newStyle, int congestionDetected);
} os_intf_t;

#define OSIF_ENTRY_COUNT 29

typedef struct core_osif {
    void (*core_log_message)(const char* text);
    void* (*core_malloc)(size_t size);
    void (*core_free)(void* block);
    uint32_t (*core_rand)(void);
    uint32_t (*core_get_time)(void);
    uint64_t (*core_get_time_stamp)(void);
    /* The name and the second word are not kept; shared-allowed 0 makes an exclusive lock. */
    int (*core_lock_create)(const char* name, uintptr_t reserved, int sharedAllowed, coreLock_t** lock);
    int (*core_lock_cleanup)(coreLock_t* lock);
    int (*core_lock_lock)(coreLock_t* lock, int shared);
    int (*core_lock_unlock)(coreLock_t* lock);
} core_osif_t;

#define CORE_OSIF_ENTRY_COUNT 10

/* The built-in backend and the table the library's modules call. */
extern const os_intf_t os_intf;
extern os_intf_t osif;

/* Clears the core table, copies the OS table (when given) into `osif`, fills the core table and
 * creates the log-open mutex; returns the result of that creation (0 on success). */
int vessa_install_osfuncs(core_osif_t* coreTable, const os_intf_t* osTable);
void vessa_uninstall_osfuncs(void);

/* The calling thread's index in the 1,024-entry thread table (0 once the table is full). */
size_t debug_get_current_thread_index(void);

void logThreadStart(const char* name);
void logThreadEnd(const char* name);

/* Backend services behind the core table; used by osifCore.c only. */
int osRwlockCreateFlagged(osRwlock_t** lock, int sharedAllowed);
int osRwlockLock(osRwlock_t* lock, int shared);
/* 0 when taken, non-zero when busy. */
int osRwlockTryLock(osRwlock_t* lock, int shared);
/* 0 when taken within the time (measured on the monotonic clock), non-zero otherwise. */
int osRwlockTimedLock(osRwlock_t* lock, int shared, uint32_t microseconds);
void* osThreadSelf(void);
uint64_t osWallClockMicroseconds(void);
/* Fills the buffer from the system's cryptographic random source; 0 on success. */
int osRandomBytes(void* buffer, size_t length);
/* User-mode CPU time of the calling thread; 0 on success. */
int osThreadUserTime(int64_t* seconds, int64_t* microseconds);
/* Names the calling thread for the system's tools (profilers, top -H); the name is cut to what the
 * system keeps. */
void osNameThisThread(const char* name);
/* Writes the lock failure to the log and stops the process with SIGSEGV. */
void osFatalLockFailure(int rc);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_OSIF_H */
