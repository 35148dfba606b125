/* Sample coders for one sample type and one of lossless / near-lossless. Included by jcoder.c with
 * SAMPLE, LOSSY, WIDE and NAME defined; every function here is static. */

static inline int NAME(context)(const JCI* j, int d1, int d2, int d3)
{
#if WIDE
    /* A gradient beyond the tables takes the region of their last entry. */
    const int s = j->size;
    d1 = d1 < -s ? -s : (d1 > s ? s : d1);
    d2 = d2 < -s ? -s : (d2 > s ? s : d2);
    d3 = d3 < -s ? -s : (d3 > s ? s : d3);
#endif
    /* The three entries add up to a base-9 number that map turns into a signed context. 0 means
       run mode, and a negative result means the mirrored context with the error's sign flipped. */
    return j->map[j->t81[d1] + j->t9[d2] + j->t1[d3]];
}

/* Golomb-codes value with unary threshold limit (escape: limit zeros, a 1, value - 1 in qbpp). */
static inline void NAME(putGolomb)(JLSCodec* c, int value, int k, int limit)
{
    /* The high part is written as zeros, then a 1 and the k low bits. For value 13 and k = 2,
       three zeros, a 1 and 01 give 000101. */
    int hi = value >> k;
    if (hi < limit) {
        uint32_t low = (uint32_t)value & ((UINT32_C(1) << k) - 1);
        int len = hi + 1 + k;
        /* One put takes at most 32 bits, so a longer code has its zeros written separately. */
        if (len <= 32) {
            jioPut(c, (UINT32_C(1) << k) | low, len);
        } else {
            JIO_PutZeroBits(c, hi);
            jioPut(c, (UINT32_C(1) << k) | low, k + 1);
        }
    } else {
        JIO_PutZeroBits(c, limit);
        jioPut(c, (UINT32_C(1) << c->qbpp) | (uint32_t)(value - 1), c->qbpp + 1);
    }
}

/* Reverses putGolomb, with the same k and limit. Exactly limit zeros announce the escape; more
   than that cannot come from the encoder and is flagged. */
static inline int NAME(getGolomb)(JLSCodec* c, int k, int limit)
{
    int z = jioGetUnary(c, limit);
    if (z < limit) {
        return k ? (z << k) | (int)jioGet(c, k) : z;
    }
    if (z > limit) {
        c->corrupt = 1;
    }
    return (int)jioGet(c, c->qbpp) + 1;
}

static inline int NAME(clampSample)(const JLSCodec* c, int v)
{
    return v < 0 ? 0 : (v > c->maxval ? c->maxval : v);
}

#if LOSSY
static inline int NAME(reconstruct)(const JLSCodec* c, int px, int signedErr)
{
    /* The encoder reduced the error modulo range, so the sum may miss by one whole near2p1Range.
       With maxval 255, near 2, near2p1 5 and near2p1Range 260, a prediction of 250 and an error of
       3 give 265, which becomes 5. */
    int rx = px + signedErr * c->near2p1;
    if (rx < -c->near) {
        rx += c->near2p1Range;
    } else if (rx > c->maxval + c->near) {
        rx -= c->near2p1Range;
    }
    return NAME(clampSample)(c, rx);
}
#endif

/* Encoder and decoder both call this after each regular sample with the same err, which keeps
   their contexts identical. */
static inline void NAME(updateRegular)(JLSCodec* c, JContext* ctx, int err)
{
    ctx->B += err * c->near2p1;
    ctx->A += (uint32_t)(err < 0 ? -err : err);
    /* Halving the sums and the count together keeps the averages while giving recent samples more
       weight. N is raised only afterwards, so it stays above 0. */
    if (ctx->N >= c->reset) {
        ctx->A >>= 1;
        ctx->B >>= 1;
        ctx->N >>= 1;
    }
    ctx->N++;
    /* Brings B back into -N < B <= 0 and moves C by at most one step per sample, within -128..127.
       With N = 4, B = 3 becomes -1 and C rises; B = -9 becomes -5, is still too low and is set to
       -3. */
    if (ctx->B <= -ctx->N) {
        ctx->B += ctx->N;
        if (ctx->C > -128) {
            ctx->C--;
        }
        if (ctx->B <= -ctx->N) {
            ctx->B = -ctx->N + 1;
        }
    } else if (ctx->B > 0) {
        ctx->B -= ctx->N;
        if (ctx->C < 127) {
            ctx->C++;
        }
        if (ctx->B > 0) {
            ctx->B = 0;
        }
    }
}

