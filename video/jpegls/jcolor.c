/* Colour transforms applied to whole lines before coding and undone after decoding, and the
 * bit-packed inverse matrix of the matrix transform in the APP8 segment. */
#include "video/jpegls/jpegls_internal.h"

#include <stdlib.h>
#include <string.h>

/* Largest |v| >> s of an inverse matrix entry: the entry goes out as that many 0 bits. */
#define JCOLOR_MAX_UNARY 1024

static int clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

/* Fixed point with 14 fraction bits; adding 8192 rounds before the shift. Chroma is centred on
   127, and v falls as r rises: r = 255 with g = b = 0 gives y = 76, u = 84, v = 0. */
void RGB_to_YUV(int r, int g, int b, int* y, int* u, int* v)
{
    int yy = (4898 * r + 9617 * g + 1867 * b + 8192) >> 14;
    *y = yy > 255 ? 255 : yy;
    *u = clamp255(((8192 * b - 2764 * r - 5427 * g + 8192) >> 14) + 127);
    *v = clamp255(((6859 * g + 1332 * b - 8192 * r + 8192) >> 14) + 127);
}

/* Undoes RGB_to_YUV, with a negative factor for r because v runs against red. Rounding and
   clamping lose information, so the pair is not exact: y = 76, u = 84, v = 0 comes back as r =
   254, g = 0, b = 0. */
void YUV_to_RGB(int y, int u, int v, int* pr, int* pg, int* pb)
{
    const int up = u - 127;
    const int vp = v - 127;
    int r = y + ((-22970 * vp + 8192) >> 14);
    int g = y + ((-5638 * up + 11700 * vp + 8192) >> 14);
    int b = y + ((29032 * up + 8192) >> 14);
    const int e = 255 - y;
    /* These flags describe the first, unclipped result and are not refreshed below, which is why
       two branches test g again after recomputing it. */
    const int ro = r > 255, go = g > 255, bo = b > 255;
    /* Reduce the chroma rather than clip each channel, so that hue survives saturation. */
    if (ro && go && bo) {
        r = g = b = 255;
    } else if (bo && !ro && !go) {
        /* Picks the blue chroma that lands b on 255 for this luma: y = 200 gives e = 55 and u2 =
           31, and 29032 * 31 scales back to 55. */
        int u2 = (9245 * e + 8192) >> 14;
        b = 255;
        g = y + ((-5638 * u2 + 11700 * vp + 8192) >> 14);
        if (g > 255) {
            int v2 = (27397 * e + 8192) >> 14;
            g = 255;
            r = y + ((-22970 * v2 + 8192) >> 14);
        } else {
            r = y + ((-22970 * vp + 8192) >> 14);
        }
    } else if (go && !ro && !bo) {
        /* Shifts r and b by the same amount so that luma stays at y once g is cut to 255. For y =
           200 and r = b = 100, d is 22, and 122, 255, 122 again has a luma of about 200. */
        int d = (39670 * y - 4522 * b - 11861 * r - 5929877) >> 14;
        r += d;
        g = 255;
        b += d;
    } else if (go && bo && !ro) {
        int v2 = (27397 * e + 8192) >> 14;
        r = y + ((-22970 * v2 + 8192) >> 14);
        g = 255;
        b = 255;
    } else if (ro && !go && !bo) {
        /* A negative v2 raises r to exactly the headroom e. The same v2 lowers g, and if g is
           still above 255 a second chroma value pins that channel too. */
        int v2 = (-11686 * e + 8192) >> 14;
        r = 255;
        g = y + ((11700 * v2 - 5638 * up + 8192) >> 14);
        if (g > 255) {
            int u2 = (-71859 * e + 8192) >> 14;
            g = 255;
            b = y + ((29032 * u2 + 8192) >> 14);
        } else {
            b = y + ((29032 * up + 8192) >> 14);
        }
    } else if (ro && bo && !go) {
        int u2 = (9245 * e + 8192) >> 14;
        int v2 = (-11686 * e + 8192) >> 14;
        r = 255;
        g = y + ((-5638 * u2 + 11700 * v2 + 8192) >> 14);
        b = 255;
    } else if (ro && go && !bo) {
        int u2 = (-71859 * e + 8192) >> 14;
        r = 255;
        g = 255;
        b = y + ((29032 * u2 + 8192) >> 14);
    }
    *pr = clamp255(r);
    *pg = clamp255(g);
    *pb = clamp255(b);
}

