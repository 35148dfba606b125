/*
 * In-memory vessaGetStats and vessaClearStats that serve a record set by the test, with call
 * counters and a failure switch. The state is static and unlocked, so it carries over between
 * tests until fakeVessaReset.
 */
#include "FakeVessaSocket.h"

#include <errno.h>
#include <string.h>

static vessaStats g_stats;
static int g_failing;
static int g_getCalls;
static int g_clearCalls;
/* -1 means no call yet, as it is outside the levels that vessaGetStats accepts. */
static int g_lastLevel = -1;

void fakeVessaSetStats(const vessaStats* stats)
{
    g_stats = *stats;
}
void fakeVessaSetFailing(int failing)
{
    g_failing = failing;
}
int fakeVessaGetCalls(void)
{
    return g_getCalls;
}
int fakeVessaClearCalls(void)
{
    return g_clearCalls;
}
int fakeVessaLastLevel(void)
{
    return g_lastLevel;
}

void fakeVessaReset(void)
{
    memset(&g_stats, 0, sizeof g_stats);
    g_failing = 0;
    g_getCalls = 0;
    g_clearCalls = 0;
    g_lastLevel = -1;
}

int vessaGetStats(vessaStats* record, vessaStats_level_e level)
{
    /* Counted and noted before the checks, so failed calls show up too. */
    ++g_getCalls;
    g_lastLevel = (int)level;
    if (g_failing || record == NULL || (int)level > VESSA_STATS_ALL || (int)level < 0) {
        errno = EINVAL;
        return -1;
    }
    const unsigned char* from = (const unsigned char*)&g_stats;
    unsigned char* to = (unsigned char*)record;
    /* Copies just the bytes of the requested level; the rest of the caller's record keeps its old
       content. */
    if (level == VESSA_STATS_BASIC || level == VESSA_STATS_ALL) {
        memcpy(to, from, VESSA_STATS_BASIC_BYTES);
    }
    if (level == VESSA_STATS_ADVANCED || level == VESSA_STATS_ALL) {
        memcpy(to + VESSA_STATS_ADVANCED_OFFSET, from + VESSA_STATS_ADVANCED_OFFSET,
               sizeof(vessaStats) - VESSA_STATS_ADVANCED_OFFSET);
    }
    return 0;
}

int vessaClearStats(void)
{
    ++g_clearCalls;
    if (g_failing) {
        errno = EINVAL;
        return -1;
    }
    /* Clears the figures but leaves the call counters and the last level alone. */
    memset(&g_stats, 0, sizeof g_stats);
    return 0;
}
