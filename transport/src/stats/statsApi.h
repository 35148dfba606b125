/*
 * The statistics service (API 16, `stats_api`, "stats_api_provider", version 1): one statistics
 * instance per flow and one global instance that adds up all flows. Features count packets into
 * a flow's instance; the network monitor builds the 48-byte report that goes to the peer
 * (fillNewReport) and hands each report from the peer back (processPeerReport), which derives
 * loss, corrected loss, burst figures, round-trip time and jitter, throughput, delay and congestion
 * indicators and adds the flow's activity to the global instance.
 *
 * Units: loss figures in basis points (1/10,000), times in microseconds (the low 32 bits of the
 * core's microsecond time stamp), rates per second. Every figure is kept in its field's width:
 * samples that do not fit are held at the field's maximum, never wrapped.
 *
 * Threads: a flow's instance is used under its flow's serialisation; the global instance is
 * updated under the service's own lock and read without it (best-effort figures). A null instance
 * is ignored by every operation. Logging in category 15.
 */
#ifndef VESSA_STATS_API_H
#define VESSA_STATS_API_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define STATS_CATEGORY 15
#define STATS_API_VERSION 1
#define STATS_REPORT_BYTES 48

/* Feature identifiers and events of the packet counters. */
enum { STATS_FEATURE_ENDPOINT = 1, STATS_FEATURE_BLOCKFEC = 2, STATS_FEATURE_NETMON = 4 };

enum {
    STATS_EVENT_FROM_APPLICATION = 0,
    STATS_EVENT_TO_APPLICATION = 1,
    STATS_EVENT_RETRANSMIT = 2,
    STATS_EVENT_REDUNDANT = 5,
    STATS_EVENT_RECOVERED = 6,
    STATS_EVENT_CONSUMED = 7,
    STATS_EVENT_PROTECTED = 8
};

/* The report exchanged with the peer, in host order here; statsReportEncode / statsReportDecode
 * give its big-endian wire form. */
typedef struct statsReport {
    uint16_t networkLoss;
    uint16_t correctedLoss;
    uint16_t burstLength;
    uint16_t burstLoss;
    uint32_t delayIndicator;
    uint32_t egressAppPackets;
    uint64_t egressAppBytes;
    uint64_t egressNetBytes;
    uint32_t egressNetPackets;
    uint32_t egressProtectedPackets;
    uint32_t timeStamp;
    uint32_t echo;
} statsReport_t;

/* An average with its deviation. */
typedef struct statsPair16 {
    uint16_t average;
    uint16_t deviation;
} statsPair16_t;

typedef struct statsPair32 {
    uint32_t average;
    uint32_t deviation;
} statsPair32_t;

/* The figures and counters of one instance. */
typedef struct statsBlock {
    statsPair16_t networkLoss;
    statsPair16_t correctedLoss;
    statsPair32_t roundTrip;
    statsPair16_t egressPacketRate;
    statsPair32_t egressByteRate;
    statsPair16_t ingressAppPacketRate;
    statsPair32_t ingressAppByteRate;
    statsPair16_t burstLength;
    statsPair16_t burstLoss;
    statsPair32_t delay;
    uint32_t unused[2];
    statsPair16_t congestion;
    /* The last raw samples. */
    uint16_t rawNetworkLoss;
    uint16_t rawCorrectedLoss;
    uint32_t rawRoundTrip;
    uint16_t rawEgressPacketRate;
    uint32_t rawEgressByteRate;
    uint16_t rawIngressAppPacketRate;
    uint32_t rawIngressAppByteRate;
    uint16_t rawBurstLength;
    uint16_t rawBurstLoss;
    uint32_t delayAccumulator;
    uint16_t rawCongestion;
    uint32_t egressAppPackets;
    uint64_t egressAppBytes;
    uint32_t egressNetPackets;
    uint64_t egressNetBytes;
    uint32_t ingressNetPackets;
    uint64_t ingressNetBytes;
    uint32_t ingressAppPackets;
    uint64_t ingressAppBytes;
    uint32_t egressProtectedPackets;
    uint32_t ingressProtectedPackets;
    uint64_t egressProtectedBytes;
    uint64_t ingressProtectedBytes;
    uint32_t lostPacketSum;
    uint32_t lossEvents;
    uint32_t egressConsumedPackets;
    uint32_t ingressConsumedPackets;
    uint32_t retransmittedPackets;
    uint32_t redundantPackets;
    uint32_t recoveredPackets;
    uint32_t congestionAccumulator;
    uint32_t lastLocalCalculation;
} statsBlock_t;

typedef struct statsInstance {
    statsBlock_t current;
    statsBlock_t snapshot;
    statsReport_t latestPeerReport;
    statsReport_t previousPeerReport;
    uint32_t peerReportReceiveTime;
    uint32_t peerTimeStamp;
} statsInstance_t;

typedef struct stats_api {
    void (*createInstance)(statsInstance_t** place);
    void (*destroyInstance)(statsInstance_t* instance);
    statsInstance_t* (*getGlobalStats)(statsInstance_t** place);
    void (*resetGlobalStats)(void);
    void (*countEgressPacket)(statsInstance_t* instance, uint16_t feature, uint32_t length, uint32_t event);
    void (*countIngressPacket)(statsInstance_t* instance, uint16_t feature, uint32_t length, uint32_t event);
    void (*reportPacketLoss)(statsInstance_t* instance, uint16_t lost);
    void (*reportPacketDelay)(statsInstance_t* instance, int32_t change);
    void (*fillNewReport)(statsInstance_t* instance, uint32_t now, statsReport_t* report);
    void (*processPeerReport)(statsInstance_t* instance, uint32_t now, const statsReport_t* report);
    uint32_t version;
} stats_api_t;

int init_stats_api_provider(stats_api_t* record);
int uninit_stats_api_provider(stats_api_t* record);
/* The registry's selector: one argument equal to the provider's version. */
int select_stats_api(void* provider, unsigned count, va_list criteria);

/* Periodic logging of the global figures: off by default, every 5th global update when on. An
 * interval below 1 logs at every update. */
void setprintPeriodicStats(int32_t on);
void setprintPeriodicStatsInterval(int32_t interval);

/* The report's wire form: every field big-endian, at the offsets of statsReport_t. */
void statsReportEncode(const statsReport_t* report, uint8_t wire[STATS_REPORT_BYTES]);
void statsReportDecode(const uint8_t wire[STATS_REPORT_BYTES], statsReport_t* report);

/* Logs the report text of an instance at a level. */
void printStatsReport(const statsInstance_t* instance, int32_t level);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_STATS_API_H */
