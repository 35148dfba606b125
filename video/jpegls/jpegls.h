/*
 * JPEG-LS codec: lossless and near-lossless coding of 8-bit and 16-bit images with one to eight
 * components, with the colour-transform (APP8 "mrfx") and colour-space (APP7 "rloc") segments
 * that our sender writes.
 *
 * Contract:
 * - Plain C. Every operation returns 1 on success and 0 on failure, unless stated otherwise, and
 *   reports each failure as a text to the codec's message callback (nothing is reported when no
 *   callback is set). Nothing throws and there is no global error variable.
 * - One codec object per concurrent stream; an object is used by one thread at a time. Different
 *   objects are independent. The shared constant tables are filled once, thread-safely.
 * - The caller owns the JInfo records it passes; the codec copies them in and out whole.
 * - A session that fails (bad stream, failed callback, destination too small) is ended by the
 *   failure, so the same object accepts the next image.
 */
#ifndef TELVANE_VIDEO_JPEGLS_JPEGLS_H
#define TELVANE_VIDEO_JPEGLS_JPEGLS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define JPEGLS_MAX_COMPONENTS 8
#define JPEGLS_MAX_SCANS 4
#define JPEGLS_MAX_MAP_ENTRIES 256
/* Bytes the codec reads or writes per callback call. */
#define JPEGLS_IO_BUFFER_SIZE 16380

/* One scan of an image. */
typedef struct JScan {
    int32_t interleave; /* 0 plane, 1 line, 2 pixel */
    int32_t near;       /* 0 = lossless */
    int32_t shift;      /* point transform, carried only */
    int32_t t1, t2, t3; /* all three -1 = library defaults */
    int32_t reset;
    int32_t colorSpace;                                                  /* APP7, 0 = none written */
    int32_t colorXForm;                                                  /* APP8, 0..5, 0 = none written */
    int32_t matrix[JPEGLS_MAX_COMPONENTS][JPEGLS_MAX_COMPONENTS];        /* forward, 16.16 */
    int32_t inverseMatrix[JPEGLS_MAX_COMPONENTS][JPEGLS_MAX_COMPONENTS]; /* carried in the stream */
    int32_t offsetFlags[JPEGLS_MAX_COMPONENTS];
    int32_t rowShifts[JPEGLS_MAX_COMPONENTS];
    int32_t alphabet;   /* MAXVAL + 1 of the scan (LSE id 1) */
    int32_t components; /* 1..4 */
    int32_t componentId[JPEGLS_MAX_COMPONENTS];
    int32_t hasMapTable;
    int32_t mapTableSize;
    int32_t tableEntryWidth;
    int32_t mapTable[JPEGLS_MAX_MAP_ENTRIES];
} JScan;

/* The image: frame header fields and the scans. */
typedef struct JInfo {
    int32_t width;    /* 0..65535 */
    int32_t height;   /* 0..65535 */
    int32_t alphabet; /* power of two, 4..65536 */
    int32_t components;
    int32_t restart;
    int32_t restartInterval;
    int32_t sampX[JPEGLS_MAX_COMPONENTS];
    int32_t sampY[JPEGLS_MAX_COMPONENTS];
    int32_t componentId[JPEGLS_MAX_COMPONENTS];
    int32_t scanCount;
    JScan scans[JPEGLS_MAX_SCANS];
} JInfo;

typedef struct JLSCodec JLSCodec;

/* Callbacks take the user pointer given with them first. */
typedef void (*JPEGLS_MessageCallback)(void* user, const char* text);
/* Fills at most capacity bytes, returns the count placed, 0 at the end of the input. */
typedef unsigned (*JPEGLS_ReadCallback)(void* user, unsigned char* buffer, unsigned capacity);
/* Takes count bytes; non-zero on success. */
typedef int (*JPEGLS_WriteCallback)(void* user, const unsigned char* bytes, unsigned count);
/* Fills one input line of byteCount bytes; non-zero on success. */
typedef int (*JPEGLS_LineSource)(void* user, void* line, unsigned byteCount);
/* Takes one output line of byteCount bytes; non-zero on success. */
typedef int (*JPEGLS_LineSink)(void* user, const void* line, unsigned byteCount);

/* New zero-filled codec object, or null when memory is exhausted. */
JLSCodec* JPEGLS_Create(void);
/* Flushes what an unfinished encode still buffers and frees the object (null is ignored). */
void JPEGLS_Destroy(JLSCodec* codec);
void JPEGLS_SetMessageCallback(JLSCodec* codec, JPEGLS_MessageCallback callback, void* user);
/* Largest whole-image buffer (bytes) the codec allocates for plane-buffered images; larger images
 * are refused. Default 256 MiB. */
void JPEGLS_SetMaxImageBytes(JLSCodec* codec, size_t bytes);
void JPEGLS_GetDefaultInfo(JInfo* info);

/* Encoding. Lines are pixel-interleaved: component k of pixel x at x * components + k, one byte
 * per sample when alphabet <= 256, else two bytes in host order. */
int JPEGLS_StartEncode(JLSCodec* codec, JPEGLS_WriteCallback write, void* user, const JInfo* info);
int JPEGLS_Encode(JLSCodec* codec, const void* firstLine, ptrdiff_t stride);
int JPEGLS_EncodeFromCB(JLSCodec* codec, JPEGLS_LineSource source, void* user);
/* The codec's own line buffer, which may be filled and passed to the line encoder without a copy. */
void* JPEGLS_GetEncodeLine(JLSCodec* codec);
int JPEGLS_EncodeLine8b(JLSCodec* codec, const uint8_t* line);
int JPEGLS_EncodeLine16b(JLSCodec* codec, const uint16_t* line);

/* Decoding. */
int JPEGLS_StartDecode(JLSCodec* codec, JPEGLS_ReadCallback read, void* user);
/* 0 while the object holds no record yet. */
int JPEGLS_GetInfo(const JLSCodec* codec, JInfo* info);
/* Bytes of one decoded output line (palette expansion included), 0 outside a decode session. */
size_t JPEGLS_GetOutputLineBytes(const JLSCodec* codec);
int JPEGLS_Decode(JLSCodec* codec, void* firstLine, ptrdiff_t stride);
/* As JPEGLS_Decode, refusing an image that does not fit capacity bytes from destination at the
 * given (positive) stride before anything is written. */
int JPEGLS_DecodeToBuffer(JLSCodec* codec, void* destination, ptrdiff_t stride, size_t capacity);
int JPEGLS_DecodeToCB(JLSCodec* codec, JPEGLS_LineSink sink, void* user);
/* A pointer to the decoded line inside the object, valid until the next call. */
int JPEGLS_DecodeLine8b(JLSCodec* codec, const uint8_t** line);
int JPEGLS_DecodeLine16b(JLSCodec* codec, const uint16_t** line);

/* 1 when the stream starts with a valid JPEG-LS frame and first scan header. */
int JPEGLS_IsStreamJLS(JPEGLS_ReadCallback read, void* user);

int JPEGLS_NeedPlaneBufs(JLSCodec* codec);
int JPEGLS_MakePlaneBufs(JLSCodec* codec);
/* Fills the default thresholds of every held scan whose t1 is -1; returns the scan count. */
int JPEGLS_SetDefaultThresholds(JLSCodec* codec);
int JPEGLS_CheckOk(JLSCodec* codec);

const char* JPEGLS_GetInterleaveDescription(int index);
const char* JPEGLS_GetColorXFormDescription(int index);
const char* JPEGLS_GetColorSpaceDescription(int index);
int JPEGLS_Predictor(int ra, int rb, int rc);

#ifdef __cplusplus
}
#endif

#endif
