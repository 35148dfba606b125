#include "transport/src/mempool/mempool.h"

#include "transport/src/core/coreServices.h"
#include "transport/src/log/logApi.h"

#include <stdlib.h>
#include <string.h>
#include <threads.h>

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
    mempoolBlock_t* head; /* the first chain (see setChain) */
    uint64_t length;
    coreLock_t* lock;
} mempoolRecord_t;

static struct {
    int initialised;
    mempoolRecord_t pools[MEMPOOL_COUNT];
} s_state;

/*
 * Each thread keeps a short stack of released blocks per pool and trades them with the shared
 * lists half a stack at a time, so a get or a put takes no lock and touches no line another
 * thread writes; the shared lists' lock is taken once per batch. Counters live in the owning
 * thread's cache (only the owner writes them) and are summed when read.
 *
 * A batch moves whole: the thread's cache is a working stack and at most one spare stack, each
 * at most half the cache, and the shared lists hold chains (what one put or drain handed over).
 * A trade swaps or hands over a chain without walking it: walking a chain that another core
 * released is a cache miss a block, taken one after another under the lock.
 */
#define MEMPOOL_CACHED_POOLS 18        /* pools up to 128 KiB blocks; larger ones go straight to the lists */
#define MEMPOOL_CACHE_BLOCKS 32        /* blocks a thread keeps per pool at most */
#define MEMPOOL_CACHE_BYTES (1u << 20) /* and at most this many bytes per pool */

typedef struct mempoolThreadPool {
    mempoolBlock_t* head;  /* the working stack */
    mempoolBlock_t* spare; /* a full stack set aside, or null */
    uint32_t working;
    uint32_t spareCount;
    uint32_t count; /* both stacks' blocks, read by the counters */
    uint64_t getAttempts;
    uint64_t getHits;
    uint64_t stores;
} mempoolThreadPool_t;

typedef struct mempoolThreadCache {
    mempoolThreadPool_t pools[MEMPOOL_CACHED_POOLS];
    struct mempoolThreadCache* next;
    struct mempoolThreadCache* previous;
} mempoolThreadCache_t;

/* Initial-exec: a pointer of static TLS, read without a call on every get and put. */
static _Thread_local mempoolThreadCache_t* t_cache __attribute__((tls_model("initial-exec")));
/* The caches of live threads, for the counters and for shut-down. */
static mempoolThreadCache_t* s_caches;
/* Made by the first initialisation (which no get or put overlaps) and kept for the process: a
 * thread may end after the pools shut down. From the built-in OS table, which tests never swap. */
static osMutex_t* s_cachesLock;
static tss_t s_cacheKey;
static int s_cacheReady;

static uint32_t cacheLimit(int index)
{
    uint64_t byBytes = MEMPOOL_CACHE_BYTES >> index;
    return byBytes < MEMPOOL_CACHE_BLOCKS ? (uint32_t)(byBytes < 2 ? 2 : byBytes) : MEMPOOL_CACHE_BLOCKS;
}

/* Owner-only counter step: a plain store that a reader on another thread may read untorn. */
static void bump(uint64_t* counter)
{
    __atomic_store_n(counter, __atomic_load_n(counter, __ATOMIC_RELAXED) + 1, __ATOMIC_RELAXED);
}

static uint64_t peek(const uint64_t* counter)
{
    return __atomic_load_n(counter, __ATOMIC_RELAXED);
}

/* A chain of the shared list: blocks linked by next and ended by null. Its first block records
 * the chain's length (in requestedSize, unused while pooled) and the next chain (in its first
 * payload bytes: every pool's payload holds at least a pointer). */
static void setChain(mempoolBlock_t* first, uint64_t count, mempoolBlock_t* nextChain)
{
    first->requestedSize = count;
    memcpy((uint8_t*)(first + 1), &nextChain, sizeof(nextChain));
}

static mempoolBlock_t* nextChainOf(const mempoolBlock_t* first)
{
    mempoolBlock_t* next;
    memcpy(&next, first + 1, sizeof(next));
    return next;
}

