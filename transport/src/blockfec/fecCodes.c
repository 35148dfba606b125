/*
 * Holds the parity equations for each supported block shape and decides how many parity units a
 * block gets for a given loss. The choice runs from loss to level, from target loss to table
 * column, and from both to a redundancy figure scaled to the block size, to which the final step
 * adds one unit within the limit of k. The resulting k and m, with a family, form a code that is
 * validated before its equations are looked up. The tables are constant and no other state is
 * kept, so the results depend on the arguments alone.
 */
#include "transport/src/blockfec/fecCodes.h"
#include "transport/src/log/logApi.h"

#include <stddef.h>

/* Family picks the row and FEC_SLOT(k, m) the entry, which holds k, m and one 16-bit equation per
   parity unit. Data unit i is bit 15 - i: for k = 3, m = 2 the equations 0xC000 and 0xA000 cover
   units 0 and 1, and units 0 and 2. With m = 1 the single equation covers the whole block. Both
   ends of a flow must hold the same equations, because recovery applies the one named by the
   parity's index; a changed value would restore wrong bytes. */
const fecCodeEntry_t GlobalCodesArray[FEC_FAMILIES][FEC_SLOTS] = {
    /* Random_k_m */
    {
        [FEC_SLOT(1, 1)] = {1, 1, {0x8000}},
        [FEC_SLOT(2, 1)] = {2, 1, {0xC000}},
        [FEC_SLOT(2, 2)] = {2, 2, {0xC000, 0x8000}},
        [FEC_SLOT(3, 1)] = {3, 1, {0xE000}},
        [FEC_SLOT(3, 2)] = {3, 2, {0xC000, 0xA000}},
        [FEC_SLOT(3, 3)] = {3, 3, {0xC000, 0xA000, 0x6000}},
        [FEC_SLOT(4, 1)] = {4, 1, {0xF000}},
        [FEC_SLOT(4, 2)] = {4, 2, {0xC000, 0xB000}},
        [FEC_SLOT(4, 3)] = {4, 3, {0xC000, 0xB000, 0x6000}},
        [FEC_SLOT(4, 4)] = {4, 4, {0xC000, 0xA000, 0x3000, 0x5000}},
        [FEC_SLOT(5, 1)] = {5, 1, {0xF800}},
        [FEC_SLOT(5, 2)] = {5, 2, {0xA800, 0xD000}},
        [FEC_SLOT(5, 3)] = {5, 3, {0xB000, 0xC800, 0x5000}},
        [FEC_SLOT(5, 4)] = {5, 4, {0xC800, 0xB000, 0x5000, 0x2800}},
        [FEC_SLOT(5, 5)] = {5, 5, {0xC000, 0x3000, 0x1800, 0xA000, 0x4800}},
        [FEC_SLOT(6, 1)] = {6, 1, {0xFC00}},
        [FEC_SLOT(6, 2)] = {6, 2, {0xA800, 0xD400}},
        [FEC_SLOT(6, 3)] = {6, 3, {0xD000, 0x6800, 0xA400}},
        [FEC_SLOT(6, 4)] = {6, 4, {0xA800, 0x5800, 0x6400, 0x9400}},
        [FEC_SLOT(6, 5)] = {6, 5, {0xA800, 0x8400, 0x6400, 0x9000, 0x5800}},
        [FEC_SLOT(6, 6)] = {6, 6, {0x9800, 0x6400, 0x5000, 0x1400, 0xA800, 0xE000}},
        [FEC_SLOT(7, 1)] = {7, 1, {0xFE00}},
        [FEC_SLOT(7, 2)] = {7, 2, {0xD400, 0xAA00}},
        [FEC_SLOT(7, 3)] = {7, 3, {0xD000, 0xAA00, 0x6400}},
        [FEC_SLOT(7, 4)] = {7, 4, {0xD000, 0xAA00, 0x6400, 0x1C00}},
        [FEC_SLOT(7, 5)] = {7, 5, {0x0C00, 0xB000, 0x1A00, 0xC400, 0x6200}},
        [FEC_SLOT(7, 6)] = {7, 6, {0x8C00, 0x4A00, 0x6400, 0xD000, 0xA000, 0x3200}},
        [FEC_SLOT(7, 7)] = {7, 7, {0x4A00, 0x9400, 0x1A00, 0xC400, 0x2800, 0xC200, 0x3400}},
        [FEC_SLOT(8, 1)] = {8, 1, {0xFF00}},
        [FEC_SLOT(8, 2)] = {8, 2, {0xAA00, 0xD500}},
        [FEC_SLOT(8, 3)] = {8, 3, {0xC500, 0x9200, 0x6A00}},
        [FEC_SLOT(8, 4)] = {8, 4, {0x4500, 0xB400, 0x6A00, 0x8900}},
        [FEC_SLOT(8, 5)] = {8, 5, {0x8C00, 0x9200, 0x2B00, 0x5100, 0x6400}},
        [FEC_SLOT(8, 6)] = {8, 6, {0xA100, 0x5200, 0x9100, 0x2A00, 0xC400, 0x4C00}},
        [FEC_SLOT(8, 7)] = {8, 7, {0x1500, 0xC200, 0x2500, 0x6200, 0x5800, 0x8C00, 0xA300}},
        [FEC_SLOT(8, 8)] = {8, 8, {0x2500, 0x8A00, 0x9100, 0x6800, 0x3200, 0x4300, 0xC400, 0x1C00}},
        [FEC_SLOT(9, 1)] = {9, 1, {0xFF80}},
        [FEC_SLOT(9, 2)] = {9, 2, {0xAA80, 0xD500}},
        [FEC_SLOT(9, 3)] = {9, 3, {0xA500, 0xC800, 0x5280}},
        [FEC_SLOT(9, 4)] = {9, 4, {0xA200, 0xC900, 0x5280, 0x2480}},
        [FEC_SLOT(9, 5)] = {9, 5, {0x8C00, 0x2500, 0x9280, 0x4180, 0x5800}},
        [FEC_SLOT(9, 6)] = {9, 6, {0x8480, 0x2700, 0x5180, 0x1A00, 0x6800, 0x8900}},
        [FEC_SLOT(9, 7)] = {9, 7, {0x8C00, 0x4700, 0x8180, 0x1280, 0x5800, 0x2880, 0xB400}},
        [FEC_SLOT(9, 8)] = {9, 8, {0x2C00, 0x9100, 0x4080, 0x0680, 0xC800, 0x4500, 0x3080, 0xA200}},
        [FEC_SLOT(9, 9)] = {9, 9, {0x4C00, 0x6200, 0x9100, 0x4280, 0xA400, 0x1300, 0x3080, 0x8880, 0x0900}},
        [FEC_SLOT(10, 1)] = {10, 1, {0xFFC0}},
        [FEC_SLOT(10, 2)] = {10, 2, {0xAA80, 0xD540}},
        [FEC_SLOT(10, 3)] = {10, 3, {0xA440, 0xC900, 0x5280}},
        [FEC_SLOT(10, 4)] = {10, 4, {0xCA00, 0x3280, 0xA140, 0x5500}},
        [FEC_SLOT(10, 5)] = {10, 5, {0xCA00, 0x3280, 0xA140, 0x5500, 0x08C0}},
        [FEC_SLOT(10, 6)] = {10, 6, {0x0E00, 0x3300, 0x10C0, 0x4540, 0x8880, 0xE000}},
        [FEC_SLOT(10, 7)] = {10, 7, {0x4600, 0x3300, 0x80C0, 0x0C40, 0x2880, 0x9400, 0xC100}},
        [FEC_SLOT(10, 8)] = {10, 8, {0x2C00, 0x8180, 0xA040, 0x0540, 0x1880, 0xC200, 0x2280, 0x5040}},
        [FEC_SLOT(10, 9)] = {10, 9, {0x4C00, 0x2300, 0x88C0, 0x2140, 0x5280, 0x9400, 0x2600, 0x4840, 0x9180}},
        [FEC_SLOT(10, 10)] = {10, 10, {0x4C00, 0x5100, 0xA040, 0x04C0, 0x0380, 0x8600, 0x2900, 0x4240, 0x9800, 0x3080}},
    },
    /* Bursty_k_m */
    {
        [FEC_SLOT(1, 1)] = {1, 1, {0x8000}},
        [FEC_SLOT(2, 1)] = {2, 1, {0xC000}},
        [FEC_SLOT(2, 2)] = {2, 2, {0x8000, 0xC000}},
        [FEC_SLOT(3, 1)] = {3, 1, {0xE000}},
        [FEC_SLOT(3, 2)] = {3, 2, {0xC000, 0xA000}},
        [FEC_SLOT(3, 3)] = {3, 3, {0x8000, 0xC000, 0x6000}},
        [FEC_SLOT(4, 1)] = {4, 1, {0xF000}},
        [FEC_SLOT(4, 2)] = {4, 2, {0xA000, 0xD000}},
        [FEC_SLOT(4, 3)] = {4, 3, {0xC000, 0x6000, 0x9000}},
        [FEC_SLOT(4, 4)] = {4, 4, {0x8000, 0xC000, 0x6000, 0x3000}},
        [FEC_SLOT(5, 1)] = {5, 1, {0xF800}},
        [FEC_SLOT(5, 2)] = {5, 2, {0xD000, 0xA800}},
        [FEC_SLOT(5, 3)] = {5, 3, {0x7000, 0x9000, 0xC800}},
        [FEC_SLOT(5, 4)] = {5, 4, {0xC000, 0x6000, 0x3000, 0x8800}},
        [FEC_SLOT(5, 5)] = {5, 5, {0x8000, 0xC000, 0x6000, 0x3000, 0x1800}},
        [FEC_SLOT(6, 1)] = {6, 1, {0xFC00}},
        [FEC_SLOT(6, 2)] = {6, 2, {0xA800, 0xD400}},
        [FEC_SLOT(6, 3)] = {6, 3, {0x9400, 0xC800, 0x6400}},
        [FEC_SLOT(6, 4)] = {6, 4, {0x6000, 0x3800, 0x8800, 0xC400}},
        [FEC_SLOT(6, 5)] = {6, 5, {0xC000, 0x6000, 0x3000, 0x1800, 0x8400}},
        [FEC_SLOT(6, 6)] = {6, 6, {0x8000, 0xC000, 0x6000, 0x3000, 0x1800, 0x0C00}},
        [FEC_SLOT(7, 1)] = {7, 1, {0xFE00}},
        [FEC_SLOT(7, 2)] = {7, 2, {0xD400, 0xAA00}},
        [FEC_SLOT(7, 3)] = {7, 3, {0xC800, 0x7400, 0x9200}},
        [FEC_SLOT(7, 4)] = {7, 4, {0x3800, 0x8A00, 0xC400, 0x6200}},
        [FEC_SLOT(7, 5)] = {7, 5, {0x6000, 0x3000, 0x1C00, 0x8400, 0xC200}},
        [FEC_SLOT(7, 6)] = {7, 6, {0xC000, 0x6000, 0x3000, 0x1800, 0x0C00, 0x8200}},
        [FEC_SLOT(7, 7)] = {7, 7, {0x8000, 0xC000, 0x6000, 0x3000, 0x1800, 0x0C00, 0x0600}},
        [FEC_SLOT(8, 1)] = {8, 1, {0xFF00}},
        [FEC_SLOT(8, 2)] = {8, 2, {0xAA00, 0xD500}},
        [FEC_SLOT(8, 3)] = {8, 3, {0x7400, 0x9200, 0xC900}},
        [FEC_SLOT(8, 4)] = {8, 4, {0x8A00, 0xC500, 0x6200, 0x3100}},
        [FEC_SLOT(8, 5)] = {8, 5, {0x3000, 0x1C00, 0x8500, 0xC200, 0x6100}},
        [FEC_SLOT(8, 6)] = {8, 6, {0x6000, 0x3000, 0x1800, 0x0E00, 0x8200, 0xC100}},
        [FEC_SLOT(8, 7)] = {8, 7, {0xC000, 0x6000, 0x3000, 0x1800, 0x0C00, 0x0600, 0x8100}},
        [FEC_SLOT(8, 8)] = {8, 8, {0x8000, 0xC000, 0x6000, 0x3000, 0x1800, 0x0C00, 0x0600, 0x0300}},
        [FEC_SLOT(9, 1)] = {9, 1, {0xFF80}},
        [FEC_SLOT(9, 2)] = {9, 2, {0xD500, 0xAA80}},
        [FEC_SLOT(9, 3)] = {9, 3, {0x9200, 0xC900, 0x7480}},
        [FEC_SLOT(9, 4)] = {9, 4, {0xC500, 0x6200, 0x3900, 0x8A80}},
        [FEC_SLOT(9, 5)] = {9, 5, {0x1C00, 0x8500, 0xC280, 0x6100, 0x3080}},
        [FEC_SLOT(9, 6)] = {9, 6, {0x3000, 0x1800, 0x0E00, 0x8280, 0xC100, 0x6080}},
        [FEC_SLOT(9, 7)] = {9, 7, {0x6000, 0x3000, 0x1800, 0x0C00, 0x0700, 0x8100, 0xC080}},
        [FEC_SLOT(9, 8)] = {9, 8, {0xC000, 0x6000, 0x3000, 0x1800, 0x0C00, 0x0600, 0x0300, 0x8080}},
        [FEC_SLOT(9, 9)] = {9, 9, {0x8000, 0xC000, 0x6000, 0x3000, 0x1800, 0x0C00, 0x0600, 0x0300, 0x0180}},
        [FEC_SLOT(10, 1)] = {10, 1, {0xFFC0}},
        [FEC_SLOT(10, 2)] = {10, 2, {0xAA80, 0xD540}},
        [FEC_SLOT(10, 3)] = {10, 3, {0xC900, 0x7480, 0x9240}},
        [FEC_SLOT(10, 4)] = {10, 4, {0x6200, 0x3900, 0x8A80, 0xC540}},
        [FEC_SLOT(10, 5)] = {10, 5, {0x8500, 0xC280, 0x6140, 0x3080, 0x1840}},
        [FEC_SLOT(10, 6)] = {10, 6, {0x1800, 0x0E00, 0x8280, 0xC140, 0x6080, 0x3040}},
        [FEC_SLOT(10, 7)] = {10, 7, {0x3000, 0x1800, 0x0C00, 0x0700, 0x8140, 0xC080, 0x6040}},
        [FEC_SLOT(10, 8)] = {10, 8, {0x6000, 0x3000, 0x1800, 0x0C00, 0x0600, 0x0300, 0x8080, 0xC040}},
        [FEC_SLOT(10, 9)] = {10, 9, {0xC000, 0x6000, 0x3000, 0x1800, 0x0C00, 0x0600, 0x0300, 0x0180, 0x8040}},
        [FEC_SLOT(10, 10)] = {10, 10, {0x8000, 0xC000, 0x6000, 0x3000, 0x1800, 0x0C00, 0x0600, 0x0300, 0x0180, 0x00C0}},
    },
};

