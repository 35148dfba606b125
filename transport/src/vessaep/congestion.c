#include "transport/src/vessaep/congestion.h"
#include "transport/src/log/logApi.h"
#include "transport/src/vessaep/ackPacing.h"
#include "transport/src/vessaep/recoveryCounters.h"

#include <stddef.h>
#include <string.h>

static uint32_t maxU32(uint32_t a, uint32_t b)
{
    return a > b ? a : b;
}

static uint32_t minU32(uint32_t a, uint32_t b)
{
    return a < b ? a : b;
}

int ccInit(ccBlock_t* cc, uint8_t tuneMode, uint16_t ingressMss)
{
    if (cc == NULL) {
        logApiPrintf(VESSAEP_CATEGORY, 2, "context pointer NULL in %s.\n", "ccInit");
        return 1;
    }
    logApiPrintf(VESSAEP_CATEGORY, 5, "ccInit with ccTuneMode %hhu.\n", tuneMode);
    memset(cc, 0, sizeof(*cc));
    cc->ccBeta = tuneMode == 2 ? 50 : 80;
    cc->ccKFactor = tuneMode == 2 ? 200 : 20;
    if (ingressMss == 0) {
        logApiPrintf(VESSAEP_CATEGORY, 5, "ccInit found ingressMSS=0.\n");
        ingressMss = 1500;
    }
    cc->ccMss = ingressMss;
    cc->ccCwnd = cc->ccLastMaxPrev = cc->ccLastMax = cc->ccTcpCwnd = 10u * ingressMss;
    cc->ccSsthresh = cc->ccSsthreshPrev = 9999u * ingressMss;
    return 0;
}

/* Samples the acknowledged-byte rate and answers whether the window may grow. */
static int ccGrowthAllowed(ccBlock_t* cc, uint32_t nowMs, uint32_t flightBytes, uint32_t rttUs, uint32_t ackedBytes)
{
    uint32_t mss = cc->ccMss;
    if (rttUs == 0) {
        return 1;
    }
    if (cc->ccRateStart == 0) {
        cc->ccRateStart = nowMs != 0 ? nowMs : 1;
        cc->ccRateBytes = 0;
    } else {
        cc->ccRateBytes += ackedBytes;
        uint32_t elapsed = nowMs - cc->ccRateStart;
        if ((uint64_t)elapsed * 1000u > 2u * (uint64_t)rttUs) {
            uint64_t rate = ((uint64_t)cc->ccRateBytes * 1000u / elapsed) >> 10;
            cc->ccMaxRate = maxU32(cc->ccMaxRate, rate > UINT32_MAX ? UINT32_MAX : (uint32_t)rate);
            cc->ccRateStart = nowMs;
            cc->ccRateBytes = 0;
        }
    }
    if (cc->ccMaxRate == 0) {
        return 1;
    }
    /* The window's rate in whole KiB per second, as the sample is kept: the window over the time
     * its bytes take to be acknowledged, the round trip and the receiver's acknowledgement hold
     * (it answers once a run of segments, or at its timer), at the best measured rate. Over the
     * round trip alone a window of a few runs of segments on a short path would read 20 % ahead
     * of what it carries with no queue anywhere, and the brake would hold it there for good. */
    uint64_t holdUs = (uint64_t)ACK_DELAY_SEGMENTS * mss * 1000000u / ((uint64_t)cc->ccMaxRate << 10);
    if (holdUs > (uint64_t)CC_ACK_HOLD_MAX_MS * 1000u) {
        holdUs = (uint64_t)CC_ACK_HOLD_MAX_MS * 1000u;
    }
    uint64_t windowRate = ((uint64_t)maxU32(cc->ccCwnd, flightBytes) * 1000000u / (rttUs + holdUs)) >> 10;
    return windowRate * 100u <= (uint64_t)cc->ccMaxRate * 120u;
}

static void ccCongestionAvoidance(ccBlock_t* cc, uint32_t nowMs, uint32_t ackedBytes)
{
    uint32_t mss = cc->ccMss;
    if (cc->ccCwnd < 5u * mss) {
        logApiPrintf(VESSAEP_CATEGORY, 5, "ccUpdate: congestion window %u below the minimum allowed.\n", cc->ccCwnd);
        cc->ccCwnd = cc->ccSsthresh = 5u * mss;
    }
    if (cc->ccEpochStart == 0) {
        /* A clock reading of 0 would look like no epoch: start it a millisecond later. */
        cc->ccEpochStart = nowMs != 0 ? nowMs : 1;
        cc->ccTcpCwnd = cc->ccCwnd;
        cc->ccAckCount = 0;
        uint32_t k;
        if (mss == 0) {
            logApiPrintf(VESSAEP_CATEGORY, 5, "ccCalculate found ingressMSS=0.\n");
            k = 100;
        } else {
            uint64_t product = (uint64_t)(cc->ccCwnd / mss) * cc->ccKFactor;
            k = product * 100u < 10100u ? 100u : product * 100u > 999999u ? 10000u : (uint32_t)product;
        }
        cc->ccK = k;
        if (cc->ccLastMax > cc->ccCwnd) {
            cc->ccOrigin = cc->ccLastMax;
            cc->ccTimeOffset = 0;
        } else {
            cc->ccOrigin = cc->ccCwnd;
            cc->ccTimeOffset = k;
        }
        return;
    }
    /* 64-bit so that an epoch of more than a minute does not wrap the cube; a plateau below the
     * threshold (after an undo) gives a flat curve rather than a wrapped one. */
    uint64_t t = (uint64_t)(nowMs - cc->ccEpochStart) + cc->ccTimeOffset;
    uint64_t k = cc->ccK;
    uint64_t d = t >= k ? t - k : k - t;
    uint64_t height = cc->ccOrigin > cc->ccSsthresh ? cc->ccOrigin - cc->ccSsthresh : 0;
    uint64_t delta = ((d * d / k) * d / k) * height / k;
    uint64_t target = t >= k ? cc->ccOrigin + delta : (delta < cc->ccOrigin ? cc->ccOrigin - delta : 0);
    uint32_t increment = 0;
    if (target > cc->ccCwnd) {
        uint32_t segments = cc->ccCwnd / mss;
        uint64_t grow = (target - cc->ccCwnd) / (segments != 0 ? segments : 1u);
        increment = grow > mss ? mss : (uint32_t)grow;
    }
    cc->ccCwnd += increment;
    cc->ccAckCount += ackedBytes;
    if (cc->ccAckCount > cc->ccTcpCwnd) {
        cc->ccAckCount -= cc->ccTcpCwnd;
        cc->ccTcpCwnd += mss;
    }
    cc->ccCwnd = maxU32(cc->ccCwnd, cc->ccTcpCwnd);
}