/* Hands a null-ended chain of count blocks to pool index's shared list. */
static void giveToPool(int index, mempoolBlock_t* first, uint32_t count)
{
    mempoolRecord_t* pool = &s_state.pools[index];
    boostrapped_osif.core_lock_lock(pool->lock, 0);
    setChain(first, count, pool->head);
    pool->head = first;
    pool->length += count;
    boostrapped_osif.core_lock_unlock(pool->lock);
}

static void freeChain(mempoolBlock_t* b)
{
    while (b != NULL) {
        mempoolBlock_t* next = b->next;
        osif.os_free(b);
        b = next;
    }
}

/* Folds a cache into the shared pools (or frees its blocks when the pools are down). Called by
 * the registry's holder only. */
static void drainCache(mempoolThreadCache_t* cache, int foldCounters)
{
    for (int index = 0; index < MEMPOOL_CACHED_POOLS; ++index) {
        mempoolThreadPool_t* local = &cache->pools[index];
        if (s_state.initialised) {
            if (local->head != NULL) {
                giveToPool(index, local->head, local->working);
            }
            if (local->spare != NULL) {
                giveToPool(index, local->spare, local->spareCount);
            }
        } else {
            freeChain(local->head);
            freeChain(local->spare);
        }
        if (foldCounters && s_state.initialised) {
            mempoolRecord_t* pool = &s_state.pools[index];
            boostrapped_osif.core_lock_lock(pool->lock, 0);
            pool->getAttempts += local->getAttempts;
            pool->getHits += local->getHits;
            pool->stores += local->stores;
            boostrapped_osif.core_lock_unlock(pool->lock);
        }
        memset(local, 0, sizeof(*local));
    }
}

static void cacheThreadEnds(void* value)
{
    mempoolThreadCache_t* cache = value;
    os_intf.os_mutex_lock(s_cachesLock);
    drainCache(cache, 1);
    if (cache->previous != NULL) {
        cache->previous->next = cache->next;
    } else {
        s_caches = cache->next;
    }
    if (cache->next != NULL) {
        cache->next->previous = cache->previous;
    }
    os_intf.os_mutex_unlock(s_cachesLock);
    t_cache = NULL;
    free(cache);
}

static void setUpCaches(void)
{
    if (s_cacheReady) {
        return;
    }
    if (s_cachesLock == NULL && os_intf.os_mutex_create(&s_cachesLock) != 0) {
        s_cachesLock = NULL;
        return;
    }
    s_cacheReady = tss_create(&s_cacheKey, cacheThreadEnds) == thrd_success;
}

/* The calling thread's cache, made on first use; null when it cannot be made (the caller then
 * uses the shared lists). */
static mempoolThreadCache_t* threadCache(void)
{
    mempoolThreadCache_t* cache = t_cache;
    if (cache != NULL) {
        return cache;
    }
    if (!s_cacheReady) {
        return NULL;
    }
    // From the C library, not the pools' allocator: it must outlive any shut-down of the pools.
    cache = calloc(1, sizeof(*cache));
    if (cache == NULL) {
        return NULL;
    }
    if (tss_set(s_cacheKey, cache) != thrd_success) {
        free(cache);
        return NULL;
    }
    os_intf.os_mutex_lock(s_cachesLock);
    cache->next = s_caches;
    if (s_caches != NULL) {
        s_caches->previous = cache;
    }
    s_caches = cache;
    os_intf.os_mutex_unlock(s_cachesLock);
    t_cache = cache;
    return cache;
}

int mempoolIndexForSize(size_t size)
{
    if (size > ((size_t)1 << MEMPOOL_LARGEST) - MEMPOOL_HEADER_BYTES - 1) {
        return -1;
    }
    uint64_t total = (uint64_t)size + MEMPOOL_HEADER_BYTES;
    return 64 - __builtin_clzll(total);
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
    setUpCaches();
    if (s_cacheReady) {
        // Counters start again with the pools; a cache's blocks were given back at shut-down.
        os_intf.os_mutex_lock(s_cachesLock);
        for (mempoolThreadCache_t* c = s_caches; c != NULL; c = c->next) {
            drainCache(c, 0);
        }
        os_intf.os_mutex_unlock(s_cachesLock);
    }
    s_state.initialised = 1;
    return 0;
}

