#include "transport/src/core/core.h"

#include "transport/src/core/apiRegistry.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/core/coreShutdown.h"
#include "transport/src/flow/flowTable.h"
#include "transport/src/ipq/controlChannel.h"
#include "transport/src/log/logApi.h"
#include "transport/src/log/logConfigurator.h"
#include "transport/src/mempool/mempool.h"
#include "transport/src/pipeline/pipeline.h"

#include <stdbool.h>
#include <stdio.h>
#include <string.h>

#define CORELOG(level, ...) logApiPrintf(CORE_CATEGORY, level, __VA_ARGS__)
#define CCLOG(level, ...) logApiPrintf(CC_CATEGORY, level, __VA_ARGS__)

bool bootupOccurred;
coreLock_t* bootupLock;
coreLock_t* m_globalConfigLock;
coreLock_t* shutdownLock;
uint8_t shutdownOccurred;

static void platformPrint(const char* text)
{
    if (boostrapped_osif.core_log_message != NULL) {
        boostrapped_osif.core_log_message(text);
    }
}

static flow_api_t* flows(void)
{
    return cachedApiProviders[CACHED_API_FLOW];
}

/* ---- the core's modules ---- */

static module_api_t s_apuModule = {"module_apu"};
static module_api_t s_pipelineModule = {"module_pipeline"};
static module_api_t s_controlChannelModule = {"module_control_channel"};
static module_api_t s_endpointMetricsModule = {"module_endpoint_metrics"};
static module_api_t s_packetQueuesModule = {"module_packet_queues"};
static module_api_t s_logConfiguratorModule = {"log_configurator"};

static int uninitApu(void* p)
{
    int rc = uninit_module_apu(p);
    apuSetAttributeCatalogue(NULL, 0);
    return rc;
}
static int uninitPipeline(void* p)
{
    return uninit_module_pipeline(p);
}
static int uninitControlChannel(void* p)
{
    return uninit_module_control_channel(p);
}
static int uninitEndpointMetrics(void* p)
{
    return uninit_module_endpoint_metrics(p);
}
static int uninitPacketQueues(void* p)
{
    return uninit_module_packet_queues(p);
}
static int uninitLogConfigurator(void* p)
{
    return uninit_log_configurator(p);
}

/* Starts the modules behind the providers and registers them as module providers, so that the
 * registry's removal stops them (last started first). The log configurator comes last: every module
 * and feature class sets its own category up as it starts, and the configurator's levels must be
 * the ones that hold afterwards. */
static int startModules(void)
{
    apuSetAttributeCatalogue(ipqSchemaCatalogue(), IPQ_SCHEMA_CATALOGUE_SIZE);
    struct {
        module_api_t* record;
        int (*init)(module_api_t*);
        apiProviderInit_t uninit;
    } const modules[] = {
        {&s_apuModule, init_module_apu, uninitApu},
        {&s_pipelineModule, init_module_pipeline, uninitPipeline},
        {&s_controlChannelModule, init_module_control_channel, uninitControlChannel},
        {&s_endpointMetricsModule, init_module_endpoint_metrics, uninitEndpointMetrics},
        {&s_packetQueuesModule, init_module_packet_queues, uninitPacketQueues},
        {&s_logConfiguratorModule, init_log_configurator, uninitLogConfigurator},
    };
    for (size_t i = 0; i < sizeof(modules) / sizeof(modules[0]); ++i) {
        int rc = modules[i].init(modules[i].record);
        if (rc == 0) {
            rc = registerApiProvider(API_MODULE, modules[i].record->name, modules[i].record, modules[i].uninit);
        }
        if (rc != 0) {
            return rc;
        }
    }
    coreRegisterGlobalConfig();
    return coreRegisterFlowConfig();
}

/* ---- boot and shut-down ---- */

static int destroyLocks(void)
{
    coreLock_t** locks[3] = {&m_globalConfigLock, &shutdownLock, &bootupLock};
    for (int i = 0; i < 3; ++i) {
        if (*locks[i] != NULL && boostrapped_osif.core_lock_cleanup(*locks[i]) != 0) {
            return 1;
        }
        *locks[i] = NULL;
    }
    return 0;
}

