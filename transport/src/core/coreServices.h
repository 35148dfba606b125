/*
 * What every module of the transport shares with the core: the core service table the core was
 * initialised with (`boostrapped_osif`) and the cache of provider records that hot paths use
 * without a registry lookup. Both are written during initialisation and shutdown, which the caller
 * serialises, and only read otherwise.
 */
#ifndef VESSA_CORE_SERVICES_H
#define VESSA_CORE_SERVICES_H

#include "transport/src/os/osif.h"

#ifdef __cplusplus
extern "C" {
#endif

extern core_osif_t boostrapped_osif;

/* Entries of `cachedApiProviders`; each provider's init stores its record, its uninit clears it. */
enum {
    CACHED_API_LOG = 0,
    CACHED_API_MEMPOOL = 1,
    CACHED_API_FLOW = 2,
    CACHED_API_FSM = 3,
    CACHED_API_TIMER = 4,
    CACHED_API_TIMER_SOURCE = 5,
    CACHED_API_ENDPOINT_METRICS = 6,
    CACHED_API_PACKET_QUEUE = 7,
    CACHED_API_PROFILING = 8,
    CACHED_API_COUNT = 9
};

extern void* cachedApiProviders[CACHED_API_COUNT];

/* Installs the OS interface and copies the core service table into `boostrapped_osif` when it is
 * still empty, so that a module can run before (or without) the library's initialisation. */
void coreServicesEnsureInstalled(void);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_CORE_SERVICES_H */
