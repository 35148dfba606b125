/*
 * Gives callers the address of a zero-initialised int with thread storage duration.
 */
#include "transport/src/bridge/threadErrno.h"

static _Thread_local int s_threadErrno;

int* threadErrnoLocation(void)
{
    return &s_threadErrno;
}