int coreInitialize(const core_osif_t* table)
{
    if (bootupOccurred) {
        return 1;
    }
    if (table == NULL) {
        return 7;
    }
    boostrapped_osif = *table;
    int rc = noapiMempoolInitialize();
    if (rc != 0) {
        platformPrint("coreInitialize: failed to initialize memory subsystem!\n");
        return rc;
    }
    if ((rc = boostrapped_osif.core_lock_create("core init lock", 0, 0, &bootupLock)) != 0 ||
        (rc = boostrapped_osif.core_lock_create("core shutdown lock", 0, 0, &shutdownLock)) != 0 ||
        (rc = boostrapped_osif.core_lock_create("core global config lock", 0, 1, &m_globalConfigLock)) != 0) {
        platformPrint("coreInitialize: failed to initialize core intrinsics!\n");
        destroyLocks();
        noapiMempoolShutdown();
        return rc;
    }
    boostrapped_osif.core_lock_lock(bootupLock, 0);
    rc = initializeApiProviders();
    if (rc == 0) {
        rc = startModules();
    }
    if (rc != 0) {
        boostrapped_osif.core_lock_unlock(bootupLock);
        platformPrint("coreInitialize: failed to initialize API subsystem!\n");
        // The providers registered so far stay: the registry is removed with them on the way out.
        deleteApiProviders();
        destroyLocks();
        noapiMempoolShutdown();
        return rc;
    }
    bootupOccurred = true;
    logApiSetupCategory(CORE_CATEGORY, "  CORE", 4, 1, 1);
    CORELOG(0, "Initialize: Version: %s, revision %d\n", CORE_VERSION, CORE_REVISION);
    boostrapped_osif.core_lock_unlock(bootupLock);
    return 0;
}

bool coreIsRunning(void)
{
    return bootupOccurred && !coreShutdownHasBegun();
}

int coreShutdown(void)
{
    if (!bootupOccurred || coreShutdownHasBegun()) {
        return 1;
    }
    CORELOG(0, "Shutdown: starting...\n");
    boostrapped_osif.core_lock_lock(shutdownLock, 0);
    __atomic_store_n(&shutdownOccurred, 1, __ATOMIC_RELEASE);
    if (deleteApiProviders() != 0) {
        platformPrint("coreShutdown: failed to uninitialize API subsystem!\n");
    }
    boostrapped_osif.core_lock_unlock(shutdownLock);
    if (destroyLocks() != 0) {
        platformPrint("coreShutdown: failed to uninitialize core intrinsics!\n");
    }
    int rc = noapiMempoolShutdown();
    if (rc != 0) {
        platformPrint("coreShutdown: failed to uninitialize memory subsystem!\n");
    }
    platformPrint("Core shutdown: finished...\n");
    return rc;
}

/* ---- global configuration ---- */

static bool wrongKind(const char* function, const dtreeContext_t* context, uint32_t kind)
{
    if (context != NULL && context->kind == kind) {
        return false;
    }
    CORELOG(2, "%s: Incorrect dtree %u\n", function, context != NULL ? (unsigned)context->kind : 0u);
    return true;
}

int coreSetGlobalConfiguration(dtreeContext_t* context)
{
    if (wrongKind("coreSetGlobalConfiguration", context, DTREE_GLOBAL_CONFIG) || m_globalConfigLock == NULL) {
        return 7;
    }
    boostrapped_osif.core_lock_lock(m_globalConfigLock, 0);
    int rc = 7;
    if (dtreeCheck(context) == 1) {
        rc = dtreeApply(context) == 1 ? 0 : 1;
    }
    boostrapped_osif.core_lock_unlock(m_globalConfigLock);
    return rc;
}

static int fetchGlobal(const char* function, dtreeContext_t* context, uint32_t kind)
{
    if (wrongKind(function, context, kind) || m_globalConfigLock == NULL) {
        return 7;
    }
    boostrapped_osif.core_lock_lock(m_globalConfigLock, 1);
    int rc = dtreeFetch(context) == 1 ? 0 : 1;
    boostrapped_osif.core_lock_unlock(m_globalConfigLock);
    return rc;
}

