#include "transport/src/timer/timerService.h"

#include "transport/src/core/apiRegistry.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/core/coreShutdown.h"
#include "transport/src/log/logApi.h"
#include "transport/src/timer/timerSource.h"

#include <stdbool.h>
#include <stddef.h>
#include <string.h>

#define TIMER_CATEGORY 0

enum { GROUP_REMOVED = 1, GROUP_IN_CALLBACK = 2, GROUP_CHANGE_DEFERRED = 4, GROUP_DISARMING_ALL = 8 };

enum { TIMER_REMOVED = 1, TIMER_RUNNING = 2, TIMER_CHANGED = 4 };

typedef struct link {
    struct link* next;
    struct link* previous;
    uint8_t linked;
} link_t;

typedef struct list {
    link_t* head;
    link_t* tail;
    uint32_t count;
} list_t;

struct group {
    uint32_t unit;
    timerGroupDescriptor_t descriptor;
    void* context;
    list_t timers;
    list_t armed;
    uint64_t flags;
    link_t groupLink;
    link_t armedGroupLink;
    group_timer_t* earliest;
};

struct group_timer {
    timerAlarm_t alarm;
    void* argument;
    int64_t period;
    uint8_t armed;
    uint8_t periodic;
    char name[TIMER_NAME_BYTES];
    int64_t expiry;
    group_t* group;
    uint32_t flags;
    timerDestroy_t destroy;
    void* destroyArgument;
    link_t timerLink;
    link_t armedLink;
};

typedef struct timerServiceState {
    timer_source_api_t* source;
    coreLock_t* lock;
    list_t groups;
    list_t armedGroups;
    group_timer_t* next;
    group_t* current;
    uint8_t dispatching;
} timerServiceState_t;

static timerServiceState_t s_timers;

static const int64_t ns_scales[] = {1000000000LL, 1000000LL, 1000LL};

#define CONTAINER(pointer, type, member) ((type*)((char*)(pointer)-offsetof(type, member)))

static void pushHead(list_t* list, link_t* link)
{
    link->previous = NULL;
    link->next = list->head;
    if (list->head != NULL) {
        list->head->previous = link;
    } else {
        list->tail = link;
    }
    list->head = link;
    link->linked = 1;
    ++list->count;
}

static void pushTail(list_t* list, link_t* link)
{
    link->next = NULL;
    link->previous = list->tail;
    if (list->tail != NULL) {
        list->tail->next = link;
    } else {
        list->head = link;
    }
    list->tail = link;
    link->linked = 1;
    ++list->count;
}

static void unlink(list_t* list, link_t* link)
{
    if (!link->linked) {
        return;
    }
    if (link->previous != NULL) {
        link->previous->next = link->next;
    } else {
        list->head = link->next;
    }
    if (link->next != NULL) {
        link->next->previous = link->previous;
    } else {
        list->tail = link->previous;
    }
    link->next = NULL;
    link->previous = NULL;
    link->linked = 0;
    --list->count;
}

static group_timer_t* armedTimer(link_t* link)
{
    return link != NULL ? CONTAINER(link, group_timer_t, armedLink) : NULL;
}

static group_t* armedGroup(link_t* link)
{
    return link != NULL ? CONTAINER(link, group_t, armedGroupLink) : NULL;
}

static void lockService(void)
{
    boostrapped_osif.core_lock_lock(s_timers.lock, 0);
}

static void unlockService(void)
{
    boostrapped_osif.core_lock_unlock(s_timers.lock);
}

static int64_t now(void)
{
    return s_timers.source->get_time();
}

// Of equal expiries the timer nearest the head (armed last) wins, hence the strict comparison.
static void recomputeGroupEarliest(group_t* group)
{
    group_timer_t* earliest = NULL;
    for (link_t* l = group->armed.head; l != NULL; l = l->next) {
        group_timer_t* t = armedTimer(l);
        if (earliest == NULL || t->expiry < earliest->expiry) {
            earliest = t;
        }
    }
    group->earliest = earliest;
}

static void recomputeNext(void)
{
    group_timer_t* next = NULL;
    for (link_t* l = s_timers.armedGroups.head; l != NULL; l = l->next) {
        group_timer_t* t = armedGroup(l)->earliest;
        if (t != NULL && (next == NULL || t->expiry < next->expiry)) {
            next = t;
        }
    }
    s_timers.next = next;
}

static void requestNext(int64_t time)
{
    if (s_timers.next == NULL) {
        s_timers.source->request_cancel();
        return;
    }
    int64_t delay = s_timers.next->expiry - time;
    s_timers.source->request_next(time, delay > 0 ? delay : 0);
}

