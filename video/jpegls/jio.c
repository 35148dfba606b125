/* Byte buffer, marker segments' field readers and writers, and the bit reader and writer with the
 * JPEG-LS bit stuffing (a 0xFF byte is followed by a byte whose top bit is 0). */
#include "video/jpegls/jpegls_internal.h"

#include <string.h>

static void jioRefillBytes(JLSCodec* c)
{
    /* The tail of the old buffer moves into the room in front, so that bytes read ahead by the bit
     * reader can still be given back after the refill. */
    memmove(c->ioStorage, c->buf + c->count - JIO_ROOM, JIO_ROOM);
    c->pos -= c->count;
    unsigned got = c->read ? c->read(c->readUser, c->buf, JPEGLS_IO_BUFFER_SIZE) : 0;
    if (got > JPEGLS_IO_BUFFER_SIZE) {
        got = JPEGLS_IO_BUFFER_SIZE;
    }
    c->count = (int)got;
    c->lastFillFull = got == JPEGLS_IO_BUFFER_SIZE;
}

int JIO_Init(JLSCodec* c)
{
    c->buf = c->ioStorage + JIO_ROOM;
    memset(c->ioStorage, 0, JIO_ROOM);
    c->pos = 0;
    c->wacc = 0;
    c->wfree = 64;
    c->racc = 0;
    c->rbits = 0;
    c->rprevFF = 0;
    c->rend = 0;
    c->fillerTotal = 0;
    if (c->mode == 1) {
        unsigned got = c->read ? c->read(c->readUser, c->buf, JPEGLS_IO_BUFFER_SIZE) : 0;
        if (got > JPEGLS_IO_BUFFER_SIZE) {
            got = JPEGLS_IO_BUFFER_SIZE;
        }
        c->count = (int)got;
        c->lastFillFull = got == JPEGLS_IO_BUFFER_SIZE;
    } else {
        c->count = JPEGLS_IO_BUFFER_SIZE;
    }
    return 1;
}

int JIO_Flush(JLSCodec* c)
{
    if (c->mode != 0) {
        return 1;
    }
    if (c->pos > 0 && c->write) {
        if (!c->write(c->writeUser, c->buf, (unsigned)c->pos)) {
            c->errorState = 2;
            return 0;
        }
    }
    c->pos = 0;
    return 1;
}

void jioEmitByte(JLSCodec* c, int byte)
{
    if (c->pos >= JPEGLS_IO_BUFFER_SIZE) {
        if (!JIO_Flush(c)) {
            return; /* the byte is lost; the full buffer is offered again with the next byte */
        }
    }
    c->buf[c->pos++] = (unsigned char)byte;
}

void writeUB(JLSCodec* c, int value)
{
    jioEmitByte(c, value & 0xFF);
}

void writeUW(JLSCodec* c, int value)
{
    writeUB(c, value >> 8);
    writeUB(c, value);
}

void writeUI(JLSCodec* c, uint32_t value)
{
    writeNbytes(c, value, 4);
}

void writeNbytes(JLSCodec* c, uint32_t value, int n)
{
    for (int i = n - 1; i >= 0; --i) {
        writeUB(c, (int)((value >> (8 * i)) & 0xFF));
    }
}

int JIO_WriteUB(JLSCodec* c, int value)
{
    writeUB(c, value);
    return c->errorState != 2;
}

int writeJMark(JLSCodec* c, int marker)
{
    writeUW(c, marker);
    return c->errorState == 0;
}

int jgetc(JLSCodec* c)
{
    if (c->pos >= c->count) {
        if (!c->lastFillFull) {
            return -1;
        }
        jioRefillBytes(c);
        if (c->pos >= c->count) {
            return -1;
        }
    }
    return c->buf[c->pos++];
}

/* The byte ahead positions after the next one (0 = the next byte) without consuming anything; -1
 * past the end. ahead is at most 1. */
int jpeekc(JLSCodec* c, int ahead)
{
    if (c->pos + ahead >= c->count) {
        if (!c->lastFillFull) {
            return -1;
        }
        jioRefillBytes(c);
        if (c->pos + ahead >= c->count) {
            return -1;
        }
    }
    return c->buf[c->pos + ahead];
}

int readUB(JLSCodec* c)
{
    int b = jgetc(c);
    return b < 0 ? 0 : b;
}

int readUW(JLSCodec* c)
{
    int hi = readUB(c);
    return (hi << 8) | readUB(c);
}

uint32_t readUI(JLSCodec* c)
{
    return readNbytes(c, 4);
}

uint32_t readNbytes(JLSCodec* c, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        v = (v << 8) | (uint32_t)readUB(c);
    }
    return v;
}

int JIO_ReadUB(JLSCodec* c, int* byte)
{
    int b = jgetc(c);
    if (b < 0) {
        return 0;
    }
    *byte = b;
    return 1;
}

