/*
 * Providers of the core OS interface (API 1, `core_osif_api`: the core service table) and of the
 * sample OS interface (API 10, `sample_osif_api`: fifteen functions that forward to the built-in
 * OS table, used by the self-tests). Both are filled once at start-up and read from any thread.
 */
#ifndef VESSA_OSIF_CORE_H
#define VESSA_OSIF_CORE_H

#include "transport/src/os/osif.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct sample_osif_api {
    int (*localSemCreate)(osSem_t** sem, uint32_t initialCount);
    int (*localSemCleanup)(osSem_t* sem);
    int (*localSemWait)(osSem_t* sem);
    int (*localSemPost)(osSem_t* sem);
    int (*localSemTryWait)(osSem_t* sem);
    int (*localSemTimedWait)(osSem_t* sem, uint32_t seconds, uint32_t nanoseconds);
    int (*localSemGetValue)(osSem_t* sem, int* value);
    int (*localThreadCreate)(osThread_t** handle, osThreadBody_t body, void* argument);
    int (*localThreadCleanup)(osThread_t* handle);
    int (*localThreadJoin)(osThread_t* handle, void** result);
    int (*localThreadDetach)(osThread_t* handle);
    int (*localThreadCancel)(osThread_t* handle);
    void (*localThreadExit)(void* result);
    void (*localGetTimeTick)(uint32_t* seconds, uint32_t* nanoseconds);
    void (*localUsleep)(uint64_t microseconds);
} sample_osif_api_t;

int init_core_osif_api_provider(core_osif_t* record);
int init_sample_osif_api_provider(sample_osif_api_t* record);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_OSIF_CORE_H */
