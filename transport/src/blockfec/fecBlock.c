/*
 * Builds XOR parity over the data units of a block and turns such parity back into units that were
 * lost. A unit is one record with its payload behind it, unless the bytes are borrowed from the
 * caller or have moved to a heap block; copying, resizing and freeing tell these cases apart by
 * the borrowed flag and the payload's address. Generation and recovery read the same equations and
 * share one XOR step, which also covers length, index byte and base word, so a restored unit
 * regains its header fields along with its bytes.
 */
#include "transport/src/blockfec/fecBlock.h"
#include "transport/src/blockfec/fecXor.h"
#include "transport/src/log/logApi.h"
#include "transport/src/mempool/mempool.h"

#include <stdlib.h>
#include <string.h>

// Works on the distance modulo 2^24, so the order survives the wrap: with current 0xFFFFFF, block
// 2 is 3 ahead and counts as newer.
fecBlockOrder_t fecBlockCompare(uint32_t block, uint32_t current)
{
    uint32_t ahead = (block - current) & FEC_BLOCK_MASK;
    if (ahead == 0) {
        return FEC_BLOCK_CURRENT;
    }
    // A distance of exactly half the number space still counts as newer; anything beyond it lies
    // behind the current block.
    if (ahead <= 0x800000u) {
        return FEC_BLOCK_NEWER;
    }
    // With current 0, block 0xFFFFFF is 1 behind and therefore the previous block.
    if (((current - block) & FEC_BLOCK_MASK) == 1) {
        return FEC_BLOCK_PREVIOUS;
    }
    return FEC_BLOCK_OLDER;
}

// The address doubles as an ownership test: a payload found anywhere else is either borrowed or a
// separate heap block.
static uint8_t* inlinePayload(fecUnit_t* unit)
{
    return (uint8_t*)(unit + 1);
}

/* A record and its payload in one block; the payload is not cleared except for one spare byte at
 * its end, so that an empty payload still has a buffer to point at. */
static fecUnit_t* fecUnitAllocate(uint32_t payloadSize)
{
    size_t bytes = sizeof(fecUnit_t) + payloadSize + 1u;
    fecUnit_t* unit = noapiMempoolGet(MEMPOOL_BY_SIZE, bytes, 0);
    uint8_t fromPool = unit != NULL;
    if (unit == NULL) {
        unit = malloc(bytes);
        if (unit == NULL) {
            return NULL;
        }
    }
    memset(unit, 0, sizeof(*unit));
    unit->payload = inlinePayload(unit);
    unit->payload[payloadSize] = 0;
    unit->payloadSize = payloadSize;
    unit->payloadCapacity = payloadSize;
    // fecUnitFree picks the matching release call from this flag, so it must describe this very
    // record and is not taken over from another unit.
    unit->fromPool = fromPool;
    return unit;
}

/* A data unit's header fields, with room for `room` payload bytes of its own. */
static fecUnit_t* newDataUnit(uint32_t block, uint8_t index, uint16_t baseWord, uint32_t length, uint32_t room)
{
    // Checked before the cast to 16 bits below, which would cut a longer length short.
    if (length >= FEC_MAX_UNIT_SIZE) {
        return NULL;
    }
    fecUnit_t* unit = fecUnitAllocate(room);
    if (unit == NULL) {
        return NULL;
    }
    unit->kind = FEC_KIND_DATA;
    unit->block = block & FEC_BLOCK_MASK;
    unit->indexByte = index;
    unit->baseWord = baseWord;
    unit->length = (uint16_t)length;
    return unit;
}

fecUnit_t* fecUnitNewData(uint32_t block, uint8_t index, uint16_t baseWord, const uint8_t* payload, uint32_t length)
{
    fecUnit_t* unit = newDataUnit(block, index, baseWord, length, length);
    if (unit != NULL && length > 0) {
        memcpy(unit->payload, payload, length);
    }
    return unit;
}

