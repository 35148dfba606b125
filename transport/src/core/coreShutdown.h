/*
 * The core's shutdown gate as the timer service sees it: `shutdownLock` ("core shutdown lock",
 * exclusive) is held by the core while it tears its providers down and by the "Timer" thread
 * around every timer callback; `shutdownOccurred` turns 1 once the core's shutdown has begun.
 *
 * Both stay null / 0 while no core runs (modules used on their own, as in tests); the timer service
 * then runs its callbacks without the gate. Read `shutdownOccurred` with coreShutdownHasBegun.
 */
#ifndef VESSA_CORE_SHUTDOWN_H
#define VESSA_CORE_SHUTDOWN_H

#include "transport/src/os/osif.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern coreLock_t* shutdownLock;
extern uint8_t shutdownOccurred;

static inline int coreShutdownHasBegun(void)
{
    return __atomic_load_n(&shutdownOccurred, __ATOMIC_ACQUIRE) != 0;
}

#ifdef __cplusplus
}
#endif

#endif /* VESSA_CORE_SHUTDOWN_H */
