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

} // namespace ReruzContexts