static inline int NAME(correctedPrediction)(const JLSCodec* c, const JContext* ctx, int pred, int sign)
{
    /* C is stored for the positive form of the context, so a mirrored triple applies it with the
       opposite sign. */
    return NAME(clampSample)(c, pred + sign * ctx->C);
}

/* Codes x in regular mode; returns the reconstructed sample. */
static inline int NAME(encodeRegular)(JLSCodec* c, int q, int x, int pred)
{
    /* A triple and its negation share statistics: for a negative q the error is negated before
       coding and the decoder turns it back. */
    const int sign = q < 0 ? -1 : 1;
    JContext* ctx = &c->jci->ctx[q < 0 ? -q : q];
    const int px = NAME(correctedPrediction)(c, ctx, pred, sign);
    const int k = jpeglsGolombK(ctx->A, ctx->N);
    int err = sign * (x - px);
    int rx = x;
#if LOSSY
    err = c->qtable[err];
    /* The sample is rebuilt from the error before its modular reduction, so no wrap has to be
       undone here. */
    rx = NAME(clampSample)(c, px + sign * err * c->near2p1);
#endif
    /* Reduces the error modulo range to the values around 0. With range 256 and rangeHalf 128, 200
       becomes -56 and -200 becomes 56. */
    if (err < 0) {
        err += c->range;
    }
    if (err >= c->rangeHalf) {
        err -= c->range;
    }
    /* Interleaves the signs so that small errors get small codes: 0, -1, 1, -2 become 0, 1, 2, 3. */
    int merr = err >= 0 ? 2 * err : -2 * err - 1;
#if !LOSSY
    /* With k = 0 and B showing mostly negative errors, the order is swapped so that -1 gets code 0
       and 0 gets code 1. */
    if (k == 0 && 2 * ctx->B <= -ctx->N) {
        merr = err >= 0 ? 2 * err + 1 : -2 * (err + 1);
    }
#endif
    NAME(putGolomb)(c, merr, k, c->limitReg);
    /* The update must come last: k and the mapping use the state before this sample, which is all
       the decoder has when it reads the code. */
    NAME(updateRegular)(c, ctx, err);
    return rx;
}

static inline int NAME(decodeRegular)(JLSCodec* c, int q, int pred)
{
    const int sign = q < 0 ? -1 : 1;
    JContext* ctx = &c->jci->ctx[q < 0 ? -q : q];
    const int px = NAME(correctedPrediction)(c, ctx, pred, sign);
    int k = jpeglsGolombK(ctx->A, ctx->N);
    /* The cap bounds the shift and the bit read in getGolomb when damaged data has driven A too
       high. */
    if (k > 24) {
        c->corrupt = 1;
        k = 24;
    }
    int merr = NAME(getGolomb)(c, k, c->limitReg);
    /* Limits the error taken from a damaged escape code, so that the context sums are not fed
       arbitrary values. */
    if (merr > c->range) {
        c->corrupt = 1;
        merr = c->range;
    }
    /* Undoes the interleaving without a branch: 3 gives 1 ^ -1 = -2 and 4 gives 2. */
    int err = (merr >> 1) ^ -(merr & 1);
#if !LOSSY
    if (k == 0 && 2 * ctx->B <= -ctx->N) {
        /* Complementing matches the encoder's swapped order: code 0 turns from 0 into -1, and code
           1 from -1 into 0. */
        err = ~err;
    }
#endif
    NAME(updateRegular)(c, ctx, err);
#if LOSSY
    return NAME(reconstruct)(c, px, sign * err);
#else
    /* The mask undoes the modular reduction when maxval + 1 is a power of two: with maxval 255,
       250 + 10 gives 4. */
    return (px + sign * err) & c->maxval;
#endif
}

