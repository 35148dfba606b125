#include "video/RERUZ/ReruzContexts.h"

#include "video/RERUZ/RERUZ_Base.h"

namespace ReruzContexts {

void nearestColorsScalar(uint32_t n, uint32_t* p, uint32_t m, const uint32_t* palette)
{
    // Contexts come in runs of one colour: a repeat takes the answer of the one before.
    uint32_t before = 0, answer = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (i == 0 || p[i] != before) {
            before = p[i];
            answer = palette[RERUZ_Base::nearest_color(m, palette, before)];
        }
        p[i] = answer;
    }
}

namespace {

// The entries of p that are not one of the M palette colours (which then agree in their top byte)
// take their nearest; M is a template argument so the compares unroll into selects.
template <uint32_t M> void keepPaletteColours(uint32_t n, uint32_t* p, const uint32_t* palette)
{
    uint32_t colours[M];
    for (uint32_t k = 0; k < M; ++k)
        colours[k] = palette[k];
    // The few misses are mostly runs of one colour, as in the reference.
    uint32_t before = 0, answer = 0;
    bool known = false;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t e = p[i];
        bool found = e == colours[0];
        for (uint32_t k = 1; k < M; ++k)
            found |= e == colours[k];
        if (found)
            continue;
        if (!known || e != before) {
            before = e;
            answer = palette[RERUZ_Base::nearest_color(M, palette, e)];
            known = true;
        }
        p[i] = answer;
    }
}

} // namespace

void nearestColorsPortable(uint32_t n, uint32_t* p, uint32_t m, const uint32_t* palette)
{
    uint32_t tops = 0;
    for (uint32_t k = 1; k < m; ++k)
        tops |= palette[k] ^ palette[0];
    // An entry that is a palette colour in all 32 bits is then its own first match.
    if ((tops >> 24) == 0) {
        if (m == 4)
            return keepPaletteColours<4>(n, p, palette);
        if (m == 3)
            return keepPaletteColours<3>(n, p, palette);
        if (m == 2)
            return keepPaletteColours<2>(n, p, palette);
    }
    nearestColorsScalar(n, p, m, palette);
}

} // namespace ReruzContexts
