// The scalar colour transform of the ZaDore encoder, and the choice among its forms.
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreColorPlanes.h"

namespace {

// Turns a block of 64 pixels into three planes of 16-bit samples and decides which form of that
// transform callers get. colorPlanes() takes the first entry of colorPlanesVariants(), or the
// scalar form where the list is empty. Both results are function statics, so the processor is
// queried once.
inline int16_t wrap16(int32_t v)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v)));
}

} // namespace

namespace ZaDoreEncoderKernels {

void colorPlanesScalar(const uint32_t* pixels, ptrdiff_t pitch, int16_t* y, int16_t* cb, int16_t* cr)
{
    for (int i = 0; i < 64; ++i) {
        const uint32_t c = pixels[static_cast<ptrdiff_t>(i >> 3) * pitch + (i & 7)];
        const int32_t b = static_cast<int32_t>(c & 0xFF);
        const int32_t g = static_cast<int32_t>((c >> 8) & 0xFF);
        const int32_t r = static_cast<int32_t>((c >> 16) & 0xFF);
        // Each product is shifted on its own; summing first would round differently from the
        // vector forms. White gives 116 + 304 + 1020 - 421 - 512 = 507, black -512.
        y[i] = wrap16(((4 * b * 7471) >> 16) + ((4 * r * 19595) >> 16) + 4 * g - ((4 * g * 27066) >> 16) - 512);
        cb[i] = wrap16(2 * b - ((4 * r * 11059) >> 16) - ((4 * g * 21709) >> 16));
        cr[i] = wrap16(2 * r - ((4 * g * 27439) >> 16) - ((4 * b * 5329) >> 16));
    }
}

const std::vector<ZaDoreKernels::Variant<ColorPlanes>>& colorPlanesVariants()
{
#if defined(__x86_64__) || defined(_M_X64)
    static const std::vector<ZaDoreKernels::Variant<ColorPlanes>> variants =
        __builtin_cpu_supports("avx2")
            ? std::vector<ZaDoreKernels::Variant<ColorPlanes>>{{"avx2", colorPlanesAvx2}, {"sse2", colorPlanesSse2}}
            : std::vector<ZaDoreKernels::Variant<ColorPlanes>>{{"sse2", colorPlanesSse2}};
#else
    static const std::vector<ZaDoreKernels::Variant<ColorPlanes>> variants;
#endif
    return variants;
}

ColorPlanes colorPlanes()
{
    static const ColorPlanes best =
        colorPlanesVariants().empty() ? colorPlanesScalar : colorPlanesVariants().front().fn;
    return best;
}

} // namespace ZaDoreEncoderKernels
