/* Context set, run-length coding and the regular / run mode sample coders, lossless and
 * near-lossless, for single-component and pixel-interleaved lines. */
#include "video/jpegls/jpegls_internal.h"

#include <stdlib.h>
#include <string.h>

/* Run-length orders by run index: at index i a single 1 bit stands for 2^jpeglsJ[i] samples. The
   index stays within 0..31, so a segment grows from 1 to 32768 samples. */
const int jpeglsJ[32] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,  2,  3,  3,  3,  3,
                         4, 4, 5, 5, 6, 6, 7, 7, 8, 9, 10, 11, 12, 13, 14, 15};

/* Quantises a gradient to -4..4. The tests run from low to high, so each has its lower bound from
   the one before and needs near < t1 <= t2 <= t3. With near 0 and thresholds 3, 7, 21, d = 5 gives
   2 and d = -5 gives -2. */
static int regionOf(int d, int t1, int t2, int t3, int near)
{
    if (d <= -t3)
        return -4;
    if (d <= -t2)
        return -3;
    if (d <= -t1)
        return -2;
    if (d < -near)
        return -1;
    if (d <= near)
        return 0;
    if (d < t1)
        return 1;
    if (d < t2)
        return 2;
    if (d < t3)
        return 3;
    return 4;
}

/* Folds -4..4 into 0..8, so that a region can serve as a base-9 digit: -1 becomes 1, 1 becomes 2,
   -4 becomes 7 and 4 becomes 8. */
static int regionCode(int q)
{
    return q == 0 ? 0 : (q > 0 ? 2 * q : 2 * -q - 1);
}

/* Inverse of regionCode: odd codes are the negative regions, so 7 gives -4 and 8 gives 4. */
static int codeRegion(int code)
{
    return code == 0 ? 0 : ((code & 1) ? -(code + 1) / 2 : code / 2);
}

/* Needs alphabet, range, near, maxval and the thresholds set in c beforehand, because the tables
   are computed from them once. Returns NULL with nothing left allocated when memory runs out. */
JCI* JCI_Create(JLSCodec* c)
{
    JCI* j = (JCI*)jalloc(c, sizeof(JCI));
    if (!j) {
        return NULL;
    }
    int s = c->alphabet < JPEGLS_MAX_16BIT_GRADIENT ? c->alphabet : JPEGLS_MAX_16BIT_GRADIENT;
    j->size = s;
    /* One block holds three tables of 2s + 1 entries. Each pointer below is set to the middle of
       its table, so that a gradient from -s to s indexes it directly. */
    j->storage = (int16_t*)jalloc(c, sizeof(int16_t) * 3 * (size_t)(2 * s + 1));
    if (!j->storage) {
        free(j);
        return NULL;
    }
    j->t81 = j->storage + s;
    j->t9 = j->t81 + 2 * s + 1;
    j->t1 = j->t9 + 2 * s + 1;
    for (int d = -s; d <= s; ++d) {
        /* When near reaches maxval no gradient can exceed near, so all codes are 0 and each sample
           is coded in run mode. */
        int code = c->near >= c->maxval ? 0 : regionCode(regionOf(d, c->t1, c->t2, c->t3, c->near));
        j->t81[d] = (int16_t)(81 * code);
        j->t9[d] = (int16_t)(9 * code);
        j->t1[d] = (int16_t)code;
    }
    /* Context numbers follow the first occurrence in index order; a triple and its negation share
     * one context with opposite signs. */
    int next = 1;
    /* Index 0 is left out, so map[0] stays 0 and marks run mode. A nonzero entry was already
       numbered through its negation, which is why map must start as zeros. For u = 1 the triple is
       (0, 0, -1): map[1] becomes -1 and its mirror map[2] becomes 1. */
    for (int u = 1; u < 729; ++u) {
        if (j->map[u] != 0) {
            continue;
        }
        int q1 = codeRegion(u / 81), q2 = codeRegion((u / 9) % 9), q3 = codeRegion(u % 9);
        int sign = q1 != 0 ? q1 : (q2 != 0 ? q2 : q3);
        int neg = 81 * regionCode(-q1) + 9 * regionCode(-q2) + regionCode(-q3);
        int m = sign > 0 ? next : -next;
        j->map[u] = (int16_t)m;
        j->map[neg] = (int16_t)-m;
        ++next;
    }
    /* The starting error sum grows with the range and is at least 2: a range of 256 gives 288 / 64
       = 4. */
    int a0 = (c->range + 32) / 64;
    if (a0 < 2) {
        a0 = 2;
    }
    for (int i = 0; i < JCI_CONTEXTS; ++i) {
        j->ctx[i].A = (uint32_t)a0;
        j->ctx[i].B = 0;
        j->ctx[i].C = 0;
        /* N starts at 1 and must never reach 0, since jpeglsGolombK counts its leading zeros,
           which is undefined for 0. */
        j->ctx[i].N = 1;
    }
    j->nn[0] = j->nn[1] = 0;
    return j;
}