/* The redundancy each loss level needs for ten data units, by target-loss index; the thresholds are
 * 4, 10, 20 and 40 (0.01 %). Smaller blocks scale the ten-unit figure to their size, rounding up,
 * so that a block never gets less redundancy per unit than a full one. */
static const uint8_t fecTenUnitRedundancy[FEC_LEVELS - 1][FEC_TLR_INDICES] = {
    {1, 1, 1, 1},         /* level 1 */
    {3, 2, 1, 1},         /* level 2 */
    {4, 2, 2, 1},         /* level 3 */
    {4, 3, 2, 1},         /* level 4 */
    {5, 4, 3, 2},         /* level 5 */
    {5, 4, 4, 2},         /* level 6 */
    {6, 5, 4, 3},         /* level 7 */
    {6, 5, 4, 3},         /* level 8 */
    {6, 5, 4, 4},         /* level 9 */
    {6, 5, 5, 4},         /* level 10 */
    {7, 6, 5, 4},         /* level 11 */
    {8, 6, 5, 4},         /* level 12 */
    {8, 6, 5, 4},         /* level 13 */
    {8, 6, 6, 5},         /* level 14 */
    {8, 7, 6, 5},         /* level 15 */
    {9, 7, 6, 5},         /* level 16 */
    {10, 8, 6, 5},        /* level 17 */
    {10, 8, 6, 6},        /* level 18 */
    {10, 8, 7, 6},        /* level 19 */
    {10, 8, 7, 6},        /* level 20 */
    {10, 9, 8, 6},        /* level 21 */
    {10, 10, 8, 7},       /* level 22 */
    {255, 10, 9, 8},      /* level 23 */
    {255, 10, 10, 8},     /* level 24 */
    {255, 10, 10, 8},     /* level 25 */
    {255, 255, 10, 9},    /* level 26 */
    {255, 255, 10, 10},   /* level 27 */
    {255, 255, 10, 10},   /* level 28 */
    {255, 255, 255, 10},  /* level 29 */
    {255, 255, 255, 10},  /* level 30 */
    {255, 255, 255, 255}, /* level 31 */
    {255, 255, 255, 255}, /* level 32 */
    {255, 255, 255, 255}, /* level 33 */
    {255, 255, 255, 255}, /* level 34 */
    {255, 255, 255, 255}, /* level 35 */
};

