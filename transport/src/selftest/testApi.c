/*
 * Runs built-in self tests picked by number. The provider record carries the dispatcher,
 * run_apu_test_unit, which calls one test function; that function obtains the services it needs,
 * exercises them and returns 0 or a small number telling which step failed. Tests announce
 * themselves in the log under one category and level. The sleeps of the reader-writer lock tests
 * go through a common time scale, to be set before a test starts. The timer counters are static,
 * so two timer tests must not run at once.
 */
#include "transport/src/selftest/testApi.h"

#include "transport/src/apu/objectStore.h"
#include "transport/src/core/apiRegistry.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/fsm/fsm.h"
#include "transport/src/log/logApi.h"
#include "transport/src/os/osifCore.h"
#include "transport/src/selftest/timerApiTest.h"
#include "transport/src/timer/timerService.h"

#include <stdio.h>
#include <string.h>

#define TEST_CATEGORY 0
#define TEST_LEVEL 4

static uint32_t s_timeScalePercent = 100;

void testApiSetTimeScale(uint32_t percent)
{
    // Zero becomes 1 percent, so scaled holds keep some length and the lock users still get a
    // chance to overlap.
    s_timeScalePercent = percent > 0 ? percent : 1;
}

uint64_t testApiScaledMicroseconds(uint64_t milliseconds)
{
    // Multiplying before dividing keeps percentages below 100 from rounding to zero: 2000 ms at 25
    // percent gives 500000 us.
    return milliseconds * 1000 * s_timeScalePercent / 100;
}

static void title(const char* name)
{
    logApiPrintf(TEST_CATEGORY, TEST_LEVEL, "    !!!!!!!!!!!!!!!!!!!!!!\t%s\t!!!!!!!!!!!!!!!!!!!!!!\n", name);
}

// State machine test: two states driven back and forth, with entry and exit actions.
static int32_t logAction(const char* name, uint64_t state, uint64_t event, void* argument)
{
    logApiPrintf(TEST_CATEGORY, TEST_LEVEL, "fsm: %s state %u, event %u, flow %p\n", name, (unsigned)state,
                 (unsigned)event, argument);
    return 0;
}

static int32_t fsm_life_cycle(fsmInstance_t* instance, uint64_t state, uint64_t event, uint64_t* next, void* context,
                              void* argument)
{
    (void)instance, (void)next, (void)argument;
    return logAction("fsm_life_cycle", state, event, context);
}

static int32_t fsm_test_function1(fsmInstance_t* instance, uint64_t state, uint64_t event, uint64_t* next,
                                  void* context, void* argument)
{
    (void)instance, (void)next, (void)argument;
    return logAction("fsm_test_function1", state, event, context);
}

static int32_t fsm_test_function2(fsmInstance_t* instance, uint64_t state, uint64_t event, uint64_t* next,
                                  void* context, void* argument)
{
    (void)instance, (void)next, (void)argument;
    return logAction("fsm_test_function2", state, event, context);
}

static const char* const s_fsmStates[] = {"IDLE", "RUNNING"};
static const char* const s_fsmEvents[] = {"ENTRY", "GO", "EXIT"};
// One row of three cells per state, in the order of s_fsmEvents. GO is the only event that changes
// state: from 0 (IDLE) to 1 (RUNNING) and from 1 back to 0.
static const fsmCell_t s_fsmCells[] = {
    {FSM_STAY, {fsm_life_cycle}}, {1, {fsm_test_function1}}, {FSM_STAY, {fsm_life_cycle}},
    {FSM_STAY, {fsm_life_cycle}}, {0, {fsm_test_function2}}, {FSM_STAY, {fsm_life_cycle}},
};
static const fsmDefinition_t s_fsmDefinition = {"test fsm", 2, s_fsmStates, 3, s_fsmEvents, s_fsmCells};

static int fsmTest(void)
{
    title("FSM test");
    fsm_api_t* fsm = getApiProvider(API_FSM);
    if (fsm == NULL) {
        return 1;
    }
    fsmInstance_t* instance = fsm->fsmCreateInstance((void*)&s_fsmDefinition, &s_fsmDefinition, 1);
    if (instance == NULL) {
        return 2;
    }
    int failed = 0;
    // Event 1 is GO, and the trigger is expected to return the state reached. The first must give
    // 1 and the second 0; codes 3 and 4 tell which of the two moves went wrong.
    if (fsm->fsmTriggerEvent(instance, instance, 1, NULL) != 1) {
        failed = 3;
    } else if (fsm->fsmTriggerEvent(instance, instance, 1, NULL) != 0) {
        failed = 4;
    }
    fsm->fsmDeleteInstance(instance);
    return failed;
}

