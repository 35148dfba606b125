/*
 * Internals of the JPEG-LS codec shared by its modules (byte and bit I/O, headers, sample coders,
 * colour transforms, plane buffers) and by the tests. Not for other callers.
 */
#ifndef TELVANE_VIDEO_JPEGLS_JPEGLS_INTERNAL_H
#define TELVANE_VIDEO_JPEGLS_JPEGLS_INTERNAL_H

#include "video/jpegls/jpegls.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Bytes kept in front of the I/O buffer so that bytes read ahead across a refill can be given
 * back. */
#define JIO_ROOM 16
#define JCI_CONTEXTS 367
#define JCI_RUN_CONTEXT 365
#define JPEGLS_DEFAULT_RESET 64
#define JPEGLS_MAX_16BIT_GRADIENT 4501

typedef struct JContext {
    uint32_t A;
    int32_t B;
    int32_t C;
    int32_t N; /* Nn for the two run-interruption contexts lives in nn[] */
} JContext;

typedef struct JCI {
    int size;     /* S: gradient tables cover -S..+S */
    int16_t* t81; /* centred on 0 */
    int16_t* t9;
    int16_t* t1;
    int16_t map[729];
    JContext ctx[JCI_CONTEXTS];
    int32_t nn[2];
    int16_t* storage;
} JCI;

struct JLSCodec {
    int mode; /* 0 encode, 1 decode */
    JPEGLS_MessageCallback message;
    void* messageUser;
    int errorState; /* 0 clear, 1 out of memory, 2 write failed */
    JInfo info;
    int hasInfo;
    JPEGLS_ReadCallback read;
    void* readUser;
    JPEGLS_WriteCallback write;
    void* writeUser;

    /* byte I/O: buf = ioStorage + JIO_ROOM; pos may go below 0 into the room when bytes are given
     * back after a refill */
    unsigned char ioStorage[JIO_ROOM + JPEGLS_IO_BUFFER_SIZE];
    unsigned char* buf;
    int pos;
    int count;
    int lastFillFull;

    /* bit I/O */
    uint64_t wacc; /* writing: used bits at the top */
    int wfree;
    uint64_t racc; /* reading: valid bits at the top, zeros below */
    int rbits;
    int rprevFF;
    int rend;        /* no more scan data: the input ended or a marker follows */
    int fillerTotal; /* zero bits supplied after rend */

    /* session */
    int sessionActive;
    int scanIndex;
    JScan* scan;
    int line;
    int runIndex[JPEGLS_MAX_COMPONENTS];
    int corrupt;   /* scan data that no encoder writes: set by the coders, checked per line */
    int scanLines; /* lines of the current scan in the line path */
    int restartCount;
    int lseT1, lseT2, lseT3, lseReset, lseAlphabet; /* carried from scan to scan while decoding */

    /* derived scan parameters */
    int is16;
    int bps; /* bytes per sample */
    int alphabet;
    int maxval;
    int half;
    int bpp;
    int near;
    int range;
    int qbpp;
    int limit;
    int limitReg; /* LIMIT - qbpp - 1 */
    int near2p1;
    int near2p1Range;
    int rangeHalf;
    int reset;
    int t1, t2, t3;
    int interruptLimit;

    /* line buffers: three lines of 2 * (width + 8) * components bytes in one block */
    unsigned char* lineMem;
    size_t lineBytes;
    void* cur;
    void* prev;
    void* colorLine;
    unsigned char* mapLine;

    JCI* jci;
    int* qtableStorage;
    int* qtable; /* centred: quantised error for e in -(2N+1)RANGE..(2N+1)RANGE */

    /* plane buffers */
    int planeMode;
    int wu, hu;
    int planeW[JPEGLS_MAX_COMPONENTS];
    int planeH[JPEGLS_MAX_COMPONENTS];
    int planeLines[JPEGLS_MAX_COMPONENTS];
    unsigned char* plane[JPEGLS_MAX_COMPONENTS];
    unsigned char* image; /* the whole image, for encoding subsampled components only */
    size_t imageBytes;    /* of the image buffer held, kept with the planes for the next image */
    size_t maxImageBytes;
    unsigned char* workLine;
};

/* messages and memory */
void jprintf(JLSCodec* codec, const char* format, ...) __attribute__((format(printf, 2, 3)));
void* jalloc(JLSCodec* codec, size_t bytes);
int jInRange(JLSCodec* codec, const char* label, int value, int low, int high);
int log2ceil(int n);
int log2floor(int n);
uint16_t endianSwap16b(uint16_t value);
extern const int jpeglsJ[32];

