#include "transport/src/log/logConfigurator.h"

#include "transport/src/log/logApi.h"

#include <stddef.h>

/* Categories 4 and 5 keep what the global level gives them. */
static const uint64_t s_defaultCategories[] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 17, 19, 20};

int init_log_configurator(module_api_t* record)
{
    log_api_t* log = logApiGet();
    if (log != NULL) {
        log->setGlobalLevel(-1);
        for (size_t i = 0; i < sizeof(s_defaultCategories) / sizeof(s_defaultCategories[0]); ++i) {
            log->setCategoryLevel(s_defaultCategories[i], 4);
            log->setCategoryEnabled(s_defaultCategories[i], 1);
        }
    }
    logApiPrintf(0, 5, "module 'log_configurator' %p initialized\n", (void*)record);
    return 0;
}

int uninit_log_configurator(module_api_t* record)
{
    logApiPrintf(0, 5, "module 'log_configurator' %p uninitialized\n", (void*)record);
    return 0;
}