// Timers test: two timers armed, slept through, then removed.
static volatile int s_timersFired[2];

// The argument is no real pointer but the counter's index, as given to armTimer: 0 for the
// periodic timer, 1 for the one-shot. The count is atomic because the test polls it while
// callbacks run.
static void timersAlarm(group_t* group, void* context, group_timer_t* timer, void* argument)
{
    (void)group, (void)context, (void)timer;
    __atomic_add_fetch(&s_timersFired[(intptr_t)argument], 1, __ATOMIC_RELAXED);
}

static int timersTest(void)
{
    title("Timers");
    timer_api_t* timers = getApiProvider(API_TIMER);
    sample_osif_api_t* os = getApiProvider(API_SAMPLE_OSIF);
    if (timers == NULL || os == NULL) {
        return 1;
    }
    // The counters outlive a run, so a repeated test has to start them from zero.
    s_timersFired[0] = s_timersFired[1] = 0;
    timerGroupDescriptor_t plain = {0, 0, NULL, NULL};
    group_t* group = timers->addTimerGroup(TIMER_UNIT_MILLISECONDS, NULL, plain);
    group_timer_t* periodic = timers->addTimer(group, "test_apu", timersAlarm, 1);
    group_timer_t* once = timers->addTimer(group, "test_apu", timersAlarm, 0);
    timers->armTimer(periodic, 10, (void*)0);
    timers->armTimer(once, 20, (void*)1);
    // Sleep in short steps until both have run, within a bound a loaded machine still meets.
    for (int step = 0; step < 500; ++step) {
        // 500 steps of 10 ms allow about 5 s of sleep; normally the loop ends once the periodic
        // timer has run twice and the one-shot once. Neither these sleeps nor the timer intervals
        // follow the time scale.
        os->localUsleep(10000);
        if (__atomic_load_n(&s_timersFired[0], __ATOMIC_RELAXED) >= 2 &&
            __atomic_load_n(&s_timersFired[1], __ATOMIC_RELAXED) >= 1) {
            break;
        }
    }
    timers->removeTimer(periodic);
    timers->removeTimer(once);
    timers->removeTimerGroup(group);
    logApiPrintf(TEST_CATEGORY, TEST_LEVEL, "timers fired: periodic %d, one-shot %d\n", s_timersFired[0],
                 s_timersFired[1]);
    // The periodic timer may have run more than twice, so it has only a lower bound; the one-shot
    // must have run exactly once.
    return s_timersFired[0] >= 2 && s_timersFired[1] == 1 ? 0 : 2;
}

// Fills a store of four, checks that a fifth object is refused, then removes one and checks that
// its number is given out again. The result names the step that failed.
static int objectStoreTest(void)
{
    title("Object Store Test Cases");
    objectStore_t store;
    if (!objectStoreCreate(&store, 4, OBJECT_STORE_NO_LOCKS, 0)) {
        return 1;
    }
    int objects[5] = {0};
    int64_t numbers[4];
    int failed = 0;
    for (int i = 0; i < 4 && !failed; ++i) {
        numbers[i] = objectStoreInsert(&store, &objects[i], 0);
        // Numbers must lie between 0 and 3, and each must differ from the one before it.
        if (numbers[i] < 0 || numbers[i] >= 4 || (i > 0 && numbers[i] == numbers[i - 1])) {
            failed = 2;
        }
    }
    if (!failed && objectStoreInsert(&store, &objects[4], 0) != -1) {
        failed = 3;
    }
    if (!failed && (objectStoreLookup(&store, numbers[2], 0) != &objects[2] ||
                    objectStoreRemove(&store, numbers[1]) != &objects[1])) {
        failed = 4;
    }
    // With the other three places still taken, the number just released is the only one the store
    // can give.
    if (!failed && objectStoreInsert(&store, &objects[4], 0) != numbers[1]) {
        failed = 5;
    }
    logApiPrintf(TEST_CATEGORY, TEST_LEVEL, "object store test %s (%d)\n", failed ? "FAILED" : "passed", failed);
    objectStoreDestroy(&store);
    return failed;
}

