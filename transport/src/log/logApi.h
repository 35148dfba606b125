/*
 * The log API provider (API 2, `log_api`, "log_api_provider"): numbered categories, each with a
 * name, a level, an enabled switch, an exemption from the global level and a message budget. A
 * message is formatted only when its category allows it and goes out as one line of at most 160
 * bytes through the core's log output.
 *
 * Thread safety: every operation may run on any thread while others log; category fields are
 * atomic, and records of ids 64 and above are created once and kept until the provider stops.
 * Category names are not copied: pass text that outlives the provider (a literal).
 */
#ifndef VESSA_LOG_API_H
#define VESSA_LOG_API_H

#include <stdarg.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LOG_LINE_BYTES 160
#define LOG_TABLE_CATEGORIES 64

typedef struct logCategory logCategory_t;

typedef struct log_api {
    int32_t (*getGlobalLevel)(void);
    void (*setGlobalLevel)(int32_t level);
    void (*setGlobalRatelimit)(uint64_t budget);
    const char* (*getCategoryName)(uint64_t id);
    void (*setCategoryName)(uint64_t id, const char* name);
    int32_t (*getCategoryLevel)(uint64_t id);
    void (*setCategoryLevel)(uint64_t id, int32_t level);
    int (*isCategoryIgnoreGlobal)(uint64_t id);
    void (*setCategoryIgnoreGlobal)(uint64_t id, int flag);
    int (*isCategoryEnabled)(uint64_t id);
    void (*setCategoryEnabled)(uint64_t id, int flag);
    void (*setCategoryRatelimit)(uint64_t id, uint64_t budget);
    logCategory_t* (*isLogAllowed)(uint64_t id, int32_t level);
    void (*logCategoryMessage)(logCategory_t* category, int32_t level, const char* text);
    void (*logCategoryFormatted)(logCategory_t* category, int32_t level, const char* format, va_list arguments);
    uint64_t reserved;
} log_api_t;

int init_log_api_provider(log_api_t* record);
int uninit_log_api_provider(log_api_t* record);

/* The log provider as the modules reach it (null while none is running). */
log_api_t* logApiGet(void);

/* Logs in a category when the running provider allows it; does nothing without a provider. */
void logApiPrintf(uint64_t category, int32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));

/* Names a module's category and sets its level, exemption and switch in one call. */
void logApiSetupCategory(uint64_t id, const char* name, int32_t level, int ignoreGlobal, int enabled);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_LOG_API_H */
