#include "transport/src/mempool/mempool.h"

#include "transport/src/core/coreServices.h"
#include "transport/src/log/logApi.h"

#include <string.h>

#define MEMPOOL_CATEGORY 1

typedef struct mempoolBlock {
    uint64_t requestedSize;
    struct mempoolBlock* next;
    uint8_t poolIndex;
    uint8_t padding[7];
} mempoolBlock_t;

_Static_assert(sizeof(mempoolBlock_t) == MEMPOOL_HEADER_BYTES, "the block header is 24 bytes");

typedef struct mempoolRecord {
    uint64_t blockSize;
    uint64_t getAttempts;
    uint64_t getHits;
    uint64_t stores;
    mempoolBlock_t* head;
    mempoolBlock_t* tail;
    coreLock_t* lock;
} mempoolRecord_t;

static struct {
    int initialised;
    mempoolRecord_t pools[MEMPOOL_COUNT];
} s_state;

int mempoolIndexForSize(size_t size)
{
    if (size > ((size_t)1 << MEMPOOL_LARGEST) - MEMPOOL_HEADER_BYTES - 1) {
        return -1;
    }
    uint64_t total = (uint64_t)size + MEMPOOL_HEADER_BYTES;
    int bits = 0;
    while (total != 0) {
        ++bits;
        total >>= 1;
    }
    return bits;
}

int noapiMempoolInitialize(void)
{
    coreServicesEnsureInstalled();
    memset(&s_state, 0, sizeof(s_state));
    for (int k = 0; k < MEMPOOL_COUNT; ++k) {
        // Pools above 62 would not fit a 64-bit size; they keep size 0 and are never chosen.
        s_state.pools[k].blockSize = (k > 0 && k < 63) ? ((uint64_t)1 << k) : 0;
        if (boostrapped_osif.core_lock_create("mempool lock", 0, 0, &s_state.pools[k].lock) != 0) {
            for (int j = 0; j < k; ++j) {
                boostrapped_osif.core_lock_cleanup(s_state.pools[j].lock);
            }
            memset(&s_state, 0, sizeof(s_state));
            return 2;
        }
    }
    s_state.initialised = 1;
    return 0;
}

int noapiMempoolShutdown(void)
{
    if (!s_state.initialised) {
        return 0;
    }
    for (int k = 0; k < MEMPOOL_COUNT; ++k) {
        mempoolBlock_t* block = s_state.pools[k].head;
        while (block != NULL) {
            mempoolBlock_t* next = block->next;
            osif.os_free(block);
            block = next;
        }
        boostrapped_osif.core_lock_cleanup(s_state.pools[k].lock);
    }
    memset(&s_state, 0, sizeof(s_state));
    return 0;
}

void* noapiMempoolGet(uint32_t poolId, size_t size, int clear)
{
    if (!s_state.initialised) {
        return NULL;
    }
    int index = poolId >= MEMPOOL_BY_SIZE ? mempoolIndexForSize(size) : (int)poolId;
    if (index <= 0 || index > MEMPOOL_LARGEST) {
        logApiPrintf(MEMPOOL_CATEGORY, 2, "mempoolGet: no pool serves %zu bytes (pool %u, largest %u)\n", size,
                     (unsigned)poolId, (unsigned)MEMPOOL_LARGEST);
        return NULL;
    }
    mempoolRecord_t* pool = &s_state.pools[index];
    if (size > pool->blockSize - MEMPOOL_HEADER_BYTES) {
        logApiPrintf(MEMPOOL_CATEGORY, 2, "mempoolGet: %zu bytes exceed pool %d of size %llu\n", size, index,
                     (unsigned long long)pool->blockSize);
        return NULL;
    }
    boostrapped_osif.core_lock_lock(pool->lock, 0);
    pool->getAttempts++;
    mempoolBlock_t* block = pool->head;
    if (block != NULL) {
        pool->getHits++;
        pool->head = block->next;
        if (pool->head == NULL) {
            pool->tail = NULL;
        }
    }
    boostrapped_osif.core_lock_unlock(pool->lock);
    if (block != NULL) {
        if (clear == 1) {
            memset(block + 1, 0, size);
        }
    } else {
        block = osif.os_malloc((size_t)pool->blockSize);
        if (block == NULL) {
            logApiPrintf(MEMPOOL_CATEGORY, 2, "mempoolGet: no memory for pool %d of size %llu\n", index,
                         (unsigned long long)pool->blockSize);
            return NULL;
        }
        if (clear != 0) {
            memset(block, 0, (size_t)pool->blockSize);
        }
        logApiPrintf(MEMPOOL_CATEGORY, 5, "createRecord for pool %hhd of size %lu, clear %u\n", (signed char)index,
                     (unsigned long)pool->blockSize, (unsigned)clear);
        block->poolIndex = (uint8_t)index;
    }
    block->next = NULL;
    block->requestedSize = size;
    return block + 1;
}

