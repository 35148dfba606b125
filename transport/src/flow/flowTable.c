/*
 * Keeps the library's flows in one static object store and offers it to callers as a record of
 * function pointers. Creating a flow runs allocation, lock, insertion and numbering in that order,
 * and deletion takes the flow out of the table before its lock and memory go, with an optional
 * release callback in between. A flow travels between callers as its number, which lookups turn
 * into the context; unlocking takes the context itself, since the lock is found through it. The
 * init function must have built the store before flows are made, and it publishes the record once
 * that has worked.
 */
#include "transport/src/flow/flowTable.h"

#include "transport/src/apu/objectStore.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/log/logApi.h"

#include <string.h>

// With 8-byte pointers the sum is 88 + 8 = 96, so the lock fills the last word exactly; a larger
// offset would put it past the allocation and stops the build here.
_Static_assert(FLOW_CONTEXT_LOCK_OFFSET + sizeof(void*) <= FLOW_CONTEXT_BYTES, "the flow lock fits the context");

static objectStore_t s_store;

static int32_t flowNumber(const void* context)
{
    int32_t number;
    memcpy(&number, context, sizeof(number));
    return number;
}

static int32_t createLockedFlow(const char* reason, void** context)
{
    *context = NULL;
    void* flow = boostrapped_osif.core_malloc(FLOW_CONTEXT_BYTES);
    if (flow == NULL) {
        return -1;
    }
    if (!objectStoreCreateObjectLock(&s_store, flow)) {
        boostrapped_osif.core_free(flow);
        return -1;
    }
    int64_t number = objectStoreInsert(&s_store, flow, 1);
    if (number < 0) {
        // A context that no table holds would only leak, so a full table keeps nothing.
        logApiPrintf(FLOW_CATEGORY, 2, "createFlow: all %d flows are in use, reason %s\n", FLOW_TABLE_CAPACITY,
                     reason != NULL ? reason : "");
        objectStoreDestroyObjectLock(&s_store, flow);
        boostrapped_osif.core_free(flow);
        return -1;
    }
    int32_t id = (int32_t)number;
    // The store picks the number, so it can be written into the context's first word only after
    // insertion; flowNumber reads it back from there.
    memcpy(flow, &id, sizeof(id));
    *context = flow;
    logApiPrintf(FLOW_CATEGORY, 5, ">>>createFlow: created flow %d context %p, reason %s...\n", id, flow,
                 reason != NULL ? reason : "");
    return id;
}

bool flowTableHasRoom(void)
{
    // Without a lock there is no store to ask, so the answer is no instead of an attempt to lock a
    // null pointer.
    if (s_store.lock == NULL) {
        return false;
    }
    boostrapped_osif.core_lock_lock(s_store.lock, 1);
    bool room = s_store.count < s_store.capacity;
    boostrapped_osif.core_lock_unlock(s_store.lock);
    return room;
}

// The result is 1 on each path, so it does not tell a caller whether the flow still existed.
static int deleteFlow(int32_t flow, flowRelease_t release)
{
    void* context = objectStoreLookup(&s_store, flow, 0);
    if (context == NULL) {
        return 1;
    }
    // The caller holds the flow's lock. It is released before the flow leaves the table, since a
    // thread that found the flow just before may be waiting for it; removal then takes the lock
    // again once that thread is done, and nobody can find the flow any more.
    boostrapped_osif.core_lock_unlock(objectStoreObjectLock(&s_store, context));
    // Only this flow leaves: the number may meanwhile have gone to a new flow.
    context = objectStoreRemoveObject(&s_store, flow, context);
    if (context == NULL) {
        return 1;
    }
    // The context has left the table but its memory and lock are still there, so the callback can
    // work with its contents; the free comes last.
    if (release != NULL) {
        release(context);
    }
    boostrapped_osif.core_lock_unlock(objectStoreObjectLock(&s_store, context));
    objectStoreDestroyObjectLock(&s_store, context);
    boostrapped_osif.core_free(context);
    logApiPrintf(FLOW_CATEGORY, 5, ">>>deleteFlow: deleted flow %d context %p...\n", flow, context);
    return 1;
}

static void* lockFlow(int32_t flow)
{
    void* context = objectStoreLookup(&s_store, flow, 1);
    if (context != NULL) {
        logApiPrintf(FLOW_CATEGORY, 6, ">>>lockFlow: took flow %d context %p...\n", flow, context);
    }
    return context;
}

static int unlockFlow(void* context)
{
    if (context == NULL) {
        return 1;
    }
    logApiPrintf(FLOW_CATEGORY, 6, "<<<unlockFlow: entered with flow %d context %p...\n", flowNumber(context), context);
    boostrapped_osif.core_lock_unlock(objectStoreObjectLock(&s_store, context));
    return 1;
}

static void* getFlowContext(int32_t flow, int lock)
{
    logApiPrintf(FLOW_CATEGORY, 5, "<<<getFlowContext: entered with flow %d...\n", flow);
    void* context = objectStoreLookup(&s_store, flow, lock);
    if (context != NULL) {
        logApiPrintf(FLOW_CATEGORY, 5, ">>>getFlowContext: took flow %d context %p...\n", flow, context);
    }
    return context;
}

int init_library_flow_api_provider(flow_api_t* record)
{
    const flow_api_t table = {0, createLockedFlow, NULL, deleteFlow, lockFlow, unlockFlow, getFlowContext};
    *record = table;
    logApiSetupCategory(FLOW_CATEGORY, "  FLOW", 5, 1, 0);
    // On failure the record is already filled in but is not published in cachedApiProviders.
    if (!objectStoreCreate(&s_store, FLOW_TABLE_CAPACITY, OBJECT_STORE_EXCLUSIVE_LOCKS, FLOW_CONTEXT_LOCK_OFFSET)) {
        return 2;
    }
    cachedApiProviders[CACHED_API_FLOW] = record;
    logApiPrintf(0, 5, "library_flow_api_provider %p initialized\n", (void*)record);
    return 0;
}

int uninit_library_flow_api_provider(flow_api_t* record)
{
    objectStoreDestroy(&s_store);
    log_api_t* log = logApiGet();
    if (log != NULL) {
        log->setCategoryEnabled(FLOW_CATEGORY, 0);
    }
    cachedApiProviders[CACHED_API_FLOW] = NULL;
    logApiPrintf(0, 5, "library_flow_api_provider %p uninitialized\n", (void*)record);
    return 0;
}