// Outside a dispatch: makes the group's earliest the process's next when it expires sooner.
static void offerGroupEarliestAsNext(group_t* group, int64_t time)
{
    if (group->earliest != NULL && (s_timers.next == NULL || group->earliest->expiry < s_timers.next->expiry)) {
        s_timers.next = group->earliest;
        requestNext(time);
    }
}

static void armFresh(group_timer_t* timer, int64_t time)
{
    group_t* group = timer->group;
    // During a dispatch the group being processed may still be listed with an empty armed list.
    if (!group->armedGroupLink.linked) {
        pushHead(&s_timers.armedGroups, &group->armedGroupLink);
    }
    pushHead(&group->armed, &timer->armedLink);
    timer->expiry = time + timer->period;
    if (group->earliest != NULL && group->earliest->expiry <= timer->expiry) {
        return;
    }
    group->earliest = timer;
    // During a dispatch the dispatcher recomputes next once at its end.
    if (!s_timers.dispatching) {
        offerGroupEarliestAsNext(group, time);
    }
}

static void rearm(group_timer_t* timer, int64_t expiry, int64_t time)
{
    group_t* group = timer->group;
    int64_t old = timer->expiry;
    timer->expiry = expiry;
    if (s_timers.dispatching) {
        if (timer == group->earliest) {
            if (expiry > old) {
                recomputeGroupEarliest(group);
            }
        } else if (group->earliest == NULL || expiry < group->earliest->expiry) {
            group->earliest = timer;
        }
        return;
    }
    if (timer == s_timers.next) {
        if (expiry <= old) {
            requestNext(time);
            return;
        }
        recomputeGroupEarliest(group);
        recomputeNext();
        requestNext(time);
        return;
    }
    if (timer == group->earliest) {
        if (expiry > old) {
            recomputeGroupEarliest(group);
        }
    } else if (group->earliest == NULL || group->earliest->expiry > expiry) {
        group->earliest = timer;
    }
    offerGroupEarliestAsNext(group, time);
}

static void disarmTimerLocked(group_timer_t* timer, int64_t time)
{
    group_t* group = timer->group;
    timer->armed = 0;
    if (timer->flags & TIMER_RUNNING) {
        // The dispatcher finishes the work once the alarm returns.
        timer->flags |= TIMER_CHANGED;
        return;
    }
    if (!timer->armedLink.linked) {
        return;
    }
    unlink(&group->armed, &timer->armedLink);
    if (group->armed.count == 0 && group != s_timers.current) {
        unlink(&s_timers.armedGroups, &group->armedGroupLink);
    }
    if (group->flags & GROUP_DISARMING_ALL) {
        return;
    }
    if (timer == group->earliest) {
        recomputeGroupEarliest(group);
    }
    if (!s_timers.dispatching && timer == s_timers.next) {
        recomputeNext();
        requestNext(time);
    }
}

static void disarmGroupLocked(group_t* group, int64_t time)
{
    if (group->flags & GROUP_IN_CALLBACK) {
        group->flags |= GROUP_CHANGE_DEFERRED;
        return;
    }
    group_timer_t* earliest = group->earliest;
    group->flags |= GROUP_DISARMING_ALL;
    while (group->armed.head != NULL) {
        disarmTimerLocked(armedTimer(group->armed.head), time);
    }
    group->flags &= ~(uint64_t)(GROUP_DISARMING_ALL | GROUP_CHANGE_DEFERRED);
    group->earliest = NULL;
    if (!s_timers.dispatching && earliest != NULL && earliest == s_timers.next) {
        recomputeNext();
        requestNext(time);
    }
}

static void freeTimer(group_timer_t* timer)
{
    group_t* group = timer->group;
    unlink(&group->timers, &timer->timerLink);
    if (timer->destroy != NULL) {
        timer->destroy(group, timer, timer->destroyArgument);
    }
    boostrapped_osif.core_free(timer);
}

static void freeGroup(group_t* group)
{
    link_t* l = group->timers.head;
    while (l != NULL) {
        link_t* following = l->next;
        group_timer_t* timer = CONTAINER(l, group_timer_t, timerLink);
        if (!(timer->flags & TIMER_RUNNING)) {
            unlink(&group->armed, &timer->armedLink);
            freeTimer(timer);
        }
        l = following;
    }
    unlink(&s_timers.armedGroups, &group->armedGroupLink);
    unlink(&s_timers.groups, &group->groupLink);
    boostrapped_osif.core_free(group);
}