/* These are the lower bounds of the columns in fecTenUnitRedundancy, in the same order and in
   steps of 0.01 %, so 4 is 0.04 %. They must stay ascending, since the lookup keeps the last one
   reached. */
static const uint32_t fecTargetLossThresholds[FEC_TLR_INDICES] = {4, 10, 20, 40};

/* The gate in front of the table lookups: k and m start at 1, stay within their maximum, and m may
   not exceed k. A code with m = 0, meaning no parity, is therefore invalid, and callers have to
   skip generation in that case. */
int fecGenCodeValidate(const fecCode_t* code)
{
    if (code != NULL && code->k < FEC_MAX_K + 1 && code->m < FEC_MAX_M + 1 && code->k >= 1 && code->m >= 1 &&
        code->m <= code->k && code->family < FEC_FAMILIES) {
        return FEC_OK;
    }
    /* Each rejected call writes these lines, so this is no quiet way to probe whether a code
       exists. A null code shows up as K = -1 and M = -1. */
    logApiPrintf(BLOCKFEC_CATEGORY, 0, "Invalid code selected!\n");
    logApiPrintf(BLOCKFEC_CATEGORY, 0, "K = %d; M = %d !\n", code != NULL ? code->k : -1, code != NULL ? code->m : -1);
    logApiPrintf(BLOCKFEC_CATEGORY, 0, "%s\n", "fecGenCodeValidate");
    return FEC_BAD_CODE;
}

