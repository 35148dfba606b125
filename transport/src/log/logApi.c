#include "transport/src/log/logApi.h"

#include "transport/src/core/coreServices.h"

#include <stdatomic.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

struct logCategory {
    uint64_t id;
    atomic_uchar registered;
    _Atomic(const char*) name;
    atomic_uchar enabled;
    atomic_uchar ignoreGlobal;
    atomic_int level;
    atomic_ullong budget;
    atomic_ullong written;
    logCategory_t* next;
};

static logCategory_t s_table[LOG_TABLE_CATEGORIES];
static _Atomic(logCategory_t*) s_extraList;
static atomic_flag s_extraListLock = ATOMIC_FLAG_INIT;

static const char s_levelLetters[] = "AFEWIDV";

static logCategory_t* findCategory(uint64_t id)
{
    if (id < LOG_TABLE_CATEGORIES) {
        return &s_table[id];
    }
    for (logCategory_t* c = atomic_load(&s_extraList); c != NULL; c = c->next) {
        if (c->id == id) {
            return c;
        }
    }
    return NULL;
}

static logCategory_t* findOrCreateCategory(uint64_t id)
{
    logCategory_t* found = findCategory(id);
    if (found != NULL) {
        return found;
    }
    while (atomic_flag_test_and_set(&s_extraListLock)) {
    }
    // Another setter may have created it while this one waited.
    found = findCategory(id);
    if (found == NULL && boostrapped_osif.core_malloc != NULL) {
        found = boostrapped_osif.core_malloc(sizeof(*found));
        if (found != NULL) {
            found->id = id;
            found->next = atomic_load(&s_extraList);
            // Readers walk the list without the lock, so the record is complete before it is published.
            atomic_store(&s_extraList, found);
        }
    }
    atomic_flag_clear(&s_extraListLock);
    return found;
}

static int32_t getGlobalLevel(void)
{
    return atomic_load(&s_table[0].level);
}

static void setLevelIfGlobal(logCategory_t* c, int32_t level)
{
    if (atomic_load(&c->registered) && atomic_load(&c->enabled) && !atomic_load(&c->ignoreGlobal)) {
        atomic_store(&c->level, level);
    }
}

static void setGlobalLevel(int32_t level)
{
    for (size_t i = 0; i < LOG_TABLE_CATEGORIES; ++i) {
        setLevelIfGlobal(&s_table[i], level);
    }
    for (logCategory_t* c = atomic_load(&s_extraList); c != NULL; c = c->next) {
        setLevelIfGlobal(c, level);
    }
}

static void setGlobalRatelimit(uint64_t budget)
{
    atomic_store(&s_table[0].budget, budget);
}

static const char* getCategoryName(uint64_t id)
{
    logCategory_t* c = findCategory(id);
    return c != NULL ? atomic_load(&c->name) : NULL;
}

static void setCategoryName(uint64_t id, const char* name)
{
    logCategory_t* c = findOrCreateCategory(id);
    if (c != NULL) {
        atomic_store(&c->name, name);
        atomic_store(&c->registered, 1);
    }
}

static int32_t getCategoryLevel(uint64_t id)
{
    logCategory_t* c = findCategory(id);
    return c != NULL ? atomic_load(&c->level) : getGlobalLevel();
}

static void setCategoryLevel(uint64_t id, int32_t level)
{
    logCategory_t* c = findOrCreateCategory(id);
    if (c != NULL) {
        atomic_store(&c->level, level);
        atomic_store(&c->registered, 1);
    }
}

static int isCategoryIgnoreGlobal(uint64_t id)
{
    logCategory_t* c = findCategory(id);
    return c != NULL ? atomic_load(&c->ignoreGlobal) : 0;
}

static void setCategoryIgnoreGlobal(uint64_t id, int flag)
{
    logCategory_t* c = findOrCreateCategory(id);
    if (c != NULL) {
        atomic_store(&c->ignoreGlobal, flag ? 1 : 0);
    }
}

static int isCategoryEnabled(uint64_t id)
{
    logCategory_t* c = findCategory(id);
    return c != NULL ? atomic_load(&c->enabled) : 0;
}

static void setCategoryEnabled(uint64_t id, int flag)
{
    logCategory_t* c = findOrCreateCategory(id);
    if (c != NULL) {
        atomic_store(&c->enabled, flag ? 1 : 0);
        atomic_store(&c->registered, 1);
    }
}

static void setCategoryRatelimit(uint64_t id, uint64_t budget)
{
    logCategory_t* c = findOrCreateCategory(id);
    if (c != NULL) {
        atomic_store(&c->budget, budget);
        atomic_store(&c->registered, 1);
    }
}

static logCategory_t* isLogAllowed(uint64_t id, int32_t level)
{
    logCategory_t* c = findCategory(id);
    if (c == NULL || !atomic_load(&c->registered) || !atomic_load(&c->enabled) || level > atomic_load(&c->level)) {
        return NULL;
    }
    uint64_t budget = atomic_load(&c->budget);
    if (budget != 0 && atomic_load(&c->written) >= budget) {
        return NULL;
    }
    return c;
}