/* Before a scan is selected, the first scan's matrix applies. */
static const JScan* transformScan(const JLSCodec* c)
{
    return c->scan ? c->scan : &c->info.scans[0];
}

/* The components the matrix transform mixes: those of the scan that carries it. A non-interleaved
 * image codes one component per scan, so there the transform covers the frame's. Lines always hold
 * the frame's components per pixel; the ones beyond the scan's pass through. */
static int matrixComponents(const JLSCodec* c, const JScan* s)
{
    const int nc = c->info.components;
    return s->interleave != 0 && s->components >= 1 && s->components < nc ? s->components : nc;
}

/* Returns 0 for an xform outside 1 to 5, or for a fixed transform with fewer than three
   components. dst may be the same line as src, because a pixel's inputs are read before its
   outputs are stored. The mask m wraps modulo the alphabet, which works because the alphabet is a
   power of two. */
int JColor_TransformLine8b(JLSCodec* c, const uint8_t* src, uint8_t* dst, int xform)
{
    const int width = c->info.width;
    const int nc = c->info.components;
    const int h = (c->info.alphabet + 1) / 2;
    const int m = c->info.alphabet - 1;
    if (xform < 1 || xform > 5) {
        jprintf(c, "unknown color xform : %d\n", xform);
        return 0;
    }
    if (xform == 5) {
        const JScan* s = transformScan(c);
        const int n = matrixComponents(c, s);
        /* Results wait here because each row needs the untouched input of all n components, which
           an in-place store would overwrite. */
        int out[JPEGLS_MAX_COMPONENTS];
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = src + x * nc;
            uint8_t* q = dst + x * nc;
            for (int j = 0; j < n; ++j) {
                /* Matrix entries carry 16 fraction bits, so 65536 stands for 1.0 and 32768 rounds
                   to nearest. */
                int64_t sum = 32768;
                for (int k = 0; k < n; ++k) {
                    sum += (int64_t)p[k] * s->matrix[j][k];
                }
                out[j] = (int)(((s->offsetFlags[j] ? h : 0) + (sum >> 16)) & m);
            }
            for (int k = n; k < nc && q != p; ++k) {
                q[k] = p[k];
            }
            for (int j = 0; j < n; ++j) {
                q[j] = (uint8_t)out[j];
            }
        }
        return 1;
    }
    if (nc < 3) {
        return 0;
    }
    for (int x = 0; x < width; ++x) {
        const uint8_t* p = src + x * nc;
        uint8_t* q = dst + x * nc;
        const int c0 = p[0], c1 = p[1], c2 = p[2];
        int n0, n1, n2;
        switch (xform) {
        case 1:
            /* The difference wraps instead of growing by a bit. With alphabet 256, c0 = 10 and c1
               = 250 give 144, and the inverse computes 144 + 250 - 128 = 266, which masks to 10. */
            n0 = (c0 - c1 + h) & m;
            n1 = c1;
            n2 = (c2 - c1 + h) & m;
            break;
        case 2:
            n0 = (c0 - ((c2 + c1) >> 1) + h) & m;
            n1 = c1;
            n2 = (c2 - c1 + h) & m;
            break;
        case 3: {
            int cr = (c2 - c1 + h) & m;
            int cb = (c0 - c1 + h) & m;
            n0 = cr;
            n1 = cb;
            /* The inverse sees the same cb + cr, so the truncated quarter cancels exactly: c0, c1,
               c2 = 100, 50, 30 give cr = 108, cb = 178 and n2 = 50 + 71 - 64 = 57. */
            n2 = (c1 + ((cb + cr) >> 2) - (h >> 1)) & m;
            break;
        }
        default: {
            int y, u, v;
            /* The pixel is taken blue first, and the results are stored as v, u, y; the inverse
               passes its arguments in the matching reversed order. */
            RGB_to_YUV(c2, c1, c0, &y, &u, &v);
            n0 = v;
            n1 = u;
            n2 = y;
            break;
        }
        }
        if (q != p) {
            for (int k = 3; k < nc; ++k) {
                q[k] = p[k];
            }
        }
        q[0] = (uint8_t)n0;
        q[1] = (uint8_t)n1;
        q[2] = (uint8_t)n2;
    }
    return 1;
}

