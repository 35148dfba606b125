/*
 * The bridge layer's error number of the calling thread (the library error that the public calls
 * report). Each thread has its own, so one thread's failure is never reported to another.
 */
#ifndef VESSA_THREAD_ERRNO_H
#define VESSA_THREAD_ERRNO_H

#ifdef __cplusplus
extern "C" {
#endif

enum { THREAD_ERRNO_INIT = 1, THREAD_ERRNO_LOCK = 2, THREAD_ERRNO_NOMEM = 5 };

int* threadErrnoLocation(void);

#define threadErrno (*threadErrnoLocation())

#ifdef __cplusplus
}
#endif

#endif /* VESSA_THREAD_ERRNO_H */
