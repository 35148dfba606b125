/*
 * Keeps one global list of bins, each with its own list of categories, and hands out the functions
 * that work on them through a provider record. A caller makes a bin, adds categories to it, feeds
 * them values and prints or reads the totals. s_lock covers changes to the lists; the sums are
 * covered by the lock a category may own. Initialisation has to come first, since it creates
 * s_lock, and shutdown frees the bins still listed. The two exported clock functions at the end
 * use none of this state.
 */
#include "transport/src/profiling/profiling.h"

#include "transport/src/api/vessaExport.h"
#include "transport/src/core/coreServices.h"
#include "transport/src/log/logApi.h"

#include <stddef.h>
#include <string.h>

/* The integer kinds sum into accumulator, the time kind into timeSum and codeSum; count is the
   divisor for all averages. The bin pointer leads unlinkCategory back to the list head and gives
   printStats the bin's name. */
struct profilingCategory {
    uint32_t kind;
    uint64_t accumulator;
    uint64_t timeSum;
    uint64_t codeSum;
    uint64_t count;
    const char* name;
    profilingBin_t* bin;
    coreLock_t* lock;
    profilingCategory_t* next;
};

struct profilingBin {
    const char* name;
    profilingCategory_t* categories;
    profilingBin_t* next;
};

static profilingBin_t* s_bins;
static coreLock_t* s_lock;

static void lockService(void)
{
    boostrapped_osif.core_lock_lock(s_lock, 0);
}

static void unlockService(void)
{
    boostrapped_osif.core_lock_unlock(s_lock);
}

static profilingBin_t* createBin(const char* name)
{
    profilingBin_t* bin = boostrapped_osif.core_malloc(sizeof(*bin));
    if (bin == NULL) {
        return NULL;
    }
    /* The string must outlive the bin, because printStats reads it through this pointer. */
    bin->name = name;
    lockService();
    bin->next = s_bins;
    s_bins = bin;
    unlockService();
    return bin;
}

static void freeCategory(profilingCategory_t* category)
{
    if (category->lock != NULL) {
        boostrapped_osif.core_lock_cleanup(category->lock);
    }
    boostrapped_osif.core_free(category);
}

/* Call with s_lock held. Walking the links instead of the entries spares a special case for the
   first one: in A, B, C, removing B stops at A's next field, which then receives C. A category
   that is not listed leaves the list as it was. */
static void unlinkCategory(profilingCategory_t* category)
{
    profilingCategory_t** link = &category->bin->categories;
    while (*link != NULL && *link != category) {
        link = &(*link)->next;
    }
    if (*link == category) {
        *link = category->next;
    }
}

/* Call with s_lock held. The categories are freed without being unlinked, since their list head
   goes with the bin; pointers to them are invalid afterwards. */
static void deleteBinLocked(profilingBin_t* bin)
{
    profilingCategory_t* category = bin->categories;
    while (category != NULL) {
        profilingCategory_t* next = category->next;
        freeCategory(category);
        category = next;
    }
    profilingBin_t** link = &s_bins;
    while (*link != NULL && *link != bin) {
        link = &(*link)->next;
    }
    if (*link == bin) {
        *link = bin->next;
    }
    boostrapped_osif.core_free(bin);
}

static void deleteBin(profilingBin_t* bin)
{
    if (bin == NULL) {
        return;
    }
    lockService();
    deleteBinLocked(bin);
    unlockService();
}

/* Gives null for a null bin, for lack of memory or when the lock cannot be made. A lock is created
   only when locked is exactly 1. */
static profilingCategory_t* addCategory(profilingBin_t* bin, uint32_t kind, const char* name, int locked)
{
    if (bin == NULL) {
        return NULL;
    }
    profilingCategory_t* category = boostrapped_osif.core_malloc(sizeof(*category));
    if (category == NULL) {
        return NULL;
    }
    category->kind = kind;
    category->name = name;
    category->bin = bin;
    if (locked == 1 && boostrapped_osif.core_lock_create("profiling_category_lock", 0, 0, &category->lock) != 0) {
        boostrapped_osif.core_free(category);
        return NULL;
    }
    lockService();
    /* Appends at the tail, so categories stay in creation order, whereas createBin puts new bins
       at the head. */
    profilingCategory_t** link = &bin->categories;
    while (*link != NULL) {
        link = &(*link)->next;
    }
    *link = category;
    unlockService();
    return category;
}

static void deleteCategory(profilingCategory_t* category)
{
    if (category == NULL) {
        return;
    }
    lockService();
    unlinkCategory(category);
    unlockService();
    /* Freed only after unlinking, when no list walk can reach it any more. */
    freeCategory(category);
}

static void lockCategory(profilingCategory_t* category)
{
    if (category->lock != NULL) {
        boostrapped_osif.core_lock_lock(category->lock, 0);
    }
}