fecUnit_t* fecUnitBorrowData(uint32_t block, uint8_t index, uint16_t baseWord, const uint8_t* payload, uint32_t length)
{
    // Room 0 leaves only the spare byte behind the record. An empty payload stays on that byte and
    // is not marked borrowed, so fecUnitKeep hands such a unit back as it is.
    fecUnit_t* unit = newDataUnit(block, index, baseWord, length, 0);
    if (unit != NULL && length > 0) {
        // Only read: a unit that is kept gets its own copy first (fecUnitKeep).
        unit->payload = (uint8_t*)(uintptr_t)payload;
        unit->payloadSize = length;
        unit->borrowed = 1;
    }
    return unit;
}

fecUnit_t* fecUnitKeep(fecUnit_t* unit)
{
    if (!unit->borrowed) {
        return unit;
    }
    fecUnit_t* own = fecUnitCopy(unit);
    if (own != NULL) {
        fecUnitFree(unit);
    }
    return own;
}

fecUnit_t* fecUnitCopy(const fecUnit_t* unit)
{
    fecUnit_t* copy = fecUnitAllocate(unit->payloadSize);
    if (copy == NULL) {
        return NULL;
    }
    // The struct assignment overwrites the fields that describe the new record's own memory, so
    // they are saved first and put back. Otherwise the copy would point at the source's payload,
    // and freeing the copy would go for memory it does not own.
    fecUnit_t own = *copy;
    *copy = *unit;
    copy->payload = own.payload;
    copy->payloadCapacity = own.payloadCapacity;
    copy->fromPool = own.fromPool;
    copy->borrowed = 0;
    memcpy(copy->payload, unit->payload, unit->payloadSize);
    return copy;
}

void fecUnitFree(fecUnit_t* unit)
{
    if (unit == NULL) {
        return;
    }
    // A payload behind the record goes with it and a borrowed one is left alone. The heap block
    // from fecUnitSetSize needs its own free, even when the record came from the pool.
    if (unit->payload != inlinePayload(unit) && !unit->borrowed) {
        free(unit->payload);
    }
    if (unit->fromPool) {
        noapiMempoolPut(unit);
    } else {
        free(unit);
    }
}

uint32_t fecUnitGetSize(const fecUnit_t* unit, int withHeader)
{
    uint32_t header = unit->kind == FEC_KIND_PARITY ? FEC_PARITY_HEADER_BYTES : FEC_DATA_HEADER_BYTES;
    return unit->payloadSize + (withHeader ? header : 0u);
}

int fecUnitSetSize(fecUnit_t* unit, uint32_t size, int withHeader)
{
    if (withHeader) {
        uint32_t header;
        if (unit->kind == FEC_KIND_DATA) {
            header = FEC_DATA_HEADER_BYTES;
        } else if (unit->kind == FEC_KIND_PARITY) {
            header = FEC_PARITY_HEADER_BYTES;
        } else {
            logApiPrintf(BLOCKFEC_CATEGORY, 2, "fecApuSetSize() invalid apu size!\n");
            return FEC_ERROR;
        }
        // The size is unsigned, so a value below the header would wrap to a huge number in the
        // subtraction.
        if (size < header) {
            logApiPrintf(BLOCKFEC_CATEGORY, 2, "fecApuSetSize() invalid apu size!\n");
            return FEC_ERROR;
        }
        size -= header;
    }
    // The limit applies to the bare payload: a data unit of 65529 bytes with its header passes,
    // since 65522 remain.
    if (size >= FEC_MAX_UNIT_SIZE) {
        logApiPrintf(BLOCKFEC_CATEGORY, 2, "fecApuSetSize() refusing to up-size a apu!\n");
        return FEC_ERROR;
    }
    if (size > unit->payloadCapacity) {
        // Outgrown: the payload moves to a block of its own.
        uint8_t* grown = malloc(size + 1u);
        if (grown == NULL) {
            return FEC_ERROR;
        }
        memcpy(grown, unit->payload, unit->payloadSize);
        if (unit->payload != inlinePayload(unit) && !unit->borrowed) {
            free(unit->payload);
        }
        unit->borrowed = 0;
        unit->payload = grown;
        unit->payloadCapacity = size;
    }
    // Shrinking leaves old bytes in the buffer, so growing again has to clear them: from 40 back
    // to 60, bytes 40 to 59 and the spare byte at 60 become zero.
    if (size > unit->payloadSize) {
        memset(unit->payload + unit->payloadSize, 0, size + 1u - unit->payloadSize);
    }
    unit->payloadSize = size;
    unit->length = (uint16_t)size;
    return FEC_OK;
}