/* Run-interruption sample; returns the reconstructed sample. */
static inline int NAME(encodeInterruption)(JLSCodec* c, int x, int ra, int rb, int ritype)
{
    /* Type 1 is for a ra and rb that match and predicts from ra. Type 0 predicts from rb and flips
       the sign when rb < ra, so that both directions of the step share one context. */
    JContext* ctx = &c->jci->ctx[JCI_RUN_CONTEXT + ritype];
    int32_t* nn = &c->jci->nn[ritype];
    int px = ritype ? ra : rb;
    int sign = (!ritype && rb < ra) ? -1 : 1;
    int err = sign * (x - px);
    int rx = x;
#if LOSSY
    err = c->qtable[err];
    rx = NAME(clampSample)(c, px + sign * err * c->near2p1);
#endif
    if (err < 0) {
        err += c->range;
    }
    if (err >= c->rangeHalf) {
        err -= c->range;
    }
    uint32_t temp = ctx->A + (ritype ? (uint32_t)(ctx->N >> 1) : 0);
    int k = jpeglsGolombK(temp, ctx->N);
    /* map puts the sign into the parity of em, giving the smaller code to the sign that nn, the
       count of negative errors, suggests. For type 0 with k above 0, -3 gives 6 - 1 = 5 and 3
       gives 6. */
    int map = (k == 0 && err > 0 && 2 * *nn < ctx->N) || (err < 0 && (2 * *nn >= ctx->N || k != 0));
    int em = 2 * (err < 0 ? -err : err) - ritype - map;
    if (err < 0) {
        (*nn)++;
    }
    /* interruptLimit was set by jpeglsRunEncode for this very run, so the run has to be written
       first. */
    NAME(putGolomb)(c, em, k, c->interruptLimit);
    ctx->A += (uint32_t)((em + 1 - ritype) >> 1);
    if (ctx->N >= c->reset) {
        ctx->A >>= 1;
        ctx->N >>= 1;
        *nn >>= 1;
    }
    ctx->N++;
    return rx;
}

static inline int NAME(decodeInterruption)(JLSCodec* c, int ra, int rb, int ritype)
{
    JContext* ctx = &c->jci->ctx[JCI_RUN_CONTEXT + ritype];
    int32_t* nn = &c->jci->nn[ritype];
    int px = ritype ? ra : rb;
    int sign = (!ritype && rb < ra) ? -1 : 1;
    uint32_t temp = ctx->A + (ritype ? (uint32_t)(ctx->N >> 1) : 0);
    int k = jpeglsGolombK(temp, ctx->N);
    if (k > 24) {
        c->corrupt = 1;
        k = 24;
    }
    int em = NAME(getGolomb)(c, k, c->interruptLimit);
    if (em > c->range) {
        c->corrupt = 1;
        em = c->range;
    }
    /* Adding ritype back makes the parity equal to map, which then yields magnitude and sign. For
       type 0 with k above 0, em 5 gives map 1, magnitude 3 and error -3, while em 6 gives 3. */
    int t = em + ritype;
    int map = t & 1;
    int mag = (t + map) >> 1;
    int err = ((k != 0 || 2 * *nn >= ctx->N) == map) ? -mag : mag;
    /* nn changes only after the sign has been decided from its old value, as in the encoder. */
    if (err < 0) {
        (*nn)++;
    }
    ctx->A += (uint32_t)((em + 1 - ritype) >> 1);
    if (ctx->N >= c->reset) {
        ctx->A >>= 1;
        ctx->N >>= 1;
        *nn >>= 1;
    }
    ctx->N++;
#if LOSSY
    return NAME(reconstruct)(c, px, sign * err);
#else
    return (px + sign * err) & c->maxval;
#endif
}

static inline int NAME(sameRun)(const JLSCodec* c, int a, int b)
{
#if LOSSY
    int d = a - b;
    return (d < 0 ? -d : d) <= c->near;
#else
    (void)c;
    return a == b;
#endif
}

