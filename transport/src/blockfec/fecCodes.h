/*
 * The block FEC code tables and the redundancy optimizer: constant data and pure functions, safe on
 * any thread.
 *
 * A code protects k data units (1..10) with m parity units (1..k). Parity j is the byte-wise XOR of
 * the data units whose bits are set in equation j: bit 15 stands for data index 0, bit 14 for index
 * 1, and so on. Two families share the shape: 0 (random loss, the one the encoder uses) and 1 (burst
 * loss).
 */
#ifndef VESSA_FEC_CODES_H
#define VESSA_FEC_CODES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define BLOCKFEC_CATEGORY 17
#define FEC_MAX_K 10
#define FEC_MAX_M 10
#define FEC_FAMILIES 2
#define FEC_SLOTS 100
#define FEC_FAMILY_RANDOM 0
#define FEC_FAMILY_BURSTY 1

/* Loss figures are in units of 0.01 %. */
#define FEC_MAX_TLR 40
#define FEC_MAX_RANDOM_LOSS 2500
#define FEC_LEVELS 36
#define FEC_TLR_INDICES 4
#define FEC_REDUNDANCY_ENTRIES (FEC_LEVELS * FEC_MAX_K * FEC_TLR_INDICES)
#define FEC_NO_REDUNDANCY_REACHES 255

/* Results shared by the codec entry points. */
#define FEC_OK 0
#define FEC_ERROR 1
#define FEC_BAD_FLAGS 3
#define FEC_BAD_BLOCK 5
#define FEC_BAD_CODE 7

#define FEC_SLOT(k, m) (((k)-1) * (k) / 2 + (m)-1)

/* One code: which (k, m) it is for and its m equations. */
typedef struct fecCodeEntry {
    uint8_t k;
    uint8_t m;
    uint16_t equations[FEC_MAX_M];
} fecCodeEntry_t;

/* The code in use by an encoder or described by a parity header. */
typedef struct fecCode {
    uint8_t family;
    uint8_t k;
    uint8_t m;
} fecCode_t;

extern const fecCodeEntry_t GlobalCodesArray[FEC_FAMILIES][FEC_SLOTS];

/* Accepts k < 11 and m < 11, and also demands 1 <= m <= k and a known family so that a code taken
 * from a peer's header never reaches past the table; otherwise logs and gives FEC_BAD_CODE. */
int fecGenCodeValidate(const fecCode_t* code);

/* The slot of (k, m) in its family's table, or -1 for a code that fails validation. */
int fecGenCodeIdentify(const fecCode_t* code);

/* Equation j of the code shifted into the top 16 bits of a 32-bit mask; 0 when j >= m or the code
 * is invalid. */
uint32_t fecGenGetEquation(const fecCode_t* code, unsigned j);

/* The level of a loss figure: 0 for no loss, ceil(loss / 50) up to 1000 (1..20), then
 * 20 + ceil((loss - 1000) / 100) up to 2500 (21..35); -1 above 2500. */
int fecLossLevel(uint32_t loss);

/* The target-loss index: 0 below 10, 1 from 10, 2 from 20, 3 from 40. */
int fecTargetLossIndex(uint32_t tlr);

/* The redundancy-table entry for (level 0..35, k 1..10, target-loss index 0..3), or
 * FEC_NO_REDUNDANCY_REACHES for arguments outside the table. */
uint8_t fecRedundancyEntry(int level, unsigned k, int tlrIndex);

/* The number of parity units for a block of k data units with the given random loss and target
 * loss rate, in *m. Gives FEC_ERROR (and m = 0) for k outside 1..10, else FEC_OK. */
int fecEncOptimize(uint32_t randomLoss, uint32_t tlr, unsigned k, unsigned* m);

#ifdef __cplusplus
}
#endif

#endif /* VESSA_FEC_CODES_H */
