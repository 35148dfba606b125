/*
 * Keeps a table of APIs indexed by id, each with a list of provider structs, and answers lookups
 * with a pointer to one of them. initializeApiProviders fills the table from two static
 * declaration tables: first the APIs, then each provider, which is initialised before it is
 * registered. Lookups take the provider at the front of the list, the one registered last, unless
 * the API's selector accepts another. deleteApiProviders undoes it all and must run before the
 * registry can be initialised again. The functions share one table pointer and take no lock, so a
 * change must not overlap with other calls.
 */
#include "transport/src/core/apiRegistry.h"

#include "transport/src/bridge/queueManager.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/dtree/dtree.h"
#include "transport/src/flow/flowTable.h"
#include "transport/src/fsm/fsm.h"
#include "transport/src/ipq/ipq.h"
#include "transport/src/log/logApi.h"
#include "transport/src/mempool/mempool.h"
#include "transport/src/metrics/endpointMetrics.h"
#include "transport/src/npu/bufferNpu.h"
#include "transport/src/npu/npuApi.h"
#include "transport/src/os/osifCore.h"
#include "transport/src/profiling/profiling.h"
#include "transport/src/selftest/testApi.h"
#include "transport/src/stats/statsApi.h"
#include "transport/src/timer/timerService.h"
#include "transport/src/timer/timerSource.h"

#include <stddef.h>

/* One slot more than there are APIs, so that an id indexes the table directly: valid ids run from
   1 to API_COUNT, and slot 0 belongs to no API. */
#define REGISTRY_ENTRIES (API_COUNT + 1)
#define REGISTRY_CATEGORY 0

/* One registration in an API's list. The registry owns the node but not the provider or the name
   it points to, so both must outlive the registration. */
typedef struct apiProviderNode {
    struct apiProviderNode* next;
    const char* name;
    void* provider;
    /* Run when the provider is unregistered; may be NULL when there is nothing to undo. */
    apiProviderInit_t uninit;
} apiProviderNode_t;

typedef struct apiEntry {
    /* Equals the slot's index while an API is registered there; 0 marks a free slot. */
    uint32_t id;
    const char* name;
    uint8_t mandatory;
    apiSelector_t selector;
    /* The newest registration and the default provider; NULL while the API has none. */
    apiProviderNode_t* first;
    apiProviderNode_t* tail;
} apiEntry_t;

/* Null while no registry exists. The public functions test this before they index the table, and
   both creating functions refuse to replace a table that is still there. */
static apiEntry_t* m_entryList;
static uint8_t m_entryNum;

/* What registerApi needs for one API, kept as constant data apart from the live entry with its
   provider list. */
typedef struct apiDeclaration {
    uint32_t id;
    const char* name;
    uint8_t mandatory;
    apiSelector_t selector;
} apiDeclaration_t;

/* Ids must be distinct and within 1 to API_COUNT, and the array must have no gap: a row left out
   would be zero-filled, and registerApi refuses id 0, which stops the initialisation. The order of
   rows does not affect lookups, as each API is stored under its id. A NULL selector makes
   selectApiProvider return the default provider whatever the criteria. */
static const apiDeclaration_t s_apis[API_COUNT] = {
    {API_CORE_OSIF, "core_osif_api", 1, NULL},
    {API_LOG, "log_api", 1, NULL},
    {API_MEMPOOL, "mempool_api", 1, NULL},
    {API_MODULE, "module_api", 0, NULL},
    {API_NPU, "npu_api", 1, select_npu_api},
    {API_FSM, "fsm_api", 1, NULL},
    {API_FLOW, "flow_api", 1, NULL},
    {API_SAMPLE_OSIF, "sample_osif_api", 0, NULL},
    {API_PACKET_QUEUE, "packet_queue_api", 1, NULL},
    {API_TIMER_SOURCE, "timer_source_api", 1, NULL},
    {API_TIMER, "timer_api", 1, NULL},
    {API_IPQ_SCHEMA, "ipq_schema_api", 1, select_ipq_schema_api},
    {API_IPQ_HEADER, "ipq_header_api", 0, select_ipq_header_api},
    {API_CONTROL_CHANNEL_PROTOCOL, "control_channel_protocol_api", 1, NULL},
    {API_ENDPOINT_METRICS, "endpoint_metrics_api", 0, NULL},
    {API_STATS, "stats_api", 1, select_stats_api},
    {API_PROFILING, "profiling_api", 0, NULL},
    {API_TEST, "test_api", 0, select_test_api},
};

/* The provider structs live in static storage, so the registry hands out their addresses and never
   frees them. */
