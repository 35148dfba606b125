/*
 * The core's calls as the bridge layer makes them: flows, their handshake and disconnect, the
 * per-direction gate with its processing call, and the configuration and statistics contexts. The
 * bridge reaches the core only through this table, so the socket layer can be driven by a test
 * core and the library's own core alike (bridgeCoreSetOps before vessaInitialize).
 *
 * Threads as the core defines them: egress on the sender's thread, ingress on "Bridge Ingress Rx",
 * timers on "Timer". The event callback runs on whichever of them drives the flow, with the flow's
 * context held. An entry that is missing fails the way the core reports a failure.
 */
#ifndef VESSA_BRIDGE_CORE_H
#define VESSA_BRIDGE_CORE_H

#include "transport/src/apu/apu.h"
#include "transport/src/dtree/dtree.h"
#include "transport/src/os/osif.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define BRIDGE_NO_FLOW UINT32_MAX
#define BRIDGE_CORE_BLOCKED 0x10000000u

/* Core flow events. */
enum {
    BRIDGE_EVENT_UNESTABLISHED = 0,
    BRIDGE_EVENT_CONNECTED = 1, /* data: 64-bit negotiated MTU at byte 8 */
    BRIDGE_EVENT_HANDSHAKE_FAILED = 2,
    BRIDGE_EVENT_DISCONNECTING = 3, /* data: 64-bit reason (BRIDGE_END_*), or none */
    BRIDGE_EVENT_TERMINATED = 4,    /* data: 64-bit reason (BRIDGE_END_*) */
    BRIDGE_EVENT_BLOCKED = 5,       /* data: uint32 direction, 0 egress, 1 ingress */
    BRIDGE_EVENT_UNBLOCKED = 6
};

/* The first data word of the disconnecting and terminated events: why the connection ends. */
enum { BRIDGE_END_ORDERLY = 0, BRIDGE_END_TIMED_OUT = 2, BRIDGE_END_RESET = 4 };

typedef void (*bridgeCoreEventFn_t)(uint32_t flowId, void* userData, uint32_t event, void* eventData);

typedef struct bridgeCoreOps {
    int (*initialize)(core_osif_t* platform);
    int (*shutdown)(void);
    uint32_t (*createFlow)(dtreeContext_t* configuration, void* userData, bridgeCoreEventFn_t callback);
    int (*deleteFlow)(uint32_t flowId);
    int (*connectFlow)(uint32_t flowId, uint32_t handshakeRetries);
    int (*disconnectFlow)(uint32_t flowId, uint32_t reason);
    int (*flowIsUnestablished)(uint32_t flowId);
    /* 0 keeps the flow's context locked for the following process call; BRIDGE_CORE_BLOCKED. */
    uint32_t (*canProcessEgress)(uint32_t flowId, int locked, void* unused);
    uint32_t (*canProcessIngress)(uint32_t flowId, int locked, void* unused);
    /* Take ownership of the unit (also on failure) and release the context. */
    uint32_t (*processEgressApu)(uint32_t flowId, int locked, apu_t* unit);
    uint32_t (*processIngressApu)(uint32_t flowId, int locked, apu_t* unit);
    int (*setGlobalConfiguration)(dtreeContext_t* context);
    int (*getGlobalConfiguration)(dtreeContext_t* context);
    int (*getGlobalStatistics)(dtreeContext_t* context);
    int (*setFlowConfiguration)(uint32_t flowId, dtreeContext_t* context);
    int (*getFlowStatistics)(uint32_t flowId, dtreeContext_t* context);
    /* Optional (null: a can-check and a process call a unit). A burst of one flow's received units
     * under one take of its lock; results[i] 0 taken, BRIDGE_CORE_BLOCKED left to the caller. 0, or
     * non-zero for an unknown flow, which takes no unit. */
    uint32_t (*processIngressBatch)(uint32_t flowId, apu_t* const* units, uint32_t count, uint32_t* results);
    /* Optional (null: nothing is held). The bytes the flow holds in order for the application and
     * has not handed to the receive queue yet; every unit handed up before the call is queued. */
    uint64_t (*ingressHeld)(uint32_t flowId);
    /* Optional (null: perhaps). Whether a flow created now would find a place in the core. */
    int (*hasRoomForFlow)(void);
} bridgeCoreOps_t;

/* The table is copied; null restores the library's own core. Set it only while the library is
 * not running. */
void bridgeCoreSetOps(const bridgeCoreOps_t* ops);
const bridgeCoreOps_t* bridgeCore(void);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_BRIDGE_CORE_H */