int noapiMempoolPut(void* address)
{
    if (address == NULL) {
        return 1;
    }
    mempoolBlock_t* block = (mempoolBlock_t*)address - 1;
    if (!s_state.initialised && block->poolIndex != 0 && block->poolIndex <= MEMPOOL_LARGEST) {
        // A block still in use when the pools shut down goes back to the system instead of leaking.
        osif.os_free(block);
        return 1;
    }
    if (!s_state.initialised || block->poolIndex == 0 || block->poolIndex > MEMPOOL_LARGEST) {
        logApiPrintf(MEMPOOL_CATEGORY, 2, "putObject: block %p has no valid pool (%u)\n", address,
                     (unsigned)block->poolIndex);
        return 0;
    }
    mempoolRecord_t* pool = &s_state.pools[block->poolIndex];
    logApiPrintf(MEMPOOL_CATEGORY, 5, "putObject for pool %hhu of size %lu\n", block->poolIndex,
                 (unsigned long)block->requestedSize);
    boostrapped_osif.core_lock_lock(pool->lock, 0);
    pool->stores++;
    block->next = pool->head;
    pool->head = block;
    if (pool->tail == NULL) {
        pool->tail = block;
    }
    boostrapped_osif.core_lock_unlock(pool->lock);
    return 1;
}

int mempoolGetCounters(uint32_t poolId, mempoolCounters_t* counters)
{
    if (!s_state.initialised || poolId >= MEMPOOL_COUNT) {
        return 1;
    }
    mempoolRecord_t* pool = &s_state.pools[poolId];
    boostrapped_osif.core_lock_lock(pool->lock, 0);
    counters->blockSize = pool->blockSize;
    counters->getAttempts = pool->getAttempts;
    counters->getHits = pool->getHits;
    counters->stores = pool->stores;
    counters->cached = 0;
    for (mempoolBlock_t* b = pool->head; b != NULL; b = b->next) {
        counters->cached++;
    }
    boostrapped_osif.core_lock_unlock(pool->lock);
    return 0;
}

static void* mempoolGetBySize(size_t size, int clear)
{
    return noapiMempoolGet(MEMPOOL_BY_SIZE, size, clear);
}

static void* mempoolGetById(uint32_t poolId, size_t size, int clear)
{
    if (poolId >= MEMPOOL_BY_SIZE) {
        return NULL;
    }
    return noapiMempoolGet(poolId, size, clear);
}

static int mempoolPut(void* address)
{
    return noapiMempoolPut(address);
}

static void mempoolPrintStatus(void)
{
    if (!s_state.initialised) {
        return;
    }
    for (unsigned k = 0; k < MEMPOOL_COUNT; ++k) {
        mempoolRecord_t* pool = &s_state.pools[k];
        boostrapped_osif.core_lock_lock(pool->lock, 0);
        if (pool->getAttempts != 0) {
            logApiPrintf(MEMPOOL_CATEGORY, 4,
                         "pool #%u [up to 0x%llx] get attempts %llu, get hits %llu, stores %llu, cached:\n", k,
                         (unsigned long long)pool->blockSize, (unsigned long long)pool->getAttempts,
                         (unsigned long long)pool->getHits, (unsigned long long)pool->stores);
            unsigned n = 0;
            for (mempoolBlock_t* b = pool->head; b != NULL; b = b->next) {
                logApiPrintf(MEMPOOL_CATEGORY, 4, "\tobject #%u: %lu bytes @%p\n", n++, (unsigned long)b->requestedSize,
                             (void*)(b + 1));
            }
        }
        boostrapped_osif.core_lock_unlock(pool->lock);
    }
}

int init_mempool_api_provider(mempool_api_t* record)
{
    record->mempoolGetBySize = mempoolGetBySize;
    record->mempoolGetById = mempoolGetById;
    record->mempoolPut = mempoolPut;
    record->mempoolPrintStatus = mempoolPrintStatus;
    cachedApiProviders[CACHED_API_MEMPOOL] = record;
    logApiSetupCategory(MEMPOOL_CATEGORY, "MEMPOOL", 5, 1, 0);
    logApiPrintf(0, 5, "mempool_api_provider %p initialized\n", (void*)record);
    return 0;
}

int uninit_mempool_api_provider(mempool_api_t* record)
{
    log_api_t* log = logApiGet();
    if (log != NULL) {
        log->setCategoryEnabled(MEMPOOL_CATEGORY, 0);
    }
    cachedApiProviders[CACHED_API_MEMPOOL] = NULL;
    logApiPrintf(0, 5, "mempool_api_provider %p uninitialized\n", (void*)record);
    return 0;
}