// Takes and releases the lock 10000 times on one thread, so it checks the return codes and not
// contention.
static int coreLockTest(void)
{
    title("Core Lock Test Cases");
    coreLock_t* lock = NULL;
    if (boostrapped_osif.core_lock_create("test lock", 0, 0, &lock) != 0) {
        return 1;
    }
    int failed = 0;
    for (int i = 0; i < 10000 && !failed; ++i) {
        if (boostrapped_osif.core_lock_lock(lock, 0) != 0 || boostrapped_osif.core_lock_unlock(lock) != 0) {
            failed = 2;
        }
    }
    boostrapped_osif.core_lock_cleanup(lock);
    return failed;
}

// Reader-writer lock test: readers may overlap each other, a writer overlaps nobody.
typedef struct lockUser {
    const char* name;
    int write;
    uint32_t holdMs;
    // Chooses the lock family: nonzero for a core lock, zero for the osif reader-writer lock. The
    // lock pointer is untyped because it can be either.
    int core;
    void* lock;
    // These three counters are locals of lockRound shared by all its threads; they stay valid
    // because lockRound joins the threads before it returns.
    int* readers;
    int* writers;
    int* violations;
    sample_osif_api_t* os;
} lockUser_t;

static void takeLock(const lockUser_t* user)
{
    if (user->core) {
        // The second argument asks for shared access, so a reader passes 1 and a writer 0.
        boostrapped_osif.core_lock_lock(user->lock, !user->write);
    } else if (user->write) {
        osif.os_rwlock_wrlock(user->lock);
    } else {
        osif.os_rwlock_rdlock(user->lock);
    }
}

static void releaseLock(const lockUser_t* user)
{
    if (user->core) {
        boostrapped_osif.core_lock_unlock(user->lock);
    } else {
        osif.os_rwlock_unlock(user->lock);
    }
}

static void* lockUserBody(void* argument)
{
    const lockUser_t* user = argument;
    const char* kind = user->write ? "Write" : "Read";
    logApiPrintf(TEST_CATEGORY, TEST_LEVEL, "Pre-%s-LOCK b %s b\n", kind, user->name);
    takeLock(user);
    int* mine = user->write ? user->writers : user->readers;
    // Counting starts only once the lock is held, so the counters show holders and not waiters.
    // The new count includes this thread: a writer must see itself as 1 and no readers, a reader
    // must see no writers. A writer let in beside one reader sees 1 and 1, which is a violation.
    int now = __atomic_add_fetch(mine, 1, __ATOMIC_SEQ_CST);
    int writers = __atomic_load_n(user->writers, __ATOMIC_SEQ_CST);
    int readers = __atomic_load_n(user->readers, __ATOMIC_SEQ_CST);
    if ((user->write && (now != 1 || readers != 0)) || (!user->write && writers != 0)) {
        __atomic_add_fetch(user->violations, 1, __ATOMIC_SEQ_CST);
    }
    logApiPrintf(TEST_CATEGORY, TEST_LEVEL, "%s Locked V %s V; sleeping %u ms\n", user->name, kind,
                 (unsigned)user->holdMs);
    user->os->localUsleep(testApiScaledMicroseconds(user->holdMs));
    // Has to come before the release; otherwise the next holder could still see this thread
    // counted and report a violation that never happened.
    __atomic_sub_fetch(mine, 1, __ATOMIC_SEQ_CST);
    logApiPrintf(TEST_CATEGORY, TEST_LEVEL, "%s Unlock ^ %s ^\n", user->name, kind);
    releaseLock(user);
    return NULL;
}

// Returns 1 when the lock cannot be made, 2 when an overlap was seen or a thread did not start,
// and 0 otherwise.
static int lockRound(int core, const char* lockName, const uint32_t holds[6], sample_osif_api_t* os)
{
    static const char* const names[6] = {"r1", "w1", "r2", "w2", "r3", "w3"};
    void* lock = NULL;
    int rc = core ? boostrapped_osif.core_lock_create(lockName, 0, 1, (coreLock_t**)&lock)
                  : osif.os_rwlock_create((osRwlock_t**)&lock);
    if (rc != 0) {
        return 1;
    }
    int readers = 0, writers = 0, violations = 0;
    lockUser_t users[6];
    osThread_t* threads[6] = {NULL};
    for (int i = 0; i < 6; ++i) {
        // Odd indexes are writers, which matches the w names in the table above.
        users[i] = (lockUser_t){names[i], i % 2, holds[i], core, lock, &readers, &writers, &violations, os};
        if (os->localThreadCreate(&threads[i], lockUserBody, &users[i]) != 0) {
            os->localThreadCleanup(threads[i]);
            threads[i] = NULL;
            // A missing thread counts as a violation so that the round cannot pass without it; the
            // null entry keeps the join loop away from it.
            ++violations;
        }
        // Staggers the requests. At full scale the last thread starts after about 500 ms, while r1
        // still holds the lock, so the others pile up behind or beside it.
        os->localUsleep(testApiScaledMicroseconds(100));
    }
    // All threads must be finished before the lock and the arrays they point into go away.
    for (int i = 0; i < 6; ++i) {
        if (threads[i] != NULL) {
            os->localThreadJoin(threads[i], NULL);
            os->localThreadCleanup(threads[i]);
        }
    }
    if (core) {
        boostrapped_osif.core_lock_cleanup(lock);
    } else {
        osif.os_rwlock_cleanup(lock);
    }
    return violations != 0 ? 2 : 0;
}

