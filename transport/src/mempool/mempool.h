/*
 * The transport's 64 power-of-two memory pools. Released blocks stay on their pool's free list
 * and are handed out again; the system allocator is asked only when a pool is empty, and blocks go
 * back to the system when the pools shut down. The "noapi" functions serve the core before the
 * registry exists; the mempool API provider (API 3) serves everyone afterwards.
 *
 * Any thread may get and put. Each thread keeps a few released blocks of every pool up to 128 KiB
 * for itself and trades them with the pool's shared list (under the pool's lock) in batches; a
 * thread's blocks return to the shared lists when it ends, and to the system at shut-down, which
 * must not overlap any get or put. A request the pools cannot serve (a size beyond the largest
 * pool, a pool id too small for the size, no memory) returns null.
 */
#ifndef VESSA_MEMPOOL_H
#define VESSA_MEMPOOL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MEMPOOL_COUNT 64
#define MEMPOOL_HEADER_BYTES 24
/* The largest pool handed out: 1 GiB blocks. */
#define MEMPOOL_LARGEST 30
/* A pool id of this value or more asks for the pool to be chosen by size. */
#define MEMPOOL_BY_SIZE 256

typedef struct mempool_api {
    void* (*mempoolGetBySize)(size_t size, int clear);
    void* (*mempoolGetById)(uint32_t poolId, size_t size, int clear);
    int (*mempoolPut)(void* address);
    void (*mempoolPrintStatus)(void);
} mempool_api_t;

typedef struct mempoolCounters {
    uint64_t blockSize;
    uint64_t getAttempts;
    uint64_t getHits;
    uint64_t stores;
    uint64_t cached;
} mempoolCounters_t;

int noapiMempoolInitialize(void);
int noapiMempoolShutdown(void);
void* noapiMempoolGet(uint32_t poolId, size_t size, int clear);
int noapiMempoolPut(void* address);

/* The pool a request of this size is served from, or -1 when no pool serves it. */
int mempoolIndexForSize(size_t size);
/* A snapshot of one pool's counters, every thread's share included ("cached": blocks held for
 * reuse); 0, or 1 for an unknown pool or uninitialised pools. */
int mempoolGetCounters(uint32_t poolId, mempoolCounters_t* counters);

int init_mempool_api_provider(mempool_api_t* record);
int uninit_mempool_api_provider(mempool_api_t* record);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_MEMPOOL_H */