// The "Timer" thread never blocks on the shutdown lock: the core holds it while it joins this
// thread, so the wait ends as soon as the core reports that its shutdown has begun.
static bool enterShutdownGate(void)
{
    if (shutdownLock == NULL) {
        return true;
    }
    while (!coreShutdownHasBegun()) {
        if (osRwlockTryLock(shutdownLock, 0) == 0) {
            if (coreShutdownHasBegun()) {
                boostrapped_osif.core_lock_unlock(shutdownLock);
                return false;
            }
            return true;
        }
        osif.os_usleep(1000);
    }
    return false;
}

static void leaveShutdownGate(void)
{
    if (shutdownLock != NULL) {
        boostrapped_osif.core_lock_unlock(shutdownLock);
    }
}

static void callAlarm(group_timer_t* timer)
{
    group_t* group = timer->group;
    timerAlarm_t alarm = timer->alarm;
    void* argument = timer->argument;
    void* context = group->context;
    timerGroupDescriptor_t descriptor = group->descriptor;
    unlockService();
    if (descriptor.useContext) {
        context = descriptor.acquire != NULL ? descriptor.acquire(group->context) : NULL;
    }
    if (context != NULL || !descriptor.useContext) {
        if (alarm != NULL) {
            alarm(group, context, timer, argument);
        }
        if (descriptor.useContext && descriptor.release != NULL) {
            descriptor.release(context);
        }
    }
    lockService();
}

static void runOneTimer(group_timer_t* timer, int64_t time)
{
    group_t* group = timer->group;
    group->flags |= GROUP_IN_CALLBACK;
    timer->flags |= TIMER_RUNNING;
    timer->flags &= ~(uint32_t)TIMER_CHANGED;
    if (!coreShutdownHasBegun() && enterShutdownGate()) {
        callAlarm(timer);
        leaveShutdownGate();
    }
    if (!(group->flags & GROUP_REMOVED) && timer->armed && !(timer->flags & TIMER_CHANGED)) {
        if (timer->periodic) {
            // From the old expiry, so that a periodic timer does not drift.
            rearm(timer, timer->expiry + timer->period, time);
        } else {
            disarmTimerLocked(timer, time);
        }
    }
    timer->flags &= ~(uint32_t)TIMER_RUNNING;
    group->flags &= ~(uint64_t)GROUP_IN_CALLBACK;
}

static void postProcess(group_timer_t* timer, int64_t time)
{
    group_t* group = timer->group;
    if (group->flags & GROUP_REMOVED) {
        disarmGroupLocked(group, time);
        return;
    }
    if (!timer->armed) {
        disarmTimerLocked(timer, time);
    }
    if ((timer->flags & TIMER_REMOVED) && !(timer->flags & TIMER_RUNNING)) {
        unlink(&group->armed, &timer->armedLink);
        freeTimer(timer);
    }
}

static void finishGroup(group_t* group)
{
    if (group->armed.count == 0) {
        unlink(&s_timers.armedGroups, &group->armedGroupLink);
    }
    if ((group->flags & GROUP_REMOVED) && !(group->flags & GROUP_IN_CALLBACK)) {
        freeGroup(group);
    }
}

static void runDueTimersOfGroup(group_t* group, int64_t time)
{
    group_timer_t* earliest = group->earliest;
    if (earliest == NULL || earliest->expiry > time) {
        return;
    }
    runOneTimer(earliest, time);
    postProcess(earliest, time);
    link_t* l = group->armed.head;
    while (l != NULL && !(group->flags & GROUP_REMOVED)) {
        group_timer_t* timer = armedTimer(l);
        if (timer->expiry <= time) {
            runOneTimer(timer, time);
        }
        // Read after the run: the alarm may have removed the following timer.
        l = l->next;
        postProcess(timer, time);
    }
}

void timerSourceSinkCallback(int64_t requestTime, int64_t deadline, int64_t time)
{
    (void)requestTime;
    (void)deadline;
    lockService();
    if (s_timers.next == NULL || s_timers.dispatching) {
        unlockService();
        return;
    }
    // A wake-up before the deadline (a request that was replaced meanwhile) runs nothing early.
    if (s_timers.next->expiry > time) {
        requestNext(time);
        unlockService();
        return;
    }
    s_timers.dispatching = 1;
    group_timer_t* first = s_timers.next;
    group_t* firstGroup = first->group;
    s_timers.current = firstGroup;
    s_timers.next = NULL;
    runOneTimer(first, time);
    postProcess(first, time);
    finishGroup(firstGroup);

    link_t* l = s_timers.armedGroups.head;
    while (l != NULL) {
        group_t* group = armedGroup(l);
        s_timers.current = group;
        runDueTimersOfGroup(group, time);
        // Read after the group's alarms ran and before the group may be unlinked or freed.
        l = l->next;
        finishGroup(group);
    }
    // Timers armed by alarms or by other threads during the dispatch are all covered here.
    recomputeNext();
    requestNext(time);
    s_timers.current = NULL;
    s_timers.dispatching = 0;
    unlockService();
}