static int rwLockTest(int core)
{
    title(core ? "Core Lock Unit Tests" : "OS RW Lock Unit Tests");
    sample_osif_api_t* os = getApiProvider(API_SAMPLE_OSIF);
    if (os == NULL) {
        return 1;
    }
    // Hold times in ms before scaling, in thread order. They add up to 20 s here and 6 s below,
    // less whatever time readers share.
    static const uint32_t first[6] = {2000, 5000, 2000, 4000, 5000, 2000};
    static const uint32_t second[6] = {1000, 1000, 1000, 1000, 1000, 1000};
    int failed = lockRound(core, "test lock1", first, os);
    logApiPrintf(TEST_CATEGORY, TEST_LEVEL, "Test 2\n");
    if (!failed) {
        failed = lockRound(core, "test lock2", second, os);
    }
    logApiPrintf(TEST_CATEGORY, TEST_LEVEL, "reader-writer lock test %s\n", failed ? "FAILED" : "passed");
    return failed;
}

// Logging test: three categories at different levels; each line says whether it should appear.
static int loggingTest(void)
{
    // Nothing is checked in code, and the result is 0 in any case: whoever reads the log compares
    // each line with its own text. For TEST-A, at level 2, levels 1 and 2 should appear and 3 to 6
    // should not.
    title("Logging");
    static const struct {
        uint64_t id;
        const char* name;
        int32_t level;
    } categories[] = {{60, "TEST-A", 2}, {61, "TEST-B", 4}, {62, "TEST-C", 6}};
    for (size_t c = 0; c < 3; ++c) {
        logApiSetupCategory(categories[c].id, categories[c].name, categories[c].level, 1, 1);
        for (int32_t level = 1; level <= 6; ++level) {
            logApiPrintf(categories[c].id, level, "%s at level %d: %s\n", categories[c].name, level,
                         level <= categories[c].level ? "expected to appear" : "NOT expected to appear");
        }
    }
    log_api_t* log = logApiGet();
    for (size_t c = 0; c < 3 && log != NULL; ++c) {
        log->setCategoryEnabled(categories[c].id, 0);
    }
    return 0;
}

static int run_apu_test_unit(uint32_t test)
{
    switch (test) {
    case 7:
        return fsmTest();
    case 10:
        return timersTest();
    case 12:
        return objectStoreTest();
    case 13:
        return coreLockTest();
    case 15:
        return rwLockTest(1);
    case 16:
        return rwLockTest(0);
    case 17:
        return timerApiRandomTest();
    case 444:
        return loggingTest();
    case 666:
        title("None");
        return 0;
    default:
        // An unknown number also returns 0, so only this log line tells it apart from a test that
        // passed.
        logApiPrintf(TEST_CATEGORY, TEST_LEVEL, "    Unrecognized case id '%u'\n", (unsigned)test);
        return 0;
    }
}

// Matches when exactly one criterion is given and it equals the record's version. The count is
// checked first because reading an argument that was not passed is undefined.
int select_test_api(void* provider, unsigned count, va_list criteria)
{
    if (provider == NULL || count != 1) {
        return 0;
    }
    return (uint32_t)va_arg(criteria, int) == ((const test_api_t*)provider)->version;
}

// Only fills the caller's record and allocates nothing, so it cannot fail.
int init_test_api_provider(test_api_t* record)
{
    record->run_apu_test_unit = run_apu_test_unit;
    record->version = TEST_API_VERSION;
    logApiPrintf(TEST_CATEGORY, 5, "apu_test_unit %p initialized\n", (void*)record);
    return 0;
}
