// The randomised timer service test: groups and timers are armed, disarmed and removed at random
// by an action thread and from inside the alarms until no timer is left.
#include "transport/src/selftest/timerApiTest.h"

#include "transport/src/core/apiRegistry.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/log/logApi.h"
#include "transport/src/os/osifCore.h"
#include "transport/src/timer/timerService.h"
#include "transport/src/timer/timerSource.h"

#include <stdbool.h>
#include <stdio.h>

#define TEST_CATEGORY 0
#define TEST_LEVEL 4
#define MAX_GROUPS 10
#define MAX_TIMERS 10
#define MAX_INTERVAL_MS 20
#define FENCE_WAIT_SECONDS 20

// Once alive is 0 the handle serves the log alone and must not go to the service again.
typedef struct testTimer {
    group_timer_t* timer;
    uint8_t alive;
} testTimer_t;

typedef struct testGroup {
    group_t* group;
    uint8_t alive;
    uint32_t timerCount;
    testTimer_t timers[MAX_TIMERS];
} testGroup_t;

// One run at a time; the mutex orders the action thread against the alarms. The service is always
// called with it held and never calls back into the test while holding its own lock (no destroy
// functions), so the two locks are always taken in the same order.
typedef struct timerTestState {
    timer_api_t* timers;
    osMutex_t* mutex;
    uint32_t groupCount;
    testGroup_t groups[MAX_GROUPS];
    // Equals the number of timers with their alive flag set, over all groups. The action thread
    // ends when it finds 0 here, so flag and count must change together.
    uint32_t liveTimers;
    uint32_t cancels;
} timerTestState_t;

static timerTestState_t s_test;

static uint32_t randomBelow(uint32_t bound)
{
    return boostrapped_osif.core_rand() % bound;
}

static void randomAction(const char* who);

// Does one random action whichever timer fired, so an alarm may rearm, disarm or remove its own
// timer, or its whole group, while it is still running.
static void testAlarm(group_t* group, void* context, group_timer_t* timer, void* argument)
{
    (void)group, (void)context, (void)timer, (void)argument;
    osif.os_mutex_lock(s_test.mutex);
    randomAction("alarm");
    osif.os_mutex_unlock(s_test.mutex);
}

static void testCancel(int64_t now)
{
    (void)now;
    // Runs without the test's mutex, so the count has to be atomic.
    __atomic_add_fetch(&s_test.cancels, 1, __ATOMIC_RELAXED);
}

// Bookkeeping only; telling the service is left to the caller. The timer must still be alive, or
// liveTimers would be lowered twice for it.
static void removeTestTimer(testGroup_t* g, uint32_t t)
{
    g->timers[t].alive = 0;
    --s_test.liveTimers;
}

// Needs the test's mutex held and a group that is still alive. The timers are struck off one by
// one, but the service gets a single call for the whole group. With four timers, one of them
// already removed, liveTimers drops by three.
static void removeTestGroup(const char* who, uint32_t gi)
{
    testGroup_t* g = &s_test.groups[gi];
    logApiPrintf(TEST_CATEGORY, TEST_LEVEL, "%s remove_group(%p) [%u]\n", who, (void*)g->group, (unsigned)gi);
    for (uint32_t t = 0; t < g->timerCount; ++t) {
        if (g->timers[t].alive) {
            removeTestTimer(g, t);
        }
    }
    g->alive = 0;
    s_test.timers->removeTimerGroup(g->group);
}

// Called with the test's mutex held.
static void randomAction(const char* who)
{
    if (s_test.liveTimers == 0) {
        return;
    }
    uint32_t gi = randomBelow(s_test.groupCount);
    testGroup_t* g = &s_test.groups[gi];
    if (!g->alive) {
        return;
    }
    uint32_t ti = randomBelow(g->timerCount);
    testTimer_t* t = &g->timers[ti];
    // Of the six draws two arm, one disarms, one removes the timer, one removes the group and one
    // does nothing. A draw on a removed timer is spent without effect, except that 4 takes the
    // group whatever the timer's state.
    switch (randomBelow(6)) {
    case 0:
    case 1:
        if (t->alive) {
            uint32_t interval = 1 + randomBelow(MAX_INTERVAL_MS);
            logApiPrintf(TEST_CATEGORY, TEST_LEVEL, "%s arm_timer(%p, %u) [%u:%u]\n", who, (void*)t->timer,
                         (unsigned)interval, (unsigned)gi, (unsigned)ti);
            s_test.timers->armTimer(t->timer, interval, NULL);
        }
        break;
    case 2:
        if (t->alive) {
            logApiPrintf(TEST_CATEGORY, TEST_LEVEL, "%s disarm_timer(%p) [%u:%u]\n", who, (void*)t->timer, (unsigned)gi,
                         (unsigned)ti);
            s_test.timers->disarmTimer(t->timer);
        }
        break;
    case 3:
        if (t->alive) {
            logApiPrintf(TEST_CATEGORY, TEST_LEVEL, "%s remove_timer(%p) [%u:%u]\n", who, (void*)t->timer, (unsigned)gi,
                         (unsigned)ti);
            removeTestTimer(g, ti);
            s_test.timers->removeTimer(t->timer);
        }
        break;
    case 4:
        removeTestGroup(who, gi);
        break;
    default:
        break;
    }
}