/* byte I/O */
int JIO_Init(JLSCodec* codec);
int JIO_Flush(JLSCodec* codec);
void writeUB(JLSCodec* codec, int value);
void writeUW(JLSCodec* codec, int value);
void writeUI(JLSCodec* codec, uint32_t value);
void writeNbytes(JLSCodec* codec, uint32_t value, int n);
int JIO_WriteUB(JLSCodec* codec, int value);
int writeJMark(JLSCodec* codec, int marker);
int jgetc(JLSCodec* codec);
int jpeekc(JLSCodec* codec, int ahead);
int readUB(JLSCodec* codec);
int readUW(JLSCodec* codec);
uint32_t readUI(JLSCodec* codec);
uint32_t readNbytes(JLSCodec* codec, int n);
int JIO_ReadUB(JLSCodec* codec, int* byte);
int readJMark(JLSCodec* codec);
int seekJMark(JLSCodec* codec, int marker);
int skipJMark(JLSCodec* codec);

/* bit I/O */
void JIO_BitIOStart(JLSCodec* codec);
void JIO_BitIOStop(JLSCodec* codec);
void JIO_FlushBits(JLSCodec* codec);
void JIO_FillBits(JLSCodec* codec, int n);
int JIO_GetBits(JLSCodec* codec, int n);
int JIO_GetUnaryBits(JLSCodec* codec);
void JIO_PutBits(JLSCodec* codec, uint32_t value, int n);
void JIO_PutZeroBits(JLSCodec* codec, int n);
void JIO_PutUnary(JLSCodec* codec, int n);
void JIO_PutUnaryMax23(JLSCodec* codec, int n);
/* 1 when the coded data ended before the bits consumed so far. */
int JIO_Overrun(const JLSCodec* codec);
/* The marker (0xFFxx) the coded data stopped at, 0 when the input itself ended or the data goes on. */
int JIO_StopMarker(JLSCodec* codec);
/* Reports coded data that ended inside line `line` (of `height`, or -1 to leave it out), naming the
 * marker that ended it. */
void jpeglsReportOverrun(JLSCodec* codec, int line, int height);

/* inline hot paths of the bit writer and reader */
void jioEmitByte(JLSCodec* codec, int byte);
void jioRefillBits(JLSCodec* codec);

static inline void jioFlushFull(JLSCodec* c)
{
    while (c->wfree <= 56) {
        int b = (int)(c->wacc >> 56);
        if (c->pos < JPEGLS_IO_BUFFER_SIZE) {
            c->buf[c->pos++] = (unsigned char)b;
        } else {
            jioEmitByte(c, b);
        }
        if (b == 0xFF) {
            c->wacc = (c->wacc << 7) & ~(UINT64_C(1) << 63);
            c->wfree += 7;
        } else {
            c->wacc <<= 8;
            c->wfree += 8;
        }
    }
}

/* n from 1 to 32; value holds no bits above n */
static inline void jioPut(JLSCodec* c, uint32_t value, int n)
{
    c->wfree -= n;
    c->wacc |= (uint64_t)value << c->wfree;
    if (c->wfree <= 32) {
        jioFlushFull(c);
    }
}

static inline uint32_t jioPeek(JLSCodec* c, int n)
{
    if (c->rbits < n) {
        jioRefillBits(c);
    }
    return (uint32_t)(c->racc >> (64 - n));
}

static inline void jioSkip(JLSCodec* c, int n)
{
    c->racc <<= n;
    c->rbits -= n;
}

/* n from 1 to 32 */
static inline uint32_t jioGet(JLSCodec* c, int n)
{
    uint32_t v = jioPeek(c, n);
    jioSkip(c, n);
    return v;
}

/* zeros up to the next 1 bit, which is consumed too; stops counting beyond cap */
static inline int jioGetUnary(JLSCodec* c, int cap)
{
    int z = 0;
    for (;;) {
        if (c->rbits < 32) {
            jioRefillBits(c);
        }
        if (c->racc != 0) {
            int lz = __builtin_clzll(c->racc);
            if (lz == 63) {
                /* the 1 is the accumulator's last bit: a shift by 64 is undefined */
                c->racc = 0;
                c->rbits -= 64;
            } else {
                jioSkip(c, lz + 1);
            }
            return z + lz;
        }
        z += c->rbits;
        c->racc = 0;
        c->rbits = 0;
        if (z > cap) {
            return z;
        }
    }
}

/* headers */
void JInfo_GetDefaultInfo(JInfo* info);
int JInfo_Write(JLSCodec* codec);
int JInfo_WriteFrame(JLSCodec* codec);
int JInfo_WriteScan(JLSCodec* codec, int scanIndex);
int JInfo_Read(JLSCodec* codec);
int JInfo_ReadFrame(JLSCodec* codec);
int JInfo_ReadScan(JLSCodec* codec, int scanIndex);
int JInfo_ReadExtensions(JLSCodec* codec, JScan* scan);
int JInfo_ReadColorXForm(JLSCodec* codec, JScan* scan);
int JInfo_ReadColorSpace(JLSCodec* codec);
int JInfo_PrepForScan(JLSCodec* codec);
void JInfo_SetDefaultThresholds(JScan* scan);
void JInfo_DefaultThresholds(int alphabet, int near, int* t1, int* t2, int* t3);
int JInfo_NeedLSEParams(const JInfo* info, const JScan* scan);
int JInfo_LSE_WriteParams(JLSCodec* codec, const JScan* scan);
int JInfo_LSE_WriteMapTable(JLSCodec* codec, const JScan* scan);
int JInfo_WriteColorXForm(JLSCodec* codec, const JScan* scan);
int JInfo_WriteColorSpace(JLSCodec* codec, const JScan* scan);
int jMakeInverseSampling(JLSCodec* codec, const JInfo* info);

