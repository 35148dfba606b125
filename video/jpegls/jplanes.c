/* Plane-buffered path: non-interleaved images, scans covering part of the components and
 * subsampled components. The decoder decodes the whole image into planes at the start of the
 * session and composes each line the caller asks for from them; the encoder splits every line
 * into the planes as it comes (or, for subsampled components, collects the image first) and codes
 * the planes after the last one. 8-bit only.
 *
 * The planes are the path's only image-sized memory (the held image is for subsampled encoding
 * alone), kept for the next image of the same layout. A program that codes one image pays for
 * faulting them in; on Linux they are asked for in huge pages, so that is a handful of faults
 * rather than one for every 4 KiB. */
#include "video/jpegls/jpegls_internal.h"

#include <stdlib.h>
#include <string.h>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#define PLANE_MARGIN 4
#define HUGE_PAGE_BYTES ((size_t)2 << 20)

/* Memory for a plane, contents undefined (the edges are cleared before use); freed with free. */
static unsigned char* allocPlane(size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    /* From half a huge page up (a full-HD plane with its margins is just under one). */
    if (bytes >= HUGE_PAGE_BYTES / 2) {
        const size_t rounded = (bytes + HUGE_PAGE_BYTES - 1) & ~(HUGE_PAGE_BYTES - 1);
        void* p = NULL;
        if (posix_memalign(&p, HUGE_PAGE_BYTES, rounded) != 0) {
            return NULL;
        }
        /* Only advice: where the kernel has no huge pages the plane is made of small ones. */
        (void)madvise(p, rounded, MADV_HUGEPAGE);
        return (unsigned char*)p;
    }
#endif
    return (unsigned char*)malloc(bytes ? bytes : 1);
}

void jpeglsFreePlanes(JLSCodec* c)
{
    for (int i = 0; i < JPEGLS_MAX_COMPONENTS; ++i) {
        free(c->plane[i]);
        c->plane[i] = NULL;
    }
    free(c->image);
    c->image = NULL;
    c->imageBytes = 0;
    free(c->workLine);
    c->workLine = NULL;
}

static size_t planePitch(const JLSCodec* c, int comp)
{
    return (size_t)c->planeW[comp] + 2 * PLANE_MARGIN;
}

/* Line y of a plane; line -1 is the line of zeros above the first. */
static uint8_t* planeLine(JLSCodec* c, int comp, int y)
{
    return c->plane[comp] + (size_t)(y + 1) * planePitch(c, comp) + PLANE_MARGIN;
}

int JPEGLS_NeedPlaneBufs(JLSCodec* c)
{
    const JScan* s = c->scan ? c->scan : &c->info.scans[0];
    /* A one-component image codes the same bits line by line whatever its interleave says, and
     * so needs no planes (which would also refuse 16-bit samples). */
    const int single = c->info.components == 1 && s->components == 1;
    if (!single && (s->interleave == 0 || s->components != c->info.components)) {
        return 1;
    }
    for (int i = 0; i < c->info.components; ++i) {
        if (c->info.sampX[i] != 1 || c->info.sampY[i] != 1) {
            return 1;
        }
    }
    return 0;
}

/* Whether every component's plane has the image's size (no subsampling). */
static int fullSizePlanes(const JLSCodec* c)
{
    const JInfo* in = &c->info;
    for (int i = 0; i < in->components; ++i) {
        if (in->sampX[i] * c->wu != in->width || in->sampY[i] * c->hu != in->height) {
            return 0;
        }
    }
    return 1;
}

/* Only the encoder of subsampled components needs the whole image before it builds the planes
 * (a sample averages two lines); otherwise lines go to and come from the planes one by one. */
static int needImageBuffer(const JLSCodec* c)
{
    return c->mode == 0 && !fullSizePlanes(c);
}

static void clearPlaneEdges(JLSCodec* c);