static sample_osif_api_t s_sampleOsifProvider;
static npu_api_t s_bufferNpuProvider;
static ipq_schema_t s_schemaProvider;
static ipq_header_api_t s_headerProvider;
static control_channel_protocol_api_t s_ccp20Provider;
static control_channel_protocol_api_t s_ccp21Provider;
/* This wrapper and those below have the one signature that the provider table stores. The void
   pointer converts to the parameter type of the wrapped function at the call, so the table needs
   no function pointer casts. */
static int initBufferNpu(void* p)
{
    return init_buffer_npu_api_provider(p);
}
static int initSchema(void* p)
{
    return init_ipq_schema_2_6_0(p);
}
static int initHeader(void* p)
{
    return init_ipq_header_api_provider(p);
}
static int uninitHeader(void* p)
{
    return uninit_ipq_header_api_provider(p);
}
static int initCcp20(void* p)
{
    return init_legacy_control_channel_protocol_20_api_provider(p);
}
static int initCcp21(void* p)
{
    return init_control_channel_protocol_21_api_provider(p);
}
static core_osif_t s_coreOsifProvider;
static log_api_t s_logProvider;
static mempool_api_t s_mempoolProvider;
static fsm_api_t s_fsmProvider;
static flow_api_t s_flowProvider;
static endpoint_metrics_api_t s_endpointMetricsProvider;
static profiling_api_t s_profilingProvider;
static timer_source_api_t s_timerSourceProvider;
static packet_queue_api_t s_packetQueueProvider;
static timer_api_t s_timerProvider;
static stats_api_t s_statsProvider;
static test_api_t s_testProvider;
/* Set before initDtree runs, unlike the other provider structs, which start zeroed. */
static module_api_t s_moduleDtree = {"module_dtree"};

static int initTimerSource(void* p)
{
    return init_timer_source_api_provider(p);
}
static int uninitTimerSource(void* p)
{
    return uninit_timer_source_api_provider(p);
}
static int initPacketQueue(void* p)
{
    return init_packet_queue_api_provider(p);
}
static int uninitPacketQueue(void* p)
{
    return uninit_packet_queue_api_provider(p);
}
static int initTimer(void* p)
{
    return init_timer_api_provider(p);
}
static int uninitTimer(void* p)
{
    return uninit_timer_api_provider(p);
}
static int initStats(void* p)
{
    return init_stats_api_provider(p);
}
static int uninitStats(void* p)
{
    return uninit_stats_api_provider(p);
}
static int initTest(void* p)
{
    return init_test_api_provider(p);
}
static int initSampleOsif(void* p)
{
    return init_sample_osif_api_provider(p);
}
static int initCoreOsif(void* p)
{
    return init_core_osif_api_provider(p);
}
static int initLog(void* p)
{
    return init_log_api_provider(p);
}
static int uninitLog(void* p)
{
    return uninit_log_api_provider(p);
}
static int initMempool(void* p)
{
    return init_mempool_api_provider(p);
}
static int uninitMempool(void* p)
{
    return uninit_mempool_api_provider(p);
}
static int initFsm(void* p)
{
    return init_fsm_api_provider(p);
}
static int initFlow(void* p)
{
    return init_library_flow_api_provider(p);
}
static int uninitFlow(void* p)
{
    return uninit_library_flow_api_provider(p);
}
static int initEndpointMetrics(void* p)
{
    return init_endpoint_metrics_api_provider(p);
}
static int initProfiling(void* p)
{
    return init_profiling_api_provider(p);
}
static int uninitProfiling(void* p)
{
    return uninit_profiling_api_provider(p);
}
static int initDtree(void* p)
{
    return init_module_dtree(p);
}
static int uninitDtree(void* p)
{
    return uninit_module_dtree(p);
}

/* One provider to set up at start: init is run once and must return 0, while uninit is only handed
   on to the registration and may be NULL. */
typedef struct apiProviderDeclaration {
    uint32_t api;
    const char* name;
    void* provider;
    apiProviderInit_t init;
    apiProviderInit_t uninit;
} apiProviderDeclaration_t;

/* Rows are initialised from top to bottom, and a later row for the same API goes in front of an
   earlier one. The control channel protocol has two: 20 is registered first and 21 second, so the
   list reads 21, 20 and getApiProvider returns 21. Swapping those rows would change the default. */