int noapiMempoolShutdown(void)
{
    if (!s_state.initialised) {
        return 0;
    }
    // Shut-down comes after the transport's threads have stopped, so no cache is in use; their
    // blocks go back to the system with the shared lists'.
    if (s_cacheReady) {
        os_intf.os_mutex_lock(s_cachesLock);
        s_state.initialised = 0;
        for (mempoolThreadCache_t* c = s_caches; c != NULL; c = c->next) {
            drainCache(c, 0);
        }
        os_intf.os_mutex_unlock(s_cachesLock);
    }
    for (int k = 0; k < MEMPOOL_COUNT; ++k) {
        mempoolBlock_t* chain = s_state.pools[k].head;
        while (chain != NULL) {
            mempoolBlock_t* nextChain = nextChainOf(chain);
            freeChain(chain);
            chain = nextChain;
        }
        boostrapped_osif.core_lock_cleanup(s_state.pools[k].lock);
    }
    memset(&s_state, 0, sizeof(s_state));
    return 0;
}

/* Fills an empty working stack: with the spare stack, else with the shared list's first chain.
 * The count of blocks it now holds. */
static uint32_t refill(int index, mempoolThreadPool_t* local)
{
    if (local->spare != NULL) {
        local->head = local->spare;
        local->working = local->spareCount;
        local->spare = NULL;
        local->spareCount = 0;
        return local->working;
    }
    mempoolRecord_t* pool = &s_state.pools[index];
    uint32_t moved = 0;
    boostrapped_osif.core_lock_lock(pool->lock, 0);
    mempoolBlock_t* first = pool->head;
    if (first != NULL) {
        moved = (uint32_t)first->requestedSize;
        pool->head = nextChainOf(first);
        pool->length -= moved;
    }
    boostrapped_osif.core_lock_unlock(pool->lock);
    if (moved != 0) {
        local->head = first;
        local->working = moved;
        __atomic_store_n(&local->count, local->count + moved, __ATOMIC_RELAXED);
    }
    return moved;
}

static mempoolBlock_t* takeShared(int index)
{
    mempoolRecord_t* pool = &s_state.pools[index];
    boostrapped_osif.core_lock_lock(pool->lock, 0);
    pool->getAttempts++;
    mempoolBlock_t* block = pool->head;
    if (block != NULL) {
        pool->getHits++;
        uint64_t count = block->requestedSize;
        mempoolBlock_t* nextChain = nextChainOf(block);
        if (count > 1) {
            setChain(block->next, count - 1, nextChain);
            pool->head = block->next;
        } else {
            pool->head = nextChain;
        }
        pool->length--;
    }
    boostrapped_osif.core_lock_unlock(pool->lock);
    return block;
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
    mempoolBlock_t* block = NULL;
    mempoolThreadCache_t* cache = index < MEMPOOL_CACHED_POOLS ? threadCache() : NULL;
    if (cache != NULL) {
        mempoolThreadPool_t* local = &cache->pools[index];
        bump(&local->getAttempts);
        if (local->head != NULL || refill(index, local) != 0) {
            block = local->head;
            local->head = block->next;
            local->working--;
            // The next get reads that block's header, most likely last written on the core that
            // released it: fetched now, for writing, it is here by then instead of a miss.
            if (local->head != NULL) {
                __builtin_prefetch(local->head, 1, 3);
            }
            __atomic_store_n(&local->count, local->count - 1, __ATOMIC_RELAXED);
            bump(&local->getHits);
        }
    } else {
        block = takeShared(index);
    }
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
    int index = block->poolIndex;
    logApiPrintf(MEMPOOL_CATEGORY, 5, "putObject for pool %hhu of size %lu\n", block->poolIndex,
                 (unsigned long)block->requestedSize);
    mempoolThreadCache_t* cache = index < MEMPOOL_CACHED_POOLS ? threadCache() : NULL;
    if (cache != NULL) {
        mempoolThreadPool_t* local = &cache->pools[index];
        bump(&local->stores);
        uint32_t half = cacheLimit(index) / 2;
        if (local->working >= half) {
            // Full: the working stack becomes the spare, and a spare already there goes to the
            // shared list whole, in one hold of its lock.
            if (local->spare != NULL) {
                giveToPool(index, local->spare, local->spareCount);
                __atomic_store_n(&local->count, local->count - local->spareCount, __ATOMIC_RELAXED);
            }
            local->spare = local->head;
            local->spareCount = local->working;
            local->head = NULL;
            local->working = 0;
        }
        block->next = local->head;
        local->head = block;
        local->working++;
        __atomic_store_n(&local->count, local->count + 1, __ATOMIC_RELAXED);
        return 1;
    }
    mempoolRecord_t* pool = &s_state.pools[index];
    boostrapped_osif.core_lock_lock(pool->lock, 0);
    pool->stores++;
    block->next = NULL;
    setChain(block, 1, pool->head);
    pool->head = block;
    pool->length++;
    boostrapped_osif.core_lock_unlock(pool->lock);
    return 1;
}