static group_t* addTimerGroup(uint32_t unit, void* context, timerGroupDescriptor_t descriptor)
{
    if (unit >= sizeof(ns_scales) / sizeof(ns_scales[0])) {
        logApiPrintf(TIMER_CATEGORY, 2, "addTimerGroup: unit %u is above the largest unit %u\n", (unsigned)unit,
                     (unsigned)(sizeof(ns_scales) / sizeof(ns_scales[0]) - 1));
        return NULL;
    }
    group_t* group = boostrapped_osif.core_malloc(sizeof(*group));
    if (group == NULL) {
        logApiPrintf(TIMER_CATEGORY, 2, "failed to allocate group_t!\n");
        return NULL;
    }
    group->unit = unit;
    group->descriptor = descriptor;
    group->context = context;
    lockService();
    pushHead(&s_timers.groups, &group->groupLink);
    unlockService();
    return group;
}

static void removeTimerGroup(group_t* group)
{
    if (group == NULL) {
        return;
    }
    lockService();
    if (group->flags & GROUP_REMOVED) {
        unlockService();
        return;
    }
    group->flags |= GROUP_REMOVED;
    if (group->armed.count != 0) {
        disarmGroupLocked(group, now());
    }
    if (!(group->flags & GROUP_IN_CALLBACK)) {
        freeGroup(group);
    }
    unlockService();
}

static group_timer_t* addTimerEx(group_t* group, const char* name, timerAlarm_t alarm, uint8_t periodic,
                                 void* destroyArgument, timerDestroy_t destroy)
{
    if (group == NULL) {
        return NULL;
    }
    group_timer_t* timer = boostrapped_osif.core_malloc(sizeof(*timer));
    if (timer == NULL) {
        logApiPrintf(TIMER_CATEGORY, 2, "failed to allocate group_timer_t!\n");
        return NULL;
    }
    timer->alarm = alarm;
    timer->periodic = periodic;
    if (name != NULL) {
        strncpy(timer->name, name, TIMER_NAME_BYTES - 1);
    }
    timer->group = group;
    timer->destroy = destroy;
    timer->destroyArgument = destroyArgument;
    lockService();
    if (group->flags & GROUP_REMOVED) {
        unlockService();
        boostrapped_osif.core_free(timer);
        return NULL;
    }
    pushTail(&group->timers, &timer->timerLink);
    unlockService();
    return timer;
}

static group_timer_t* addTimer(group_t* group, const char* name, timerAlarm_t alarm, uint8_t periodic)
{
    return addTimerEx(group, name, alarm, periodic, NULL, NULL);
}

static int setTimerAlarm(group_timer_t* timer, timerAlarm_t alarm)
{
    lockService();
    if (!(timer->flags & TIMER_REMOVED)) {
        timer->alarm = alarm;
    }
    unlockService();
    return 1;
}

static int setTimerPeriodic(group_timer_t* timer, uint8_t periodic)
{
    lockService();
    if (!(timer->flags & TIMER_REMOVED)) {
        timer->periodic = periodic;
    }
    unlockService();
    return 1;
}

static void removeTimer(group_timer_t* timer)
{
    if (timer == NULL) {
        return;
    }
    lockService();
    if (timer->flags & TIMER_REMOVED) {
        unlockService();
        return;
    }
    timer->flags |= TIMER_REMOVED;
    if (timer->armed) {
        disarmTimerLocked(timer, now());
    }
    if (!(timer->flags & TIMER_RUNNING)) {
        unlink(&timer->group->armed, &timer->armedLink);
        freeTimer(timer);
    }
    unlockService();
}

static void armTimer(group_timer_t* timer, uint32_t interval, void* argument)
{
    if (timer == NULL) {
        return;
    }
    lockService();
    if (timer->flags & TIMER_REMOVED) {
        unlockService();
        return;
    }
    int64_t time = now();
    timer->armed = 1;
    timer->argument = argument;
    timer->period = (int64_t)interval * ns_scales[timer->group->unit];
    if (timer->flags & TIMER_RUNNING) {
        timer->flags |= TIMER_CHANGED;
    }
    if (timer->armedLink.linked) {
        rearm(timer, time + timer->period, time);
    } else {
        armFresh(timer, time);
    }
    unlockService();
}

