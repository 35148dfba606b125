/*
 * The piggyback encoder of audio flows: every packet sent also carries copies of the (at most
 * three) packets sent just before it, and the receiving side passes a carried copy up when the
 * packet itself never arrived. Loss protection without retransmission.
 *
 * The carried copies travel in one sub-header (type 67) whose size field is one byte, so a packet
 * carries at most PBENC_MAX_BODY bytes of sub-header body; copies are evicted oldest first until
 * what a packet carries fits both that and the byte budget (the flow's payload MTU once announced,
 * which then also bounds the packet together with its copies).
 *
 * Threads: an instance belongs to its flow and is used under the flow's lock. Logging in
 * category 18.
 */
#ifndef VESSA_PBENC_H
#define VESSA_PBENC_H

#include "transport/src/ipq/ipq.h"
#include "transport/src/stats/statsApi.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PBENC_CATEGORY 18
#define PBENC_FEATURE_NUMBER 3
#define PBENC_PUBLIC_ID 4
#define PBENC_WEIGHT 6
#define PBENC_BLOCK_LIMIT 4
#define PBENC_HEADER_OVERHEAD 6
/* The largest body a sub-header with a one-byte size field can have. */
#define PBENC_MAX_BODY 253u
/* Per carried block on the wire: its length word and short base header. */
#define PBENC_BLOCK_WIRE_BYTES 4u
#define PBENC_HISTORY 8

typedef struct pbencInstance {
    pbencBlock_t* blocks; /* newest first */
    uint64_t totalBytes;
    uint64_t budget;
    uint64_t count;
    uint64_t limit;
    uint16_t egressSequence;
    uint16_t expected;
    uint64_t missing; /* bit i: packet expected - 1 - i has not been passed up */
    const stats_api_t* stats;
    statsInstance_t* flowStats;
} pbencInstance_t;

/* Receives a unit passed up (ownership passes with it). */
typedef void (*pbencPassUp_t)(void* argument, apu_t* unit);

/* A zeroed instance with the block limit and the budget; null without memory. */
pbencInstance_t* pbencCreateInstance(uint64_t budget);
/* Frees every block with its unit, then the instance. Null is ignored. */
void pbencDestroyInstance(pbencInstance_t* instance);

/* Counts the unit, serializes its attributes, keeps a copy of it as the newest block and attaches
 * the piggyback attribute with the blocks that still fit. Every failure along the way is logged
 * and the unit goes on all the same, without copies if need be: 1 always. */
int pbencEgress(pbencInstance_t* instance, vessaFlow_t* wire, apu_t* unit);

/* Counts the unit and parses its piggyback attribute. With one, passes up the carried copies of
 * packets not yet passed up and the unit itself unless it was already passed up as a copy (it is
 * then freed), and gives true. A unit without a readable piggyback attribute is passed up unchanged
 * and the result is false. */
bool pbencIngress(pbencInstance_t* instance, vessaFlow_t* wire, apu_t* unit, pbencPassUp_t passUp, void* argument);

/* Sets the byte budget (the flow's announced payload MTU). */
void pbencSetBudget(pbencInstance_t* instance, uint64_t budget);

/* Appends to destination a block for every source block in order, each sharing the source's unit
 * (one more holder). The number appended. */
uint64_t piggybackCopyBlocks(pbencBlock_t** destination, const pbencBlock_t* source);
pbencBlock_t* piggybackCreateBlock(void);
void piggybackDestroyBlock(pbencBlock_t* block, int freeUnit);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_PBENC_H */
