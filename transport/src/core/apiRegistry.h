/*
 * The registry of numbered services: every service of the transport is a provider record
 * registered under one of 18 API numbers. `initializeApiProviders` declares the APIs and starts
 * and registers the built-in providers in a fixed order; `deleteApiProviders` unregisters the APIs
 * from 18 down to 1, running each provider's uninit function.
 *
 * Registration and removal run on one thread during core start and shutdown; lookups run on any
 * thread afterwards, without a lock, while the registry does not change.
 * Results: 0 success, 2 no memory or called twice, 3 mandatory API without provider, 7 refused.
 */
#ifndef VESSA_API_REGISTRY_H
#define VESSA_API_REGISTRY_H

#include <stdarg.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    API_CORE_OSIF = 1,
    API_LOG = 2,
    API_MEMPOOL = 3,
    API_TIMER_SOURCE = 4,
    API_TIMER = 5,
    API_MODULE = 6,
    API_NPU = 7,
    API_FSM = 8,
    API_FLOW = 9,
    API_SAMPLE_OSIF = 10,
    API_PACKET_QUEUE = 11,
    API_IPQ_SCHEMA = 12,
    API_IPQ_HEADER = 13,
    API_CONTROL_CHANNEL_PROTOCOL = 14,
    API_ENDPOINT_METRICS = 15,
    API_STATS = 16,
    API_PROFILING = 17,
    API_TEST = 18,
    API_COUNT = 18
};

/* Decides whether one provider record matches the criteria of a selection. */
typedef int (*apiSelector_t)(void* provider, unsigned count, va_list criteria);
/* Starts or stops a provider, filling or releasing its record. */
typedef int (*apiProviderInit_t)(void* provider);

/* The record of a module provider (API 6); modules keep no operations of their own. */
typedef struct module_api {
    const char* name;
} module_api_t;

int initializeApiProviders(void);
int deleteApiProviders(void);
int registerApi(uint32_t id, const char* name, uint8_t mandatory, apiSelector_t selector);
int unregisterApi(uint32_t id);
int registerApiProvider(uint32_t id, const char* name, void* provider, apiProviderInit_t uninit);
int unregisterApiProvider(uint32_t id, void* provider);
void* getApiProvider(uint32_t id);
void* selectApiProvider(uint32_t id, unsigned count, ...);

/* Whether a registered API must have a provider once the registry is filled; 0 for an API that is
 * not registered. */
uint8_t apiRegistryIsMandatory(uint32_t id);

/* Creates an empty registry without providers, for code that registers its own. */
int apiRegistryCreateEmpty(void);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_API_REGISTRY_H */
