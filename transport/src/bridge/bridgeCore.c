#include "transport/src/bridge/bridgeCore.h"

#include "transport/src/core/core.h"

#include <string.h>

/* The library's own core, as the bridge calls it. */

static int libraryInitialize(core_osif_t* platform)
{
    return coreInitialize(platform);
}

static int libraryConnect(uint32_t flowId, uint32_t retries)
{
    return coreConnectFlow(flowId, retries);
}

static int libraryDisconnect(uint32_t flowId, uint32_t reason)
{
    return coreDisconnectFlow(flowId, reason);
}

static int libraryIsUnestablished(uint32_t flowId)
{
    return coreFlowIsUnestablished(flowId) ? 1 : 0;
}

static uint32_t libraryCanEgress(uint32_t flowId, int locked, void* unused)
{
    return (uint32_t)coreCanProcessEgress(flowId, locked, unused);
}

static uint32_t libraryCanIngress(uint32_t flowId, int locked, void* unused)
{
    return (uint32_t)coreCanProcessIngress(flowId, locked, unused);
}

static uint32_t libraryEgress(uint32_t flowId, int locked, apu_t* unit)
{
    return (uint32_t)coreProcessEgressAPU(flowId, locked, unit);
}

static uint32_t libraryIngress(uint32_t flowId, int locked, apu_t* unit)
{
    return (uint32_t)coreProcessIngressAPU(flowId, locked, unit);
}

static uint32_t libraryIngressBatch(uint32_t flowId, apu_t* const* units, uint32_t count, uint32_t* results)
{
    return (uint32_t)coreProcessIngressBatch(flowId, units, count, results);
}

static int libraryHasRoomForFlow(void)
{
    return coreHasRoomForFlow() ? 1 : 0;
}

/* The core's notification record is {reason or direction, MTU}, two 64-bit words, the layout the
 * bridge's events expect. */
/* Set again at each flow's creation while other flows' threads read it: atomic, and relaxed, as
 * the pointer publishes no data (every flow sets the same callback before its first event). */
static bridgeCoreEventFn_t s_eventCallback;

static void libraryNotify(uint32_t flow, void* context, uint32_t code, const flowNotifyInfo_t* info)
{
    bridgeCoreEventFn_t callback = __atomic_load_n(&s_eventCallback, __ATOMIC_RELAXED);
    if (callback != NULL) {
        callback(flow, context, code, (void*)info);
    }
}

static uint32_t libraryCreateFlow(dtreeContext_t* configuration, void* userData, bridgeCoreEventFn_t callback)
{
    // Every bridge flow has the same callback; the core keeps the one notification hook.
    __atomic_store_n(&s_eventCallback, callback, __ATOMIC_RELAXED);
    return coreCreateFlow(configuration, userData, libraryNotify);
}

static int libraryDeleteFlow(uint32_t flowId)
{
    return coreDeleteFlow(flowId);
}

static const bridgeCoreOps_t s_libraryCore = {libraryInitialize,
                                              coreShutdown,
                                              libraryCreateFlow,
                                              libraryDeleteFlow,
                                              libraryConnect,
                                              libraryDisconnect,
                                              libraryIsUnestablished,
                                              libraryCanEgress,
                                              libraryCanIngress,
                                              libraryEgress,
                                              libraryIngress,
                                              coreSetGlobalConfiguration,
                                              coreGetGlobalConfiguration,
                                              coreGetGlobalStatistics,
                                              coreSetFlowConfiguration,
                                              coreGetFlowStatistics,
                                              libraryIngressBatch,
                                              coreFlowIngressHeld,
                                              libraryHasRoomForFlow};

static bridgeCoreOps_t s_ops;
static int s_replaced;

void bridgeCoreSetOps(const bridgeCoreOps_t* ops)
{
    if (ops == NULL) {
        memset(&s_ops, 0, sizeof(s_ops));
        s_replaced = 0;
        return;
    }
    s_ops = *ops;
    s_replaced = 1;
}

const bridgeCoreOps_t* bridgeCore(void)
{
    return s_replaced ? &s_ops : &s_libraryCore;
}