/* Accepts NULL. The three gradient tables lie inside storage, so they are not freed by themselves. */
void JCI_Destroy(JCI* j)
{
    if (j) {
        free(j->storage);
        free(j);
    }
}

/* Tabulates the division of a prediction error by near2p1, rounding to the nearest step. An
   existing table counts as a failure, so Lossy_DestroyQTables has to run before a second call. */
int Lossy_CreateQTables(JLSCodec* c)
{
    if (c->qtableStorage) {
        jprintf(c, "CreateQTables failed!\n");
        return 0;
    }
    int span = c->near2p1Range;
    c->qtableStorage = (int*)jalloc(c, sizeof(int) * (size_t)(2 * span + 1));
    if (!c->qtableStorage) {
        jprintf(c, "CreateQTables failed!\n");
        return 0;
    }
    c->qtable = c->qtableStorage + span;
    for (int e = -span; e <= span; ++e) {
        /* Negative errors are divided as positive ones and negated, to keep the table symmetric.
           With near 2 and near2p1 5, an error of 2 gives 0, 3 gives 1 and -3 gives -1. */
        c->qtable[e] = e >= 0 ? (c->near + e) / c->near2p1 : -((c->near - e) / c->near2p1);
    }
    return 1;
}

/* Clearing the pointers allows a new Lossy_CreateQTables and makes a repeated call harmless. */
void Lossy_DestroyQTables(JLSCodec* c)
{
    free(c->qtableStorage);
    c->qtableStorage = NULL;
    c->qtable = NULL;
}

void RunLen_InitContexts(JLSCodec* c)
{
    for (int i = 0; i < JPEGLS_MAX_COMPONENTS; ++i) {
        c->runIndex[i] = 0;
    }
}

/* Median edge predictor: picks the smaller or larger neighbour when c suggests an edge, else the
   plane through all three. For a = 10 and b = 20, c = 25 gives 10 and c = 12 gives 18. */
static inline int jpeglsMed(int a, int b, int c)
{
    int mx = a > b ? a : b;
    int mn = a > b ? b : a;
    if (c >= mx)
        return mn;
    if (c <= mn)
        return mx;
    return a + b - c;
}

int JPEGLS_Predictor(int ra, int rb, int rc)
{
    return jpeglsMed(ra, rb, rc);
}

/* Smallest k with n * 2^k >= a. */
static inline int jpeglsGolombK(uint32_t a, int n)
{
    uint32_t un = (uint32_t)n;
    if (un >= a) {
        return 0;
    }
    /* The difference in leading zeros lines up the top bits of n and a, so k is either right or
       one too small. For n = 4 and a = 20 it is 2, and 16 < 20 raises it to 3. */
    int k = __builtin_clz(un) - __builtin_clz(a);
    if (((uint64_t)un << k) < a) {
        ++k;
    }
    return k;
}

/* Writes a 1 for each full segment, then the rest of the run. From index 0 a run of 6 that is
   interrupted takes four segments of 1 and one of 2, giving 11111, then 00 for a rest of 0 at
   order 1; the index ends at 4. */