/* The slot depends on k and m only. Codes of different families share it, so it does not identify
   a code without the family. */
int fecGenCodeIdentify(const fecCode_t* code)
{
    if (fecGenCodeValidate(code) != FEC_OK) {
        return -1;
    }
    return FEC_SLOT(code->k, code->m);
}

/* Validates the code on each call, then moves the equation to the top of a 32-bit word: 0xA000
   becomes 0xA0000000. A result of 0 stands for a bad code or an index past m; it covers no unit,
   so recovery treats such a parity as useless. */
uint32_t fecGenGetEquation(const fecCode_t* code, unsigned j)
{
    int slot = fecGenCodeIdentify(code);
    if (slot < 0 || j >= code->m) {
        return 0;
    }
    /* The cast comes before the shift because a 16-bit value would be promoted to int, where
       0x8000 << 16 overflows. */
    return (uint32_t)GlobalCodesArray[code->family][slot].equations[j] << 16;
}

/* Maps a loss in steps of 0.01 % to a row number, rounding up so that a loss between two levels
   gets the stronger one. Level 0 means no loss at all. */
int fecLossLevel(uint32_t loss)
{
    if (loss == 0) {
        return 0;
    }
    if (loss <= 1000) {
        /* Up to 10 % a level spans 0.5 %: losses 1 to 50 give level 1, 51 gives 2 and 1000 gives
           20. */
        return (int)((loss + 49) / 50);
    }
    if (loss <= FEC_MAX_RANDOM_LOSS) {
        /* Above 10 % a level spans a full 1 %: 1001 to 1100 give level 21 and 1101 gives 22, so
           the numbering continues without a gap. */
        return 20 + (int)((loss - 1000 + 99) / 100);
    }
    /* Not a usable row; fecRedundancyEntry answers a negative level with its out-of-reach marker. */
    return -1;
}

