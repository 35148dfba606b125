/* The library error number of the public calls. It is kept per thread: the API is used by several
 * threads at once, and one thread's failure must never be reported to another. The bridge layer
 * sets the same number (threadErrno) where sockets, lists and their nodes are made. */
#include "transport/include/vessaSocket.h"

#include "transport/src/api/vessaExport.h"
#include "transport/src/bridge/threadErrno.h"

VESSA_EXPORT int* vessaErrnoLocation(void)
{
    return threadErrnoLocation();
}