int JPEGLS_MakePlaneBufs(JLSCodec* c)
{
    const JInfo* in = &c->info;
    const size_t bps = in->alphabet > 256 ? 2 : 1;
    const size_t imageBytes = (size_t)in->width * (size_t)in->height * (size_t)in->components * bps;
    if (imageBytes > c->maxImageBytes) {
        jprintf(c, "error : image of %d x %d x %d needs %zu bytes, more than the limit of %zu\n", in->width, in->height,
                in->components, imageBytes, c->maxImageBytes);
        return 0;
    }
    c->imageBytes = imageBytes;
    if (needImageBuffer(c)) {
        c->image = (unsigned char*)malloc(imageBytes ? imageBytes : 1);
        if (!c->image) {
            c->errorState = 1;
            return 0;
        }
    }
    c->workLine = (unsigned char*)calloc(1, (size_t)in->width * in->components * bps + 1);
    if (!c->workLine) {
        c->errorState = 1;
        return 0;
    }
    for (int i = 0; i < in->components; ++i) {
        c->planeW[i] = in->sampX[i] * c->wu;
        c->planeH[i] = in->sampY[i] * c->hu;
        c->planeLines[i] = (c->hu + 1) * in->sampY[i];
        c->plane[i] = allocPlane((size_t)c->planeLines[i] * planePitch(c, i));
        if (!c->plane[i]) {
            c->errorState = 1;
            return 0;
        }
    }
    clearPlaneEdges(c);
    return 1;
}

/* Whether the buffers held have the layout this image needs. */
static int planesFit(const JLSCodec* c)
{
    const JInfo* in = &c->info;
    const size_t bps = in->alphabet > 256 ? 2 : 1;
    if (!c->workLine || c->imageBytes != (size_t)in->width * (size_t)in->height * (size_t)in->components * bps ||
        (needImageBuffer(c) && !c->image)) {
        return 0;
    }
    for (int i = 0; i < JPEGLS_MAX_COMPONENTS; ++i) {
        const int used = i < in->components;
        if ((c->plane[i] != NULL) != used) {
            return 0;
        }
        if (used && (c->planeW[i] != in->sampX[i] * c->wu || c->planeH[i] != in->sampY[i] * c->hu ||
                     c->planeLines[i] != (c->hu + 1) * in->sampY[i])) {
            return 0;
        }
    }
    return 1;
}

/* Gives reused planes the state of fresh ones where decoding reads before it writes: the line of
 * zeros above the first, the first line, and the margins of every line. */
static void clearPlaneEdges(JLSCodec* c)
{
    for (int i = 0; i < c->info.components; ++i) {
        const size_t pitch = planePitch(c, i);
        unsigned char* p = c->plane[i];
        memset(p, 0, 2 * pitch);
        for (int y = 2; y < c->planeLines[i]; ++y) {
            memset(p + y * pitch, 0, PLANE_MARGIN);
            memset(p + y * pitch + pitch - PLANE_MARGIN, 0, PLANE_MARGIN);
        }
    }
}

int JPEGLS_CheckNeedPlaneBufs(JLSCodec* c)
{
    if (JPEGLS_NeedPlaneBufs(c) && planesFit(c)) {
        /* The next image of the same layout: the buffers are overwritten, so they are kept. */
        c->planeMode = 1;
        clearPlaneEdges(c);
        return 1;
    }
    jpeglsFreePlanes(c);
    c->planeMode = JPEGLS_NeedPlaneBufs(c);
    if (!c->planeMode) {
        return 1;
    }
    if (!JPEGLS_MakePlaneBufs(c)) {
        if (c->errorState == 1) {
            jprintf(c, "error : couldn't make plane bufs!\n");
        }
        return 0;
    }
    return 1;
}

/* Frame component index of each component of the current scan, by identifier. */
static int mapScanComponents(JLSCodec* c, int* index, int* used)
{
    const JScan* s = c->scan;
    for (int k = 0; k < s->components; ++k) {
        int found = -1;
        for (int i = 0; i < c->info.components; ++i) {
            if (c->info.componentId[i] == s->componentId[k]) {
                found = i;
            }
        }
        if (found < 0 || used[found]) {
            jprintf(c, "error : scan component id %d %s\n", s->componentId[k],
                    found < 0 ? "is not in the frame" : "was already decoded");
            return 0;
        }
        used[found] = 1;
        index[k] = found;
    }
    return 1;
}

static int checkLine(JLSCodec* c, int ok, int line)
{
    if (!ok) {
        jprintf(c, c->near ? "jlsDecodeLine : Lossy decode failed!" : "jlsDecodeLine : lossless decode failed!");
        return 0;
    }
    /* Past the end of the data the filler bits look like damage; the end is the real cause. */
    if (JIO_Overrun(c)) {
        jpeglsReportOverrun(c, line, -1);
        return 0;
    }
    if (c->corrupt) {
        jprintf(c, "error : corrupt scan data in line %d\n", line);
        return 0;
    }
    return JPEGLS_CheckOk(c);
}