static int NAME(encodeLine)(JLSCodec* c, SAMPLE* cur, SAMPLE* prev, int width, int comp, int s)
{
    const JCI* j = c->jci;
    /* Repeats the last sample beyond the line's end for the rd of the last column, and takes the
       sample above as the left neighbour of the first column. */
    prev[width * s] = prev[(width - 1) * s];
    cur[-s] = prev[0];
    int ri = c->runIndex[comp];
    int rc = prev[-s];
    int rb = prev[0];
    int x = 0;
    while (x < width) {
        const int ra = cur[(x - 1) * s];
        const int rd = prev[(x + 1) * s];
        const int q = NAME(context)(j, rd - rb, rb - rc, rc - ra);
        if (q != 0) {
            const int r = NAME(encodeRegular)(c, q, cur[x * s], jpeglsMed(ra, rb, rc));
#if LOSSY
            cur[x * s] = (SAMPLE)r;
#else
            (void)r;
#endif
            ++x;
            /* Moves the neighbour window one column on, so only rd needs a fresh load from prev. */
            rc = rb;
            rb = rd;
            continue;
        }
        const int remaining = width - x;
        SAMPLE* p = cur + x * s;
        int n = 0;
        while (n < remaining && NAME(sameRun)(c, p[n * s], ra)) {
#if LOSSY
            /* The run takes the value the decoder will fill in, so that the next line sees the
               same neighbours. */
            p[n * s] = (SAMPLE)ra;
#endif
            ++n;
        }
        const int eol = n == remaining;
        jpeglsRunEncode(c, &ri, n, eol);
        x += n;
        if (eol) {
            break;
        }
        /* The run moved x, so rb is loaded again; ra still holds the run's value, which is the
           left neighbour here too. */
        rb = prev[x * s];
        const int r = NAME(encodeInterruption)(c, cur[x * s], ra, rb, NAME(sameRun)(c, ra, rb));
#if LOSSY
        cur[x * s] = (SAMPLE)r;
#else
        (void)r;
#endif
        ++x;
        rc = rb;
        /* x may equal width now; the read then lands on the repeated edge sample. */
        rb = prev[x * s];
    }
    /* The run index carries over to the component's next line. */
    c->runIndex[comp] = ri;
    return 1;
}

static int NAME(decodeLine)(JLSCodec* c, SAMPLE* cur, SAMPLE* prev, int width, int comp, int s)
{
    const JCI* j = c->jci;
    prev[width * s] = prev[(width - 1) * s];
    cur[-s] = prev[0];
    int ri = c->runIndex[comp];
    int rc = prev[-s];
    int rb = prev[0];
    int x = 0;
    while (x < width) {
        const int ra = cur[(x - 1) * s];
        const int rd = prev[(x + 1) * s];
        const int q = NAME(context)(j, rd - rb, rb - rc, rc - ra);
        if (q != 0) {
            cur[x * s] = (SAMPLE)NAME(decodeRegular)(c, q, jpeglsMed(ra, rb, rc));
            ++x;
            rc = rb;
            rb = rd;
            continue;
        }
        int interrupted = 0;
        /* n is at most width - x, and less when interrupted, so both the fill and the interruption
           sample stay inside the line. */
        const int n = jpeglsRunDecode(c, &ri, width - x, &interrupted);
        SAMPLE* p = cur + x * s;
        for (int i = 0; i < n; ++i) {
            p[i * s] = (SAMPLE)ra;
        }
        x += n;
        if (!interrupted) {
            break;
        }
        rb = prev[x * s];
        cur[x * s] = (SAMPLE)NAME(decodeInterruption)(c, ra, rb, NAME(sameRun)(c, ra, rb));
        ++x;
        rc = rb;
        rb = prev[x * s];
        /* Gives up on a damaged line early, leaving its remaining samples unwritten. */
        if (c->corrupt) {
            break;
        }
    }
    c->runIndex[comp] = ri;
    return 1;
}

/* Same edges as in encodeLine, for a whole pixel of nc samples on each side. */
static void NAME(setEdges)(SAMPLE* cur, SAMPLE* prev, int width, int nc)
{
    for (int k = 0; k < nc; ++k) {
        prev[width * nc + k] = prev[(width - 1) * nc + k];
        cur[-nc + k] = prev[k];
    }
}

