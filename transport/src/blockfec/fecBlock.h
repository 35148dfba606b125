/*
 * The block FEC codec's arithmetic on units held in memory: XOR of units, parity generation for a
 * closed block and recovery of missing data units from parity, plus the 24-bit block-number order.
 *
 * Units are owned by the caller except where a function says it allocates one; allocated units are
 * released with fecUnitFree. No function keeps a pointer it was given, except the borrowed payload of
 * fecUnitBorrowData. No locks: the encoder's and
 * decoder's own locks cover these calls.
 */
#ifndef VESSA_FEC_BLOCK_H
#define VESSA_FEC_BLOCK_H

#include "transport/src/blockfec/fecCodes.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FEC_KIND_DATA 0
#define FEC_KIND_PARITY 1
#define FEC_BLOCK_MASK 0xFFFFFFu
#define FEC_INDEX_MASK 0x3Fu
#define FEC_INDEX_OUTSIDE_BLOCK 0x40u
#define FEC_DATA_HEADER_BYTES 7u
#define FEC_PARITY_HEADER_BYTES 13u
/* Sizes from here up are refused: the header would no longer fit a 16-bit length. */
#define FEC_MAX_UNIT_SIZE 65523u

typedef struct fecUnit {
    uint8_t kind;
    uint32_t block;      /* 24 bits */
    fecCode_t code;      /* parity units: the block's code */
    uint8_t parityIndex; /* parity units: the equation this unit is */
    uint16_t length;     /* data: payload length; parity: XOR of the covered lengths */
    uint8_t indexByte;   /* data: bits 0..5 index, bit 6 outside any block; parity: XOR */
    uint16_t baseWord;   /* data: the base header's short word; parity: XOR */
    uint32_t payloadSize;
    uint8_t* payload;
    /* Where the record lives: the payload follows it in one block (from the memory pools when
     * they run, else the C library) until it outgrows payloadCapacity. */
    uint32_t payloadCapacity;
    uint8_t fromPool;
    /* The payload is the caller's bytes (fecUnitBorrowData), valid only while the call that was
     * given the unit runs: whoever keeps the unit longer keeps fecUnitKeep's copy instead. */
    uint8_t borrowed;
} fecUnit_t;

typedef enum fecBlockOrder {
    FEC_BLOCK_OLDER = 0,
    FEC_BLOCK_PREVIOUS = 1,
    FEC_BLOCK_CURRENT = 2,
    FEC_BLOCK_NEWER = 3
} fecBlockOrder_t;

/* Where block stands relative to the current block, modulo 2^24. */
fecBlockOrder_t fecBlockCompare(uint32_t block, uint32_t current);

/* A data unit with a copy of the payload (length bytes), or null when memory runs out or the
 * length is FEC_MAX_UNIT_SIZE or more. */
fecUnit_t* fecUnitNewData(uint32_t block, uint8_t index, uint16_t baseWord, const uint8_t* payload, uint32_t length);
/* A data unit that points at the payload instead of copying it: most units pass the codec without
 * joining a block (no loss to protect against, or a unit outside any block), and those need only
 * the header fields. Null under the same conditions as fecUnitNewData. */
fecUnit_t* fecUnitBorrowData(uint32_t block, uint8_t index, uint16_t baseWord, const uint8_t* payload, uint32_t length);
/* The unit with a payload of its own: the unit itself when it has one, else a copy with every
 * field and the payload's bytes, the borrowed record being freed. Null when memory runs out; the
 * unit is then left as it was. */
fecUnit_t* fecUnitKeep(fecUnit_t* unit);
fecUnit_t* fecUnitCopy(const fecUnit_t* unit);
void fecUnitFree(fecUnit_t* unit);

/* The payload length plus the sub-header's size when withHeader is set. */
uint32_t fecUnitGetSize(const fecUnit_t* unit, int withHeader);

/* Cuts or extends (with zeros) the payload to size (less the sub-header when withHeader is set) and
 * stores it in the length field. Gives FEC_ERROR for another kind, a size of FEC_MAX_UNIT_SIZE or
 * more or when memory runs out, leaving the unit as it was. */
int fecUnitSetSize(fecUnit_t* unit, uint32_t size, int withHeader);

/* XORs the source's length, index byte, base-header word and payload into the target. Refused
 * (FEC_BAD_FLAGS, logged) when both are parity units or the target's payload is the shorter. */
int fecUnitXor(fecUnit_t* target, const fecUnit_t* source);

/* Generates the code's m parity units for data[0..k-1] into parity[0..m-1] (allocated; null where a
 * parity could not be made). Gives the number made, or -FEC_BAD_CODE for an invalid code. */
int fecBlockGenerateParity(const fecCode_t* code, uint32_t block, fecUnit_t* const* data, fecUnit_t** parity);

/* Restores missing data units (null entries of data[0..k-1]) from the parity units present
 * (non-null entries of parity[0..m-1]): repeatedly, a parity whose equation misses exactly one data
 * unit gives that unit back. Restored units are allocated into data[]. A parity whose result is
 * inconsistent (a length beyond its payload, another data index) is logged and restores nothing.
 * Gives the number restored, or -1 for an invalid code. */
int fecBlockRecover(const fecCode_t* code, uint32_t block, fecUnit_t** data, fecUnit_t* const* parity);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_FEC_BLOCK_H */
