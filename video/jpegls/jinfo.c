/* Frame and scan headers: the defaults, the marker segments written by an encode session and the
 * reader that accepts them, with every stream field checked before it is used. */
#include "video/jpegls/jpegls_internal.h"

#include <string.h>

enum {
    M_SOI = 0xFFD8,
    M_EOI = 0xFFD9,
    M_SOS = 0xFFDA,
    M_DRI = 0xFFDD,
    M_APP7 = 0xFFE7,
    M_APP8 = 0xFFE8,
    M_SOF55 = 0xFFF7,
    M_LSE = 0xFFF8
};

/* A threshold of -1 means "not chosen": JInfo_NeedLSEParams takes it as no reason to write
   parameters, and the writer turns it into 0. In scans read from a stream the same role falls to
   0. */
static void defaultScan(JScan* s)
{
    memset(s, 0, sizeof(*s));
    s->interleave = 1;
    s->t1 = s->t2 = s->t3 = -1;
    s->reset = JPEGLS_DEFAULT_RESET;
    s->alphabet = 256;
    s->components = 1;
    for (int i = 0; i < JPEGLS_MAX_COMPONENTS; ++i) {
        s->componentId[i] = i + 1;
    }
}

void JInfo_GetDefaultInfo(JInfo* info)
{
    memset(info, 0, sizeof(*info));
    info->alphabet = 256;
    info->components = 1;
    for (int i = 0; i < JPEGLS_MAX_COMPONENTS; ++i) {
        info->sampX[i] = 1;
        info->sampY[i] = 1;
        info->componentId[i] = i + 1;
    }
    info->scanCount = 1;
    /* All scan slots are filled although scanCount is 1, so raising the count later exposes usable
       defaults rather than zeroed scans. */
    for (int i = 0; i < JPEGLS_MAX_SCANS; ++i) {
        defaultScan(&info->scans[i]);
    }
}

/* Thresholds grow with the alphabet, capped at 4096, and with near. Alphabet 256 and near 0 give f
   = 1 and 3, 7, 21; any alphabet from 4096 up gives f = 16 and 18, 67, 276. */
void JInfo_DefaultThresholds(int alphabet, int near, int* t1, int* t2, int* t3)
{
    int f = ((alphabet < 4096 ? alphabet : 4096) + 127) / 256;
    if (f > 0) {
        *t1 = f + 2 + 3 * near;
        *t2 = 4 * f + 3 + 5 * near;
        *t3 = 17 * f + 4 + 7 * near;
    } else {
        /* Reached for alphabets up to 128, where f is 0. The base values are divided down but held
           at 2, 3 and 4: alphabet 128 gives g = 2 and 2, 3, 10. */
        int g = 256 / (alphabet > 0 ? alphabet : 1);
        *t1 = (3 / g > 2 ? 3 / g : 2) + 3 * near;
        *t2 = (7 / g > 3 ? 7 / g : 3) + 5 * near;
        *t3 = (21 / g > 4 ? 21 / g : 4) + 7 * near;
    }
}

/* Overwrites all three thresholds, so alphabet and near must hold their final values first. */
void JInfo_SetDefaultThresholds(JScan* s)
{
    JInfo_DefaultThresholds(s->alphabet, s->near, &s->t1, &s->t2, &s->t3);
}

