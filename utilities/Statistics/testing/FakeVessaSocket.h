/*
 * Controls of the test stand-in for libvessaSocket's statistics calls. The stand-in exports
 * vessaGetStats and vessaClearStats with the library's contract (levels, partial writes, failures
 * that write nothing) over a record the test sets.
 */
#ifndef FAKE_VESSA_SOCKET_H
#define FAKE_VESSA_SOCKET_H

#include "vessaSocket.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The figures the next vessaGetStats copies from. */
void fakeVessaSetStats(const vessaStats* stats);
/* While non-zero, both calls fail as an uninitialised library does. */
void fakeVessaSetFailing(int failing);
/* Calls made so far, and the level of the last vessaGetStats. */
int fakeVessaGetCalls(void);
int fakeVessaClearCalls(void);
int fakeVessaLastLevel(void);
void fakeVessaReset(void);

#ifdef __cplusplus
}
#endif

#endif