static void disarmTimer(group_timer_t* timer)
{
    if (timer == NULL) {
        return;
    }
    lockService();
    if (timer->armed) {
        disarmTimerLocked(timer, now());
    }
    unlockService();
}

const char* timerGetName(const group_timer_t* timer)
{
    return timer->name;
}

bool timerIsArmed(const group_timer_t* timer)
{
    lockService();
    bool armed = timer->armed;
    unlockService();
    return armed;
}

int64_t timerGetExpiry(const group_timer_t* timer)
{
    lockService();
    int64_t expiry = timer->expiry;
    unlockService();
    return expiry;
}

uint32_t timerServiceGroupCount(void)
{
    if (s_timers.lock == NULL) {
        return 0;
    }
    lockService();
    uint32_t count = s_timers.groups.count;
    unlockService();
    return count;
}

uint32_t timerServiceTimerCount(void)
{
    if (s_timers.lock == NULL) {
        return 0;
    }
    lockService();
    uint32_t count = 0;
    for (link_t* l = s_timers.groups.head; l != NULL; l = l->next) {
        count += CONTAINER(l, group_t, groupLink)->timers.count;
    }
    unlockService();
    return count;
}

static timer_source_api_t* findTimerSource(void)
{
    timer_source_api_t* source = getApiProvider(API_TIMER_SOURCE);
    return source != NULL ? source : cachedApiProviders[CACHED_API_TIMER_SOURCE];
}

int init_timer_api_provider(timer_api_t* record)
{
    coreServicesEnsureInstalled();
    timer_source_api_t* source = findTimerSource();
    if (source == NULL) {
        logApiPrintf(TIMER_CATEGORY, 2, "init_timer_api_provider: no timer source\n");
        return 1;
    }
    record->addTimerGroup = addTimerGroup;
    record->removeTimerGroup = removeTimerGroup;
    record->addTimer = addTimer;
    record->addTimerEx = addTimerEx;
    record->setTimerAlarm = setTimerAlarm;
    record->setTimerPeriodic = setTimerPeriodic;
    record->removeTimer = removeTimer;
    record->armTimer = armTimer;
    record->disarmTimer = disarmTimer;
    memset(&s_timers, 0, sizeof(s_timers));
    s_timers.source = source;
    if (boostrapped_osif.core_lock_create("timer api lock", 0, 0, &s_timers.lock) != 0) {
        s_timers.lock = NULL;
        return 2;
    }
    cachedApiProviders[CACHED_API_TIMER] = record;
    cachedApiProviders[CACHED_API_TIMER_SOURCE] = source;
    if (source->set_sink(timerSourceSinkCallback) != 0) {
        logApiPrintf(TIMER_CATEGORY, 2, "init_timer_api_provider: the timer thread did not start\n");
    }
    logApiPrintf(TIMER_CATEGORY, 5, "timer_api_provider %p initialized\n", (void*)record);
    return 0;
}

int uninit_timer_api_provider(timer_api_t* record)
{
    if (s_timers.lock == NULL) {
        return 0;
    }
    int64_t time = now();
    // The join happens before the service lock is taken, so an alarm that is running (and may
    // take the lock once it returns) always finishes.
    s_timers.source->set_sink(NULL);
    lockService();
    s_timers.dispatching = 1;
    while (s_timers.armedGroups.head != NULL) {
        group_t* group = armedGroup(s_timers.armedGroups.head);
        disarmGroupLocked(group, time);
        unlink(&s_timers.armedGroups, &group->armedGroupLink);
    }
    link_t* l = s_timers.groups.head;
    while (l != NULL) {
        link_t* following = l->next;
        group_t* group = CONTAINER(l, group_t, groupLink);
        if (!(group->flags & GROUP_IN_CALLBACK)) {
            freeGroup(group);
        }
        l = following;
    }
    unlockService();
    boostrapped_osif.core_lock_cleanup(s_timers.lock);
    s_timers.lock = NULL;
    s_timers.next = NULL;
    if (cachedApiProviders[CACHED_API_TIMER] == record) {
        cachedApiProviders[CACHED_API_TIMER] = NULL;
    }
    logApiPrintf(TIMER_CATEGORY, 5, "timer_api_provider %p closing\n", (void*)record);
    return 0;
}