static int isPow2(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

/* Sets wu and hu, the frame size divided by the largest sampling factors: width 640 with factors
   2, 1, 1 gives wu = 320. Factors must already be known to be at least 1, since they are used as
   divisors; both callers in this file check that. */
int jMakeInverseSampling(JLSCodec* c, const JInfo* info)
{
    int xmax = 1, ymax = 1;
    for (int i = 0; i < info->components; ++i) {
        if (info->sampX[i] > xmax)
            xmax = info->sampX[i];
        if (info->sampY[i] > ymax)
            ymax = info->sampY[i];
    }
    /* The maxima are at least 1, so this also rejects a width or height of 0, which the range
       checks on the frame fields let through. */
    if (xmax > info->width || ymax > info->height) {
        jprintf(c, "error : sampling larger than image!\n");
        return 0;
    }
    for (int i = 0; i < info->components; ++i) {
        /* Factors 4 and 2 pass, but 3 and 2 do not, since 3 is no multiple of 2. */
        if (xmax % info->sampX[i] != 0 || ymax % info->sampY[i] != 0) {
            jprintf(c, "error : sampling is not an exact subsampling; unsupported!\n");
            return 0;
        }
    }
    c->wu = info->width / xmax;
    c->hu = info->height / ymax;
    return 1;
}

/* ---- writing ---- */

static int maxNear(int alphabet)
{
    /* Near travels as one byte, hence the cap: alphabet 256 allows 127, while alphabet 1024 would
       allow 511 and is held to 255. */
    int m = (alphabet - 1) / 2;
    return m < 255 ? m : 255;
}

/* Checks every field before the first byte of the segment goes out, so a rejected frame leaves no
   partial SOF55 behind. An alphabet of 2 passes the power-of-two test but fails the bpp range. */
int JInfo_WriteFrame(JLSCodec* c)
{
    const JInfo* in = &c->info;
    if (!isPow2(in->alphabet)) {
        jprintf(c, "error : this implementation only supports pow2 alphabets\n");
        return 0;
    }
    int bpp = log2ceil(in->alphabet);
    if (!jInRange(c, "bpp", bpp, 2, 16) || !jInRange(c, "width", in->width, 0, 65535) ||
        !jInRange(c, "height", in->height, 0, 65535) || !jInRange(c, "components", in->components, 1, 8)) {
        return 0;
    }
    for (int i = 0; i < in->components; ++i) {
        if (!jInRange(c, "sampX", in->sampX[i], 1, 15) || !jInRange(c, "sampY", in->sampY[i], 1, 15) ||
            !jInRange(c, "componentId", in->componentId[i], 0, 255)) {
            return 0;
        }
    }
    if (!jMakeInverseSampling(c, in)) {
        return 0;
    }
    writeUW(c, M_SOF55);
    /* The length counts itself: 2 bytes for it, 6 for the fixed fields and 3 per component, so 17
       for three components. */
    writeUW(c, 8 + 3 * in->components);
    writeUB(c, bpp);
    writeUW(c, in->height);
    writeUW(c, in->width);
    writeUB(c, in->components);
    for (int i = 0; i < in->components; ++i) {
        writeUB(c, in->componentId[i]);
        /* Both factors share one byte, the horizontal one in the high half, which is why they are
           limited to 15. */
        writeUB(c, (in->sampX[i] << 4) | in->sampY[i]);
        writeUB(c, 0);
    }
    return c->errorState == 0;
}

int JInfo_Write(JLSCodec* c)
{
    writeUW(c, M_SOI);
    if (!JInfo_WriteFrame(c)) {
        return 0;
    }
    if (c->info.restart) {
        if (!jInRange(c, "restartInterval", c->info.restartInterval, 0, 65535)) {
            return 0;
        }
        /* The restart segment follows the frame header; JInfo_ReadScan picks it up while looking
           for the first SOS. */
        writeUW(c, M_DRI);
        writeUW(c, 4);
        writeUW(c, c->info.restartInterval);
    }
    return c->errorState == 0;
}

int JInfo_NeedLSEParams(const JInfo* info, const JScan* s)
{
    return s->alphabet != info->alphabet || s->t1 != -1 || s->t2 != -1 || s->t3 != -1 ||
           s->reset != JPEGLS_DEFAULT_RESET;
}

int JInfo_LSE_WriteParams(JLSCodec* c, const JScan* s)
{
    writeUW(c, M_LSE);
    /* Two length bytes, the id and five 16-bit fields make 13, the one length the reader accepts. */
    writeUW(c, 13);
    writeUB(c, 1);
    /* The stream carries the largest sample value, so an alphabet of 65536 still fits in 16 bits. */
    writeUW(c, s->alphabet - 1);
    /* A threshold left to the defaults goes out as 0, which every reader takes as "default", so
     * that the decoder computes the same thresholds as the encoder. */
    writeUW(c, s->t1 < 0 ? 0 : s->t1);
    writeUW(c, s->t2 < 0 ? 0 : s->t2);
    writeUW(c, s->t3 < 0 ? 0 : s->t3);
    writeUW(c, s->reset);
    return c->errorState == 0;
}

int JInfo_LSE_WriteMapTable(JLSCodec* c, const JScan* s)
{
    if (!jInRange(c, "tableEntryWidth", s->tableEntryWidth, 1, 3) ||
        !jInRange(c, "mapTableSize", s->mapTableSize, 0, JPEGLS_MAX_MAP_ENTRIES)) {
        return 0;
    }
    writeUW(c, M_LSE);
    /* The 5 covers the length itself, the id, the table number and the entry width; 256 entries of
       3 bytes give 773. */
    writeUW(c, 5 + s->tableEntryWidth * s->mapTableSize);
    writeUB(c, 2);
    writeUB(c, 1);
    writeUB(c, s->tableEntryWidth);
    for (int i = 0; i < s->mapTableSize; ++i) {
        writeNbytes(c, (uint32_t)s->mapTable[i], s->tableEntryWidth);
    }
    return c->errorState == 0;
}

int JInfo_WriteColorXForm(JLSCodec* c, const JScan* s)
{
    if (!jInRange(c, "colorXForm", s->colorXForm, 0, 5)) {
        return 0;
    }
    /* The length field comes before the matrix, so the matrix is packed once here to be measured
       and again by JColor_WriteMatrix to be written. A matrix that cannot be packed fails here,
       before the marker is out. */
    int extra = s->colorXForm == 5 ? JColor_ComputeMatrixFileSize(c, s) : 0;
    if (extra < 0) {
        return 0;
    }
    writeUW(c, M_APP8);
    /* Length 2, signature 4 and transform number 1 make the 7. */
    writeUW(c, 7 + extra);
    writeUB(c, 'm');
    writeUB(c, 'r');
    writeUB(c, 'f');
    writeUB(c, 'x');
    writeUB(c, s->colorXForm);
    if (s->colorXForm == 5 && !JColor_WriteMatrix(c, s)) {
        return 0;
    }
    return c->errorState == 0;
}

int JInfo_WriteColorSpace(JLSCodec* c, const JScan* s)
{
    if (!jInRange(c, "colorSpace", s->colorSpace, 0, 255)) {
        return 0;
    }
    writeUW(c, M_APP7);
    writeUW(c, 7);
    writeUB(c, 'r');
    writeUB(c, 'l');
    writeUB(c, 'o');
    writeUB(c, 'c');
    writeUB(c, s->colorSpace);
    return c->errorState == 0;
}

/* Writes the optional segments and then the SOS header for one scan; the coded data is not written
   here. */
int JInfo_WriteScan(JLSCodec* c, int index)
{
    const JScan* s = &c->info.scans[index];
    if (!jInRange(c, "components", s->components, 1, 4) || !jInRange(c, "interleave", s->interleave, 0, 2) ||
        !jInRange(c, "shift", s->shift, 0, 15) || !jInRange(c, "near", s->near, 0, maxNear(c->info.alphabet))) {
        return 0;
    }
    /* Non-interleaved scans share the settings of the first, so the extra segments are not
       repeated for later ones. The reader matches this by starting each later scan as a copy of
       scan 0. */
    if (index == 0 || s->interleave != 0) {
        if (JInfo_NeedLSEParams(&c->info, s) && !JInfo_LSE_WriteParams(c, s)) {
            return 0;
        }
        if (s->hasMapTable && !JInfo_LSE_WriteMapTable(c, s)) {
            return 0;
        }
        if (s->colorXForm != 0 && !JInfo_WriteColorXForm(c, s)) {
            return 0;
        }
        if (s->colorSpace != 0 && !JInfo_WriteColorSpace(c, s)) {
            return 0;
        }
    }
    if (!writeJMark(c, M_SOS)) {
        jprintf(c, "couldn't write SOS at start of scan!");
        return 0;
    }
    writeUW(c, 6 + 2 * s->components);
    writeUB(c, s->components);
    for (int i = 0; i < s->components; ++i) {
        writeUB(c, s->componentId[i]);
        writeUB(c, 0);
    }
    writeUB(c, s->near);
    writeUB(c, s->interleave);
    writeUB(c, s->shift);
    return c->errorState == 0;
}

/* ---- reading ---- */

int JInfo_ReadFrame(JLSCodec* c)
{
    JInfo* in = &c->info;
    int lf = readUW(c);
    int p = readUB(c);
    if (!jInRange(c, "bpp", p, 2, 16)) {
        return 0;
    }
    /* The range check on p comes first, so the shift stays within 1 << 2 to 1 << 16. */
    in->alphabet = 1 << p;
    in->height = readUW(c);
    in->width = readUW(c);
    in->components = readUB(c);
    if (!jInRange(c, "components", in->components, 1, 8)) {
        return 0;
    }
    if (lf != 3 * in->components + 8) {
        jprintf(c, "ReadFrame : inconsistent marker length: expected %d, got %d\n", lf, 3 * in->components + 8);
        return 0;
    }
    for (int i = 0; i < in->components; ++i) {
        in->componentId[i] = readUB(c);
        int hv = readUB(c);
        in->sampX[i] = hv >> 4;
        in->sampY[i] = hv & 15;
        int tq = readUB(c);
        if (!jInRange(c, "tq", tq, 0, 0) || !jInRange(c, "sampX", in->sampX[i], 1, 15) ||
            !jInRange(c, "sampY", in->sampY[i], 1, 15)) {
            return 0;
        }
        /* Ids must be unique within the frame. Comparing with the earlier entries is enough, as
           each pair is met once. */
        for (int k = 0; k < i; ++k) {
            if (in->componentId[k] == in->componentId[i]) {
                jprintf(c, "error : componentId %d appears twice in the frame header\n", in->componentId[i]);
                return 0;
            }
        }
    }
    return jMakeInverseSampling(c, in);
}

/* Returns the colour space, or 0 when the segment is not one of ours. The bytes are consumed in
   either case, so that the marker loop goes on at the next segment. */
int JInfo_ReadColorSpace(JLSCodec* c)
{
    int length = readUW(c);
    if (length == 7) {
        int sig[4];
        for (int i = 0; i < 4; ++i) {
            sig[i] = readUB(c);
        }
        int value = readUB(c);
        if (sig[0] == 'r' && sig[1] == 'l' && sig[2] == 'o' && sig[3] == 'c') {
            return value;
        }
        return 0;
    }
    /* Starts at 2 because the length includes its own two bytes; a length below 2 skips nothing. */
    for (int i = 2; i < length; ++i) {
        if (jgetc(c) < 0) {
            break;
        }
    }
    return 0;
}

int JInfo_ReadColorXForm(JLSCodec* c, JScan* s)
{
    int length = readUW(c);
    if (length < 2) {
        jprintf(c, "error : APP8 length %d below 2\n", length);
        return 0;
    }
    int payload = length - 2;
    int used = 0;
    /* The signature and the transform number need 5 bytes. A shorter payload belongs to someone
       else and is skipped whole by the loop at the end. */
    if (payload > 4) {
        int sig[4];
        for (int i = 0; i < 4; ++i) {
            sig[i] = readUB(c);
        }
        used = 4;
        if (sig[0] == 'm' && sig[1] == 'r' && sig[2] == 'f' && sig[3] == 'x') {
            int xform = readUB(c);
            if (!jInRange(c, "colorXForm", xform, 0, 5)) {
                return 0;
            }
            s->colorXForm = xform;
            if (xform == 5) {
                /* The matrix is read by its structure; its length field may undercount stuffed bytes. */
                return JColor_ReadMatrix(c, s);
            }
            used = 5;
        }
    }
    for (int i = used; i < payload; ++i) {
        if (jgetc(c) < 0) {
            break;
        }
    }
    return 1;
}

/* Handles the parameter segment (id 1) and the mapping table (id 2); other ids fail the scan. */
int JInfo_ReadExtensions(JLSCodec* c, JScan* s)
{
    int length = readUW(c);
    int id = readUB(c);
    if (id == 1) {
        if (length != 13) {
            jprintf(c, "error : LSE parameters length %d, expected 13\n", length);
            return 0;
        }
        int maxval = readUW(c);
        int t1 = readUW(c), t2 = readUW(c), t3 = readUW(c);
        int reset = readUW(c);
        /* Zero fields stand for the defaults, as every JPEG-LS encoder writes them. */
        c->lseAlphabet = maxval == 0 ? c->info.alphabet : maxval + 1;
        /* The thresholds are kept on the codec as read, zeros included, because JInfo_ReadScan
           seeds each later scan from them. */
        c->lseT1 = t1;
        c->lseT2 = t2;
        c->lseT3 = t3;
        c->lseReset = reset == 0 ? JPEGLS_DEFAULT_RESET : reset;
        if (!jInRange(c, "reset", c->lseReset, 3, 65535)) {
            return 0;
        }
        s->alphabet = c->lseAlphabet;
        s->t1 = t1;
        s->t2 = t2;
        s->t3 = t3;
        s->reset = c->lseReset;
        return 1;
    }
    if (id == 2) {
        if (length < 5) {
            jprintf(c, "error : LSE mapping table length %d below 5\n", length);
            return 0;
        }
        s->hasMapTable = 1;
        (void)readUB(c);
        s->tableEntryWidth = readUB(c);
        if (!jInRange(c, "tableEntryWidth", s->tableEntryWidth, 1, 3)) {
            return 0;
        }
        /* Division may leave bytes over: length 12 with 3-byte entries gives 2 entries and one
           spare byte, which the last loop consumes to stay in step. */
        s->mapTableSize = (length - 5) / s->tableEntryWidth;
        if (s->mapTableSize > JPEGLS_MAX_MAP_ENTRIES) {
            jprintf(c, "error : map table size = %d (size > 256 , not allowed here)\n", s->mapTableSize);
            return 0;
        }
        for (int i = 0; i < s->mapTableSize; ++i) {
            s->mapTable[i] = (int32_t)readNbytes(c, s->tableEntryWidth);
        }
        for (int i = 5 + s->mapTableSize * s->tableEntryWidth; i < length; ++i) {
            (void)readUB(c);
        }
        return 1;
    }
    if (id == 3 || id == 4) {
        jprintf(c, "ReadExt : got unsupported LSE option");
    } else {
        jprintf(c, "ReadExt : got unknown LSE option");
    }
    return 0;
}

static int fillThresholds(JLSCodec* c, JScan* s)
{
    int d1, d2, d3;
    /* Needs the scan's near, so it runs after the SOS fields are read. With alphabet 256, near 2
       and all thresholds 0 in the stream, the result is 9, 17, 35. */
    JInfo_DefaultThresholds(s->alphabet, s->near, &d1, &d2, &d3);
    if (s->t3 == 0) {
        s->t1 = d1;
        s->t2 = d2;
        s->t3 = d3;
    } else {
        if (s->t1 == 0)
            s->t1 = d1;
        if (s->t2 == 0)
            s->t2 = d2;
    }
    (void)c;
    return 1;
}

/* Reads the segments up to and including SOS for one scan. Scan 0 must have been read before any
   later index, as it serves as the template. */
int JInfo_ReadScan(JLSCodec* c, int index)
{
    JInfo* in = &c->info;
    JScan* s = &in->scans[index];
    if (index == 0) {
        defaultScan(s);
    } else {
        *s = in->scans[0];
    }
    s->alphabet = c->lseAlphabet ? c->lseAlphabet : in->alphabet;
    /* Replaces the thresholds copied from scan 0, which were already resolved for that scan's
       near, with the raw stream values, so that fillThresholds can work them out again for this
       one. */
    s->t1 = c->lseT1;
    s->t2 = c->lseT2;
    s->t3 = c->lseT3;
    s->reset = c->lseReset ? c->lseReset : JPEGLS_DEFAULT_RESET;
    for (;;) {
        int m = readJMark(c);
        if (m == 0) {
            jprintf(c, "ReadScan : didn't find SOS !\n");
            return 0;
        }
        if (m == M_SOS) {
            break;
        }
        switch (m) {
        case M_DRI: {
            int length = readUW(c);
            /* The length includes its own 2 bytes, so the interval may take 1 to 4 bytes. A 4-byte
               value can exceed the signed field it is stored in, hence the test that follows. */
            if (!jInRange(c, "DRI length", length, 3, 6)) {
                return 0;
            }
            uint32_t ri = readNbytes(c, length - 2);
            if (ri > 0x7FFFFFFF) {
                jprintf(c, "error : restartInterval = %u out of range [0,%d]\n", ri, 0x7FFFFFFF);
                return 0;
            }
            in->restart = 1;
            in->restartInterval = (int32_t)ri;
            break;
        }
        case M_APP7:
            s->colorSpace = JInfo_ReadColorSpace(c);
            break;
        case M_APP8:
            if (!JInfo_ReadColorXForm(c, s)) {
                return 0;
            }
            break;
        case M_LSE:
            if (!JInfo_ReadExtensions(c, s)) {
                return 0;
            }
            break;
        default:
            if (!skipJMark(c)) {
                jprintf(c, "ReadScan : didn't find SOS !\n");
                return 0;
            }
            break;
        }
    }
    int ls = readUW(c);
    int ns = readUB(c);
    if (!jInRange(c, "components", ns, 1, 4)) {
        return 0;
    }
    if (ls != 2 * ns + 6) {
        jprintf(c, "ReadScan : inconsistent marker length: expected %d, got %d\n", ls, 2 * ns + 6);
        return 0;
    }
    /* A frame may hold up to 8 components but a scan at most 4, so both limits are needed. */
    if (!jInRange(c, "components", ns, 1, in->components)) {
        return 0;
    }
    s->components = ns;
    for (int i = 0; i < ns; ++i) {
        s->componentId[i] = readUB(c);
        (void)readUB(c);
    }
    s->near = readUB(c);
    s->interleave = readUB(c);
    s->shift = readUB(c);
    if (!jInRange(c, "interleave", s->interleave, 0, 2) || !jInRange(c, "shift", s->shift, 0, 15) ||
        !jInRange(c, "near", s->near, 0, maxNear(in->alphabet))) {
        return 0;
    }
    /* With a single component there is nothing to interleave, so this case is folded into mode 1,
       which is also the default. */
    if (ns == 1 && s->interleave == 0 && in->components == 1) {
        s->interleave = 1;
    }
    return fillThresholds(c, s);
}

/* Replaces all of c->info and reads up to the first scan's SOS; further scans need their own
   JInfo_ReadScan call. */
int JInfo_Read(JLSCodec* c)
{
    JInfo_GetDefaultInfo(&c->info);
    /* Cleared so that parameters from an earlier image on the same codec do not carry over; 0
       makes JInfo_ReadScan fall back to the frame's alphabet and the default reset. */
    c->lseAlphabet = 0;
    c->lseT1 = c->lseT2 = c->lseT3 = 0;
    c->lseReset = 0;
    if (!seekJMark(c, M_SOI)) {
        jprintf(c, "Info_Read : couldn't find jmark SOI!\n");
        return 0;
    }
    if (!seekJMark(c, M_SOF55)) {
        jprintf(c, "Info_Read : couldn't find jmark SOF_LS!\n");
        return 0;
    }
    if (!JInfo_ReadFrame(c)) {
        jprintf(c, "Info_Read : couldn't read frame!\n");
        return 0;
    }
    if (!JInfo_ReadScan(c, 0)) {
        return 0;
    }
    const JScan* s = &c->info.scans[0];
    /* All scans are taken to hold as many components as the first. Three components in scans of
       one make 3 scans; three in scans of two do not divide and are refused. */
    if (c->info.components % s->components != 0 || c->info.components / s->components > JPEGLS_MAX_SCANS) {
        jprintf(c, "error : %d frame components in scans of %d components exceed %d scans\n", c->info.components,
                s->components, JPEGLS_MAX_SCANS);
        return 0;
    }
    c->info.scanCount = c->info.components / s->components;
    return 1;
}

/* Derives the coding constants from the frame's alphabet and the current scan. c->scan must be
   set, and its thresholds are copied as they stand: a -1 or 0 left in them is not resolved here. */
int JInfo_PrepForScan(JLSCodec* c)
{
    const JScan* s = c->scan;
    int a = c->info.alphabet;
    if (!isPow2(a)) {
        jprintf(c, "error : this implementation only supports pow2 alphabets! got %d\n", a);
        return 0;
    }
    c->alphabet = a;
    c->maxval = a - 1;
    c->is16 = a > 256;
    c->bps = c->is16 ? 2 : 1;
    c->half = (a + 1) / 2;
    c->bpp = log2ceil(a);
    if (c->bpp < 2) {
        c->bpp = 2;
    }
    c->near = s->near;
    /* Counts the quantised error values: alphabet 256 gives 256 for near 0, and (256 + 8) / 5 = 52
       for near 2, which then needs qbpp = 6 bits. */
    c->range = (a + 4 * c->near) / (2 * c->near + 1);
    c->qbpp = log2ceil(c->range);
    /* Longest code allowed for a sample: 32 bits at 8 bpp, 48 at 12. */
    c->limit = 2 * (c->bpp + (c->bpp > 8 ? c->bpp : 8));
    /* Leaves room for the escape, a 1 bit and qbpp raw bits: 32 - 8 - 1 = 23 for 8-bit lossless. */
    c->limitReg = c->limit - c->qbpp - 1;
    c->near2p1 = 2 * c->near + 1;
    c->near2p1Range = c->near2p1 * c->range;
    c->rangeHalf = (c->range + 1) / 2;
    c->reset = s->reset;
    c->t1 = s->t1;
    c->t2 = s->t2;
    c->t3 = s->t3;
    c->interruptLimit = c->limitReg;
    return 1;
}
