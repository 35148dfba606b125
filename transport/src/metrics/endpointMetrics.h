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

/* A metrics block as `getLocal` and `getRemote` point at it: the block's id byte, its 32-bit value,
 * and the bytes a handshake carries in the block's partition. Owned by the provider. */
typedef struct endpointMetricsBlock {
    uint8_t id;
    uint32_t value;
    const uint8_t* data;
    uint32_t length;
} endpointMetricsBlock_t;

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