static const apiProviderDeclaration_t s_providers[] = {
    {API_TIMER_SOURCE, "timer_source_api_provider", &s_timerSourceProvider, initTimerSource, uninitTimerSource},
    {API_SAMPLE_OSIF, "sample_osif_api_provider", &s_sampleOsifProvider, initSampleOsif, NULL},
    {API_PACKET_QUEUE, "packet_queue_api_provider", &s_packetQueueProvider, initPacketQueue, uninitPacketQueue},
    {API_CORE_OSIF, "core_osif_api_provider", &s_coreOsifProvider, initCoreOsif, NULL},
    {API_LOG, "log_api_provider", &s_logProvider, initLog, uninitLog},
    {API_MEMPOOL, "mempool_api_provider", &s_mempoolProvider, initMempool, uninitMempool},
    {API_NPU, "buffer_npu_api_provider", &s_bufferNpuProvider, initBufferNpu, NULL},
    {API_FSM, "fsm_api_provider", &s_fsmProvider, initFsm, NULL},
    {API_FLOW, "library_flow_api_provider", &s_flowProvider, initFlow, uninitFlow},
    {API_IPQ_SCHEMA, "ipq_schema_2_6_0", &s_schemaProvider, initSchema, NULL},
    {API_IPQ_HEADER, "ipq_header_api_provider", &s_headerProvider, initHeader, uninitHeader},
    {API_TIMER, "timer_api_provider", &s_timerProvider, initTimer, uninitTimer},
    {API_CONTROL_CHANNEL_PROTOCOL, "legacy_control_channel_protocol_20_api_provider", &s_ccp20Provider, initCcp20,
     NULL},
    {API_CONTROL_CHANNEL_PROTOCOL, "control_channel_protocol_21_api_provider", &s_ccp21Provider, initCcp21, NULL},
    {API_ENDPOINT_METRICS, "endpoint_metrics_api_provider", &s_endpointMetricsProvider, initEndpointMetrics, NULL},
    {API_STATS, "stats_api_provider", &s_statsProvider, initStats, uninitStats},
    {API_PROFILING, "profiling_api_provider", &s_profilingProvider, initProfiling, uninitProfiling},
    {API_TEST, "test_api_provider", &s_testProvider, initTest, NULL},
    {API_MODULE, "module_dtree", &s_moduleDtree, initDtree, uninitDtree},
};

/* Needs an existing table. An id beyond the table is led to slot 0, which registerApi never fills,
   so the index stays within bounds; callers then tell a registered API by its non-zero id. */
static apiEntry_t* entryFor(uint32_t id)
{
    return &m_entryList[id < REGISTRY_ENTRIES ? id : 0];
}

/* Returns 2 when memory is short, with the table pointer still null, so a later call may try
   again. */
static int allocateTable(void)
{
    m_entryNum = 1;
    m_entryList = boostrapped_osif.core_malloc(sizeof(apiEntry_t) * REGISTRY_ENTRIES);
    if (m_entryList == NULL) {
        logApiPrintf(REGISTRY_CATEGORY, 2, "initializeApiProviders: failed to allocate memory!\n");
        m_entryNum = 0;
        return 2;
    }
    return 0;
}

uint8_t apiRegistryIsMandatory(uint32_t id)
{
    if (m_entryList == NULL) {
        return 0;
    }
    const apiEntry_t* entry = entryFor(id);
    /* 0 thus means either optional or not registered. */
    return entry->id != 0 ? entry->mandatory : 0;
}

/* Makes the table but registers nothing, leaving that to registerApi and registerApiProvider, and
   does not check for mandatory APIs. A table that already exists gives 2, the same code as a
   failed allocation. */
int apiRegistryCreateEmpty(void)
{
    coreServicesEnsureInstalled();
    if (m_entryList != NULL) {
        return 2;
    }
    return allocateTable();
}

/* Returns 0 on success, 2 when a table exists or cannot be allocated, 3 when a mandatory API has
   no provider, and otherwise the code of the init or registration that failed. A failure after the
   allocation leaves the table and the earlier registrations in place, so the next call gets 2
   until deleteApiProviders has run. */