static int NAME(encodePixels)(JLSCodec* c, SAMPLE* cur, SAMPLE* prev, int width, int nc)
{
    const JCI* j = c->jci;
    NAME(setEdges)(cur, prev, width, nc);
    int ri = c->runIndex[0];
    int x = 0;
    while (x < width) {
        SAMPLE* px = cur + x * nc;
        const SAMPLE* pa = px - nc;
        const SAMPLE* pb = prev + x * nc;
        const SAMPLE* pc = pb - nc;
        const SAMPLE* pd = pb + nc;
        /* Holds one context per component, so nc must not exceed 4. */
        int q[4];
        int any = 0;
        for (int k = 0; k < nc; ++k) {
            q[k] = NAME(context)(j, pd[k] - pb[k], pb[k] - pc[k], pc[k] - pa[k]);
            any |= q[k];
        }
        /* Run mode needs all components at context 0. If just some are nonzero, the whole pixel is
           coded in regular mode, and a component with q = 0 uses context 0, which the line coders
           never reach. */
        if (any) {
            for (int k = 0; k < nc; ++k) {
                const int r = NAME(encodeRegular)(c, q[k], px[k], jpeglsMed(pa[k], pb[k], pc[k]));
#if LOSSY
                px[k] = (SAMPLE)r;
#else
                (void)r;
#endif
            }
            ++x;
            continue;
        }
        const int remaining = width - x;
        int n = 0;
        while (n < remaining) {
            SAMPLE* p = px + n * nc;
            int same = 1;
            for (int k = 0; k < nc; ++k) {
                same &= NAME(sameRun)(c, p[k], pa[k]);
            }
            if (!same) {
                break;
            }
#if LOSSY
            /* Copied only once all components match; a partial copy would alter the pixel that
               ends the run before it is coded. */
            for (int k = 0; k < nc; ++k) {
                p[k] = pa[k];
            }
#endif
            ++n;
        }
        const int eol = n == remaining;
        jpeglsRunEncode(c, &ri, n, eol);
        x += n;
        if (eol) {
            break;
        }
        px = cur + x * nc;
        pb = prev + x * nc;
        for (int k = 0; k < nc; ++k) {
            /* Type 0 is used even where pa and pb match. One component can equal the run value
               although the pixel ended the run, and a zero error would make em negative for type
               1. */
            const int r = NAME(encodeInterruption)(c, px[k], pa[k], pb[k], 0);
#if LOSSY
            px[k] = (SAMPLE)r;
#else
            (void)r;
#endif
        }
        ++x;
    }
    /* All components share the run index of component 0, since a run spans whole pixels. */
    c->runIndex[0] = ri;
    return 1;
}

static int NAME(decodePixels)(JLSCodec* c, SAMPLE* cur, SAMPLE* prev, int width, int nc)
{
    const JCI* j = c->jci;
    NAME(setEdges)(cur, prev, width, nc);
    int ri = c->runIndex[0];
    int x = 0;
    while (x < width) {
        SAMPLE* px = cur + x * nc;
        const SAMPLE* pa = px - nc;
        const SAMPLE* pb = prev + x * nc;
        const SAMPLE* pc = pb - nc;
        const SAMPLE* pd = pb + nc;
        int q[4];
        int any = 0;
        for (int k = 0; k < nc; ++k) {
            q[k] = NAME(context)(j, pd[k] - pb[k], pb[k] - pc[k], pc[k] - pa[k]);
            any |= q[k];
        }
        if (any) {
            for (int k = 0; k < nc; ++k) {
                px[k] = (SAMPLE)NAME(decodeRegular)(c, q[k], jpeglsMed(pa[k], pb[k], pc[k]));
            }
            ++x;
            continue;
        }
        int interrupted = 0;
        const int n = jpeglsRunDecode(c, &ri, width - x, &interrupted);
        /* pa still points to the pixel before the run, whose samples are repeated n times. */
        for (int i = 0; i < n; ++i) {
            for (int k = 0; k < nc; ++k) {
                px[i * nc + k] = pa[k];
            }
        }
        x += n;
        if (!interrupted) {
            break;
        }
        px = cur + x * nc;
        pb = prev + x * nc;
        for (int k = 0; k < nc; ++k) {
            px[k] = (SAMPLE)NAME(decodeInterruption)(c, pa[k], pb[k], 0);
        }
        ++x;
        if (c->corrupt) {
            break;
        }
    }
    c->runIndex[0] = ri;
    return 1;
}
