/*
 * The endpoint feature's instance record and its configuration and statistics handlers. The
 * handlers run under the core's configuration lock (global nodes) or the flow's lock (flow nodes).
 */
#ifndef VESSA_VESSAEP_FEATURE_H
#define VESSA_VESSAEP_FEATURE_H

#include "transport/src/flow/flowContext.h"
#include "transport/src/timer/timerService.h"
#include "transport/src/vessaep/vessaepContext.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vessaepInstance {
    vessaepContext_t endpoint;
    eventContext_t* event; /* the event of the hook that is running */
    flowContext_t* flow;
    group_t* group;
} vessaepInstance_t;

/* Attach the handlers to the nodes gcfg_vessaep, fcfg_vessaep, gstats_vessaep and fstats_vessaep. */
void vessaEpRegisterGlobalConfig(void);
void vessaEpRegisterFlowConfig(void);
void vessaEpRegisterGlobalStats(void);
void vessaEpRegisterFlowStats(void);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_VESSAEP_FEATURE_H */