int fecUnitXor(fecUnit_t* target, const fecUnit_t* source)
{
    // A shorter source counts as padded with zeros up to the target's size, which is why the
    // target must not be the shorter one. The test precedes every change, so a refusal leaves the
    // target intact.
    if ((target->kind == FEC_KIND_PARITY && source->kind == FEC_KIND_PARITY) ||
        target->payloadSize < source->payloadSize) {
        logApiPrintf(BLOCKFEC_CATEGORY, 2, "fecApuXOR() error!!!\n");
        return FEC_BAD_FLAGS;
    }
    target->length ^= source->length;
    target->indexByte ^= source->indexByte;
    target->baseWord ^= source->baseWord;
    fecXorInto(target->payload, source->payload, source->payloadSize);
    return FEC_OK;
}

// Unit 0 sits in the top bit: 0xA0000000 covers units 0 and 2.
static int fecEquationHas(uint32_t equation, unsigned index)
{
    return (equation >> (31u - index)) & 1u;
}

int fecBlockGenerateParity(const fecCode_t* code, uint32_t block, fecUnit_t* const* data, fecUnit_t** parity)
{
    // This exit leaves parity[] untouched rather than filled with nulls, so its entries mean
    // something only after a result of 0 or more.
    if (fecGenCodeValidate(code) != FEC_OK) {
        logApiPrintf(BLOCKFEC_CATEGORY, 0, "Failed code validation, no fec generated %s\n", "fecEncGenFEC");
        return -FEC_BAD_CODE;
    }
    int made = 0;
    for (unsigned j = 0; j < code->m; ++j) {
        parity[j] = NULL;
        uint32_t equation = fecGenGetEquation(code, j);
        int longest = -1;
        int missing = 0;
        for (unsigned i = 0; i < code->k; ++i) {
            if (!fecEquationHas(equation, i)) {
                continue;
            }
            if (data[i] == NULL) {
                missing = 1;
            } else if (longest < 0 || data[i]->payloadSize > data[longest]->payloadSize) {
                longest = (int)i;
            }
        }
        // Starting from the longest covered unit makes the other XORs fit and already brings in
        // its header fields, so the loop below skips it. Payloads of 100, 40 and 70 bytes give a
        // 100-byte parity with length field 100 ^ 40 ^ 70 = 10. A gap among the covered units
        // rules out this parity alone.
        fecUnit_t* unit = (missing || longest < 0) ? NULL : fecUnitCopy(data[longest]);
        if (unit == NULL) {
            logApiPrintf(BLOCKFEC_CATEGORY, 2, "new_fec_apu was null %s\n", "fecEncGenFEC");
            continue;
        }
        unit->kind = FEC_KIND_PARITY;
        int failed = 0;
        for (unsigned i = 0; i < code->k && !failed; ++i) {
            if ((int)i != longest && fecEquationHas(equation, i) && fecUnitXor(unit, data[i]) != FEC_OK) {
                failed = 1;
            }
        }
        if (failed) {
            logApiPrintf(BLOCKFEC_CATEGORY, 2, "FECGEN FEC_FEC APU_XOR returned ERROR\n");
            fecUnitFree(unit);
            continue;
        }
        unit->code = *code;
        unit->code.family = code->family;
        // Recovery looks up the equation by this number, not by the unit's place in the array.
        unit->parityIndex = (uint8_t)j;
        unit->block = block & FEC_BLOCK_MASK;
        parity[j] = unit;
        ++made;
    }
    return made;
}

