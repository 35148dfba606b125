/*
 * The network monitor: stamps every egress unit of a flow with a 16-bit sequence number and a
 * millisecond send time (sub-header type 69), measures loss (sequence gaps) and delay variation
 * from the stamps of arriving units into the flow's statistics instance, and exchanges the
 * 48-byte statistics report with the peer inside the control channel's service report.
 *
 * Threads: a monitor instance belongs to its flow and is used under the flow's lock; the
 * configuration handlers run under the global configuration lock. Logging in category 19.
 */
#ifndef VESSA_NETMON_H
#define VESSA_NETMON_H

#include "transport/src/apu/apu.h"
#include "transport/src/dtree/dtree.h"
#include "transport/src/stats/statsApi.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define NETMON_CATEGORY 19
#define NETMON_FEATURE_NUMBER 4
#define NETMON_PUBLIC_ID 2
#define NETMON_WEIGHT 99
#define NETMON_HEADER_OVERHEAD 10
#define NETMON_REPORT_BYTES STATS_REPORT_BYTES
#define NETMON_MIN_LOG_PERIOD 5
#define NETMON_MAX_LOG_PERIOD 600

/* Per-flow state. The statistics pointers are the flow's, borrowed for the instance's life. */
typedef struct netmonInstance {
    uint16_t nextEgressSequence;
    uint16_t lastIngressSequence;
    uint16_t lastStampTime;
    uint16_t lastArrivalTime;
    uint8_t seenIngress;
    const stats_api_t* stats;
    statsInstance_t* flowStats;
} netmonInstance_t;

/* Counts the unit as sent and attaches its stamp (the next sequence number, the low 16 bits of
 * nowMs). True, or false when the stamp could not be attached (the unit still goes on). */
bool netmonStampEgress(netmonInstance_t* instance, apu_t* unit, uint32_t nowMs);

/* Counts the unit as received, parses its stamp with the flow's header service (flow = the
 * attribute context) and reports losses and the delay change. The first stamp of a flow only sets
 * the reference. 1 when a stamp was measured, 0 otherwise; the unit always goes on. */
int netmonProcessIngressRx(netmonInstance_t* instance, void* flow, apu_t* unit, uint32_t nowMs);

/* The report block for the peer, big-endian: NETMON_REPORT_BYTES written into destination, or 0
 * when capacity is smaller. */
uint32_t netmonFillNewReport(netmonInstance_t* instance, uint32_t nowUs, uint8_t* destination, uint32_t capacity);

/* Hands the peer's report block to the statistics service. A block of another length is logged
 * and refused (0); 1 when processed. */
int netmonProcessPeerReport(netmonInstance_t* instance, uint32_t nowUs, const uint8_t* block, uint64_t length);

/* How the flow-statistics handler finds a flow's monitor from the configuration context's feature
 * instance; installed by the feature. */
typedef netmonInstance_t* (*netmonInstanceAccessor_t)(void* featureInstance);
void netmonSetInstanceAccessor(netmonInstanceAccessor_t accessor);

/* Attach the handler tables to the monitor's configuration and statistics branches. 0. */
int netmonRegisterGlobalConfig(void);
int netmonRegisterFlowConfig(void);
int netmonRegisterGlobalStats(void);
int netmonRegisterFlowStats(void);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_NETMON_H */
