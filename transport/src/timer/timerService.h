/*
 * The timer service (API 5, `timer_api`, "timer_api_provider"): groups of named one-shot and
 * periodic timers on one process-wide time line. The service asks the timer source (API 4) to wake
 * its "Timer" thread at the earliest expiry of all armed timers and runs every due alarm there.
 *
 * Threads: every operation may be called from any thread, including from inside an alarm (on its
 * own timer or group); one exclusive lock ("timer api lock") guards all state. Alarms run on the
 * "Timer" thread without that lock, inside the core's shutdown lock (when a core runs) and inside
 * the group's acquire/release pair. Destroy functions run under the service lock and must not call
 * the service. Ownership: the service allocates and frees groups and timers; a removed timer or
 * group must not be used again by its caller.
 */
#ifndef VESSA_TIMER_SERVICE_H
#define VESSA_TIMER_SERVICE_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { TIMER_UNIT_SECONDS = 0, TIMER_UNIT_MILLISECONDS = 1, TIMER_UNIT_MICROSECONDS = 2 };

#define TIMER_NAME_BYTES 32

typedef struct group group_t;
typedef struct group_timer group_timer_t;

typedef void (*timerAlarm_t)(group_t* group, void* context, group_timer_t* timer, void* argument);
typedef void (*timerDestroy_t)(group_t* group, group_timer_t* timer, void* destroyArgument);

/* The caller's description of a group: when useContext is set, acquire (group context) gives the
 * context passed to the alarm, or null when it is gone (the alarm is skipped), and release gets it
 * back after the alarm. */
typedef struct timerGroupDescriptor {
    uintptr_t reserved;
    uint8_t useContext;
    void* (*acquire)(void* context);
    void (*release)(void* context);
} timerGroupDescriptor_t;

typedef struct timer_api {
    /* A new group, or null (no memory, or a unit above 2). */
    group_t* (*addTimerGroup)(uint32_t unit, void* context, timerGroupDescriptor_t descriptor);
    void (*removeTimerGroup)(group_t* group);
    group_timer_t* (*addTimer)(group_t* group, const char* name, timerAlarm_t alarm, uint8_t periodic);
    group_timer_t* (*addTimerEx)(group_t* group, const char* name, timerAlarm_t alarm, uint8_t periodic,
                                 void* destroyArgument, timerDestroy_t destroy);
    int (*setTimerAlarm)(group_timer_t* timer, timerAlarm_t alarm);
    int (*setTimerPeriodic)(group_timer_t* timer, uint8_t periodic);
    void (*removeTimer)(group_timer_t* timer);
    /* Arms (or re-arms) the timer to expire interval units of its group from now. */
    void (*armTimer)(group_timer_t* timer, uint32_t interval, void* argument);
    void (*disarmTimer)(group_timer_t* timer);
} timer_api_t;

/* Starts the service over the registered timer source (which starts the "Timer" thread); 0, or 1
 * without a timer source, 2 without memory or lock. */
int init_timer_api_provider(timer_api_t* record);
/* Stops the "Timer" thread first (outside the service lock, so a running alarm can finish), then
 * frees every group and timer. */
int uninit_timer_api_provider(timer_api_t* record);

/* The dispatch entry the timer source calls on its thread. */
void timerSourceSinkCallback(int64_t requestTime, int64_t deadline, int64_t now);

/* Introspection for diagnostics and tests, under the service lock. */
const char* timerGetName(const group_timer_t* timer);
bool timerIsArmed(const group_timer_t* timer);
int64_t timerGetExpiry(const group_timer_t* timer);
uint32_t timerServiceGroupCount(void);
uint32_t timerServiceTimerCount(void);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_TIMER_SERVICE_H */