int coreGetGlobalConfiguration(dtreeContext_t* context)
{
    return fetchGlobal("coreGetGlobalConfiguration", context, DTREE_GLOBAL_CONFIG);
}

int coreGetGlobalStatistics(dtreeContext_t* context)
{
    return fetchGlobal("coreGetGlobalStatistics", context, DTREE_GLOBAL_STATS);
}

/* ---- the core's flow settings: key 0, the pipeline features ---- */

enum { PIPELINE_FEATURES_KEY = 0, PIPELINE_FEATURES_BYTES = 24 };

static int getHandler_fcfg_top(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    dtreeContext_t* context = argument;
    flowContext_t* flow = context->flow;
    for (tkeyTnode_t* leaf = tkeyTnodeGetNextLeaf(branch, NULL); leaf != NULL;
         leaf = tkeyTnodeGetNextLeaf(branch, leaf)) {
        if (leaf->mnode->key != PIPELINE_FEATURES_KEY) {
            logApiPrintf(0, 4, " Unhandled flow setting %u\n", leaf->mnode->key);
            continue;
        }
        uint64_t masks[3] = {0, 0, 0};
        if (flow != NULL && flow->pipeline != NULL) {
            masks[0] = flow->pipeline->required;
            masks[1] = flow->pipeline->preferred;
            masks[2] = flow->pipeline->optional;
        }
        tkeyValue_t value = {(uint64_t)(uintptr_t)masks, sizeof(masks)};
        tkeyWriteValue(leaf, TKEY_XDATA, &value);
    }
    return 1;
}

static void dumpBytes(const uint8_t* data, uint64_t length)
{
    for (uint64_t line = 0; line < length; line += 16) {
        char text[160];
        int at = snprintf(text, sizeof(text), "  0x%04x0  ", (unsigned)(line / 16));
        for (uint64_t i = 0; i < 16; ++i) {
            at += snprintf(text + at, sizeof(text) - (size_t)at, line + i < length ? "%02x " : "   ",
                           line + i < length ? data[line + i] : 0);
        }
        at += snprintf(text + at, sizeof(text) - (size_t)at, "   ");
        for (uint64_t i = 0; i < 16 && line + i < length; ++i) {
            uint8_t c = data[line + i];
            text[at++] = (c >= 0x20 && c <= 0x7E) ? (char)c : '.';
        }
        text[at] = '\0';
        CORELOG(6, "%s\n", text);
    }
}

static int validateHandler_fcfg_top(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    dtreeContext_t* context = argument;
    for (tkeyTnode_t* leaf = tkeyTnodeGetNextLeaf(branch, NULL); leaf != NULL;
         leaf = tkeyTnodeGetNextLeaf(branch, leaf)) {
        if (leaf->mnode->key != PIPELINE_FEATURES_KEY) {
            logApiPrintf(0, 4, "%s: Unhandled setting %u\n", "validateHandler_fcfg_top", leaf->mnode->key);
            continue;
        }
        if (context->flow != NULL) {
            logApiPrintf(0, 3, "flow %p, cannot change pipeline after creation\n", context->flow);
            return 0;
        }
        tkeyValue_t value = {0, 0};
        int rc = tkeyReadValue(leaf, TKEY_XDATA, &value);
        logApiPrintf(0, 5, " pipeline_features: %u bytes\n", (unsigned)value.length);
        if (rc != 0 || value.value == 0 || value.length != PIPELINE_FEATURES_BYTES) {
            logApiPrintf(0, 2, "Invalid pipeline features: data/length %p/%u (need %u bytes)\n",
                         (void*)(uintptr_t)value.value, (unsigned)value.length, PIPELINE_FEATURES_BYTES);
            return 0;
        }
        uint64_t masks[3];
        memcpy(masks, (const void*)(uintptr_t)value.value, sizeof(masks));
        if (masks[0] & masks[2]) {
            logApiPrintf(0, 2, "Invalid pipeline features: feature(s) both req & opt %X\n",
                         (unsigned)(masks[0] & masks[2]));
            return 0;
        }
        log_api_t* log = logApiGet();
        if (log != NULL && log->isLogAllowed(CORE_CATEGORY, 6) != NULL) {
            dumpBytes((const uint8_t*)(uintptr_t)value.value, value.length);
        }
    }
    return 1;
}