int initializeApiProviders(void)
{
    /* Comes first, before anything here logs or allocates. */
    coreServicesEnsureInstalled();
    if (m_entryList != NULL) {
        logApiPrintf(REGISTRY_CATEGORY, 2, "initializeApiProviders: initializeApiProviders being called again!\n");
        return 2;
    }
    /* Pointers cached from an earlier registry are dropped before new providers are registered. */
    for (int i = 0; i < CACHED_API_COUNT; ++i) {
        cachedApiProviders[i] = NULL;
    }
    int rc = allocateTable();
    if (rc != 0) {
        return rc;
    }
    /* All APIs come before any provider, because registerApiProvider refuses an id that has no API
       yet. */
    for (size_t i = 0; i < sizeof(s_apis) / sizeof(s_apis[0]); ++i) {
        rc = registerApi(s_apis[i].id, s_apis[i].name, s_apis[i].mandatory, s_apis[i].selector);
        if (rc != 0) {
            return rc;
        }
    }
    for (size_t i = 0; i < sizeof(s_providers) / sizeof(s_providers[0]); ++i) {
        const apiProviderDeclaration_t* p = &s_providers[i];
        /* A provider is registered only once its init has succeeded, so a lookup cannot return one
           whose init failed, nor will its uninit run. */
        rc = p->init(p->provider);
        if (rc == 0) {
            rc = registerApiProvider(p->api, p->name, p->provider, p->uninit);
        }
        if (rc != 0) {
            return rc;
        }
    }
    /* Checked after all rows are done, since an API's provider may stand anywhere in the table.
       Optional APIs may stay empty. */
    for (uint32_t id = 1; id <= API_COUNT; ++id) {
        apiEntry_t* entry = entryFor(id);
        if (entry->mandatory && entry->first == NULL) {
            logApiPrintf(REGISTRY_CATEGORY, 2, "initializeApiProviders: no providers for the mandatory API '%s'!\n",
                         entry->name);
            return 3;
        }
    }
    return 0;
}

int deleteApiProviders(void)
{
    if (m_entryList == NULL) {
        logApiPrintf(REGISTRY_CATEGORY, 2, "deleteApiProviders: deleteApiProviders being called again!\n");
        return 2;
    }
    /* Goes by descending id, not by the reverse of the set-up order. The unsigned counter stops at
       0 without wrapping. */
    for (uint32_t id = API_COUNT; id >= 1; --id) {
        unregisterApi(id);
    }
    boostrapped_osif.core_free(m_entryList);
    m_entryList = NULL;
    m_entryNum = 0;
    return 0;
}

/* The name is kept as a pointer, not copied, so it must stay valid while the API is registered. */
int registerApi(uint32_t id, const char* name, uint8_t mandatory, apiSelector_t selector)
{
    if (m_entryList == NULL) {
        return 7;
    }
    apiEntry_t* entry = entryFor(id);
    /* Id 0 and ids beyond the table get the same refusal as a taken slot. With id API_COUNT + 1,
       entryFor yields slot 0, and the range test keeps that slot from being filled. */
    if (entry->id != 0 || id == 0 || id >= REGISTRY_ENTRIES) {
        logApiPrintf(REGISTRY_CATEGORY, 2,
                     "registerApi: failed to register API '%s' as its slot is already occupied by '%s'!\n",
                     name != NULL ? name : "", entry->name != NULL ? entry->name : "");
        return 7;
    }
    entry->id = id;
    entry->name = name;
    entry->mandatory = mandatory;
    entry->selector = selector;
    entry->first = NULL;
    entry->tail = NULL;
    return 0;
}

int unregisterApi(uint32_t id)
{
    if (m_entryList == NULL) {
        return 0;
    }
    apiEntry_t* entry = entryFor(id);
    /* Each pass removes the current front node, so the newest provider is shut down first. The id
       is tested before the list, as only registerApi sets up the list of a slot. */
    while (entry->id != 0 && entry->first != NULL) {
        unregisterApiProvider(id, entry->first->provider);
    }
    /* Cleared only after the providers are gone: unregisterApiProvider ignores an API whose id is
       0 and would remove nothing. */
    entry->id = 0;
    entry->name = NULL;
    entry->mandatory = 0;
    entry->selector = NULL;
    return 0;
}

/* Does not initialise the provider; the caller must have done that. Returns 7 for an unknown API
   or a repeated provider and 2 when memory is short. */
int registerApiProvider(uint32_t id, const char* name, void* provider, apiProviderInit_t uninit)
{
    if (m_entryList == NULL || entryFor(id)->id == 0) {
        logApiPrintf(REGISTRY_CATEGORY, 2,
                     "registerApiProvider: attempting to register a provider '%s' for an API id '%u' that hasn't "
                     "been registered yet!\n",
                     name != NULL ? name : "", (unsigned)id);
        return 7;
    }
    apiEntry_t* entry = entryFor(id);
    for (apiProviderNode_t* n = entry->first; n != NULL; n = n->next) {
        /* Duplicates are told by address, not by name. As each provider occurs once per API,
           unregisterApiProvider can stop at the first match. */
        if (n->provider == provider) {
            logApiPrintf(REGISTRY_CATEGORY, 2,
                         "registerApiProvider: Attempting to register a provider '%s' that was already registered!\n",
                         name != NULL ? name : "");
            return 7;
        }
    }
    apiProviderNode_t* node = boostrapped_osif.core_malloc(sizeof(*node));
    if (node == NULL) {
        return 2;
    }
    node->name = name;
    node->provider = provider;
    node->uninit = uninit;
    /* Added at the front, which makes the newest provider the default; an older one becomes the
       default again once the newer is unregistered. */
    node->next = entry->first;
    entry->first = node;
    if (entry->tail == NULL) {
        entry->tail = node;
    }
    return 0;
}

