/*
 * Wait sets: the descriptor waits of the bridge threads. A wait set watches many descriptors for
 * readability, level-triggered, each with the caller's user data; a single descriptor is waited on
 * without a set.
 *
 * A set belongs to one thread: create, add, wait and close it there. Closing a set does not close
 * the watched descriptors; the caller owns them and must remove or stop watching them before
 * closing them. Nothing here throws or logs; failures return -1 with errno set.
 */
#ifndef VESSA_WAIT_SET_H
#define VESSA_WAIT_SET_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct waitSet waitSet_t;

/* Event flags: the descriptor is readable; its peer closed it or it reached end of file; the
 * registration reported an error (the error number is in the event). */
enum { WAIT_EVENT_READABLE = 1u, WAIT_EVENT_EOF = 2u, WAIT_EVENT_ERROR = 4u };

typedef struct waitEvent {
    void* userData;
    uint32_t flags;
    int error;
} waitEvent_t;

/* A new empty set, or null with errno set. */
waitSet_t* waitSetCreate(void);
/* Releases the set; null is ignored. */
void waitSetClose(waitSet_t* set);
/* Watches the descriptor for readability with the user data; 0, or -1 (EEXIST when it is watched
 * already, EBADF for a closed descriptor). */
int waitSetAddReadable(waitSet_t* set, int fd, void* userData);
/* Watches the descriptor edge-triggered: a wait reports it once each time it is written (or, on
 * adding, once when it is readable already), not for as long as it stays readable. For descriptors
 * that are written to wake the waiter and never drained; 0 or -1 as above. */
int waitSetAddEdgeReadable(waitSet_t* set, int fd, void* userData);
/* Stops watching the descriptor; 0, or -1 (ENOENT when it was not watched). */
int waitSetRemove(waitSet_t* set, int fd);
/* Waits for up to maxEvents ready descriptors, at most timeoutMs milliseconds (negative: without
 * limit). Returns the count filled in (0 on time-out) or -1; EINTR is returned to the caller, who
 * decides whether to wait again. */
int waitSetWait(waitSet_t* set, waitEvent_t* events, int maxEvents, int timeoutMs);

/* Waits for one descriptor to become readable: 1 ready (flags filled in when given), 0 time-out,
 * -1 failure. EINTR is retried within the time-out. */
int waitForReadable(int fd, int timeoutMs, uint32_t* flags);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_WAIT_SET_H */
