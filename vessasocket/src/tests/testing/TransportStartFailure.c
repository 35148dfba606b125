/*
 * Preloaded into a program (LD_PRELOAD) in place of the transport library's start: every
 * vessaInitialize fails as a library does that cannot set itself up, with the error number a
 * failed allocation of its threads' resources gives. The rest of the library is the real one.
 */
#include <errno.h>

__attribute__((visibility("default"))) int vessaInitialize(void)
{
    errno = ENOMEM;
    return -1;
}