int JColor_UnTransformLine8b(JLSCodec* c, const uint8_t* dec, uint8_t* out, int xform)
{
    const int width = c->info.width;
    const int nc = c->info.components;
    const int h = (c->info.alphabet + 1) / 2;
    const int m = c->info.alphabet - 1;
    if (xform < 1 || xform > 5) {
        jprintf(c, "unknown color xform : %d\n", xform);
        return 0;
    }
    if (xform == 5) {
        const JScan* s = transformScan(c);
        const int n = matrixComponents(c, s);
        for (int x = 0; x < width; ++x) {
            const uint8_t* d = dec + x * nc;
            uint8_t* y = out + x * nc;
            for (int k = n; k < nc && y != d; ++k) {
                y[k] = d[k];
            }
            for (int j = 0; j < n; ++j) {
                const int sh = s->rowShifts[j];
                /* The diagonal entry is not stored anywhere in the packed matrix; it is implied to
                   be 1 << sh. */
                int64_t sum = (int64_t)d[j] * ((int64_t)1 << sh);
                for (int k = 0; k < n; ++k) {
                    /* Rows must run in ascending order: row j uses components already restored
                       below j and still coded ones above j. This also lets out and dec be the same
                       line. */
                    if (k < j) {
                        sum += (int64_t)y[k] * s->inverseMatrix[j][k];
                    } else if (k > j) {
                        sum += (int64_t)d[k] * s->inverseMatrix[j][k];
                    }
                }
                /* Without the test, a shift of 0 would make the rounding term shift by -1, which
                   is undefined. */
                if (sh > 0) {
                    sum = (sum + ((int64_t)1 << (sh - 1))) >> sh;
                }
                y[j] = (uint8_t)((sum - (s->offsetFlags[j] ? h : 0)) & m);
            }
        }
        return 1;
    }
    if (nc < 3) {
        return 0;
    }
    for (int x = 0; x < width; ++x) {
        const uint8_t* d = dec + x * nc;
        uint8_t* q = out + x * nc;
        const int d0 = d[0], d1 = d[1], d2 = d[2];
        int o0, o1, o2;
        switch (xform) {
        case 1:
            o0 = (d0 + d1 - h) & m;
            o1 = d1;
            o2 = (d2 + d1 - h) & m;
            break;
        case 2:
            /* o2 comes first because the average subtracted from c0 was taken over the original c1
               and c2. */
            o2 = (d2 + d1 - h) & m;
            o0 = (d0 - h + ((d1 + o2) >> 1)) & m;
            o1 = d1;
            break;
        case 3: {
            int g = (d2 - ((d0 + d1) >> 2) + (h >> 1)) & m;
            o0 = (d1 + g - h) & m;
            o1 = g;
            o2 = (d0 + g - h) & m;
            break;
        }
        default: {
            int r, g, b;
            YUV_to_RGB(d2, d1, d0, &r, &g, &b);
            o0 = b;
            o1 = g;
            o2 = r;
            break;
        }
        }
        q[0] = (uint8_t)o0;
        q[1] = (uint8_t)o1;
        q[2] = (uint8_t)o2;
        /* Components the transform leaves alone pass through, so that what was coded comes back. */
        for (int k = 3; k < nc; ++k) {
            q[k] = d[k];
        }
    }
    return 1;
}