static void printBufferString(const logCategory_t* c, int32_t level, const char* text)
{
    char line[LOG_LINE_BYTES];
    uint64_t stamp = boostrapped_osif.core_get_time_stamp != NULL ? boostrapped_osif.core_get_time_stamp() : 0;
    time_t seconds = (time_t)(stamp / 1000000u);
    struct tm utc;
    gmtime_r(&seconds, &utc);
    char dateTime[32];
    strftime(dateTime, sizeof(dateTime), "%F %T", &utc);
    int used = snprintf(line, sizeof(line), "%s.%03lu ", dateTime, (unsigned long)((stamp / 1000u) % 1000u));
    char letter = (level >= 0 && level < (int32_t)(sizeof(s_levelLetters) - 1)) ? s_levelLetters[level] : '?';
    const char* name = atomic_load(&c->name);
    if (name != NULL) {
        used += snprintf(line + used, sizeof(line) - (size_t)used, "%c [%s]: ", letter, name);
    } else {
        used += snprintf(line + used, sizeof(line) - (size_t)used, "%c [cat. %u]: ", letter, (unsigned)c->id);
    }
    if ((size_t)used < sizeof(line)) {
        int wanted = snprintf(line + used, sizeof(line) - (size_t)used, "%s", text);
        if ((size_t)used + (size_t)wanted >= sizeof(line)) {
            // A cut line still ends as a line.
            line[sizeof(line) - 2] = '\n';
        }
    } else {
        line[sizeof(line) - 2] = '\n';
    }
    if (boostrapped_osif.core_log_message != NULL) {
        boostrapped_osif.core_log_message(line);
    }
}

static void logCategoryMessage(logCategory_t* c, int32_t level, const char* text)
{
    atomic_fetch_add(&c->written, 1);
    printBufferString(c, level, text);
}

static void logCategoryFormatted(logCategory_t* c, int32_t level, const char* format, va_list arguments)
{
    atomic_fetch_add(&c->written, 1);
    char text[LOG_LINE_BYTES];
    vsnprintf(text, sizeof(text), format, arguments);
    printBufferString(c, level, text);
}

static void resetCategory(logCategory_t* c, uint64_t id)
{
    c->id = id;
    atomic_store(&c->registered, 0);
    atomic_store(&c->name, NULL);
    atomic_store(&c->enabled, 0);
    atomic_store(&c->ignoreGlobal, 0);
    atomic_store(&c->level, 0);
    atomic_store(&c->budget, 0);
    atomic_store(&c->written, 0);
    c->next = NULL;
}

int init_log_api_provider(log_api_t* record)
{
    const log_api_t table = {
        getGlobalLevel,
        setGlobalLevel,
        setGlobalRatelimit,
        getCategoryName,
        setCategoryName,
        getCategoryLevel,
        setCategoryLevel,
        isCategoryIgnoreGlobal,
        setCategoryIgnoreGlobal,
        isCategoryEnabled,
        setCategoryEnabled,
        setCategoryRatelimit,
        isLogAllowed,
        logCategoryMessage,
        logCategoryFormatted,
        0,
    };
    *record = table;
    for (uint64_t i = 0; i < LOG_TABLE_CATEGORIES; ++i) {
        resetCategory(&s_table[i], i);
    }
    atomic_store(&s_table[0].name, "global");
    atomic_store(&s_table[0].level, 4);
    atomic_store(&s_table[0].enabled, 1);
    atomic_store(&s_table[0].registered, 1);
    cachedApiProviders[CACHED_API_LOG] = record;
    logApiPrintf(0, 5, "log_api_provider %p initialized\n", (void*)record);
    return 0;
}

int uninit_log_api_provider(log_api_t* record)
{
    cachedApiProviders[CACHED_API_LOG] = NULL;
    logCategory_t* c = atomic_exchange(&s_extraList, NULL);
    while (c != NULL) {
        logCategory_t* next = c->next;
        boostrapped_osif.core_free(c);
        c = next;
    }
    for (uint64_t i = 0; i < LOG_TABLE_CATEGORIES; ++i) {
        resetCategory(&s_table[i], i);
    }
    logApiPrintf(0, 5, "log_api_provider %p uninitialized\n", (void*)record);
    return 0;
}

log_api_t* logApiGet(void)
{
    return cachedApiProviders[CACHED_API_LOG];
}

void logApiPrintf(uint64_t category, int32_t level, const char* format, ...)
{
    log_api_t* api = logApiGet();
    if (api == NULL) {
        return;
    }
    logCategory_t* c = api->isLogAllowed(category, level);
    if (c == NULL) {
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    api->logCategoryFormatted(c, level, format, arguments);
    va_end(arguments);
}

void logApiSetupCategory(uint64_t id, const char* name, int32_t level, int ignoreGlobal, int enabled)
{
    log_api_t* api = logApiGet();
    if (api == NULL) {
        return;
    }
    api->setCategoryName(id, name);
    api->setCategoryLevel(id, level);
    api->setCategoryIgnoreGlobal(id, ignoreGlobal);
    api->setCategoryEnabled(id, enabled);
}