static int decodeScanToPlanes(JLSCodec* c, int* used)
{
    int index[4];
    if (!mapScanComponents(c, index, used)) {
        return 0;
    }
    const JScan* s = c->scan;
    if (s->components > 1) {
        for (int r = 0; r < c->hu; ++r) {
            for (int k = 0; k < s->components; ++k) {
                const int comp = index[k];
                for (int l = 0; l < c->info.sampY[comp]; ++l) {
                    const int y = r * c->info.sampY[comp] + l;
                    int ok =
                        jpeglsCodePlaneLine(c, planeLine(c, comp, y), planeLine(c, comp, y - 1), c->planeW[comp], k);
                    if (!checkLine(c, ok, y)) {
                        return 0;
                    }
                }
            }
            if (!jpeglsCodeRestart(c, r)) {
                return 0;
            }
        }
        return 1;
    }
    const int comp = index[0];
    for (int y = 0; y < c->planeH[comp]; ++y) {
        int ok = jpeglsCodePlaneLine(c, planeLine(c, comp, y), planeLine(c, comp, y - 1), c->planeW[comp], 0);
        if (!checkLine(c, ok, y) || !jpeglsCodeRestart(c, y)) {
            return 0;
        }
    }
    return 1;
}

/* Line y of the image, pixel-interleaved and colour-untransformed, from the planes into out. */
static void composeLine(JLSCodec* c, int y, uint8_t* out)
{
    const JInfo* in = &c->info;
    const int nc = in->components;
    const int full = fullSizePlanes(c);
    const int xform = in->scans[0].colorXForm;
    const int width = in->width;
    uint8_t* target = xform ? (uint8_t*)c->cur : out;
    const uint8_t* src[JPEGLS_MAX_COMPONENTS];
    int rx[JPEGLS_MAX_COMPONENTS];
    for (int k = 0; k < nc; ++k) {
        rx[k] = width / c->planeW[k];
        int py = y / (in->height / c->planeH[k]);
        if (py >= c->planeH[k]) {
            py = c->planeH[k] - 1;
        }
        src[k] = planeLine(c, k, py);
    }
    if (full && nc == 3) {
        const uint8_t *p0 = src[0], *p1 = src[1], *p2 = src[2];
        for (int x = 0; x < width; ++x) {
            target[3 * x] = p0[x];
            target[3 * x + 1] = p1[x];
            target[3 * x + 2] = p2[x];
        }
    } else if (full) {
        for (int x = 0; x < width; ++x) {
            for (int k = 0; k < nc; ++k) {
                target[x * nc + k] = src[k][x];
            }
        }
    } else {
        /* Each plane sample repeats over its rx columns; the last one covers any rest. */
        for (int k = 0; k < nc; ++k) {
            const int last = c->planeW[k] - 1;
            int px = 0, left = rx[k];
            for (int x = 0; x < width; ++x) {
                target[x * nc + k] = src[k][px < last ? px : last];
                if (--left == 0) {
                    left = rx[k];
                    ++px;
                }
            }
        }
    }
    if (xform) {
        JColor_UnTransformLine8b(c, target, out, xform);
    }
}

const void* jpeglsComposePlaneLine(JLSCodec* c, int y)
{
    composeLine(c, y, c->workLine);
    return c->workLine;
}

int JPEGLS_DecodeToPlaneBufs(JLSCodec* c)
{
    if (c->is16) {
        jprintf(c, "error : Plane-Buffered 16 bit not supported!\n");
        return 0;
    }
    int used[JPEGLS_MAX_COMPONENTS] = {0};
    while (c->scan) {
        if (c->scan->interleave == 2) {
            jprintf(c, "error : Plane-Buffered pixel-interleaved!\n");
            return 0;
        }
        if (!decodeScanToPlanes(c, used)) {
            return 0;
        }
        if (!JPEGLS_FinishScan(c)) {
            jprintf(c, "Decode to PlaneBufs : finish scan failed!\n");
            return 0;
        }
    }
    for (int i = 0; i < c->info.components; ++i) {
        if (!used[i]) {
            jprintf(c, "error : component %d has no scan\n", c->info.componentId[i]);
            return 0;
        }
    }
    const int xform = c->info.scans[0].colorXForm;
    /* The transform is tried once on a scratch line, so that composition cannot fail half way. */
    if (xform != 0 && !JColor_UnTransformLine8b(c, (const uint8_t*)c->cur, (uint8_t*)c->colorLine, xform)) {
        return 0;
    }
    return 1;
}

static int sampleAt(const JLSCodec* c, int x, int y, int k)
{
    if (x >= c->info.width)
        x = c->info.width - 1;
    if (y >= c->info.height)
        y = c->info.height - 1;
    return c->image[((size_t)y * c->info.width + x) * c->info.components + k];
}

