/*
 * The flow table (API 9, `flow_api`, "library_flow_api_provider"): numbers flows 0 to 199
 * round-robin and guards each flow context (96 zeroed bytes, the flow number in its first 32-bit
 * word, its lock in its last word) with its own exclusive lock.
 *
 * Any thread may call these. A flow's lock is held by its user across calls and released with
 * unlockFlow, or by deleteFlow, whose caller holds it.
 */
#ifndef VESSA_FLOW_TABLE_H
#define VESSA_FLOW_TABLE_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FLOW_TABLE_CAPACITY 200
#define FLOW_CONTEXT_BYTES 96
#define FLOW_CONTEXT_LOCK_OFFSET 88
#define FLOW_CATEGORY 11

typedef void (*flowRelease_t)(void* context);

typedef struct flow_api {
    uint64_t findOrCreateOffered; /* 0: find-or-create is not offered */
    int32_t (*createLockedFlow)(const char* reason, void** context);
    void* findOrCreateFlow;
    int (*deleteFlow)(int32_t flow, flowRelease_t release);
    void* (*lockFlow)(int32_t flow);
    int (*unlockFlow)(void* context);
    void* (*getFlowContext)(int32_t flow, int lock);
} flow_api_t;

int init_library_flow_api_provider(flow_api_t* record);
/* Whether the library's flow table has a free place now; a moment's answer. */
bool flowTableHasRoom(void);
int uninit_library_flow_api_provider(flow_api_t* record);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_FLOW_TABLE_H */
