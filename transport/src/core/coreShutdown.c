#include "transport/src/core/coreShutdown.h"

// Weak, so that the core's own definitions take their place once the core is linked in.
__attribute__((weak)) coreLock_t* shutdownLock;
__attribute__((weak)) uint8_t shutdownOccurred;