static void dumpGroups(void)
{
    for (uint32_t gi = 0; gi < s_test.groupCount; ++gi) {
        testGroup_t* g = &s_test.groups[gi];
        logApiPrintf(TEST_CATEGORY, TEST_LEVEL, "groups[%u] gstate:%s %p tavail:%u gusers:%u\n", (unsigned)gi,
                     g->alive ? "alive" : "removed", (void*)g->group, (unsigned)g->timerCount, 0u);
        // The timers of a removed group are passed over, and a removed timer is not asked whether
        // it is armed, since its handle has already been given back to the service.
        for (uint32_t ti = 0; ti < g->timerCount && g->alive; ++ti) {
            testTimer_t* t = &g->timers[ti];
            logApiPrintf(TEST_CATEGORY, TEST_LEVEL, "-timers[%u:%u] tstate:%s %p tusers:%u\n", (unsigned)gi,
                         (unsigned)ti, t->alive ? (timerIsArmed(t->timer) ? "armed" : "disarmed") : "removed",
                         (void*)t->timer, 0u);
        }
    }
}

static void* actionThread(void* argument)
{
    sample_osif_api_t* os = argument;
    for (;;) {
        osif.os_mutex_lock(s_test.mutex);
        // Read before the action, so the removal of the last timer is noticed one round later. If
        // an alarm removed it, the thread ends here without acting.
        uint32_t live = s_test.liveTimers;
        if (live != 0) {
            randomAction("action");
        }
        osif.os_mutex_unlock(s_test.mutex);
        if (live == 0) {
            return NULL;
        }
        os->localUsleep(1000);
    }
}

// Stops at the first failure and undoes nothing. Each flag is set only after its add has
// succeeded, so the cleanup in timerApiRandomTest finds the groups that exist.
static bool createGroups(void)
{
    s_test.groupCount = 1 + randomBelow(MAX_GROUPS);
    logApiPrintf(TEST_CATEGORY, TEST_LEVEL, "creating %u groups\n", (unsigned)s_test.groupCount);
    timerGroupDescriptor_t plain = {0, 0, NULL, NULL};
    for (uint32_t gi = 0; gi < s_test.groupCount; ++gi) {
        testGroup_t* g = &s_test.groups[gi];
        g->group = s_test.timers->addTimerGroup(TIMER_UNIT_MILLISECONDS, NULL, plain);
        if (g->group == NULL) {
            return false;
        }
        g->alive = 1;
        g->timerCount = 1 + randomBelow(MAX_TIMERS);
        logApiPrintf(TEST_CATEGORY, TEST_LEVEL, "+group %u (%p), %u timers\n", (unsigned)gi, (void*)g->group,
                     (unsigned)g->timerCount);
        for (uint32_t ti = 0; ti < g->timerCount; ++ti) {
            char name[TIMER_NAME_BYTES];
            snprintf(name, sizeof(name), "%u:%u", (unsigned)gi, (unsigned)ti);
            g->timers[ti].timer = s_test.timers->addTimer(g->group, name, testAlarm, (uint8_t)randomBelow(2));
            if (g->timers[ti].timer == NULL) {
                return false;
            }
            g->timers[ti].alive = 1;
            ++s_test.liveTimers;
        }
    }
    return true;
}

// Alarms run one after another on the "Timer" thread, so once this one has run no alarm of the
// test is still running and the test's state may go.
static osSem_t* s_fence;
static void fenceAlarm(group_t* group, void* context, group_timer_t* timer, void* argument)
{
    (void)group, (void)context, (void)timer, (void)argument;
    osif.os_sem_post(s_fence);
}

