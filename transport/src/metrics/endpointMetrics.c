#include "transport/src/metrics/endpointMetrics.h"

#include "transport/src/core/coreServices.h"
#include "transport/src/log/logApi.h"

#include <stddef.h>

static uint64_t getLocalId(void* flow)
{
    (void)flow;
    return 0;
}

static int answerFalse(void* flow)
{
    (void)flow;
    return 0;
}

static void* answerNone(void* flow)
{
    (void)flow;
    return NULL;
}

static int answerOne(void* flow)
{
    (void)flow;
    return 1;
}

static int updateOne(void* flow, const void* metrics)
{
    (void)flow;
    (void)metrics;
    return 1;
}

int init_endpoint_metrics_api_provider(endpoint_metrics_api_t* record)
{
    const endpoint_metrics_api_t table = {getLocalId,  answerFalse, answerNone, answerOne, answerOne, updateOne,
                                          answerFalse, answerNone,  answerOne,  answerOne, updateOne};
    *record = table;
    cachedApiProviders[CACHED_API_ENDPOINT_METRICS] = record;
    logApiPrintf(0, 5, "endpoint_metrics_api_provider %p initialized\n", (void*)record);
    return 0;
}