static int setHandler_fcfg_top(tkeyTnode_t* branch, tkeyTransaction_t* transaction, void* argument)
{
    (void)transaction;
    (void)argument;
    for (tkeyTnode_t* leaf = tkeyTnodeGetNextLeaf(branch, NULL); leaf != NULL;
         leaf = tkeyTnodeGetNextLeaf(branch, leaf)) {
        // The pipeline was built from the value when the flow was made.
        if (leaf->mnode->key != PIPELINE_FEATURES_KEY) {
            logApiPrintf(0, 4, "%s: Unhandled setting %u\n", "setHandler_fcfg_top", leaf->mnode->key);
        }
    }
    return 1;
}

int coreRegisterGlobalConfig(void)
{
    return 0;
}

int coreRegisterFlowConfig(void)
{
    static const dtreeHandlers_t handlers = {getHandler_fcfg_top, validateHandler_fcfg_top, setHandler_fcfg_top};
    dtreeRegisterMetaData(&dtreeFcfgCore[0], &handlers);
    return 0;
}

/* ---- flows ---- */

uint32_t coreCreateFlow(dtreeContext_t* configuration, void* userData, flowNotify_t callback)
{
    flow_api_t* table = flows();
    if (table == NULL) {
        return FLOW_NONE;
    }
    // A flow configuration is checked too: a malformed pipeline value must not build a pipeline.
    if (configuration != NULL) {
        configuration->flow = NULL;
        if (dtreeCheck(configuration) != 1) {
            CORELOG(2, "coreCreateFlow: the flow configuration was refused\n");
            return FLOW_NONE;
        }
    }
    void* context = NULL;
    int32_t number = table->createLockedFlow("user flow", &context);
    if (number < 0 || context == NULL) {
        CORELOG(4, "flow %d/%p created.\n", -1, NULL);
        return FLOW_NONE;
    }
    flowContext_t* flow = context;
    flow->notify = callback;
    flow->notifyContext = userData;
    if (initializeFlowContext(flow, configuration) != 0) {
        table->deleteFlow(number, flowContextRelease);
        return FLOW_NONE;
    }
    table->unlockFlow(flow);
    CORELOG(4, "flow %d/%p created.\n", number, (void*)flow);
    return (uint32_t)number;
}

int coreDeleteFlow(uint32_t flow)
{
    flow_api_t* table = flows();
    if (table != NULL && flow != FLOW_NONE && table->lockFlow((int32_t)flow) != NULL) {
        table->deleteFlow((int32_t)flow, flowContextRelease);
    }
    CORELOG(4, "flow %d deleted.\n", (int)flow);
    return 0;
}

static flowContext_t* lockFlow(uint32_t flow)
{
    flow_api_t* table = flows();
    return table != NULL && flow != FLOW_NONE ? table->lockFlow((int32_t)flow) : NULL;
}

static void unlockFlow(flowContext_t* flow)
{
    flow_api_t* table = flows();
    if (table != NULL && flow != NULL) {
        table->unlockFlow(flow);
    }
}

int coreConnectFlow(uint32_t flow, uint64_t retries)
{
    if (flow == FLOW_NONE) {
        CCLOG(2, "connectFlow: connect flow needs a flowId!\n");
        return 1;
    }
    flowContext_t* context = lockFlow(flow);
    if (context == NULL) {
        return 1;
    }
    CCLOG(5, "flow %p, connectFlow flow %d\n", (void*)context, (int)flow);
    int rc = 0;
    if (!controlChannelKeepReady(context)) {
        CCLOG(2, "flow %p, connectFlow failed to keep the control channel ready!\n", (void*)context);
        rc = 5;
    } else if (controlChannelIsUnestablished(context)) {
        eventContext_t event;
        prepareContext(&event, context);
        controlChannelInitiateHandshake(&event, retries);
    }
    unlockFlow(context);
    return rc;
}

