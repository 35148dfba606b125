#include "transport/src/timer/timerSource.h"

#include "transport/src/api/vessaExport.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/log/logApi.h"
#include "transport/src/os/osif.h"

#include <errno.h>
#include <stdbool.h>
#include <stdio.h>
#include <string.h>

#define TIMER_SOURCE_CATEGORY 0
#define NANOSECONDS_PER_SECOND 1000000000LL

enum { MODE_IDLE = 0, MODE_DEADLINE = 1 };

typedef struct timerSourceState {
    osThread_t* thread;
    timerSourceSink_t sink;
    timerSourceCancel_t cancel;
    osSem_t* semaphore;
    uint8_t stop;
    uint8_t mode;
    uint8_t posted;
    int64_t requestTime;
    int64_t deadline;
    osMutex_t* mutex;
    void* threadIdentity;
} timerSourceState_t;

static timerSourceState_t s_source;

int64_t timer_source_get_time(void)
{
    uint32_t seconds = 0;
    uint32_t nanoseconds = 0;
    osif.os_get_time_tick(&seconds, &nanoseconds);
    if ((int32_t)seconds < 0) {
        return INT64_MAX;
    }
    return (int64_t)seconds * NANOSECONDS_PER_SECOND + nanoseconds;
}

// Called with the mutex held; keeps the semaphore's count at 0 or 1.
static void postOnce(void)
{
    if (!s_source.posted) {
        s_source.posted = 1;
        osif.os_sem_post(s_source.semaphore);
    }
}

static void waitForWork(void)
{
    if (s_source.mode == MODE_DEADLINE) {
        int64_t deadline = s_source.deadline < 0 ? 0 : s_source.deadline;
        osif.os_mutex_unlock(s_source.mutex);
        // A deadline beyond what the semaphore's 32-bit seconds can express is as good as none.
        if (deadline / NANOSECONDS_PER_SECOND > (int64_t)UINT32_MAX) {
            osif.os_sem_wait(s_source.semaphore);
        } else {
            osif.os_sem_timedwait(s_source.semaphore, (uint32_t)(deadline / NANOSECONDS_PER_SECOND),
                                  (uint32_t)(deadline % NANOSECONDS_PER_SECOND));
        }
    } else {
        osif.os_mutex_unlock(s_source.mutex);
        osif.os_sem_wait(s_source.semaphore);
    }
    osif.os_mutex_lock(s_source.mutex);
}

static void serveWakeUp(void)
{
    s_source.posted = 0;
    int64_t requestTime = s_source.requestTime;
    int64_t deadline = s_source.deadline;
    int64_t now = timer_source_get_time();
    if (s_source.mode == MODE_IDLE) {
        timerSourceCancel_t cancel = s_source.cancel;
        if (cancel != NULL) {
            osif.os_mutex_unlock(s_source.mutex);
            cancel(now);
            osif.os_mutex_lock(s_source.mutex);
        }
    } else if (deadline <= now) {
        // A deadline is served once; the client asks again for the next one.
        s_source.mode = MODE_IDLE;
        timerSourceSink_t sink = s_source.sink;
        osif.os_mutex_unlock(s_source.mutex);
        if (sink != NULL) {
            sink(requestTime, deadline, now);
        }
        osif.os_mutex_lock(s_source.mutex);
    }
}

static void* thread_loop_and_wait(void* argument)
{
    (void)argument;
    logThreadStart("Timer");
    osif.os_mutex_lock(s_source.mutex);
    s_source.threadIdentity = osThreadSelf();
    while (!s_source.stop) {
        waitForWork();
        serveWakeUp();
    }
    osif.os_mutex_unlock(s_source.mutex);
    logThreadEnd("Timer");
    return NULL;
}

static void clearSourceState(void)
{
    s_source.thread = NULL;
    s_source.threadIdentity = NULL;
    s_source.sink = NULL;
    s_source.cancel = NULL;
    s_source.semaphore = NULL;
    s_source.stop = 0;
    s_source.mode = MODE_IDLE;
    s_source.posted = 0;
    s_source.requestTime = 0;
    s_source.deadline = 0;
}

static void joinThread(void)
{
    if (s_source.thread != NULL) {
        osif.os_thread_join(s_source.thread, NULL);
        osif.os_thread_cleanup(s_source.thread);
    }
    if (s_source.semaphore != NULL) {
        osif.os_sem_cleanup(s_source.semaphore);
    }
    clearSourceState();
}

static int startThread(timerSourceSink_t sink)
{
    s_source.stop = 0;
    if (osif.os_sem_create(&s_source.semaphore, 0) != 0) {
        s_source.semaphore = NULL;
        printf("%d: errno:%d(%s)\n", 150, ENOMEM, strerror(ENOMEM));
        return 2;
    }
    // The sink is stored before the thread runs so that its first wake-up already sees it.
    s_source.sink = sink;
    int rc = osif.os_thread_create(&s_source.thread, thread_loop_and_wait, &s_source);
    if (rc != 0) {
        int error = rc > 0 ? rc : errno;
        printf("%d: errno:%d(%s)\n", 150, error, strerror(error));
        osif.os_thread_cleanup(s_source.thread);
        s_source.thread = NULL;
        s_source.sink = NULL;
        osif.os_sem_cleanup(s_source.semaphore);
        s_source.semaphore = NULL;
        return 2;
    }
    return 0;
}

