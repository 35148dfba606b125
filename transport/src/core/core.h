/*
 * The protocol engine's front door: it boots and stops the provider registry and the core's
 * modules, guards the global configuration and statistics, creates, connects, disconnects and
 * deletes flows, and runs one unit through a flow's egress or ingress processing (control channel
 * first, then the feature pipeline).
 *
 * Threads: boot and shut-down run once each, serialised by their own locks. The bridge calls the
 * flow operations from the sender's thread (egress), "Bridge Ingress Rx" (ingress) and "Cleanup
 * Manager" (disconnect); each holds the flow's lock for its duration. A can-process check that
 * answers 0 leaves the flow locked for the process call that must follow it. The core owns every
 * unit handed to a process call.
 */
#ifndef VESSA_CORE_H
#define VESSA_CORE_H

#include "transport/src/dtree/dtree.h"
#include "transport/src/flow/flowContext.h"
#include "transport/src/os/osif.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CORE_CATEGORY 5
#define CORE_VERSION "2.6.4"
#define CORE_REVISION 26633

/* Results. */
enum {
    CORE_OK = 0,
    CORE_NO_FLOW = 1,
    CORE_NOTHING_TO_DO = 3,
    CORE_NO_CONTROL_CHANNEL = 5,
    CORE_REFUSED = 7,
    CORE_BLOCKED = 0x10000000
};

extern bool bootupOccurred;
extern coreLock_t* bootupLock;
extern coreLock_t* m_globalConfigLock;

/* 0, 1 when booted before, or the failing step's code (the memory pools and locks are undone). */
int coreInitialize(const core_osif_t* table);
/* The memory pools' shut-down result, or 1 when not booted or shut down before. */
int coreShutdown(void);
bool coreIsRunning(void);

int coreSetGlobalConfiguration(dtreeContext_t* context);
int coreGetGlobalConfiguration(dtreeContext_t* context);
int coreGetGlobalStatistics(dtreeContext_t* context);
int coreRegisterGlobalConfig(void);
int coreRegisterFlowConfig(void);

/* The flow's number, or FLOW_NONE. The callback and user data reach the owner's notifications and
 * the packet queues. A configuration of another kind than a flow configuration must validate. */
uint32_t coreCreateFlow(dtreeContext_t* configuration, void* userData, flowNotify_t callback);
int coreDeleteFlow(uint32_t flow);
/* 0, 1 no such flow, 5 the control channel cannot be made. An established flow is left alone. */
int coreConnectFlow(uint32_t flow, uint64_t retries);
/* 0, 1, 3 not established, 5. */
int coreDisconnectFlow(uint32_t flow, uint64_t reason);
bool coreFlowIsUnestablished(uint32_t flow);
/* Whether the flow table has a free place now (another thread may take it first). */
bool coreHasRoomForFlow(void);
/* The bytes the flow's features hold in order for the application and have not handed up yet (0
 * for an unknown flow). Taken under the flow's lock, so every unit handed up before is queued. */
uint64_t coreFlowIngressHeld(uint32_t flow);
uint32_t coreFindAndLockFlow(uint32_t flow, void* userData, flowNotify_t callback);

int coreGetFlowConfiguration(uint32_t flow, dtreeContext_t* context);
int coreSetFlowConfiguration(uint32_t flow, dtreeContext_t* context);
int coreGetFlowStatistics(uint32_t flow, dtreeContext_t* context);

/* 0 (the flow is now locked), CORE_BLOCKED (not locked) or 1. */
int coreCanProcessEgress(uint32_t flow, int locked, void* unused);
int coreCanProcessIngress(uint32_t flow, int locked, void* unused);
/* 0, 1 or 3; the flow is unlocked afterwards (also when the can-check locked it). */
int coreProcessEgressAPU(uint32_t flow, int locked, apu_t* unit);
int coreProcessIngressAPU(uint32_t flow, int locked, apu_t* unit);
/* A burst of one flow's received units, in order, under one take of the flow's lock: each unit is
 * checked as coreCanProcessIngress checks and then processed as coreProcessIngressAPU processes
 * it. results[i] is 0 for a unit taken (also a null one) and CORE_BLOCKED for one left to the
 * caller. Gives 0, or 1 for an unknown flow, which takes no unit. */
int coreProcessIngressBatch(uint32_t flow, apu_t* const* units, uint32_t count, uint32_t* results);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_CORE_H */
