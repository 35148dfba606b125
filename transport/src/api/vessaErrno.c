/* The library error number of the public calls. It is kept per thread: the API is used by several
 * threads at once, and one thread's failure must never be reported to another. */
#include "transport/include/vessaSocket.h"

#include "transport/src/api/vessaExport.h"

static _Thread_local int t_vessaErrno;

VESSA_EXPORT int* vessaErrnoLocation(void)
{
    return &t_vessaErrno;
}