/* Finds the column for a target loss: 9 gives 0, 10 gives 1, 25 gives 2, and 40 or more gives 3. */
int fecTargetLossIndex(uint32_t tlr)
{
    /* Targets below the first threshold also end up in column 0, the strictest one, so the result
       is a valid column for any input. */
    int index = 0;
    for (int i = 1; i < FEC_TLR_INDICES; ++i) {
        if (tlr >= fecTargetLossThresholds[i]) {
            index = i;
        }
    }
    return index;
}

/* Gives the parity count for a block of k units, or the marker when the table has no sufficient
   amount. Arguments out of range get the marker too, so a caller cannot tell the two cases apart. */
uint8_t fecRedundancyEntry(int level, unsigned k, int tlrIndex)
{
    if (level < 0 || level >= FEC_LEVELS || k < 1 || k > FEC_MAX_K || tlrIndex < 0 || tlrIndex >= FEC_TLR_INDICES) {
        return FEC_NO_REDUNDANCY_REACHES;
    }
    /* Level 0 has no row in the table, which is also why the row index below is level - 1. */
    if (level == 0) {
        return 0;
    }
    uint8_t ten = fecTenUnitRedundancy[level - 1][tlrIndex];
    /* The marker must be caught before scaling: for k = 3 the value 255 would come out as 77 and
       look like a real count. */
    if (ten == FEC_NO_REDUNDANCY_REACHES || k == FEC_MAX_K) {
        return ten;
    }
    /* Rounds up: a ten-unit figure of 5 gives (5 * 3 + 9) / 10 = 2 for k = 3, where plain division
       would give 1. For figures up to 10 the result cannot exceed k. */
    return (uint8_t)((ten * k + FEC_MAX_K - 1) / FEC_MAX_K);
}