int coreDisconnectFlow(uint32_t flow, uint64_t reason)
{
    if (flow == FLOW_NONE) {
        CCLOG(2, "disconnectFlow: disconnect flow needs a flowId!\n");
        return 1;
    }
    flowContext_t* context = lockFlow(flow);
    if (context == NULL) {
        return 1;
    }
    CCLOG(5, "flow %p, disconnectFlow %d\n", (void*)context, (int)flow);
    int rc = 0;
    if (!controlChannelKeepReady(context)) {
        CCLOG(2, "flow %p, disconnectFlow failed to keep the control channel ready!\n", (void*)context);
        rc = 5;
    } else if (controlChannelIsUnestablished(context)) {
        rc = 3;
    } else {
        eventContext_t event;
        prepareContext(&event, context);
        if (controlChannelIsDisconnectReady(&event)) {
            controlChannelPostPrepareToDisconnect(&event);
            controlChannelInitiateGoodbye(&event, reason);
        } else {
            controlChannelPrepareToDisconnect(&event, reason);
        }
    }
    unlockFlow(context);
    return rc;
}

bool coreFlowIsUnestablished(uint32_t flow)
{
    if (flow == FLOW_NONE) {
        CCLOG(2, "coreFlowIsUnestablished: flowId invalid\n");
        return true;
    }
    flowContext_t* context = lockFlow(flow);
    if (context == NULL) {
        return true;
    }
    bool unestablished = controlChannelIsUnestablished(context);
    unlockFlow(context);
    return unestablished;
}

bool coreHasRoomForFlow(void)
{
    return flowTableHasRoom();
}

uint64_t coreFlowIngressHeld(uint32_t flow)
{
    if (flow == FLOW_NONE) {
        return 0;
    }
    flowContext_t* context = lockFlow(flow);
    if (context == NULL) {
        return 0;
    }
    eventContext_t event;
    prepareContext(&event, context);
    featureIoctl_t query;
    featureIoctlEventGet(&event, FEATURE_IOCTL_INGRESS_HELD, &query);
    unlockFlow(context);
    return query.value;
}

uint32_t coreFindAndLockFlow(uint32_t flow, void* userData, flowNotify_t callback)
{
    (void)flow;
    (void)userData;
    (void)callback;
    // The library's flow table offers no find-or-create.
    CORELOG(2, "getFlowContext: NULL flow!\n");
    return FLOW_NONE;
}

static int flowDtree(const char* function, uint32_t flow, dtreeContext_t* context, uint32_t kind, int set)
{
    if (flow == FLOW_NONE) {
        CORELOG(2, "%s: need a flowId!\n", function);
        return 1;
    }
    if (wrongKind(function, context, kind)) {
        return 7;
    }
    flowContext_t* f = lockFlow(flow);
    if (f == NULL) {
        return 1;
    }
    int rc = set ? setFlowContextConfiguration(f, context) : getFlowContextConfiguration(f, context);
    unlockFlow(f);
    return rc;
}

int coreGetFlowConfiguration(uint32_t flow, dtreeContext_t* context)
{
    return flowDtree("coreGetFlowConfiguration", flow, context, DTREE_FLOW_CONFIG, 0);
}

int coreSetFlowConfiguration(uint32_t flow, dtreeContext_t* context)
{
    return flowDtree("coreSetFlowConfiguration", flow, context, DTREE_FLOW_CONFIG, 1);
}

int coreGetFlowStatistics(uint32_t flow, dtreeContext_t* context)
{
    return flowDtree("coreGetFlowStatistics", flow, context, DTREE_FLOW_STATS, 0);
}

/* ---- packet processing ---- */

static flowContext_t* takeFlow(uint32_t flow, int locked)
{
    flow_api_t* table = flows();
    if (table == NULL) {
        return NULL;
    }
    return locked ? table->getFlowContext((int32_t)flow, 0) : table->lockFlow((int32_t)flow);
}

// Whether a feature of the flow's pipeline holds this direction back.
static bool isBlocked(const flowContext_t* context, uint32_t direction)
{
    const pipelineContext_t* pipeline = context->pipeline;
    const featureInstance_t* blocker =
        pipeline == NULL ? NULL : (direction == FLOW_EGRESS ? pipeline->egressBlocker : pipeline->ingressBlocker);
    return blocker != NULL && (direction == FLOW_EGRESS ? blocker->noAdvanceEgress : blocker->noAdvanceIngress);
}

