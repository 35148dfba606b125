/* The codec object, its encode and decode sessions and the line driver. */
#include "video/jpegls/jpegls_internal.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* 256 MiB, or 268,435,456 bytes: the limit a new codec object starts with until
   JPEGLS_SetMaxImageBytes replaces it. */
#define JPEGLS_DEFAULT_MAX_IMAGE_BYTES ((size_t)256 << 20)

/* Without a codec or a message callback the text is dropped. Longer messages are cut to 4095
   characters, and the callback gets a pointer to this function's stack buffer, so it must copy any
   text it wants to keep. */
void jprintf(JLSCodec* c, const char* format, ...)
{
    if (!c || !c->message) {
        return;
    }
    char text[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    c->message(c->messageUser, text);
}

/* Memory comes back zeroed, which the line buffers rely on for the blank line above an image. A
   request for 0 bytes becomes 1, so that NULL means failure and nothing else. The failure also
   stays in errorState, where JPEGLS_CheckOk finds it later. */
void* jalloc(JLSCodec* c, size_t bytes)
{
    void* p = calloc(1, bytes ? bytes : 1);
    if (!p) {
        jprintf(c, "memory allocation of %zu bytes failed!", bytes);
        c->errorState = 1;
    }
    return p;
}

int jInRange(JLSCodec* c, const char* label, int value, int low, int high)
{
    if (value < low || value > high) {
        jprintf(c, "error : %s = %d out of range [%d,%d]", label, value, low, high);
        return 0;
    }
    return 1;
}

/* Smallest k with 2^k >= n: 5 gives 3, 8 gives 3, and anything up to 1 gives 0. The bound on k
   stops the loop before 1 would be shifted into the sign bit. */
int log2ceil(int n)
{
    int k = 0;
    while (k < 31 && (1 << k) < n) {
        ++k;
    }
    return k;
}

/* Largest k with 2^k <= n. The loop tests the next power, 2 << k: for n = 5 it passes 2 and 4,
   fails at 8 and returns 2. Values below 2, zero and negatives included, give 0. */
int log2floor(int n)
{
    int k = 0;
    while (k < 30 && (2 << k) <= n) {
        ++k;
    }
    return k;
}

uint16_t endianSwap16b(uint16_t v)
{
    /* The operands are promoted to int, so 0x1234 first becomes 0x123412; the cast drops the bits
       above 16 and leaves 0x3412. */
    return (uint16_t)((v >> 8) | (v << 8));
}

/* Zeroed memory leaves the owned pointers NULL and no session active, a state JPEGLS_Destroy can
   take at once. buf points into the object itself, so a codec must not be duplicated by copying
   its bytes. */
JLSCodec* JPEGLS_Create(void)
{
    JLSCodec* c = (JLSCodec*)calloc(1, sizeof(JLSCodec));
    if (!c) {
        return NULL;
    }
    c->buf = c->ioStorage + JIO_ROOM;
    c->maxImageBytes = JPEGLS_DEFAULT_MAX_IMAGE_BYTES;
    return c;
}

static void freeLines(JLSCodec* c)
{
    /* cur, prev and colorLine all point into this one block, so they are cleared with it and never
       freed on their own. mapLine is a separate allocation. */
    free(c->lineMem);
    c->lineMem = NULL;
    c->cur = c->prev = c->colorLine = NULL;
    free(c->mapLine);
    c->mapLine = NULL;
}

void JPEGLS_Destroy(JLSCodec* c)
{
    if (!c) {
        return;
    }
    /* An encode session that stopped early still hands its buffered bytes to the write callback,
       so the callback and its user pointer must remain valid until here. After an abort or a
       finished image sessionActive is 0 and nothing more is written. */
    if (c->mode == 0 && c->sessionActive) {
        JIO_Flush(c);
    }
    Lossy_DestroyQTables(c);
    JCI_Destroy(c->jci);
    freeLines(c);
    jpeglsFreePlanes(c);
    free(c);
}

void JPEGLS_SetMessageCallback(JLSCodec* c, JPEGLS_MessageCallback callback, void* user)
{
    c->message = callback;
    c->messageUser = user;
}

void JPEGLS_SetMaxImageBytes(JLSCodec* c, size_t bytes)
{
    c->maxImageBytes = bytes;
}

void JPEGLS_GetDefaultInfo(JInfo* info)
{
    JInfo_GetDefaultInfo(info);
}

int JPEGLS_CheckOk(JLSCodec* c)
{
    /* Code 1 is set by jalloc and code 2 by JIO_Flush. The check leaves the state as it is, so the
       error is reported again until the session is aborted or a new one starts. */
    switch (c->errorState) {
    case 0:
        return 1;
    case 1:
        jprintf(c, "Out of memory!");
        return 0;
    case 2:
        jprintf(c, "IO error : unexpected read or write EOF");
        return 0;
    default:
        jprintf(c, "unknown error");
        return 0;
    }
}

/* Clears the error state as well, so after an abort the cause is known only from the return value
   and the messages already sent. The line buffers stay allocated for the next session or
   JPEGLS_Destroy, and hasInfo is untouched. */
void jpeglsAbortSession(JLSCodec* c)
{
    c->sessionActive = 0;
    c->scan = NULL;
    c->errorState = 0;
    c->corrupt = 0;
    Lossy_DestroyQTables(c);
}

static int allocLines(JLSCodec* c)
{
    freeLines(c);
    /* Room for 4 extra pixels on either side at 2 bytes a sample, whatever the real sample size.
       For width 100 and 3 components that is 324 samples, or 648 bytes a line, and 1944 bytes for
       the three lines. */
    const size_t samples = (size_t)(c->info.width + 8) * (size_t)c->info.components;
    c->lineBytes = 2 * samples;
    c->lineMem = (unsigned char*)jalloc(c, 3 * c->lineBytes);
    if (!c->lineMem) {
        return 0;
    }
    /* The line pointers start past the left margin, so coders may touch samples just before the
       first pixel. With 3 components the margin is 24 bytes: 4 pixels at 16 bits, 8 pixels at 8
       bits. */
    const size_t margin = (size_t)4 * c->info.components * 2;
    c->cur = c->lineMem + margin;
    c->prev = c->lineMem + c->lineBytes + margin;
    c->colorLine = c->lineMem + 2 * c->lineBytes + margin;
    return 1;
}

static int lineSamples(const JLSCodec* c)
{
    return c->info.width * c->info.components;
}

/* Sets up the scan selected by scanIndex. Its header must already have been written or read,
   because the last step starts the bit coder on the data that follows the header. Tables and
   context state left from the scan before are discarded first. */
int JPEGLS_StartScan(JLSCodec* c)
{
    c->scan = &c->info.scans[c->scanIndex];
    if (!JInfo_PrepForScan(c)) {
        return 0;
    }
    Lossy_DestroyQTables(c);
    /* Quantisation tables are built for near-lossless coding only; with near at 0 the line coders
       chosen below are the lossless ones. */
    if (c->near > 0 && !Lossy_CreateQTables(c)) {
        return 0;
    }
    JCI_Destroy(c->jci);
    c->jci = JCI_Create(c);
    if (!c->jci) {
        return 0;
    }
    /* Line buffers are allocated once per image, since their size depends on the image and not on
       the scan. */
    if (c->scanIndex == 0) {
        if (!allocLines(c)) {
            return 0;
        }
        if (!JPEGLS_CheckNeedPlaneBufs(c)) {
            return 0;
        }
    } else {
        /* Later scans reuse the buffers, so they are cleared to give each scan the same zero line
           above its first line that fresh memory gave the first scan. */
        memset(c->lineMem, 0, 3 * c->lineBytes);
    }
    RunLen_InitContexts(c);
    c->corrupt = 0;
    c->scanLines = 0;
    /* When decoding, this already reads ahead into the bit accumulator, so the stream must stand
       at the first coded byte by now. */
    JIO_BitIOStart(c);
    return 1;
}

int JPEGLS_FinishScan(JLSCodec* c)
{
    /* The bit coder stops before any marker is handled: an encoder has to pad and emit its last
       bits ahead of the marker, and a decoder has to give back the bytes it read ahead, or the
       marker search would start too late. */
    JIO_BitIOStop(c);
    Lossy_DestroyQTables(c);
    c->scan = NULL;
    c->scanIndex++;
    if (c->scanIndex >= c->info.scanCount) {
        if (c->mode == 0) {
            if (!writeJMark(c, 0xFFD9)) {
                jprintf(c, "error : writeJMark failed!");
                return 0;
            }
            return JIO_Flush(c);
        }
        /* All scans are decoded at this point, so a missing end marker costs no pixels and is only
           reported. */
        if (!seekJMark(c, 0xFFD9)) {
            jprintf(c, "non-fatal : didn't find EOI at end of image!");
        }
        return 1;
    }
    /* The first scan header belongs to the start of the session; this branch deals with those from
       index 1 on, then starts the scan it describes. */
    if (c->mode == 0) {
        if (!JInfo_WriteScan(c, c->scanIndex)) {
            return 0;
        }
    } else if (!JInfo_ReadScan(c, c->scanIndex)) {
        return 0;
    }
    return JPEGLS_StartScan(c);
}

/* A negative height means the number of lines is not given in the message. Call this before the
   session is aborted or the bit reader stopped, since JIO_StopMarker depends on the reader still
   standing at the end of the data. */
void jpeglsReportOverrun(JLSCodec* c, int line, int height)
{
    /* Even two ints of 11 characters each make only 31 characters, so the text fits. */
    char where[48];
    if (height >= 0) {
        snprintf(where, sizeof where, "line %d of %d", line, height);
    } else {
        snprintf(where, sizeof where, "line %d", line);
    }
    const int marker = JIO_StopMarker(c);
    if (marker >= 0xFFD0 && marker <= 0xFFD7) {
        /* The low three bits of the marker are its number: 0xFFD3 is reported as RST3. */
        jprintf(c, "error : unexpected restart marker RST%d (0x%04X) in %s\n", marker & 7, marker, where);
    } else if (marker != 0) {
        jprintf(c, "error : coded data ended at marker 0x%04X in %s\n", marker, where);
    } else {
        jprintf(c, "error : coded data ended in %s\n", where);
    }
}

/* Writes or checks a restart marker when n is a multiple of the interval, and otherwise succeeds
   without touching the stream. Numbers wrap after 7: an interval of 4 and n = 36 give 9 % 8 = 1,
   marker 0xFFD1. */
int jpeglsCodeRestart(JLSCodec* c, int n)
{
    const int r = c->info.restartInterval;
    if (!c->info.restart || r <= 0 || n % r != 0) {
        return 1;
    }
    const int number = (n / r) % 8;
    /* Brings the stream to a byte boundary: the encoder pads its last byte, the decoder returns
       what it read ahead so that readJMark can see the marker. */
    JIO_BitIOStop(c);
    if (c->mode == 0) {
        writeJMark(c, 0xFFD0 + number);
    } else {
        int m = readJMark(c);
        /* readJMark returns 0 at the end of the data, which also fails this range test. */
        if (m < 0xFFD0 || m > 0xFFD7) {
            jprintf(c, "error : expected restart marker, got 0x%02X\n", m & 0xFF);
            return 0;
        }
        if ((m & 7) != number) {
            jprintf(c, "error : got restart marker # %d, expected %d\n", m & 7, number);
            return 0;
        }
    }
    JIO_BitIOStart(c);
    return 1;
}

/* ---- encoding ---- */

static int checkEncodeInfo(JLSCodec* c, JInfo* in)
{
    JScan* s0 = &in->scans[0];
    /* -1 marks a threshold as unset. Only 0 or 3 unset values pass; t1 = 3 with t2 and t3 at -1
       counts 2 and is refused. JPEGLS_SetDefaultThresholds can therefore test t1 alone. */
    int unset = (s0->t1 == -1) + (s0->t2 == -1) + (s0->t3 == -1);
    if (unset != 0 && unset != 3) {
        jprintf(c, "error : thresholds t1, t2, t3 = %d, %d, %d: set all three or none\n", s0->t1, s0->t2, s0->t3);
        return 0;
    }
    if (!jInRange(c, "components", in->components, 1, 8) || !jInRange(c, "reset", s0->reset, 3, 65535) ||
        !jInRange(c, "alphabet", s0->alphabet, 1, 65536)) {
        return 0;
    }
    int subsampled = 0;
    for (int i = 0; i < in->components; ++i) {
        subsampled |= in->sampX[i] != 1 || in->sampY[i] != 1;
    }
    /* Interleaving needs a first scan that covers all components, each with sampling factors of 1.
       Otherwise the request is changed to one scan per component without a message. */
    if (s0->interleave != 0 && (s0->components != in->components || subsampled)) {
        s0->interleave = 0;
    }
    if (s0->interleave != 0) {
        in->scanCount = 1;
        for (int i = 0; i < in->components && i < JPEGLS_MAX_COMPONENTS; ++i) {
            s0->componentId[i] = in->componentId[i];
        }
        return 1;
    }
    if (in->components > JPEGLS_MAX_SCANS) {
        jprintf(c, "error : components = %d out of range [1,%d] for a non-interleaved image\n", in->components,
                JPEGLS_MAX_SCANS);
        return 0;
    }
    /* Scan 0 is reduced to one component first, because it is then the template for the others.
       Three components give scans 0 to 2 with equal parameters and only the component id
       differing. */
    s0->components = 1;
    s0->componentId[0] = in->componentId[0];
    in->scanCount = in->components;
    for (int i = 1; i < in->components; ++i) {
        in->scans[i] = *s0;
        in->scans[i].componentId[0] = in->componentId[i];
    }
    return 1;
}

/* Works on its own copy of info, so the adjustments made by checkEncodeInfo never reach the
   caller's structure. On success the stream headers are produced and the first scan is ready for
   lines. */
int JPEGLS_StartEncode(JLSCodec* c, JPEGLS_WriteCallback write, void* user, const JInfo* info)
{
    if (c->sessionActive) {
        jprintf(c, "error : still (de)coding a previous session!\n");
        return 0;
    }
    c->mode = 0;
    c->errorState = 0;
    c->write = write;
    c->writeUser = user;
    c->info = *info;
    c->hasInfo = 1;
    c->scanIndex = 0;
    c->line = 0;
    JIO_Init(c);
    if (!checkEncodeInfo(c, &c->info) || !JInfo_Write(c) || !JInfo_WriteScan(c, 0)) {
        jpeglsAbortSession(c);
        return 0;
    }
    /* Defaults are filled in only now, so that a caller who leaves the thresholds alone gets no LSE
     * segment and the decoder computes the same values. */
    JPEGLS_SetDefaultThresholds(c);
    c->sessionActive = 1;
    /* The byte writers return nothing, so a write failure during the headers is only recorded in
       errorState; JPEGLS_CheckOk brings it out here. */
    if (!JPEGLS_StartScan(c) || !JPEGLS_CheckOk(c)) {
        jpeglsAbortSession(c);
        return 0;
    }
    return 1;
}

/* Lets a caller fill the codec's own buffer and pass it to the encode call, which then skips the
   copy. The buffers swap after a coded line, so ask again for each line. */
void* JPEGLS_GetEncodeLine(JLSCodec* c)
{
    return c->cur;
}

/* Picks one of eight coders by direction, sample size and whether near is 0. stride counts
   samples, not bytes, between neighbours of the same component: 1 in a separate plane, the
   component count in an interleaved line. */
static int codeLineSamples(JLSCodec* c, void* cur, void* prev, int width, int comp, int stride)
{
    if (c->mode == 0) {
        if (c->is16) {
            return c->near ? Lossy_EncodePels16b(c, (uint16_t*)cur, (uint16_t*)prev, width, comp, stride)
                           : Lossless_EncodePels16b(c, (uint16_t*)cur, (uint16_t*)prev, width, comp, stride);
        }
        return c->near ? Lossy_EncodePels8b(c, (uint8_t*)cur, (uint8_t*)prev, width, comp, stride)
                       : Lossless_EncodePels8b(c, (uint8_t*)cur, (uint8_t*)prev, width, comp, stride);
    }
    if (c->is16) {
        return c->near ? Lossy_DecodePels16b(c, (uint16_t*)cur, (uint16_t*)prev, width, comp, stride)
                       : Lossless_DecodePels16b(c, (uint16_t*)cur, (uint16_t*)prev, width, comp, stride);
    }
    return c->near ? Lossy_DecodePels8b(c, (uint8_t*)cur, (uint8_t*)prev, width, comp, stride)
                   : Lossless_DecodePels8b(c, (uint8_t*)cur, (uint8_t*)prev, width, comp, stride);
}

static int codePixels(JLSCodec* c, void* cur, void* prev, int width, int nc)
{
    if (c->mode == 0) {
        if (c->is16) {
            return c->near ? Lossy_EncodePels16b_PixelInterleaved(c, (uint16_t*)cur, (uint16_t*)prev, width, nc)
                           : Lossless_EncodePels16b_PixelInterleaved(c, (uint16_t*)cur, (uint16_t*)prev, width, nc);
        }
        return c->near ? Lossy_EncodePels8b_PixelInterleaved(c, (uint8_t*)cur, (uint8_t*)prev, width, nc)
                       : Lossless_EncodePels8b_PixelInterleaved(c, (uint8_t*)cur, (uint8_t*)prev, width, nc);
    }
    if (c->is16) {
        return c->near ? Lossy_DecodePels16b_PixelInterleaved(c, (uint16_t*)cur, (uint16_t*)prev, width, nc)
                       : Lossless_DecodePels16b_PixelInterleaved(c, (uint16_t*)cur, (uint16_t*)prev, width, nc);
    }
    return c->near ? Lossy_DecodePels8b_PixelInterleaved(c, (uint8_t*)cur, (uint8_t*)prev, width, nc)
                   : Lossless_DecodePels8b_PixelInterleaved(c, (uint8_t*)cur, (uint8_t*)prev, width, nc);
}

int jpeglsCodePlaneLine(JLSCodec* c, void* cur, void* prev, int width, int comp)
{
    return codeLineSamples(c, cur, prev, width, comp, 1);
}

/* Codes the line in the current line buffer, in the scan's interleave. */
static int codeCurrentLine(JLSCodec* c)
{
    const int ns = c->scan->components;
    const int width = c->info.width;
    if (c->scan->interleave == 2) {
        return codePixels(c, c->cur, c->prev, width, ns);
    }
    /* Components are coded one after another from a buffer that holds them pixel by pixel. For
       8-bit RGB, k = 2 starts at byte 2 and steps 3 samples, taking bytes 2, 5, 8; at 16 bits it
       starts at byte 4. */
    for (int k = 0; k < ns; ++k) {
        void* cur = (unsigned char*)c->cur + (size_t)k * c->bps;
        void* prev = (unsigned char*)c->prev + (size_t)k * c->bps;
        if (!codeLineSamples(c, cur, prev, width, k, ns)) {
            return 0;
        }
    }
    return 1;
}

/* The line just coded becomes the reference for the next one. Only the pointers move. */
static void swapLines(JLSCodec* c)
{
    void* t = c->cur;
    c->cur = c->prev;
    c->prev = t;
}

/* Common end of a line for both directions, outside plane mode. JPEGLS_CheckOk runs here because
   the byte writers only record a failed write. The last line closes the session before the scan is
   finished, so further line calls are refused. */
static int endOfLine(JLSCodec* c)
{
    if (!jpeglsCodeRestart(c, c->scanLines)) {
        return 0;
    }
    c->scanLines++;
    c->line++;
    if (!JPEGLS_CheckOk(c)) {
        return 0;
    }
    if (c->line == c->info.height) {
        c->sessionActive = 0;
        if (!JPEGLS_FinishScan(c)) {
            return 0;
        }
    }
    return 1;
}

static int encodeLine(JLSCodec* c, const void* line, int sixteen)
{
    if (!c->sessionActive || c->mode != 0 || (!c->scan && !c->planeMode)) {
        jprintf(c, "error : no encode session\n");
        return 0;
    }
    /* The entry point must match the sample size of the image, as the buffer is read as that type
       from here on. */
    if (sixteen != c->is16) {
        jprintf(c, "error : %d-bit line for an image of alphabet %d\n", sixteen ? 16 : 8, c->info.alphabet);
        jpeglsAbortSession(c);
        return 0;
    }
    const size_t bytes = (size_t)lineSamples(c) * c->bps;
    if (c->planeMode) {
        if (sixteen) {
            jprintf(c, "error : Plane-Buffered 16 bit not supported!\n");
            jpeglsAbortSession(c);
            return 0;
        }
        /* In plane mode lines are only collected; nothing is coded until the last one arrives, so
           a coding error can surface there for the whole image. */
        if (!jpeglsTakePlaneLine(c, (const uint8_t*)line)) {
            jpeglsAbortSession(c);
            return 0;
        }
        c->line++;
        if (c->line == c->info.height) {
            c->sessionActive = 0;
            if (!JPEGLS_EncodeFromPlaneBufs(c)) {
                jprintf(c, "EncodeLine : Encode From PlaneBufs failed!\n");
                jpeglsAbortSession(c);
                return 0;
            }
        }
        return 1;
    }
    /* A caller's line has no margins for the edge rules, so it is coded from the object's own
     * buffer and the caller's memory is never written. */
    if (line != c->cur) {
        memcpy(c->cur, line, bytes);
    }
    int xform = c->scan->colorXForm;
    /* The transform works in place, so a line filled through JPEGLS_GetEncodeLine is overwritten
       too. The previous line was transformed the same way, which keeps both lines comparable for
       the coder. */
    if (xform != 0) {
        int ok = sixteen ? JColor_TransformLine16b(c, (const uint16_t*)c->cur, (uint16_t*)c->cur, xform)
                         : JColor_TransformLine8b(c, (const uint8_t*)c->cur, (uint8_t*)c->cur, xform);
        if (!ok) {
            jpeglsAbortSession(c);
            return 0;
        }
    }
    if (!codeCurrentLine(c)) {
        jprintf(c, c->near ? "jlsEncodeLine : Lossy Encode failed!" : "jlsEncodeLine : lossless Encode failed!");
        jpeglsAbortSession(c);
        return 0;
    }
    swapLines(c);
    if (!endOfLine(c)) {
        jpeglsAbortSession(c);
        return 0;
    }
    return 1;
}

int JPEGLS_EncodeLine8b(JLSCodec* c, const uint8_t* line)
{
    return encodeLine(c, line, 0);
}

int JPEGLS_EncodeLine16b(JLSCodec* c, const uint16_t* line)
{
    return encodeLine(c, line, 1);
}

int JPEGLS_Encode(JLSCodec* c, const void* firstLine, ptrdiff_t stride)
{
    const int height = c->info.height;
    for (int y = 0; y < height; ++y) {
        /* stride may be negative for images stored bottom-up; firstLine is then the line coded
           first, at the highest address. */
        const unsigned char* src = (const unsigned char*)firstLine + (ptrdiff_t)y * stride;
        if (!encodeLine(c, src, c->is16)) {
            jprintf(c, "EncodeFromCB : Encode Line %d failed\n", y);
            return 0;
        }
    }
    return 1;
}

int JPEGLS_EncodeFromCB(JLSCodec* c, JPEGLS_LineSource source, void* user)
{
    const int height = c->info.height;
    const unsigned bytes = (unsigned)((size_t)lineSamples(c) * c->bps);
    for (int y = 0; y < height; ++y) {
        /* Tested for each line, because cur changes with every swap and is the buffer the source
           writes into. */
        if (!c->sessionActive || !c->cur) {
            jprintf(c, "error : no encode session\n");
            return 0;
        }
        /* The source fills the codec's own buffer, so encodeLine has nothing to copy. A return of
           0 aborts the session here, while encodeLine does its own abort. */
        if (!source(user, c->cur, bytes)) {
            jprintf(c, "EncodeFromCB : read line %d failed\n", y);
            jpeglsAbortSession(c);
            return 0;
        }
        if (!encodeLine(c, c->cur, c->is16)) {
            jprintf(c, "EncodeFromCB : Encode Line %d failed\n", y);
            return 0;
        }
    }
    return 1;
}

/* ---- decoding ---- */

int JPEGLS_StartDecode(JLSCodec* c, JPEGLS_ReadCallback read, void* user)
{
    if (c->sessionActive) {
        jprintf(c, "error : still (de)coding a previous session!\n");
        return 0;
    }
    c->mode = 1;
    c->errorState = 0;
    c->read = read;
    c->readUser = user;
    /* Hides the information of an earlier image until the new header has been read completely. */
    c->hasInfo = 0;
    c->scanIndex = 0;
    c->line = 0;
    JIO_Init(c);
    if (!JInfo_Read(c)) {
        jprintf(c, "StartDecode : Info_Read failed!\n");
        jpeglsAbortSession(c);
        return 0;
    }
    c->hasInfo = 1;
    c->sessionActive = 1;
    if (!JPEGLS_StartScan(c) || !JPEGLS_CheckOk(c)) {
        jprintf(c, "StartDecode : StartScan failed!\n");
        jpeglsAbortSession(c);
        return 0;
    }
    /* In plane mode the whole image is decoded now and the line calls only put lines together, so
       damaged scan data makes the start fail. */
    if (c->planeMode && !JPEGLS_DecodeToPlaneBufs(c)) {
        jprintf(c, "StartDecode : Decode To PlaneBufs failed!\n");
        jpeglsAbortSession(c);
        return 0;
    }
    return 1;
}

int JPEGLS_GetInfo(const JLSCodec* c, JInfo* info)
{
    /* Information outlives the session: it can still be read after the last line, until another
       decode is started. */
    if (!c->hasInfo) {
        return 0;
    }
    *info = c->info;
    return 1;
}

static int decodeLine(JLSCodec* c, const void** out, int sixteen)
{
    if (!c->sessionActive || c->mode != 1) {
        jprintf(c, "error : no decode session\n");
        return 0;
    }
    if (sixteen != c->is16) {
        jprintf(c, "error : %d-bit line for an image of alphabet %d\n", sixteen ? 16 : 8, c->info.alphabet);
        jpeglsAbortSession(c);
        return 0;
    }
    if (c->planeMode) {
        *out = jpeglsComposePlaneLine(c, c->line);
        c->line++;
        if (c->line == c->info.height) {
            c->sessionActive = 0;
        }
        return 1;
    }
    if (!codeCurrentLine(c)) {
        jprintf(c, c->near ? "jlsDecodeLine : Lossy decode failed!" : "jlsDecodeLine : lossless decode failed!");
        jpeglsAbortSession(c);
        return 0;
    }
    /* Past the end of the data the filler bits look like damage; the end is the real cause. */
    if (JIO_Overrun(c)) {
        jpeglsReportOverrun(c, c->line, c->info.height);
        jpeglsAbortSession(c);
        return 0;
    }
    if (c->corrupt) {
        jprintf(c, "error : corrupt scan data in line %d\n", c->line);
        jpeglsAbortSession(c);
        return 0;
    }
    /* Taken before swapLines, after which this buffer is prev and serves as reference for the next
       line; the caller must not alter it. */
    const void* result = c->cur;
    /* Read before endOfLine, since finishing the last scan sets c->scan to NULL. */
    int xform = c->scan->colorXForm;
    if (xform != 0) {
        /* The result goes to a separate buffer, because cur must keep the transformed samples that
           the next line is predicted from. colorLine is overwritten by the next call, so copy the
           line before then. */
        int ok = sixteen ? JColor_UnTransformLine16b(c, (const uint16_t*)c->cur, (uint16_t*)c->colorLine, xform)
                         : JColor_UnTransformLine8b(c, (const uint8_t*)c->cur, (uint8_t*)c->colorLine, xform);
        if (!ok) {
            jpeglsAbortSession(c);
            return 0;
        }
        result = c->colorLine;
    }
    swapLines(c);
    if (!endOfLine(c)) {
        jpeglsAbortSession(c);
        return 0;
    }
    *out = result;
    return 1;
}

int JPEGLS_DecodeLine8b(JLSCodec* c, const uint8_t** line)
{
    return decodeLine(c, (const void**)line, 0);
}

int JPEGLS_DecodeLine16b(JLSCodec* c, const uint16_t** line)
{
    return decodeLine(c, (const void**)line, 1);
}

/* Bytes of a line after any mapping table is applied: 100 pixels of one component with 3-byte
   entries give 300. Outside decode mode, or before a header was read, the size is 0. */
size_t JPEGLS_GetOutputLineBytes(const JLSCodec* c)
{
    if (!c->hasInfo || c->mode != 1) {
        return 0;
    }
    size_t bytes = (size_t)lineSamples(c) * (c->info.alphabet > 256 ? 2 : 1);
    if (c->info.scans[0].hasMapTable) {
        bytes *= (size_t)c->info.scans[0].tableEntryWidth;
    }
    return bytes;
}

/* Decodes the next line and expands it through the mapping table when the stream has one. */
static int nextOutputLine(JLSCodec* c, const void** out)
{
    if (!decodeLine(c, out, c->is16)) {
        return 0;
    }
    const JScan* s0 = &c->info.scans[0];
    if (!s0->hasMapTable) {
        return 1;
    }
    const size_t bytes = (size_t)lineSamples(c) * c->bps;
    const unsigned char* in = (const unsigned char*)*out;
    unsigned char* o = c->mapLine;
    for (size_t i = 0; i < bytes; ++i) {
        /* Each decoded byte is an index into the table. A 3-byte entry is stored high byte first,
           so 0x102030 becomes 0x10, 0x20, 0x30. mapLine must have been sized by prepareOutput; the
           single-line decode functions skip this step and return the indices. */
        uint32_t e = (uint32_t)s0->mapTable[in[i]];
        if (s0->tableEntryWidth == 1) {
            *o++ = (unsigned char)e;
        } else {
            *o++ = (unsigned char)(e >> 16);
            *o++ = (unsigned char)(e >> 8);
            *o++ = (unsigned char)e;
        }
    }
    *out = c->mapLine;
    return 1;
}

static int prepareOutput(JLSCodec* c)
{
    if (!c->sessionActive || c->mode != 1) {
        jprintf(c, "error : no decode session\n");
        return 0;
    }
    const JScan* s0 = &c->info.scans[0];
    if (!s0->hasMapTable) {
        return 1;
    }
    /* These are the two widths nextOutputLine can expand, so others are refused before any line is
       decoded. */
    if (s0->tableEntryWidth != 1 && s0->tableEntryWidth != 3) {
        jprintf(c, "error : Table entry width different from 1 or 3 are not supported!\n");
        jpeglsAbortSession(c);
        return 0;
    }
    free(c->mapLine);
    c->mapLine = (unsigned char*)malloc(JPEGLS_GetOutputLineBytes(c));
    if (!c->mapLine) {
        jprintf(c, "error : memory allocation\n");
        jpeglsAbortSession(c);
        return 0;
    }
    return 1;
}

int JPEGLS_Decode(JLSCodec* c, void* firstLine, ptrdiff_t stride)
{
    if (c->info.height < 1 && !c->sessionActive) {
        return 1;
    }
    if (!prepareOutput(c)) {
        return 0;
    }
    const size_t bytes = JPEGLS_GetOutputLineBytes(c);
    const size_t magnitude = (size_t)(stride < 0 ? -stride : stride);
    /* A single line never uses the stride, so any value is accepted then. For more lines its size
       must cover a full line in either direction, or lines would overlap; with -300 and 10 lines,
       the last lands 2700 bytes before firstLine. */
    if (c->info.height > 1 && magnitude < bytes) {
        jprintf(c, "error : stride %td is shorter than a line of %zu bytes\n", stride, bytes);
        jpeglsAbortSession(c);
        return 0;
    }
    for (int y = 0; y < c->info.height; ++y) {
        const void* line;
        if (!nextOutputLine(c, &line)) {
            jprintf(c, "DecodeFromCB : Encode Line %d failed\n", y);
            return 0;
        }
        memcpy((unsigned char*)firstLine + (ptrdiff_t)y * stride, line, bytes);
    }
    return 1;
}

int JPEGLS_DecodeToBuffer(JLSCodec* c, void* destination, ptrdiff_t stride, size_t capacity)
{
    if (!c->sessionActive || c->mode != 1) {
        jprintf(c, "error : no decode session\n");
        return 0;
    }
    const size_t bytes = JPEGLS_GetOutputLineBytes(c);
    const size_t height = (size_t)c->info.height;
    if (stride <= 0 || (size_t)stride < bytes) {
        jprintf(c, "error : stride %td for lines of %zu bytes\n", stride, bytes);
        jpeglsAbortSession(c);
        return 0;
    }
    /* The last line needs no padding: 10 lines of 300 bytes at stride 320 need 9 * 320 + 300 =
       3180 bytes, not 3200. */
    if (height > 0 && (height - 1) * (size_t)stride + bytes > capacity) {
        jprintf(c, "error : image of %d x %d needs %zu bytes, destination holds %zu\n", c->info.width, c->info.height,
                (height - 1) * (size_t)stride + bytes, capacity);
        jpeglsAbortSession(c);
        return 0;
    }
    return JPEGLS_Decode(c, destination, stride);
}

int JPEGLS_DecodeToCB(JLSCodec* c, JPEGLS_LineSink sink, void* user)
{
    if (c->info.height < 1 && !c->sessionActive) {
        return 1;
    }
    if (!prepareOutput(c)) {
        return 0;
    }
    const unsigned bytes = (unsigned)JPEGLS_GetOutputLineBytes(c);
    for (int y = 0; y < c->info.height; ++y) {
        const void* line;
        if (!nextOutputLine(c, &line)) {
            jprintf(c, "DecodeFromCB : Encode Line %d failed\n", y);
            return 0;
        }
        /* The line belongs to the codec and is reused, so the sink must copy what it keeps. A
           return of 0 from the sink aborts the session. */
        if (!sink(user, line, bytes)) {
            jprintf(c,
                    c->info.scans[0].hasMapTable ? "DecodeFromCB : write palletised line %d failed\n"
                                                 : "DecodeFromCB : write line %d failed\n",
                    y);
            jpeglsAbortSession(c);
            return 0;
        }
    }
    return 1;
}

/* Tries to read the header with a temporary codec that has no message callback, so failures are
   silent. The bytes taken from read are not given back; the caller must rewind the source before
   decoding it. */
int JPEGLS_IsStreamJLS(JPEGLS_ReadCallback read, void* user)
{
    JLSCodec* c = JPEGLS_Create();
    if (!c) {
        return 0;
    }
    /* Must come before JIO_Init, which fills the buffer from read only in this mode. */
    c->mode = 1;
    c->read = read;
    c->readUser = user;
    JIO_Init(c);
    int ok = JInfo_Read(c);
    JPEGLS_Destroy(c);
    return ok;
}

int JPEGLS_SetDefaultThresholds(JLSCodec* c)
{
    for (int i = 0; i < c->info.scanCount && i < JPEGLS_MAX_SCANS; ++i) {
        JScan* s = &c->info.scans[i];
        /* Scans whose thresholds are already set keep them, so explicit values are not replaced. */
        if (s->t1 == -1) {
            JInfo_SetDefaultThresholds(s);
        }
    }
    return c->info.scanCount;
}

static const char* describe(const char* const* table, int count, int index)
{
    if (index < 0 || index >= count) {
        return "error! parameter out of bounds!";
    }
    return table[index];
}

const char* JPEGLS_GetInterleaveDescription(int index)
{
    static const char* const names[] = {"plane", "line", "pixel"};
    return describe(names, 3, index);
}

const char* JPEGLS_GetColorXFormDescription(int index)
{
    /* Index 5 is within the table and returns NULL, while indices outside it return the error
       text. */
    static const char* const names[] = {"none", "R -= G, B -= G", "B -= (R+G)/2", "J2K lossless YCbCr", "YCbCr (lossy)",
                                        NULL};
    return describe(names, 6, index);
}

const char* JPEGLS_GetColorSpaceDescription(int index)
{
    static const char* const names[] = {"unknown", "gray", "palettized", "RGB", "YUV",
                                        "HSV",     "HSB",  "HSL",        "LAB", "CMYK"};
    return describe(names, 10, index);
}
