/*
 * Signal handles: the one wake-up primitive of the bridge layer. A handle can be raised, cleared
 * and waited on, and is backed by a descriptor so that a multi-descriptor wait can watch it too
 * (getHandlerWaitDescriptor, always for readability).
 *
 * Types: 0 the object's own descriptor (the object's first field is an int descriptor; raising does
 * nothing); 1 pulse and 2 control, which count raises, each raise consumed by one clear or one
 * wait; 3 level, raised by a byte and watched without being consumed; 4 two-state, a level flag
 * that any number of raises set and one clear lowers, starting lowered. The value of a raise of
 * types 1 to 3 travels with it: SIGNAL_VALUE_EVENT, or SIGNAL_VALUE_ABORT when the socket closes.
 *
 * The level and two-state types keep their state in memory: a raise or clear that no thread waits
 * for costs no system call, and their descriptor is kept in step only once its number is handed out.
 *
 * Any thread may raise, clear and wait; a handle is freed by its owner once nothing waits on it.
 * Failures are logged in category 0.
 */
#ifndef VESSA_SIGNAL_HANDLER_H
#define VESSA_SIGNAL_HANDLER_H

#include <stdint.h>
#include <sys/time.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    SIGNAL_TYPE_DESCRIPTOR = 0,
    SIGNAL_TYPE_PULSE = 1,
    SIGNAL_TYPE_CONTROL = 2,
    SIGNAL_TYPE_LEVEL = 3,
    SIGNAL_TYPE_BINARY = 4
};

enum { SIGNAL_VALUE_EVENT = 0, SIGNAL_VALUE_ABORT = 1 };

typedef struct signalHandler signalHandler_t;

/* Checks at start-up that the two-state signal behaves as a level flag; false makes the bridge
 * start-up fail. */
int initSignalHandler(void);
int shutdownSignalHandler(void);

/* A new handle of the type for the object, or null (logged). The third argument is not used. */
signalHandler_t* allocSignalHandlerForObj(void* object, uint32_t type, void* unused);
/* Closes the handle's descriptors and frees it; 0. Null is ignored. */
int freeSignalHandlerFor(signalHandler_t* handle);
void invalidateSignalHandler(signalHandler_t* handle);

/* Raises the handle: 1 on success, -1 on failure (a full pipe of unconsumed raises) and for type 0. */
int signalFor(signalHandler_t* handle, uint8_t value);
/* Clears one raise. Types 1-3: the raised value, 0 at end of file, -1 when nothing was raised;
 * type 4: 0, or -1 on failure; type 0: 0. */
int clearSignal(signalHandler_t* handle);
/* Waits for the handle: 1 when raised, 0 on time-out, -1 on failure. A null time-out waits without
 * limit. For types 0 to 2 the raise is consumed and the clear's result goes to value (when given). */
int waitForSingleReadHandle(signalHandler_t* handle, const struct timeval* timeout, int* value);

/* The type, or all ones for null; the object, or null. */
uint32_t getHandlerType(const signalHandler_t* handle);
void* getHandlerObject(const signalHandler_t* handle);
/* The descriptor that becomes readable while the handle is raised, or -1 for null. */
int getHandlerWaitDescriptor(const signalHandler_t* handle);
/* For the level and two-state types: a descriptor that is written each time the lowered handle is
 * raised and never drained, for an edge-triggered wait (waitSetAddEdgeReadable), so neither a
 * clear nor a raise of a raised handle costs a system call. Its waiter reads the handle's state
 * itself (queueTakeBatch lowers it and raises it again while items are left). A handle is watched
 * one way only: whichever accessor comes first decides. Other types: as getHandlerWaitDescriptor. */
int getHandlerEdgeDescriptor(const signalHandler_t* handle);

/* The sleep state of one thread that watches edge descriptors. A raise of a lowered handle that
 * names its watcher (getHandlerEdgeDescriptorFor) writes the descriptor only while the watcher is
 * asleep or about to be; while it runs, the raise is only counted here, and the watcher looks for
 * its raised handles (signalIsRaised) before it sleeps. So a busy thread is never woken, and a
 * hand-off to it costs no system call. Zeroed before first use; outlives every handle that names
 * it. Only its own thread calls signalWatcherMaySleep and signalWatcherAwake. */
typedef struct signalWatcher {
    uint32_t state; // bit 0: asleep; the bits above count the raises it was not woken for
} signalWatcher_t;

/* As getHandlerEdgeDescriptor, and the handle's raises follow the watcher's sleep state from now
 * on (the first watcher named stays). A raise from before the hand-out is written. */
int getHandlerEdgeDescriptorFor(const signalHandler_t* handle, signalWatcher_t* watcher);
/* The watcher's thread, before it waits: 1 when it may block (every raise from now on writes its
 * descriptor); 0 when handles were raised unannounced since the last call, and then it stays
 * awake: it waits without blocking and serves each of its handles that signalIsRaised reports. */
int signalWatcherMaySleep(signalWatcher_t* watcher);
/* The watcher's thread, once its wait returned: raises are only counted again. */
void signalWatcherAwake(signalWatcher_t* watcher);
/* Whether a level or two-state handle is raised now (other types: 0). Any thread; lock-free. */
int signalIsRaised(const signalHandler_t* handle);

/* Between these two calls the calling thread's raises of level and two-state handles wake the
 * threads already asleep on them only at signalFlushWakes, once for a whole batch of items; a
 * waiter that has not gone to sleep yet still sees each raise at once, and descriptors follow the
 * state as before. The caller keeps the raised handles' owners alive until the flush (it holds
 * their flow's lock). Not nested. */
void signalDeferWakes(void);
void signalFlushWakes(void);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_SIGNAL_HANDLER_H */