// Must be called without the test's mutex: an alarm still waiting for it could not finish, and the
// fence queued behind that alarm would not run before the timeout.
static bool waitForAlarmsToDrain(void)
{
    if (osif.os_sem_create(&s_fence, 0) != 0) {
        return false;
    }
    timerGroupDescriptor_t plain = {0, 0, NULL, NULL};
    group_t* group = s_test.timers->addTimerGroup(TIMER_UNIT_MILLISECONDS, NULL, plain);
    group_timer_t* fence = s_test.timers->addTimer(group, "fence", fenceAlarm, 0);
    s_test.timers->armTimer(fence, 0, NULL);
    uint32_t seconds, nanoseconds;
    osif.os_get_time_tick(&seconds, &nanoseconds);
    bool drained = osif.os_sem_timedwait(s_fence, seconds + FENCE_WAIT_SECONDS, nanoseconds) == 0;
    s_test.timers->removeTimerGroup(group);
    osif.os_sem_cleanup(s_fence);
    s_fence = NULL;
    return drained;
}

// The result names the first step that failed: 1 timer source missing, 2 timer or OS provider
// missing, 3 no mutex, 4 groups or timers not created, 5 no action thread, 6 the final wait for
// the alarms. From 4 on the cleanup still runs.
int timerApiRandomTest(void)
{
    timer_source_api_t* source = getApiProvider(API_TIMER_SOURCE);
    if (source == NULL) {
        logApiPrintf(TEST_CATEGORY, 1, "Unable to get timer_src_api\n");
        return 1;
    }
    timer_api_t* timers = getApiProvider(API_TIMER);
    sample_osif_api_t* os = getApiProvider(API_SAMPLE_OSIF);
    if (timers == NULL || os == NULL) {
        logApiPrintf(TEST_CATEGORY, 1, "Unable to get timer_api\n");
        return 2;
    }
    s_test = (timerTestState_t){0};
    s_test.timers = timers;
    if (osif.os_mutex_create(&s_test.mutex) != 0) {
        return 3;
    }
    source->set_cancel(testCancel);
    logApiPrintf(TEST_CATEGORY, TEST_LEVEL, "Starting Timer API tests... ranges: groups %u-%u, timers %u-%u\n", 1u,
                 (unsigned)MAX_GROUPS, 1u, (unsigned)MAX_TIMERS);
    int result = 0;
    // Held over creation and arming: a timer can fire after 1 ms, and its alarm must wait here
    // rather than remove groups the loops below are still walking.
    osif.os_mutex_lock(s_test.mutex);
    if (!createGroups()) {
        result = 4;
    }
    logApiPrintf(TEST_CATEGORY, TEST_LEVEL, "**************** startup\n");
    // After a failed creation a timer handle may be NULL, so nothing is armed then.
    for (uint32_t gi = 0; gi < s_test.groupCount && result == 0; ++gi) {
        for (uint32_t ti = 0; ti < s_test.groups[gi].timerCount; ++ti) {
            timers->armTimer(s_test.groups[gi].timers[ti].timer, 1 + randomBelow(MAX_INTERVAL_MS), NULL);
        }
    }
    dumpGroups();
    osif.os_mutex_unlock(s_test.mutex);

    osThread_t* thread = NULL;
    if (result == 0 && os->localThreadCreate(&thread, actionThread, os) == 0) {
        os->localThreadJoin(thread, NULL);
    } else if (result == 0) {
        result = 5;
    }
    os->localThreadCleanup(thread);
    // Whatever an early failure left behind goes now.
    osif.os_mutex_lock(s_test.mutex);
    // A passing run can find live groups here too: removing timers one by one leaves their group's
    // flag set, and only removeTestGroup clears it.
    for (uint32_t gi = 0; gi < s_test.groupCount; ++gi) {
        if (s_test.groups[gi].alive) {
            removeTestGroup("cleanup", gi);
        }
    }
    osif.os_mutex_unlock(s_test.mutex);
    // The wait stands first in the condition so that it runs even after an earlier failure, whose
    // result it does not replace.
    if (!waitForAlarmsToDrain() && result == 0) {
        result = 6;
    }
    logApiPrintf(TEST_CATEGORY, TEST_LEVEL, "Finished Timer API tests...\n");
    dumpGroups();
    source->set_cancel(NULL);
    osif.os_mutex_cleanup(s_test.mutex);
    s_test.mutex = NULL;
    return result;
}