int JColor_TransformLine16b(JLSCodec* c, const uint16_t* src, uint16_t* dst, int xform)
{
    (void)src, (void)dst, (void)xform;
    jprintf(c, "16b color xforms not implemented yet!\n");
    return 0;
}

int JColor_UnTransformLine16b(JLSCodec* c, const uint16_t* dec, uint16_t* out, int xform)
{
    (void)dec, (void)out, (void)xform;
    jprintf(c, "16b color xforms not implemented yet!\n");
    return 0;
}

/* ---- packed inverse matrix ---- */

typedef struct MatrixBits {
    unsigned char* bytes;
    int count;
    /* Pending bits, left-aligned: bit 63 is the next one to go out. */
    uint64_t acc;
    /* Unused low bits of acc; 64 means that nothing is pending. */
    int free;
} MatrixBits;

static void mbEmit(MatrixBits* w)
{
    while (w->free <= 56) {
        int b = (int)(w->acc >> 56);
        w->bytes[w->count++] = (unsigned char)b;
        /* After a 0xFF byte the next byte starts with a stuffed 0 bit, so only 7 bits of acc are
           consumed and the top one is cleared. The loop ends with at most 7 bits pending, leaving
           ample room for the 24 that mbPut adds. */
        if (b == 0xFF) {
            w->acc = (w->acc << 7) & ~(UINT64_C(1) << 63);
            w->free += 7;
        } else {
            w->acc <<= 8;
            w->free += 8;
        }
    }
}

/* n may exceed 32 only for zero runs. */
static void mbPut(MatrixBits* w, uint32_t value, int n)
{
    /* Longer fields are split with the high part first; a run of 1024 zeros nests 42 calls deep. */
    if (n > 24) {
        mbPut(w, n - 24 >= 32 ? 0 : value >> 24, n - 24);
        value &= 0xFFFFFF;
        n = 24;
    }
    if (n <= 0) {
        return;
    }
    w->free -= n;
    w->acc |= (uint64_t)(value & ((UINT32_C(1) << n) - 1)) << w->free;
    mbEmit(w);
}

/* Packs the matrix with the stream's bit stuffing; returns the byte count, -1 on a value that
 * cannot be packed. */
static int packMatrix(JLSCodec* c, const JScan* s, unsigned char** out)
{
    const int nc = c->info.components;
    for (int i = 0; i < nc; ++i) {
        /* The shift is checked before it is used on the entries, and the whole matrix is checked
           before the buffer is allocated, so these failures have nothing to free. */
        if (!jInRange(c, "rowShifts", s->rowShifts[i], 0, 31)) {
            return -1;
        }
        for (int j = 0; j < nc; ++j) {
            int64_t v = s->inverseMatrix[i][j];
            uint64_t mag = (uint64_t)(v < 0 ? -v : v);
            if (i != j && (mag >> s->rowShifts[i]) > JCOLOR_MAX_UNARY) {
                jprintf(c, "error : inverseMatrix[%d][%d] = %lld too large for row shift %d\n", i, j, (long long)v,
                        s->rowShifts[i]);
                return -1;
            }
        }
    }
    /* An entry takes at most 1024 + 1 + 31 + 1 bits. Dividing by 7 rather than 8 allows for
       stuffing, where a byte may carry only 7 of them. */
    size_t maxBytes = (size_t)nc * nc * (JCOLOR_MAX_UNARY + 40) / 7 + 16;
    MatrixBits w = {(unsigned char*)jalloc(c, maxBytes), 0, 0, 64};
    if (!w.bytes) {
        return -1;
    }
    for (int i = 0; i < nc; ++i) {
        const int sh = s->rowShifts[i];
        mbPut(&w, s->offsetFlags[i] ? 1 : 0, 1);
        mbPut(&w, (uint32_t)sh, 5);
        for (int j = 0; j < nc; ++j) {
            if (j == i) {
                continue;
            }
            int64_t v = s->inverseMatrix[i][j];
            uint64_t mag = (uint64_t)(v < 0 ? -v : v);
            /* An entry is mag >> sh in unary, a 1, the low sh bits, then a sign unless it is zero.
               For v = -5 and sh = 2 the bits are 0, 1, 01, 1. */
            mbPut(&w, 0, (int)(mag >> sh));
            mbPut(&w, 1, 1);
            mbPut(&w, (uint32_t)(mag & ((UINT64_C(1) << sh) - 1)), sh);
            if (v != 0) {
                mbPut(&w, v < 0 ? 1 : 0, 1);
            }
        }
    }
    /* Pads the last byte with zeros. If the last full byte was 0xFF, its stuffed bit is still
       pending and a further byte follows. */
    if (w.free < 64) {
        w.bytes[w.count++] = (unsigned char)(w.acc >> 56);
    }
    *out = w.bytes;
    return w.count;
}