/* Chooses m for a block of k units: 0 when the loss is already within the target, otherwise
   between 1 and k. A loss of 500 with target 4 and k = 10 is level 10, column 0, entry 6, so m
   becomes 7. */
int fecEncOptimize(uint32_t randomLoss, uint32_t tlr, unsigned k, unsigned* m)
{
    *m = 0;
    if (k < 1 || k > FEC_MAX_K) {
        return FEC_ERROR;
    }
    /* Has to come before the comparison below: an oversized target would otherwise pass as already
       met and switch parity off. Here it leads to full redundancy instead. */
    if (tlr > FEC_MAX_TLR || randomLoss > FEC_MAX_RANDOM_LOSS) {
        *m = k;
        return FEC_OK;
    }
    /* A loss of 0 always ends here, so the lookup below starts at level 1 or higher. */
    if (randomLoss <= tlr) {
        return FEC_OK;
    }
    uint8_t entry = fecRedundancyEntry(fecLossLevel(randomLoss), k, fecTargetLossIndex(tlr));
    /* When the table offers no sufficient amount, m becomes k, the most a valid code may have.
       Otherwise it is one more than the entry, capped at k: for k = 3 an entry of 2 gives 3, and
       an entry of 3 stays at 3. */
    if (entry == FEC_NO_REDUNDANCY_REACHES || entry > k) {
        *m = k;
    } else {
        *m = entry + 1u < k ? entry + 1u : k;
    }
    return FEC_OK;
}
