/*
 * The endpoint metrics provider (API 15, `endpoint_metrics_api`, "endpoint_metrics_api_provider").
 * This system keeps no endpoint metrics: every query answers that none are available, so the
 * handshake never carries a metrics block. Stateless; any thread.
 */
#ifndef VESSA_ENDPOINT_METRICS_H
#define VESSA_ENDPOINT_METRICS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct endpoint_metrics_api {
    uint64_t (*getLocalId)(void* flow);
    int (*isLocalEnabled)(void* flow);
    void* (*getLocal)(void* flow);
    int (*acquireLocal)(void* flow);
    int (*releaseLocal)(void* flow);
    int (*updateLocal)(void* flow, const void* metrics);
    int (*isRemoteEnabled)(void* flow);
    void* (*getRemote)(void* flow);
    int (*acquireRemote)(void* flow);
    int (*releaseRemote)(void* flow);
    int (*updateRemote)(void* flow, const void* metrics);
} endpoint_metrics_api_t;

int init_endpoint_metrics_api_provider(endpoint_metrics_api_t* record);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_ENDPOINT_METRICS_H */