static bool isTimerThread(void)
{
    return s_source.threadIdentity != NULL && osThreadSelf() == s_source.threadIdentity;
}

int timer_source_set_sink(timerSourceSink_t sink)
{
    if (s_source.mutex == NULL) {
        return 1;
    }
    osif.os_mutex_lock(s_source.mutex);
    if (sink != NULL) {
        int rc = 0;
        if (s_source.sink != NULL) {
            logApiPrintf(TIMER_SOURCE_CATEGORY, 3,
                         "timer_source_set_sink: setting a new sink without unsetting the previous one!\n");
            s_source.sink = sink;
        } else {
            rc = startThread(sink);
        }
        osif.os_mutex_unlock(s_source.mutex);
        return rc;
    }
    if (s_source.sink == NULL) {
        osif.os_mutex_unlock(s_source.mutex);
        return 0;
    }
    if (isTimerThread()) {
        // Joining itself would never return; the thread can only be stopped from outside.
        logApiPrintf(TIMER_SOURCE_CATEGORY, 2, "timer_source_set_sink: refused to stop the timer thread from itself\n");
        osif.os_mutex_unlock(s_source.mutex);
        return 1;
    }
    s_source.stop = 1;
    postOnce();
    osif.os_mutex_unlock(s_source.mutex);
    joinThread();
    return 0;
}

int timer_source_set_cancel(timerSourceCancel_t cancel)
{
    if (s_source.mutex == NULL) {
        return 1;
    }
    osif.os_mutex_lock(s_source.mutex);
    s_source.cancel = cancel;
    osif.os_mutex_unlock(s_source.mutex);
    return 0;
}

int timer_source_request_next(int64_t now, int64_t delay)
{
    if (s_source.mutex == NULL) {
        return 1;
    }
    osif.os_mutex_lock(s_source.mutex);
    if (s_source.sink != NULL) {
        int64_t deadline = delay > INT64_MAX - now ? INT64_MAX : now + delay;
        // A thread already waiting for an earlier deadline need not be woken for a later one: it
        // wakes at the earlier one, finds the new deadline and waits on. Timers re-armed for every
        // packet would otherwise wake it once a packet.
        int sooner = s_source.mode != MODE_DEADLINE || deadline < s_source.deadline;
        s_source.requestTime = now;
        s_source.deadline = deadline;
        s_source.mode = MODE_DEADLINE;
        if (sooner) {
            postOnce();
        }
    }
    osif.os_mutex_unlock(s_source.mutex);
    return 0;
}

int timer_source_request_cancel(void)
{
    if (s_source.mutex == NULL) {
        return 1;
    }
    osif.os_mutex_lock(s_source.mutex);
    if (s_source.sink != NULL) {
        s_source.mode = MODE_IDLE;
        postOnce();
    }
    osif.os_mutex_unlock(s_source.mutex);
    return 0;
}

VESSA_EXPORT void delete_timer_thread_start(void)
{
    s_source.stop = 1;
    if (s_source.semaphore != NULL) {
        postOnce();
    }
}

VESSA_EXPORT void delete_timer_thread_end(void)
{
    joinThread();
}

int init_timer_source_api_provider(timer_source_api_t* record)
{
    record->get_time = timer_source_get_time;
    record->set_sink = timer_source_set_sink;
    record->set_cancel = timer_source_set_cancel;
    record->request_cancel = timer_source_request_cancel;
    record->request_next = timer_source_request_next;
    clearSourceState();
    if (osif.os_mutex_create(&s_source.mutex) != 0) {
        s_source.mutex = NULL;
        return 2;
    }
    cachedApiProviders[CACHED_API_TIMER_SOURCE] = record;
    logApiPrintf(TIMER_SOURCE_CATEGORY, 5, "external_timer_source_api_provider %p initialized\n", (void*)record);
    return 0;
}

int uninit_timer_source_api_provider(timer_source_api_t* record)
{
    // A client that forgot to clear its sink must not leave the thread running on freed state.
    if (s_source.sink != NULL) {
        timer_source_set_sink(NULL);
    }
    if (s_source.mutex != NULL) {
        osif.os_mutex_cleanup(s_source.mutex);
        s_source.mutex = NULL;
    }
    if (cachedApiProviders[CACHED_API_TIMER_SOURCE] == record) {
        cachedApiProviders[CACHED_API_TIMER_SOURCE] = NULL;
    }
    logApiPrintf(TIMER_SOURCE_CATEGORY, 5, "external_timer_source_api_provider %p uninitialized\n", (void*)record);
    return 0;
}