int mempoolGetCounters(uint32_t poolId, mempoolCounters_t* counters)
{
    if (!s_state.initialised || poolId >= MEMPOOL_COUNT) {
        return 1;
    }
    mempoolRecord_t* pool = &s_state.pools[poolId];
    // The registry first: a thread that ends folds its counts into the pool under it, so each
    // count is seen once.
    int walk = poolId < MEMPOOL_CACHED_POOLS && s_cacheReady;
    if (walk) {
        os_intf.os_mutex_lock(s_cachesLock);
    }
    boostrapped_osif.core_lock_lock(pool->lock, 0);
    counters->blockSize = pool->blockSize;
    counters->getAttempts = pool->getAttempts;
    counters->getHits = pool->getHits;
    counters->stores = pool->stores;
    counters->cached = pool->length;
    boostrapped_osif.core_lock_unlock(pool->lock);
    if (walk) {
        for (mempoolThreadCache_t* c = s_caches; c != NULL; c = c->next) {
            mempoolThreadPool_t* local = &c->pools[poolId];
            counters->getAttempts += peek(&local->getAttempts);
            counters->getHits += peek(&local->getHits);
            counters->stores += peek(&local->stores);
            counters->cached += __atomic_load_n(&local->count, __ATOMIC_RELAXED);
        }
        os_intf.os_mutex_unlock(s_cachesLock);
    }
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

static void printBlocks(const mempoolBlock_t* b, unsigned* n)
{
    for (; b != NULL; b = b->next) {
        logApiPrintf(MEMPOOL_CATEGORY, 4, "\tobject #%u: %lu bytes @%p\n", (*n)++, (unsigned long)b->requestedSize,
                     (const void*)(b + 1));
    }
}

/* Lists the calling thread's cached blocks and the shared lists'; other threads' caches are
 * counted but not walked, as their owners change them without a lock. */
static void mempoolPrintStatus(void)
{
    if (!s_state.initialised) {
        return;
    }
    mempoolThreadCache_t* own = t_cache;
    for (unsigned k = 0; k < MEMPOOL_COUNT; ++k) {
        mempoolCounters_t c;
        if (mempoolGetCounters(k, &c) != 0 || c.getAttempts == 0) {
            continue;
        }
        logApiPrintf(MEMPOOL_CATEGORY, 4,
                     "pool #%u [up to 0x%llx] get attempts %llu, get hits %llu, stores %llu, cached:\n", k,
                     (unsigned long long)c.blockSize, (unsigned long long)c.getAttempts, (unsigned long long)c.getHits,
                     (unsigned long long)c.stores);
        unsigned n = 0;
        if (own != NULL && k < MEMPOOL_CACHED_POOLS) {
            printBlocks(own->pools[k].head, &n);
            printBlocks(own->pools[k].spare, &n);
        }
        mempoolRecord_t* pool = &s_state.pools[k];
        boostrapped_osif.core_lock_lock(pool->lock, 0);
        for (mempoolBlock_t* chain = pool->head; chain != NULL; chain = nextChainOf(chain)) {
            printBlocks(chain, &n);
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