int JColor_ComputeMatrixFileSize(JLSCodec* c, const JScan* s)
{
    /* The count includes the stuffed bytes, so that the APP8 length covers what is written and a
     * reader that skips segments by their length stays in step. */
    unsigned char* bytes = NULL;
    int n = packMatrix(c, s, &bytes);
    free(bytes);
    return n;
}

int JColor_WriteMatrix(JLSCodec* c, const JScan* s)
{
    unsigned char* bytes = NULL;
    int n = packMatrix(c, s, &bytes);
    if (n < 0) {
        return 0;
    }
    for (int i = 0; i < n; ++i) {
        writeUB(c, bytes[i]);
    }
    free(bytes);
    return c->errorState == 0;
}

/* Mirrors the layout of packMatrix for all frame components. Errors clear ok instead of returning,
   so that bit reading is stopped and the caller's mode restored on each path. */
int JColor_ReadMatrix(JLSCodec* c, JScan* s)
{
    const int nc = c->info.components;
    const int savedMode = c->mode;
    c->mode = 1;
    JIO_BitIOStart(c);
    int ok = 1;
    for (int i = 0; i < nc && ok; ++i) {
        s->offsetFlags[i] = (int32_t)jioGet(c, 1);
        const int sh = (int)jioGet(c, 5);
        s->rowShifts[i] = sh;
        for (int j = 0; j < nc && ok; ++j) {
            if (j == i) {
                continue;
            }
            int z = jioGetUnary(c, JCOLOR_MAX_UNARY);
            if (z > JCOLOR_MAX_UNARY) {
                jprintf(c, "error : APP8 matrix entry [%d][%d] exceeds %d\n", i, j, JCOLOR_MAX_UNARY);
                ok = 0;
                break;
            }
            /* z is at most 1024 and sh at most 31, so the value fits in 64 bits and can be tested
               before it is narrowed. */
            int64_t mag = ((int64_t)z << sh) | (sh ? (int64_t)jioGet(c, sh) : 0);
            if (mag > INT32_MAX) {
                jprintf(c, "error : APP8 matrix entry [%d][%d] = %lld out of range\n", i, j, (long long)mag);
                ok = 0;
                break;
            }
            int neg = mag != 0 ? (int)jioGet(c, 1) : 0;
            s->inverseMatrix[i][j] = (int32_t)(neg ? -mag : mag);
        }
    }
    if (ok && JIO_Overrun(c)) {
        jprintf(c, "error : APP8 matrix truncated\n");
        ok = 0;
    }
    JIO_BitIOStop(c);
    c->mode = savedMode;
    return ok;
}
