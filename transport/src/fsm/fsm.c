/*
 * Runs state machines described by constant tables. An event selects a cell by the current state,
 * the cell's actions may redirect or veto the move, and changeState then commits it and returns
 * the current event to 0, the idle value. With entryExit set, a move to another state also runs
 * the old state's last-event cell before the commit and the new state's event-0 cell after it.
 * Setting a state directly takes the same path without a triggering event's cell. What changes is
 * held in the instance, so one definition can serve many instances.
 */
#include "transport/src/fsm/fsm.h"

#include "transport/src/core/coreServices.h"
#include "transport/src/log/logApi.h"

#include <stdbool.h>
#include <stddef.h>

static const char* nameOf(const char* const* names, uint64_t count, uint64_t index)
{
    if (names == NULL || index >= count || names[index] == NULL) {
        return "";
    }
    return names[index];
}

static fsmInstance_t* fsmCreateInstance(void* id, const fsmDefinition_t* definition, uint8_t entryExit)
{
    if (definition == NULL) {
        logApiPrintf(FSM_CATEGORY, 2, "fsmCreateInstance: id %p, fsm definition is NULL!\n", id);
        return NULL;
    }
    fsmInstance_t* instance = boostrapped_osif.core_malloc(sizeof(*instance));
    if (instance == NULL) {
        logApiPrintf(FSM_CATEGORY, 2, "fsmCreateInstance: id %p, failed to allocate an instance of FSM '%s'!\n", id,
                     definition->name != NULL ? definition->name : "");
        return NULL;
    }
    instance->id = id;
    // The definition is kept by pointer and deletion frees the instance alone, so the definition
    // must outlive the instances made from it.
    instance->definition = definition;
    instance->entryExit = entryExit;
    return instance;
}

static void fsmDeleteInstance(fsmInstance_t* instance)
{
    boostrapped_osif.core_free(instance);
}

static uint64_t fsmGetState(const fsmInstance_t* instance)
{
    return instance->currentState;
}

static uint64_t fsmGetLastEvent(const fsmInstance_t* instance)
{
    return instance->previousEvent;
}

/* Runs the actions of one cell, OR-ing their results, until one asks to stop. */
static int32_t runCell(fsmInstance_t* instance, uint64_t state, uint64_t event, uint64_t* next, void* context,
                       void* argument)
{
    const fsmDefinition_t* d = instance->definition;
    if (state >= d->stateCount || event >= d->eventCount || d->cells == NULL) {
        return 0;
    }
    // Cells are stored row by row: with 3 events per state, state 2 and event 1 give index 2 * 3 +
    // 1 = 7.
    const fsmCell_t* cell = &d->cells[state * d->eventCount + event];
    uint32_t result = 0;
    for (int i = 0; i < FSM_MAX_ACTIONS && cell->actions[i] != NULL; ++i) {
        // The OR keeps the sign bit of an action's result, so a veto survives whatever later
        // actions return. FSM_RESULT_STOP by itself is positive and ends the cell without a veto;
        // -1 has both bits set and does both.
        result |= (uint32_t)cell->actions[i](instance, state, event, next, context, argument);
        if (result & FSM_RESULT_STOP) {
            break;
        }
    }
    return (int32_t)result;
}

static void logInvalidEvent(const fsmInstance_t* instance, uint64_t event)
{
    const fsmDefinition_t* d = instance->definition;
    logApiPrintf(FSM_CATEGORY, 2, "FSM id %p: invalid event transition %s(%u) -> (%u)\n", instance->id,
                 nameOf(d->eventNames, d->eventCount, instance->currentEvent), (unsigned)instance->currentEvent,
                 (unsigned)event);
}

/* Moves to the next state when it is valid and returns the event to 0; true when the state changed. */
static bool changeState(fsmInstance_t* instance, uint64_t next)
{
    const fsmDefinition_t* d = instance->definition;
    uint64_t s = instance->currentState;
    bool changed = false;
    if (next != s) {
        if (next < d->stateCount) {
            instance->previousState = s;
            instance->currentState = next;
            changed = true;
        } else {
            logApiPrintf(FSM_CATEGORY, 2, "FSM id %p: invalid state transition %s(%u) -> (%u)\n", instance->id,
                         nameOf(d->stateNames, d->stateCount, s), (unsigned)s, (unsigned)next);
        }
    }
    // This also runs when the state stays the same, so the next trigger starts from event 0 and
    // previousEvent names the event just handled.
    if (instance->currentEvent != 0) {
        if (d->eventCount == 0) {
            logInvalidEvent(instance, 0);
        } else {
            instance->previousEvent = instance->currentEvent;
            instance->currentEvent = 0;
        }
    }
    return changed;
}

static uint64_t fsmTriggerEvent(void* context, fsmInstance_t* instance, uint64_t event, void* argument)
{
    const fsmDefinition_t* d = instance->definition;
    uint64_t s = instance->currentState;
    if (event >= d->eventCount) {
        // The table has no cell for this event; running one past its row would read foreign data.
        logInvalidEvent(instance, event);
        return s;
    }
    uint64_t next = d->cells[s * d->eventCount + event].nextState;
    if (next == FSM_STAY) {
        next = s;
    }
    if (event != instance->currentEvent) {
        instance->previousEvent = instance->currentEvent;
        instance->currentEvent = event;
    }
    int32_t result = runCell(instance, s, event, &next, context, argument);
    // A veto returns before changeState, so the state stays, and currentEvent keeps the vetoed
    // event until a trigger with another event moves it to previousEvent.
    if (result < 0) {
        return instance->currentState;
    }
    int exitRan = 0;
    if (instance->entryExit && next != s) {
        // The exit actions get a copy, so what they write does not alter the target already
        // chosen; fsmSetState, in contrast, hands them the target itself.
        uint64_t exitNext = next;
        runCell(instance, s, d->eventCount - 1, &exitNext, context, argument);
        exitRan = 1;
    }
    bool changed = changeState(instance, next);
    // changeState has just returned currentEvent to 0, so the cell run here is the entry cell of
    // the new state.
    if (exitRan && changed) {
        uint64_t entryNext = instance->currentState;
        runCell(instance, instance->currentState, instance->currentEvent, &entryNext, context, NULL);
    }
    return instance->currentState;
}

static void fsmSetState(void* context, fsmInstance_t* instance, uint64_t state)
{
    uint64_t s = instance->currentState;
    // Both of the top two values mean "keep the state"; the first is FSM_STAY. The call still goes
    // on to changeState, which clears a pending event.
    if (state == UINT64_MAX || state == UINT64_MAX - 1) {
        state = s;
    }
    const fsmDefinition_t* d = instance->definition;
    if (instance->entryExit && state != s) {
        if (d->eventCount > 0) {
            runCell(instance, s, d->eventCount - 1, &state, context, NULL);
        }
        bool changed = changeState(instance, state);
        if (changed && d->eventCount > 0) {
            uint64_t entryNext = instance->currentState;
            runCell(instance, instance->currentState, 0, &entryNext, context, NULL);
        }
        return;
    }
    changeState(instance, state);
}

int init_fsm_api_provider(fsm_api_t* record)
{
    const fsm_api_t table = {fsmCreateInstance, fsmDeleteInstance, fsmGetState,
                             fsmSetState,       fsmGetLastEvent,   fsmTriggerEvent};
    *record = table;
    cachedApiProviders[CACHED_API_FSM] = record;
    logApiSetupCategory(FSM_CATEGORY, "   FSM", 5, 1, 0);
    logApiPrintf(0, 5, "fsm_api_provider %p initialized\n", (void*)record);
    return 0;
}