/* session */
int JPEGLS_StartScan(JLSCodec* codec);
int JPEGLS_FinishScan(JLSCodec* codec);
int JPEGLS_CheckNeedPlaneBufs(JLSCodec* codec);
int JPEGLS_DecodeToPlaneBufs(JLSCodec* codec);
int JPEGLS_EncodeFromPlaneBufs(JLSCodec* codec);
/* The encoder's line number codec->line of an 8-bit image, into the planes (or the held image). */
int jpeglsTakePlaneLine(JLSCodec* codec, const uint8_t* line);
/* The decoded image's line y, composed from the planes into the codec's line buffer, valid until
 * the next call. */
const void* jpeglsComposePlaneLine(JLSCodec* codec, int y);
/* Ends the session after a failure so that the object accepts the next image. */
void jpeglsAbortSession(JLSCodec* codec);
int jpeglsCodeRestart(JLSCodec* codec, int lineIndex);
void jpeglsFreePlanes(JLSCodec* codec);
/* Codes one line of a plane (stride 1) in the direction of the session. */
int jpeglsCodePlaneLine(JLSCodec* codec, void* cur, void* prev, int width, int comp);

/* contexts and coders */
JCI* JCI_Create(JLSCodec* codec);
void JCI_Destroy(JCI* jci);
int Lossy_CreateQTables(JLSCodec* codec);
void Lossy_DestroyQTables(JLSCodec* codec);
void RunLen_InitContexts(JLSCodec* codec);

int Lossless_EncodePels8b(JLSCodec* c, uint8_t* line, uint8_t* prev, int width, int comp, int stride);
int Lossless_EncodePels16b(JLSCodec* c, uint16_t* line, uint16_t* prev, int width, int comp, int stride);
int Lossless_EncodePels8b_PixelInterleaved(JLSCodec* c, uint8_t* line, uint8_t* prev, int width, int nc);
int Lossless_EncodePels16b_PixelInterleaved(JLSCodec* c, uint16_t* line, uint16_t* prev, int width, int nc);
int Lossless_DecodePels8b(JLSCodec* c, uint8_t* line, uint8_t* prev, int width, int comp, int stride);
int Lossless_DecodePels16b(JLSCodec* c, uint16_t* line, uint16_t* prev, int width, int comp, int stride);
int Lossless_DecodePels8b_PixelInterleaved(JLSCodec* c, uint8_t* line, uint8_t* prev, int width, int nc);
int Lossless_DecodePels16b_PixelInterleaved(JLSCodec* c, uint16_t* line, uint16_t* prev, int width, int nc);
int Lossy_EncodePels8b(JLSCodec* c, uint8_t* line, uint8_t* prev, int width, int comp, int stride);
int Lossy_EncodePels16b(JLSCodec* c, uint16_t* line, uint16_t* prev, int width, int comp, int stride);
int Lossy_EncodePels8b_PixelInterleaved(JLSCodec* c, uint8_t* line, uint8_t* prev, int width, int nc);
int Lossy_EncodePels16b_PixelInterleaved(JLSCodec* c, uint16_t* line, uint16_t* prev, int width, int nc);
int Lossy_DecodePels8b(JLSCodec* c, uint8_t* line, uint8_t* prev, int width, int comp, int stride);
int Lossy_DecodePels16b(JLSCodec* c, uint16_t* line, uint16_t* prev, int width, int comp, int stride);
int Lossy_DecodePels8b_PixelInterleaved(JLSCodec* c, uint8_t* line, uint8_t* prev, int width, int nc);
int Lossy_DecodePels16b_PixelInterleaved(JLSCodec* c, uint16_t* line, uint16_t* prev, int width, int nc);

/* colour */
int JColor_TransformLine8b(JLSCodec* codec, const uint8_t* source, uint8_t* destination, int xform);
int JColor_UnTransformLine8b(JLSCodec* codec, const uint8_t* decoded, uint8_t* output, int xform);
int JColor_TransformLine16b(JLSCodec* codec, const uint16_t* source, uint16_t* destination, int xform);
int JColor_UnTransformLine16b(JLSCodec* codec, const uint16_t* decoded, uint16_t* output, int xform);
void RGB_to_YUV(int r, int g, int b, int* y, int* u, int* v);
void YUV_to_RGB(int y, int u, int v, int* r, int* g, int* b);
int JColor_ComputeMatrixFileSize(JLSCodec* codec, const JScan* scan);
int JColor_WriteMatrix(JLSCodec* codec, const JScan* scan);
int JColor_ReadMatrix(JLSCodec* codec, JScan* scan);

#ifdef __cplusplus
}
#endif

#endif