/* Restores the one data unit parity j's equation misses; 1 when restored, 0 when the parity does
 * not cover exactly one missing unit, -1 on a corrupt or unusable parity. */
static int fecRecoverOne(const fecCode_t* code, uint32_t block, fecUnit_t** data, const fecUnit_t* parity)
{
    uint32_t equation = fecGenGetEquation(code, parity->parityIndex);
    int missing = -1;
    for (unsigned i = 0; i < code->k; ++i) {
        if (fecEquationHas(equation, i) && data[i] == NULL) {
            // With two gaps the XOR would yield a mix of both units, so this parity has to wait
            // until another one fills one of them.
            if (missing >= 0) {
                return 0;
            }
            missing = (int)i;
        }
    }
    if (missing < 0) {
        return 0;
    }
    // The XOR runs in a copy, so the caller's parity stays usable. Taking out the units present
    // leaves the missing one: for lengths 100, 40 and 70 with the second lost, 10 ^ 100 ^ 70 = 40.
    fecUnit_t* unit = fecUnitCopy(parity);
    if (unit == NULL) {
        return -1;
    }
    unit->kind = FEC_KIND_DATA;
    for (unsigned i = 0; i < code->k; ++i) {
        if (fecEquationHas(equation, i) && (int)i != missing && fecUnitXor(unit, data[i]) != FEC_OK) {
            fecUnitFree(unit);
            return -1;
        }
    }
    /* What the XOR leaves must be the missing unit itself: a length beyond the parity's payload or
     * another index means the parity (or a data unit) was not what the header said. */
    if (unit->length > unit->payloadSize || (unit->indexByte & FEC_INDEX_MASK) != (unsigned)missing) {
        logApiPrintf(BLOCKFEC_CATEGORY, 2, "fecDecGenDecode: restored unit of block %u index %d is inconsistent\n",
                     (unsigned)block, missing);
        fecUnitFree(unit);
        return -1;
    }
    unit->payloadSize = unit->length;
    unit->block = block & FEC_BLOCK_MASK;
    unit->parityIndex = 0;
    memset(&unit->code, 0, sizeof(unit->code));
    data[missing] = unit;
    return 1;
}

int fecBlockRecover(const fecCode_t* code, uint32_t block, fecUnit_t** data, fecUnit_t* const* parity)
{
    if (fecGenCodeValidate(code) != FEC_OK) {
        logApiPrintf(BLOCKFEC_CATEGORY, 2, "%s bailing due to invalid code \n", "fecDecGenDecode");
        return -1;
    }
    int restored = 0;
    int progress = 1;
    // A restored unit can make another parity usable, hence the repeated passes. With equations
    // {0,1}, {0,2}, {2,3}, {1,3} and only unit 3 present, the first pass restores 2 and then 1,
    // the second restores 0. Each further pass needs a restored unit, so the loop ends.
    while (progress) {
        progress = 0;
        unsigned present = 0;
        for (unsigned i = 0; i < code->k; ++i) {
            present += data[i] != NULL;
        }
        if (present == code->k) {
            break;
        }
        for (unsigned j = 0; j < code->m; ++j) {
            if (parity[j] == NULL || parity[j]->parityIndex >= code->m) {
                continue;
            }
            // A parity that fails (-1) is passed over like one that is of no use yet, and the rest
            // are still tried. A duplicate parity does no harm: once the gap is filled it finds
            // nothing missing.
            int result = fecRecoverOne(code, block, data, parity[j]);
            if (result > 0) {
                ++restored;
                progress = 1;
            }
        }
    }
    return restored;
}
