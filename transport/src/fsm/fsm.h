/*
 * The table-driven state machine service (API 8, `fsm_api`, "fsm_api_provider"). A definition is
 * constant data: states, events (event 0 is the entry event, the last one the exit event) and one
 * cell per (state, event) with the next state (FSM_STAY keeps the state) and up to eight actions.
 *
 * An action returns a word: FSM_RESULT_STOP stops the cell's remaining actions, a negative word
 * vetoes the state change. Instances have no lock; their owner's lock (the flow's) covers them.
 */
#ifndef VESSA_FSM_H
#define VESSA_FSM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FSM_STAY UINT64_MAX
#define FSM_MAX_ACTIONS 8
#define FSM_RESULT_STOP 0x20000000
#define FSM_CATEGORY 10

typedef struct fsmInstance fsmInstance_t;

typedef int32_t (*fsmAction_t)(fsmInstance_t* instance, uint64_t state, uint64_t event, uint64_t* nextState,
                               void* context, void* argument);

typedef struct fsmCell {
    uint64_t nextState;
    fsmAction_t actions[FSM_MAX_ACTIONS];
} fsmCell_t;

typedef struct fsmDefinition {
    const char* name;
    uint64_t stateCount;
    const char* const* stateNames;
    uint64_t eventCount;
    const char* const* eventNames;
    const fsmCell_t* cells; /* stateCount * eventCount, row-major by state */
} fsmDefinition_t;

struct fsmInstance {
    void* id;
    const fsmDefinition_t* definition;
    uint8_t entryExit;
    uint64_t previousState;
    uint64_t previousEvent;
    uint64_t currentState;
    uint64_t currentEvent;
};

typedef struct fsm_api {
    fsmInstance_t* (*fsmCreateInstance)(void* id, const fsmDefinition_t* definition, uint8_t entryExit);
    void (*fsmDeleteInstance)(fsmInstance_t* instance);
    uint64_t (*fsmGetState)(const fsmInstance_t* instance);
    void (*fsmSetState)(void* context, fsmInstance_t* instance, uint64_t state);
    uint64_t (*fsmGetLastEvent)(const fsmInstance_t* instance);
    uint64_t (*fsmTriggerEvent)(void* context, fsmInstance_t* instance, uint64_t event, void* argument);
} fsm_api_t;

int init_fsm_api_provider(fsm_api_t* record);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_FSM_H */
