/*
 * The profiling service (API 17, `profiling_api`, "profiling_api_provider"): named bins of named
 * categories that accumulate 8-, 16-, 32- or 64-bit values (sums wrap within their width) or time
 * and code values, with a count, and log their totals and averages.
 *
 * The service lock guards the lists; adding values takes only a category's own lock, and only when
 * the category was created with one (otherwise the caller serialises). Names are kept, not copied.
 */
#ifndef VESSA_PROFILING_H
#define VESSA_PROFILING_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    PROFILING_KIND_U8 = 0,
    PROFILING_KIND_U16 = 1,
    PROFILING_KIND_U32 = 2,
    PROFILING_KIND_U64 = 3,
    PROFILING_KIND_TIME = 4
};

typedef struct profilingBin profilingBin_t;
typedef struct profilingCategory profilingCategory_t;

typedef struct profiling_api {
    profilingBin_t* (*createBin)(const char* name);
    void (*deleteBin)(profilingBin_t* bin);
    profilingCategory_t* (*addCategory)(profilingBin_t* bin, uint32_t kind, const char* name, int locked);
    void (*deleteCategory)(profilingCategory_t* category);
    void (*addStatsValue)(profilingCategory_t* category, const void* value);
    void (*addTimeValue)(profilingCategory_t* category, uint64_t code, uint64_t time);
    void (*printStats)(profilingCategory_t* category);
} profiling_api_t;

/* A snapshot of a category, for callers that want figures instead of a log line. */
typedef struct profilingTotals {
    uint64_t accumulator;
    uint64_t timeSum;
    uint64_t codeSum;
    uint64_t count;
} profilingTotals_t;

void profilingGetTotals(const profilingCategory_t* category, profilingTotals_t* totals);

int init_profiling_api_provider(profiling_api_t* record);
int uninit_profiling_api_provider(profiling_api_t* record);

/* The calling thread's user-mode CPU time in microseconds, and the time since a start reading. */
int64_t __startProfiling(void);
int64_t __stopProfiling(void* ignored, int64_t start);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_PROFILING_H */
