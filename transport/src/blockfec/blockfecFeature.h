/*
 * The block FEC pipeline feature ("blockfec", number 2, public id 3, weight 6) on data and video
 * flows: one encoder and one decoder session per flow, fed with the loss the peer reports, their
 * latency timers, and the target loss rate and operating mode as settings.
 *
 * Threads: hooks run with the flow locked (pipeline); the process-wide settings are plain words
 * written under the global configuration lock and read when a flow is created. Logging in
 * category 17.
 */
#ifndef VESSA_BLOCKFEC_FEATURE_H
#define VESSA_BLOCKFEC_FEATURE_H

#include "transport/src/blockfec/fecSession.h"
#include "transport/src/pipeline/pipeline.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define BLOCKFEC_PUBLIC_ID 3
#define BLOCKFEC_CLASS_FLAGS 0x2a
#define BLOCKFEC_HEADER_OVERHEAD 15
#define BLOCKFEC_DEFAULT_TLR 4
#define BLOCKFEC_MIN_TLR 4
#define BLOCKFEC_MAX_TLR 9999
#define BLOCKFEC_ENCODER_LATENCY_MS 100
#define BLOCKFEC_DECODER_LATENCY_MS 225

typedef struct blockfecInstance {
    uint32_t state; /* 1 once the defaults are applied */
    fecEncoder_t* encoder;
    fecDecoder_t* decoder;
    group_t* group;
    pipelineTimer_t* encoderTimer;
    pipelineTimer_t* decoderTimer;
    eventContext_t* context; /* the work in progress, for the sessions' callbacks */
} blockfecInstance_t;

/* Process-wide settings (socket options 1 and 2): stored as given; new flows take them. */
void set_global_tlr(uint32_t tlr);
uint32_t get_global_tlr(void);
void set_global_fecOperatingMode(uint32_t mode);
uint32_t get_global_fecOperatingMode(void);

/* The encoder's loss picture from the peer's report: network loss, its random part and the bursty
 * flag, which has a dead band between 20 % and 80 % burst share. */
void blockfecUpdateLossPicture(fecEncoder_t* encoder, uint16_t networkLoss, uint16_t burstLoss);

int blockFecRegisterGlobalConfig(void);
int blockFecRegisterFlowConfig(void);
int blockFecRegisterGlobalStats(void);
int blockFecRegisterFlowStats(void);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_BLOCKFEC_FEATURE_H */