static void buildPlanes(JLSCodec* c)
{
    const JInfo* in = &c->info;
    const int nc = in->components;
    for (int k = 0; k < nc; ++k) {
        const int rx = in->width / c->planeW[k];
        const int ry = in->height / c->planeH[k];
        if (c->planeW[k] == in->width && c->planeH[k] == in->height) {
            /* A full-size plane takes its component's samples as they are. */
            for (int y = 0; y < in->height; ++y) {
                const uint8_t* src = c->image + (size_t)y * in->width * nc + k;
                uint8_t* dst = planeLine(c, k, y);
                for (int x = 0; x < in->width; ++x) {
                    dst[x] = src[(size_t)x * nc];
                }
            }
            continue;
        }
        for (int py = 0; py < c->planeH[k]; ++py) {
            uint8_t* dst = planeLine(c, k, py);
            for (int px = 0; px < c->planeW[k]; ++px) {
                if (rx == 2 && ry == 2) {
                    const int x = 2 * px, y = 2 * py;
                    dst[px] = (uint8_t)((sampleAt(c, x, y, k) + sampleAt(c, x + 1, y, k) + sampleAt(c, x, y + 1, k) +
                                         sampleAt(c, x + 1, y + 1, k)) >>
                                        2);
                } else {
                    dst[px] = (uint8_t)sampleAt(c, (px + 1) * rx - 1, (py + 1) * ry - 1, k);
                }
            }
        }
    }
}

int jpeglsTakePlaneLine(JLSCodec* c, const uint8_t* line)
{
    const JInfo* in = &c->info;
    const int nc = in->components;
    const int width = in->width;
    if (!fullSizePlanes(c)) {
        memcpy(c->image + (size_t)c->line * width * nc, line, (size_t)width * nc);
        return 1;
    }
    const int xform = in->scans[0].colorXForm;
    if (xform != 0) {
        if (!JColor_TransformLine8b(c, line, (uint8_t*)c->colorLine, xform)) {
            jprintf(c, "Encode to PlaneBufs : Color Transform failed!\n");
            return 0;
        }
        line = (const uint8_t*)c->colorLine;
    }
    if (nc == 3) {
        uint8_t *p0 = planeLine(c, 0, c->line), *p1 = planeLine(c, 1, c->line), *p2 = planeLine(c, 2, c->line);
        for (int x = 0; x < width; ++x) {
            p0[x] = line[3 * x];
            p1[x] = line[3 * x + 1];
            p2[x] = line[3 * x + 2];
        }
        return 1;
    }
    for (int k = 0; k < nc; ++k) {
        uint8_t* dst = planeLine(c, k, c->line);
        for (int x = 0; x < width; ++x) {
            dst[x] = line[(size_t)x * nc + k];
        }
    }
    return 1;
}

int JPEGLS_EncodeFromPlaneBufs(JLSCodec* c)
{
    const JInfo* in = &c->info;
    if (c->is16) {
        jprintf(c, "error : Plane-Buffered 16 bit not supported!\n");
        return 0;
    }
    if (!c->scan || c->scan->interleave != 0) {
        jprintf(c, "error : Plane-Buffered not plane interleaved!\n");
        return 0;
    }
    const int xform = in->scans[0].colorXForm;
    if (!fullSizePlanes(c) && xform != 0) {
        for (int y = 0; y < in->height; ++y) {
            uint8_t* row = c->image + (size_t)y * in->width * in->components;
            if (!JColor_TransformLine8b(c, row, row, xform)) {
                jprintf(c, "Encode to PlaneBufs : Color Transform failed!\n");
                return 0;
            }
        }
    }
    if (!fullSizePlanes(c)) {
        buildPlanes(c);
    }
    for (int comp = 0; comp < in->components && c->scan; ++comp) {
        for (int y = 0; y < c->planeH[comp]; ++y) {
            if (!jpeglsCodePlaneLine(c, planeLine(c, comp, y), planeLine(c, comp, y - 1), c->planeW[comp], 0)) {
                jprintf(c,
                        c->near ? "jlsEncodeLine : Lossy Encode failed!" : "jlsEncodeLine : lossless Encode failed!");
                return 0;
            }
            if (!jpeglsCodeRestart(c, y) || !JPEGLS_CheckOk(c)) {
                return 0;
            }
        }
        if (!JPEGLS_FinishScan(c)) {
            jprintf(c, "Encode to PlaneBufs : finish scan failed!\n");
            return 0;
        }
    }
    return 1;
}