int readJMark(JLSCodec* c)
{
    for (;;) {
        int b = jgetc(c);
        if (b < 0) {
            return 0;
        }
        if (b != 0xFF) {
            continue;
        }
        int n = jgetc(c);
        if (n < 0) {
            return 0;
        }
        if (n & 0x80) {
            return 0xFF00 | n;
        }
    }
}

int seekJMark(JLSCodec* c, int marker)
{
    for (;;) {
        int m = readJMark(c);
        if (m == 0) {
            jprintf(c, "seekJMark : hit EOF!\n");
            return 0;
        }
        if (m == marker) {
            return 1;
        }
    }
}

int skipJMark(JLSCodec* c)
{
    int length = readUW(c);
    for (int i = 2; i < length; ++i) {
        if (jgetc(c) < 0) {
            return 0;
        }
    }
    return 1;
}

/* ---- bits ---- */

void JIO_BitIOStart(JLSCodec* c)
{
    if (c->mode == 0) {
        c->wacc = 0;
        c->wfree = 64;
    } else {
        c->racc = 0;
        c->rbits = 0;
        c->rprevFF = 0;
        c->rend = 0;
        c->fillerTotal = 0;
        jioRefillBits(c);
    }
}

void JIO_FlushBits(JLSCodec* c)
{
    jioFlushFull(c);
}

void jioRefillBits(JLSCodec* c)
{
    while (c->rbits <= 56) {
        if (c->rend) {
            /* Past the coded data the reader supplies zeros and counts them, so that a scan that
             * consumes them is known to be truncated. */
            c->fillerTotal += 64 - c->rbits;
            c->rbits = 64;
            return;
        }
        int b;
        if (c->pos < c->count && c->pos + 1 < c->count) {
            b = c->buf[c->pos];
            if (b == 0xFF && (c->buf[c->pos + 1] & 0x80)) {
                c->rend = 1; /* a marker: the scan data ends here */
                continue;
            }
            c->pos++;
        } else {
            b = jpeekc(c, 0);
            if (b < 0) {
                c->rend = 1;
                continue;
            }
            if (b == 0xFF) {
                int n = jpeekc(c, 1);
                if (n < 0 || (n & 0x80)) {
                    c->rend = 1;
                    continue;
                }
            }
            c->pos++;
        }
        if (c->rprevFF) {
            c->racc |= (uint64_t)(b & 0x7F) << (64 - 7 - c->rbits);
            c->rbits += 7;
        } else {
            c->racc |= (uint64_t)b << (64 - 8 - c->rbits);
            c->rbits += 8;
        }
        c->rprevFF = b == 0xFF;
    }
}

int JIO_Overrun(const JLSCodec* c)
{
    return c->rend && c->fillerTotal > c->rbits;
}

int JIO_StopMarker(JLSCodec* c)
{
    if (!c->rend) {
        return 0;
    }
    /* The reader stops in front of a marker without taking it, so its two bytes are next. */
    const int b0 = jpeekc(c, 0), b1 = jpeekc(c, 1);
    return b0 == 0xFF && b1 >= 0x80 ? 0xFF00 | b1 : 0;
}

void JIO_BitIOStop(JLSCodec* c)
{
    if (c->mode == 0) {
        jioFlushFull(c);
        if (c->wfree < 64) {
            /* the remaining bits, the last byte filled with 0 bits; after a 0xFF this is the 0x00 that
             * keeps the following marker apart */
            jioEmitByte(c, (int)(c->wacc >> 56));
        }
        c->wacc = 0;
        c->wfree = 64;
        return;
    }
    int real = c->rbits - (c->rend ? c->fillerTotal : 0);
    while (real > 0) {
        int bits = c->buf[c->pos - 2] == 0xFF ? 7 : 8;
        if (real < bits) {
            break;
        }
        real -= bits;
        c->pos--;
    }
    c->racc = 0;
    c->rbits = 0;
    c->rprevFF = 0;
    c->rend = 0;
    c->fillerTotal = 0;
}

void JIO_FillBits(JLSCodec* c, int n)
{
    jioSkip(c, n);
    jioRefillBits(c);
}

int JIO_GetBits(JLSCodec* c, int n)
{
    if (n <= 0) {
        return 0;
    }
    return (int)jioGet(c, n);
}

int JIO_GetUnaryBits(JLSCodec* c)
{
    return jioGetUnary(c, 1 << 20);
}

void JIO_PutBits(JLSCodec* c, uint32_t value, int n)
{
    if (n <= 0) {
        return;
    }
    if (n < 32) {
        value &= (UINT32_C(1) << n) - 1;
    }
    jioPut(c, value, n);
}

void JIO_PutZeroBits(JLSCodec* c, int n)
{
    while (n > 0) {
        int step = n > 24 ? 24 : n;
        jioPut(c, 0, step);
        n -= step;
    }
}

void JIO_PutUnary(JLSCodec* c, int n)
{
    JIO_PutZeroBits(c, n);
    jioPut(c, 1, 1);
}

void JIO_PutUnaryMax23(JLSCodec* c, int n)
{
    jioPut(c, 1, n + 1);
}
