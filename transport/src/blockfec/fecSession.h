/*
 * The block FEC encoder and decoder sessions of one flow: which units form a block, when a block
 * closes and how much parity it gets (encoder), and which units are passed on, in what order, when
 * a missing one is restored and when duplicates are dropped (decoder).
 *
 * A session works on fecUnit_t records (the bytes the codec protects) and carries, beside each data
 * unit, an opaque "carrier": the packet unit the caller will hand on. The session never looks into a
 * carrier; it gives each one back exactly once, through the send or deliver callback or through the
 * drop callback. A restored unit has no carrier (null): the caller builds a packet from its bytes.
 *
 * Threads: each session has its own lock, taken by every entry point, so the flow's egress and
 * ingress paths and the timer thread may call in. Callbacks run with that lock held and must not
 * call back into the same session. Results: 0 taken, non-zero as documented per call.
 */
#ifndef VESSA_FEC_SESSION_H
#define VESSA_FEC_SESSION_H

#include "transport/src/blockfec/fecBlock.h"
#include "transport/src/os/osif.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FEC_FLUSH_DISCARD 1u
#define FEC_FLUSH_CLOSE 2u
#define FEC_FLUSH_IN_ORDER 4u

/* Operating modes: 1 protects when the loss calls for it; 2 and 3 never open a block. */
#define FEC_MODE_PROTECT 1u

/* Blocks whose delivered data indices the decoder remembers to drop late duplicates. */
#define FEC_DUPLICATE_HISTORY 8

/* What a session asks of its owner. `owner` is the pointer given at creation. */
typedef struct fecSessionOps {
    /* Encoder: a unit leaves with these header fields. Data units carry the caller's carrier
     * (ownership passes on); parity units have none. The record stays the session's. */
    void (*send)(void* owner, const fecUnit_t* unit, void* carrier);
    /* Decoder: a data unit goes on towards the application; carrier as for send, null for a
     * restored unit. */
    void (*deliver)(void* owner, const fecUnit_t* unit, void* carrier);
    /* A carrier the session does not pass on (duplicate, unusable unit, discarded block). */
    void (*drop)(void* owner, void* carrier);
    void (*armTimer)(void* owner, uint32_t milliseconds);
    void (*disarmTimer)(void* owner);
    /* Statistics: a unit of `bytes` with one of the STATS_EVENT_* events. */
    void (*count)(void* owner, uint32_t event, uint32_t bytes);
} fecSessionOps_t;

typedef struct fecEncoder {
    coreLock_t* lock;
    const fecSessionOps_t* ops;
    void* owner;
    fecUnit_t* data[FEC_MAX_K];
    uint32_t dataCount;
    fecCode_t code;
    uint32_t blockTlr;
    uint32_t blockRandomLoss;
    uint8_t nextIndex;
    uint32_t block;
    /* Settings. */
    uint32_t tlr;
    uint8_t redundancyLimitM;
    uint8_t redundancyLimitPercent;
    uint32_t latencyTimeout;
    uint32_t channelType;
    uint32_t forceCode;
    uint32_t operatingMode;
    /* The loss picture the feature refreshes before every unit. */
    uint32_t percentNetworkLoss;
    uint32_t randomLoss;
    uint32_t burstLoss;
    uint8_t bursty;
    uint8_t passthrough;
} fecEncoder_t;

typedef struct fecDecoderSlot {
    uint8_t used;
    uint8_t closed; /* given up on: its remaining units are passed on as they come */
    uint32_t block;
    fecUnit_t* data[FEC_MAX_K];
    void* carrier[FEC_MAX_K];
    uint8_t passedOn[FEC_MAX_K];
    uint32_t dataCount;
    fecUnit_t* parity[FEC_MAX_M];
    uint32_t parityCount;
    fecCode_t code;
    uint8_t hasParity;
    uint8_t nextIndex;
    int highestData;
    int highestParity;
} fecDecoderSlot_t;

typedef struct fecDeliveredBlock {
    uint8_t valid;
    uint32_t block;
    uint16_t mask;
} fecDeliveredBlock_t;

typedef struct fecDecoder {
    coreLock_t* lock;
    const fecSessionOps_t* ops;
    void* owner;
    uint8_t started;
    uint32_t current;
    fecDecoderSlot_t slots[2];
    fecDeliveredBlock_t delivered[FEC_DUPLICATE_HISTORY];
    uint32_t deliveredNext;
    /* Settings. */
    uint8_t orderingProtection;
    uint32_t latencyTimeout;
} fecDecoder_t;

/* Allocate a zeroed session with its lock; 0, or FEC_ERROR when memory or the lock fails. */
int fecEncNewSession(fecEncoder_t** session, const fecSessionOps_t* ops, void* owner);
int fecDecNewSession(fecDecoder_t** session, const fecSessionOps_t* ops, void* owner);
/* Disarm the timer, discard the open blocks (their carriers through drop), free. Null is ignored. */
void fecEncDeleteSession(fecEncoder_t* session);
void fecDecDeleteSession(fecDecoder_t* session);

/* Encoder flags: FEC_FLUSH_DISCARD or FEC_FLUSH_CLOSE; anything else is logged and gives
 * FEC_BAD_FLAGS. */
int fecEncFlush(fecEncoder_t* session, uint32_t flags);
/* Decoder flags: FEC_FLUSH_DISCARD, FEC_FLUSH_CLOSE (pass on what is there, give up on the rest) or
 * FEC_FLUSH_IN_ORDER; applied to the current and the previous block. */
int fecDecFlush(fecDecoder_t* session, uint32_t flags);

/* Takes a data unit (payload, base word and bit 7 of the index byte set by the caller) and its
 * carrier; the session owns both from here on. The unit may borrow its payload from the carrier
 * (fecUnitBorrowData): a block copies it before the carrier is sent. Gives 0. */
int fecEncEncode(fecEncoder_t* session, fecUnit_t* unit, void* carrier);
/* Takes a received unit (data or parity, as its header said) and its carrier. Gives 0: the session
 * owns both and passes the carrier on or drops it. The unit may borrow its payload from the carrier:
 * a slot copies it before the carrier goes. */
int fecDecDecode(fecDecoder_t* session, fecUnit_t* unit, void* carrier);

/* The parity count the encoder gives a block of k data units under its block's loss snapshot and
 * its limits (the optimizer, capped at k, then redundancy_limit_m and redundancy_limit_percent). */
unsigned fecEncParityFor(const fecEncoder_t* session, unsigned k);

/* Process-wide counts of the encoders' work, for a reader that takes them before and after a
 * transfer: blocks closed with parity, the data units those blocks held and the parity they got,
 * units sent outside any block; and the code (k, m) and random loss (0.01 %) of the last block
 * closed. Relaxed atomics: each field is read on its own. */
typedef struct fecEncCounters {
    uint64_t protectedBlocks, protectedData, parity, passthrough;
    uint32_t lastK, lastM, lastRandomLoss;
} fecEncCounters_t;
void fecEncGetCounters(fecEncCounters_t* counters);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_FEC_SESSION_H */