static int canProcess(const char* text, uint32_t flow, int locked, uint32_t direction)
{
    if (flow == FLOW_NONE) {
        CORELOG(2, "%s", text);
        return 1;
    }
    flowContext_t* context = takeFlow(flow, locked);
    if (context == NULL) {
        return 1;
    }
    if (isBlocked(context, direction)) {
        if (!locked) {
            unlockFlow(context);
        }
        return CORE_BLOCKED;
    }
    return 0;
}

int coreCanProcessEgress(uint32_t flow, int locked, void* unused)
{
    (void)unused;
    return canProcess("coreCanProcessEgress: can process egress needs a flowId!\n", flow, locked, FLOW_EGRESS);
}

int coreCanProcessIngress(uint32_t flow, int locked, void* unused)
{
    (void)unused;
    return canProcess("coreCanProcessIngress: can process ingress needs a flowId!\n", flow, locked, FLOW_INGRESS);
}

// Runs one unit through the flow's control channel and pipeline; the caller holds the flow's lock.
static void processLocked(flowContext_t* context, uint32_t flow, apu_t* unit, uint32_t direction)
{
    logApiPrintf(0, 6,
                 direction == FLOW_EGRESS ? "flow %p/%d, processEgressAPU apu %p\n"
                                          : "flow %p/%d, processIngressAPU apu %p\n",
                 (void*)context, (int)flow, (void*)unit);
    eventContext_t event;
    prepareContext(&event, context);
    event.direction = direction;
    if (!controlChannelConsumeApu(&event, unit, NULL)) {
        logApiPrintf(0, 6, direction == FLOW_EGRESS ? "flow %p, EGRESS apu %p\n" : "flow %p, INGRESS apu %p\n",
                     (void*)context, (void*)unit);
        if (direction == FLOW_EGRESS) {
            dispatchEgressApu(&event, unit);
        } else {
            dispatchIngressApu(&event, unit);
        }
    }
}

static int process(uint32_t flow, int locked, apu_t* unit, uint32_t direction)
{
    if (unit == NULL) {
        // A caller whose check locked the flow (the egress gate) still owns that lock: release it,
        // or a unit that could not be built would leave the flow locked for good.
        if (locked && flow != FLOW_NONE) {
            flowContext_t* context = takeFlow(flow, locked);
            if (context != NULL) {
                unlockFlow(context);
            }
        }
        return 3;
    }
    if (flow == FLOW_NONE) {
        CORELOG(2, direction == FLOW_EGRESS ? "coreProcessEgressAPU: process egress APU needs a flowId!\n"
                                            : "coreProcessIngressAPU: process ingress APU needs a flowId!\n");
        apuFree(unit);
        return 1;
    }
    flowContext_t* context = takeFlow(flow, locked);
    if (context == NULL) {
        apuFree(unit);
        return 1;
    }
    processLocked(context, flow, unit, direction);
    unlockFlow(context);
    return 0;
}

int coreProcessEgressAPU(uint32_t flow, int locked, apu_t* unit)
{
    return process(flow, locked, unit, FLOW_EGRESS);
}

int coreProcessIngressAPU(uint32_t flow, int locked, apu_t* unit)
{
    return process(flow, locked, unit, FLOW_INGRESS);
}

int coreProcessIngressBatch(uint32_t flow, apu_t* const* units, uint32_t count, uint32_t* results)
{
    flowContext_t* context = flow != FLOW_NONE ? lockFlow(flow) : NULL;
    if (context == NULL) {
        return 1;
    }
    // One lock for the burst: the check before each unit sees what the units before it changed.
    for (uint32_t i = 0; i < count; ++i) {
        if (isBlocked(context, FLOW_INGRESS)) {
            results[i] = CORE_BLOCKED;
            continue;
        }
        results[i] = 0;
        if (units[i] != NULL) {
            processLocked(context, flow, units[i], FLOW_INGRESS);
        }
    }
    unlockFlow(context);
    return 0;
}