static void ccSaveBeforeReduction(ccBlock_t* cc, uint32_t flightBytes)
{
    cc->ccLastMaxPrev = cc->ccLastMax;
    cc->ccLastMax = minU32(cc->ccCwnd, flightBytes);
    cc->ccSsthreshPrev = cc->ccSsthresh;
    cc->ccAckCount = cc->ccEpochStart = cc->ccK = cc->ccOrigin = cc->ccTimeOffset = 0;
}

int ccUpdate(ccBlock_t* cc, uint32_t nowMs, uint32_t* cwndOut, uint32_t flightBytes, uint32_t rttUs,
             uint32_t ackedBytes, int event)
{
    if (cc == NULL || cwndOut == NULL) {
        logApiPrintf(VESSAEP_CATEGORY, 2, "context pointer NULL in %s.\n", "ccUpdate");
        return 1;
    }
    if (event < CC_EVENT_ACK || event > CC_EVENT_TIMEOUT) {
        logApiPrintf(VESSAEP_CATEGORY, 2, "Unknown congestion event in %s.\n", "ccUpdate");
        return 1;
    }
    int growth = ccGrowthAllowed(cc, nowMs, flightBytes, rttUs, ackedBytes);
    uint32_t mss = cc->ccMss;
    switch (event) {
    case CC_EVENT_ACK:
        if ((uint64_t)cc->ccCwnd >= 50u * (uint64_t)mss + flightBytes) {
            if (ackedBytes != 0) {
                vessaepRecoveryCount(VESSAEP_RC_GROWTH_HELD_AHEAD, 1);
            }
            break;
        }
        if (cc->ccCwnd <= cc->ccSsthresh) {
            uint32_t grow = minU32(2u * mss, ackedBytes);
            cc->ccCwnd += grow;
            cc->ccTcpCwnd = cc->ccCwnd;
            if (grow != 0) {
                vessaepRecoveryCount(VESSAEP_RC_SLOW_START_GROWTH_BYTES, grow);
            }
        } else if (growth) {
            uint32_t before = cc->ccCwnd;
            ccCongestionAvoidance(cc, nowMs, ackedBytes);
            if (cc->ccCwnd > before) {
                vessaepRecoveryCount(VESSAEP_RC_AVOIDANCE_GROWTH_BYTES, cc->ccCwnd - before);
            }
        } else if (ackedBytes != 0) {
            vessaepRecoveryCount(VESSAEP_RC_GROWTH_HELD_BY_BRAKE, 1);
        }
        break;
    case CC_EVENT_UNDO:
        cc->ccCwnd = maxU32(cc->ccCwnd, cc->ccLastMax);
        cc->ccSsthresh = maxU32(cc->ccSsthresh, cc->ccSsthreshPrev);
        break;
    case CC_EVENT_LOSS: {
        ccSaveBeforeReduction(cc, flightBytes);
        uint32_t window = maxU32((uint32_t)((uint64_t)cc->ccBeta * cc->ccLastMax / 100u), 5u * mss);
        cc->ccCwnd = cc->ccSsthresh = cc->ccTcpCwnd = window;
        break;
    }
    default:
        ccSaveBeforeReduction(cc, flightBytes);
        cc->ccCwnd = cc->ccSsthresh = cc->ccTcpCwnd = 10u * mss;
        break;
    }
    *cwndOut = cc->ccCwnd;
    return 0;
}

uint32_t pepCalcRtoMs(int hasRtt, uint32_t rttUs, uint32_t rttVarUs)
{
    if (!hasRtt) {
        return PEP_RTO_INITIAL_MS;
    }
    uint64_t t = (uint64_t)maxU32((uint32_t)minU32(rttVarUs, UINT32_MAX / 4u) * 4u, 10000u) + rttUs;
    if (t <= 999999u) {
        return PEP_RTO_MIN_MS;
    }
    if (t >= 10001000u) {
        return PEP_RTO_MAX_MS;
    }
    return (uint32_t)(t / 1000u);
}

uint32_t pepBackoffRtoMs(uint32_t rtoMs)
{
    return rtoMs >= PEP_RTO_BACKOFF_MAX_MS / 2u ? PEP_RTO_BACKOFF_MAX_MS : 2u * rtoMs;
}