static void unlockCategory(profilingCategory_t* category)
{
    if (category->lock != NULL) {
        boostrapped_osif.core_lock_unlock(category->lock);
    }
}

/* The value must point to an integer of the category's width; memcpy lets it sit at any alignment. */
static void addStatsValue(profilingCategory_t* category, const void* value)
{
    lockCategory(category);
    switch (category->kind) {
    case PROFILING_KIND_U8: {
        uint8_t v;
        memcpy(&v, value, sizeof(v));
        /* The cast makes the sum wrap: 250 plus 10 is stored as 4, and averages are then taken
           from 4. */
        category->accumulator = (uint8_t)(category->accumulator + v);
        break;
    }
    case PROFILING_KIND_U16: {
        uint16_t v;
        memcpy(&v, value, sizeof(v));
        category->accumulator = (uint16_t)(category->accumulator + v);
        break;
    }
    case PROFILING_KIND_U32: {
        uint32_t v;
        memcpy(&v, value, sizeof(v));
        category->accumulator = (uint32_t)(category->accumulator + v);
        break;
    }
    case PROFILING_KIND_U64: {
        uint64_t v;
        memcpy(&v, value, sizeof(v));
        category->accumulator += v;
        break;
    }
    default:
        break;
    }
    category->count++;
    unlockCategory(category);
}

static void addTimeValue(profilingCategory_t* category, uint64_t code, uint64_t time)
{
    lockCategory(category);
    category->timeSum += time;
    category->codeSum += code;
    category->count++;
    unlockCategory(category);
}

static void printStats(profilingCategory_t* category)
{
    /* Read once, so the test for zero and the division use the same number. Averages round down: a
       timeSum of 90 over 4 prints as 90/22. */
    uint64_t count = category->count;
    const char* binName = category->bin->name != NULL ? category->bin->name : "";
    const char* name = category->name != NULL ? category->name : "";
    if (category->kind == PROFILING_KIND_TIME) {
        logApiPrintf(0, 0, "profiling [%s:%s] num:%zu, time[%llu/%llu], code[%llu/%llu]\n", binName, name,
                     (size_t)count, (unsigned long long)category->timeSum,
                     (unsigned long long)(count ? category->timeSum / count : 0), (unsigned long long)category->codeSum,
                     (unsigned long long)(count ? category->codeSum / count : 0));
    } else {
        logApiPrintf(0, 0, "profiling [%s:%s] num:%zu, average:%llu\n", binName, name, (size_t)count,
                     (unsigned long long)(count ? category->accumulator / count : 0));
    }
}

void profilingGetTotals(const profilingCategory_t* category, profilingTotals_t* totals)
{
    totals->accumulator = category->accumulator;
    totals->timeSum = category->timeSum;
    totals->codeSum = category->codeSum;
    totals->count = category->count;
}

int init_profiling_api_provider(profiling_api_t* record)
{
    const profiling_api_t table = {createBin,     deleteBin,    addCategory, deleteCategory,
                                   addStatsValue, addTimeValue, printStats};
    *record = table;
    cachedApiProviders[CACHED_API_PROFILING] = record;
    s_bins = NULL;
    if (boostrapped_osif.core_lock_create("profiling api lock", 0, 0, &s_lock) != 0) {
        cachedApiProviders[CACHED_API_PROFILING] = NULL;
        return 2;
    }
    logApiPrintf(0, 5, "profiling_api_provider %p initialized\n", (void*)record);
    return 0;
}

int uninit_profiling_api_provider(profiling_api_t* record)
{
    lockService();
    /* Each pass removes the head of the list, so the loop ends when the last bin is gone. */
    while (s_bins != NULL) {
        deleteBinLocked(s_bins);
    }
    unlockService();
    boostrapped_osif.core_lock_cleanup(s_lock);
    s_lock = NULL;
    cachedApiProviders[CACHED_API_PROFILING] = NULL;
    logApiPrintf(0, 5, "profiling_api_provider %p uninitialized\n", (void*)record);
    return 0;
}

VESSA_EXPORT int64_t __startProfiling(void)
{
    int64_t seconds = 0;
    int64_t microseconds = 0;
    if (osThreadUserTime(&seconds, &microseconds) != 0 || (int32_t)seconds < 0) {
        /* A failed reading gives this huge value instead of an error code; a good one of 2 s and
           500 us gives 2000500. */
        return INT64_MAX / 1000;
    }
    return seconds * 1000000 + microseconds;
}

VESSA_EXPORT int64_t __stopProfiling(void* ignored, int64_t start)
{
    (void)ignored;
    /* Take both readings on the same thread, as each counts only the calling thread's CPU time;
       time spent asleep is not included. */
    return __startProfiling() - start;
}