/* Returns 0 even when the API or the provider is not registered, so a repeated call does nothing
   more. */
int unregisterApiProvider(uint32_t id, void* provider)
{
    if (m_entryList == NULL || entryFor(id)->id == 0) {
        logApiPrintf(REGISTRY_CATEGORY, 2,
                     "unregisterApiProvider: Attempting to unregister a provider for an API '%u' that hasn't been "
                     "registered yet!\n",
                     (unsigned)id);
        return 0;
    }
    apiEntry_t* entry = entryFor(id);
    apiProviderNode_t* previous = NULL;
    apiProviderNode_t* node = entry->first;
    while (node != NULL && node->provider != provider) {
        previous = node;
        node = node->next;
    }
    if (node == NULL) {
        return 0;
    }
    /* Runs while the node is still linked, so a lookup made from within uninit still finds the
       provider. Its result is ignored and the removal goes on. */
    if (node->uninit != NULL) {
        node->uninit(node->provider);
    }
    if (previous != NULL) {
        previous->next = node->next;
    } else {
        entry->first = node->next;
    }
    if (entry->tail == node) {
        entry->tail = previous;
    }
    boostrapped_osif.core_free(node);
    return 0;
}

/* Returns the newest provider without asking the selector, or NULL when there is no registry, no
   such API or no provider. */
void* getApiProvider(uint32_t id)
{
    if (m_entryList == NULL) {
        return NULL;
    }
    apiEntry_t* entry = entryFor(id);
    if (entry->id == 0) {
        logApiPrintf(REGISTRY_CATEGORY, 2, "getApiProvider: no API registered for id '%u'!\n", (unsigned)id);
        return NULL;
    }
    if (entry->first == NULL) {
        logApiPrintf(REGISTRY_CATEGORY, 2, "getApiProvider: failed to get a provider for API '%s'!\n", entry->name);
        return NULL;
    }
    return entry->first->provider;
}

/* Takes count criteria as variable arguments and leaves their meaning to the API's selector. A
   non-null result does not prove a match, since the default provider is returned when none
   accepts. */
void* selectApiProvider(uint32_t id, unsigned count, ...)
{
    if (m_entryList == NULL) {
        return NULL;
    }
    apiEntry_t* entry = entryFor(id);
    if (entry->id == 0) {
        logApiPrintf(REGISTRY_CATEGORY, 2, "getApiProviderSelector: no API registered for id '%u'!\n", (unsigned)id);
        return NULL;
    }
    if (entry->selector == NULL) {
        logApiPrintf(REGISTRY_CATEGORY, 3, "selectApiProvider: API selector is not registered for '%s'\n", entry->name);
        return entry->first != NULL ? entry->first->provider : NULL;
    }
    va_list criteria;
    va_start(criteria, count);
    for (apiProviderNode_t* n = entry->first; n != NULL; n = n->next) {
        /* The selector may read arguments from the list it is given, so each candidate gets a
           fresh copy that starts at the first criterion. */
        va_list copy;
        va_copy(copy, criteria);
        int accepted = entry->selector(n->provider, count, copy);
        va_end(copy);
        /* The first match wins, so the newest of several suitable providers is chosen. */
        if (accepted) {
            va_end(criteria);
            return n->provider;
        }
    }
    va_end(criteria);
    logApiPrintf(REGISTRY_CATEGORY, 3,
                 "selectApiProvider: could not find an API provider for API '%s' that matches the supplied criteria "
                 "(%u args)!\n",
                 entry->name, count);
    if (entry->first != NULL) {
        logApiPrintf(REGISTRY_CATEGORY, 3, "selectApiProvider: returning default provider '%s' for API '%s'\n",
                     entry->first->name, entry->name);
        return entry->first->provider;
    }
    logApiPrintf(REGISTRY_CATEGORY, 2, "selectApiProvider: failed to get a provider for API '%s'!\n", entry->name);
    return NULL;
}
