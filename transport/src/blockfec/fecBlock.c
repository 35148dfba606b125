#include "transport/src/blockfec/fecBlock.h"
#include "transport/src/log/logApi.h"

#include <stdlib.h>
#include <string.h>

fecBlockOrder_t fecBlockCompare(uint32_t block, uint32_t current)
{
    uint32_t ahead = (block - current) & FEC_BLOCK_MASK;
    if (ahead == 0) {
        return FEC_BLOCK_CURRENT;
    }
    if (ahead <= 0x800000u) {
        return FEC_BLOCK_NEWER;
    }
    if (((current - block) & FEC_BLOCK_MASK) == 1) {
        return FEC_BLOCK_PREVIOUS;
    }
    return FEC_BLOCK_OLDER;
}

static fecUnit_t* fecUnitAllocate(uint32_t payloadSize)
{
    fecUnit_t* unit = calloc(1, sizeof(*unit));
    if (unit == NULL) {
        return NULL;
    }
    /* One spare byte so that an empty payload still has a buffer to point at. */
    unit->payload = calloc(1, payloadSize + 1u);
    if (unit->payload == NULL) {
        free(unit);
        return NULL;
    }
    unit->payloadSize = payloadSize;
    return unit;
}

fecUnit_t* fecUnitNewData(uint32_t block, uint8_t index, uint16_t baseWord, const uint8_t* payload, uint32_t length)
{
    if (length >= FEC_MAX_UNIT_SIZE) {
        return NULL;
    }
    fecUnit_t* unit = fecUnitAllocate(length);
    if (unit == NULL) {
        return NULL;
    }
    unit->kind = FEC_KIND_DATA;
    unit->block = block & FEC_BLOCK_MASK;
    unit->indexByte = index;
    unit->baseWord = baseWord;
    unit->length = (uint16_t)length;
    if (length > 0) {
        memcpy(unit->payload, payload, length);
    }
    return unit;
}

fecUnit_t* fecUnitCopy(const fecUnit_t* unit)
{
    fecUnit_t* copy = fecUnitAllocate(unit->payloadSize);
    if (copy == NULL) {
        return NULL;
    }
    uint8_t* payload = copy->payload;
    *copy = *unit;
    copy->payload = payload;
    memcpy(copy->payload, unit->payload, unit->payloadSize);
    return copy;
}

void fecUnitFree(fecUnit_t* unit)
{
    if (unit != NULL) {
        free(unit->payload);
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
        if (size < header) {
            logApiPrintf(BLOCKFEC_CATEGORY, 2, "fecApuSetSize() invalid apu size!\n");
            return FEC_ERROR;
        }
        size -= header;
    }
    if (size >= FEC_MAX_UNIT_SIZE) {
        logApiPrintf(BLOCKFEC_CATEGORY, 2, "fecApuSetSize() refusing to up-size a apu!\n");
        return FEC_ERROR;
    }
    if (size > unit->payloadSize) {
        uint8_t* grown = realloc(unit->payload, size + 1u);
        if (grown == NULL) {
            return FEC_ERROR;
        }
        memset(grown + unit->payloadSize, 0, size + 1u - unit->payloadSize);
        unit->payload = grown;
    }
    unit->payloadSize = size;
    unit->length = (uint16_t)size;
    return FEC_OK;
}

int fecUnitXor(fecUnit_t* target, const fecUnit_t* source)
{
    if ((target->kind == FEC_KIND_PARITY && source->kind == FEC_KIND_PARITY) ||
        target->payloadSize < source->payloadSize) {
        logApiPrintf(BLOCKFEC_CATEGORY, 2, "fecApuXOR() error!!!\n");
        return FEC_BAD_FLAGS;
    }
    target->length ^= source->length;
    target->indexByte ^= source->indexByte;
    target->baseWord ^= source->baseWord;
    uint32_t i = 0;
    for (; i + 8 <= source->payloadSize; i += 8) {
        uint64_t a, b;
        memcpy(&a, target->payload + i, 8);
        memcpy(&b, source->payload + i, 8);
        a ^= b;
        memcpy(target->payload + i, &a, 8);
    }
    for (; i < source->payloadSize; ++i) {
        target->payload[i] ^= source->payload[i];
    }
    return FEC_OK;
}

static int fecEquationHas(uint32_t equation, unsigned index)
{
    return (equation >> (31u - index)) & 1u;
}

int fecBlockGenerateParity(const fecCode_t* code, uint32_t block, fecUnit_t* const* data, fecUnit_t** parity)
{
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
            if (missing >= 0) {
                return 0;
            }
            missing = (int)i;
        }
    }
    if (missing < 0) {
        return 0;
    }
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
            int result = fecRecoverOne(code, block, data, parity[j]);
            if (result > 0) {
                ++restored;
                progress = 1;
            }
        }
    }
    return restored;
}