static inline void jpeglsRunEncode(JLSCodec* c, int* ri, int n, int eol)
{
    int idx = *ri;
    int ones = 0;
    while (n >= (1 << jpeglsJ[idx])) {
        n -= 1 << jpeglsJ[idx];
        if (idx < 31) {
            ++idx;
        }
        /* Flushing every 24 ones keeps the shift below within 32 bits however long the run is. */
        if (++ones == 24) {
            jioPut(c, 0xFFFFFF, 24);
            ones = 0;
        }
    }
    if (ones) {
        jioPut(c, (UINT32_C(1) << ones) - 1, ones);
    }
    if (eol) {
        /* At the line's end a partly filled segment is also written as a plain 1; the decoder
           knows the width and cuts it off. */
        if (n > 0) {
            jioPut(c, 1, 1);
        }
    } else {
        int jv = jpeglsJ[idx];
        /* n is below 2^jv here, so the extra top bit is the 0 that ends the ones. */
        jioPut(c, (uint32_t)n, jv + 1);
        /* The bits spent on ending the run are taken off the length limit of the interruption
           sample coded next. */
        c->interruptLimit = c->limitReg - jv - 1;
        if (idx > 0) {
            --idx;
        }
    }
    *ri = idx;
}

/* Reads a run of at most left samples, where left is at least 1. Each 1 bit adds at least one
   sample, so the loop ends even on bad data. */
static inline int jpeglsRunDecode(JLSCodec* c, int* ri, int left, int* interrupted)
{
    int idx = *ri;
    int n = 0;
    for (;;) {
        if (jioGet(c, 1)) {
            int step = 1 << jpeglsJ[idx];
            if (n + step >= left) {
                /* The index rises only for a segment that fits exactly. The encoder does not raise
                   it for the partial one at the line's end, and the two must stay in step. */
                if (n + step == left && idx < 31) {
                    ++idx;
                }
                *ri = idx;
                *interrupted = 0;
                return left;
            }
            n += step;
            if (idx < 31) {
                ++idx;
            }
            continue;
        }
        int jv = jpeglsJ[idx];
        if (jv) {
            n += (int)jioGet(c, jv);
        }
        c->interruptLimit = c->limitReg - jv - 1;
        if (idx > 0) {
            --idx;
        }
        /* An interrupted run must leave room for the interrupting sample. A longer one is flagged
           and cut to left - 1, which keeps the caller's writes inside the line. */
        if (n >= left) {
            c->corrupt = 1;
            n = left - 1;
        }
        *ri = idx;
        *interrupted = 1;
        return n;
    }
}

#define CAT2(a, b) a##_##b
#define CAT(a, b) CAT2(a, b)

/* Each inclusion below generates one full set of coders, with the suffix ll or ly for lossless or
   near-lossless and 8 or 16 for the sample type, such as encodeLine_ll8. */
#define SAMPLE uint8_t
#define WIDE 0
#define LOSSY 0
#define NAME(x) CAT(x, ll8)
#include "video/jpegls/jcoder_tmpl.h"
#undef NAME
#undef LOSSY
#define LOSSY 1
#define NAME(x) CAT(x, ly8)
#include "video/jpegls/jcoder_tmpl.h"
#undef NAME
#undef LOSSY
#undef WIDE
#undef SAMPLE

/* WIDE adds clamping of gradients, since 16-bit samples can differ by more than the gradient
   tables cover. */
#define SAMPLE uint16_t
#define WIDE 1
#define LOSSY 0
#define NAME(x) CAT(x, ll16)
#include "video/jpegls/jcoder_tmpl.h"
#undef NAME
#undef LOSSY
#define LOSSY 1
#define NAME(x) CAT(x, ly16)
#include "video/jpegls/jcoder_tmpl.h"
#undef NAME
#undef LOSSY
#undef WIDE
#undef SAMPLE

/* In these line coders comp selects the run index and stride is the distance between samples. Both
   buffers need room for one sample before the first and one after the last. */
int Lossless_EncodePels8b(JLSCodec* c, uint8_t* line, uint8_t* prev, int width, int comp, int stride)
{
    return encodeLine_ll8(c, line, prev, width, comp, stride);
}
int Lossless_EncodePels16b(JLSCodec* c, uint16_t* line, uint16_t* prev, int width, int comp, int stride)
{
    return encodeLine_ll16(c, line, prev, width, comp, stride);
}
int Lossless_EncodePels8b_PixelInterleaved(JLSCodec* c, uint8_t* line, uint8_t* prev, int width, int nc)
{
    return encodePixels_ll8(c, line, prev, width, nc);
}
int Lossless_EncodePels16b_PixelInterleaved(JLSCodec* c, uint16_t* line, uint16_t* prev, int width, int nc)
{
    return encodePixels_ll16(c, line, prev, width, nc);
}
/* The decoders return 1 even for damaged data; the caller learns of it from c->corrupt. */
int Lossless_DecodePels8b(JLSCodec* c, uint8_t* line, uint8_t* prev, int width, int comp, int stride)
{
    return decodeLine_ll8(c, line, prev, width, comp, stride);
}
int Lossless_DecodePels16b(JLSCodec* c, uint16_t* line, uint16_t* prev, int width, int comp, int stride)
{
    return decodeLine_ll16(c, line, prev, width, comp, stride);
}
int Lossless_DecodePels8b_PixelInterleaved(JLSCodec* c, uint8_t* line, uint8_t* prev, int width, int nc)
{
    return decodePixels_ll8(c, line, prev, width, nc);
}
int Lossless_DecodePels16b_PixelInterleaved(JLSCodec* c, uint16_t* line, uint16_t* prev, int width, int nc)
{
    return decodePixels_ll16(c, line, prev, width, nc);
}
/* Near-lossless encoding overwrites line with the reconstructed samples, so that later predictions
   start from the values the decoder will have. */
int Lossy_EncodePels8b(JLSCodec* c, uint8_t* line, uint8_t* prev, int width, int comp, int stride)
{
    return encodeLine_ly8(c, line, prev, width, comp, stride);
}
int Lossy_EncodePels8b_PixelInterleaved(JLSCodec* c, uint8_t* line, uint8_t* prev, int width, int nc)
{
    return encodePixels_ly8(c, line, prev, width, nc);
}
int Lossy_DecodePels8b(JLSCodec* c, uint8_t* line, uint8_t* prev, int width, int comp, int stride)
{
    return decodeLine_ly8(c, line, prev, width, comp, stride);
}
int Lossy_DecodePels16b(JLSCodec* c, uint16_t* line, uint16_t* prev, int width, int comp, int stride)
{
    return decodeLine_ly16(c, line, prev, width, comp, stride);
}
int Lossy_DecodePels8b_PixelInterleaved(JLSCodec* c, uint8_t* line, uint8_t* prev, int width, int nc)
{
    return decodePixels_ly8(c, line, prev, width, nc);
}

/* Fails without touching the line. Naming the generated coder in a void expression keeps it from
   being reported as an unused static function. */
int Lossy_EncodePels16b(JLSCodec* c, uint16_t* line, uint16_t* prev, int width, int comp, int stride)
{
    (void)line, (void)prev, (void)width, (void)comp, (void)stride;
    (void)encodeLine_ly16;
    jprintf(c, "error : no lossy 16bit encoding in this implementation!\n");
    return 0;
}
int Lossy_EncodePels16b_PixelInterleaved(JLSCodec* c, uint16_t* line, uint16_t* prev, int width, int nc)
{
    (void)line, (void)prev, (void)width, (void)nc;
    (void)encodePixels_ly16;
    jprintf(c, "error : no lossy 16bit encoding in this implementation!\n");
    return 0;
}
int Lossy_DecodePels16b_PixelInterleaved(JLSCodec* c, uint16_t* line, uint16_t* prev, int width, int nc)
{
    (void)line, (void)prev, (void)width, (void)nc;
    (void)decodePixels_ly16;
    jprintf(c, "error : no lossy 16bit pixel-interleave in this implementation!\n");
    return 0;
}
