// The DCT blocks of a ZaDore payload, the planar path and the dequantiser tables.
#include "video/ZaDore/ZaDoreDecoder.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr uint32_t kMaxCoefficientCount = 64;

inline int16_t wrap16(int32_t v)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v)));
}

inline int16_t mulhi(int16_t a, int16_t k)
{
    return static_cast<int16_t>((static_cast<int32_t>(a) * k) >> 16);
}

inline uint32_t clamp_byte(int32_t v)
{
    return static_cast<uint32_t>(std::clamp(v, 0, 255));
}

// The one-dimensional 8-point inverse transform of the 8x8 integer transform, in 16-bit lanes.
void inverse_1d(const int16_t* d, int stride, int16_t* out, int outStride)
{
    const int32_t d0 = d[0], d1 = d[stride], d2 = d[2 * stride], d3 = d[3 * stride];
    const int32_t d4 = d[4 * stride], d5 = d[5 * stride], d6 = d[6 * stride], d7 = d[7 * stride];
    const int16_t a0 = wrap16(d0 + d4), a4 = wrap16(d0 - d4);
    const int16_t a2 = wrap16((d2 >> 1) - d6), a6 = wrap16(d2 + (d6 >> 1));
    const int16_t b0 = wrap16(a0 + a6), b2 = wrap16(a4 + a2), b4 = wrap16(a4 - a2), b6 = wrap16(a0 - a6);
    const int16_t a1 = wrap16(d5 - d3 - d7 - (d7 >> 1));
    const int16_t a3 = wrap16(d1 + d7 - d3 - (d3 >> 1));
    const int16_t a5 = wrap16(d7 - d1 + d5 + (d5 >> 1));
    const int16_t a7 = wrap16(d3 + d5 + d1 + (d1 >> 1));
    const int16_t b1 = wrap16(a1 + (a7 >> 2)), b7 = wrap16(a7 - (a1 >> 2));
    const int16_t b3 = wrap16(a3 + (a5 >> 2)), b5 = wrap16((a3 >> 2) - a5);
    out[0] = wrap16(b0 + b7);
    out[outStride] = wrap16(b2 + b5);
    out[2 * outStride] = wrap16(b4 + b3);
    out[3 * outStride] = wrap16(b6 + b1);
    out[4 * outStride] = wrap16(b6 - b1);
    out[5 * outStride] = wrap16(b4 - b3);
    out[6 * outStride] = wrap16(b2 - b5);
    out[7 * outStride] = wrap16(b0 - b7);
}

// The steps of the coarsest quality exceed 32 bits for the widest base steps; they saturate.
inline int32_t to_step(float v)
{
    return v >= 2147483647.0f ? INT32_MAX : static_cast<int32_t>(v);
}

struct QualityScales {
    float s;
    float c;
};

QualityScales scales(int q)
{
    const float x = q <= 49 ? 5000.0f / static_cast<float>(q + 1) : 200.0f - 2.0f * static_cast<float>(q - 1);
    const float s = 1.0f / (x * 0.16f + 1.0f);
    return {s, (static_cast<float>(q) * -0.01f + 2.0f) * s};
}

// Positions 0 and 4 are class a, odd positions b, 2 and 6 c.
int position_class(int p)
{
    return (p & 1) ? 1 : ((p & 3) == 0 ? 0 : 2);
}

struct ClassFactor {
    float factor;
    int32_t imageStep;
    int32_t planarStep;
};

const ClassFactor& class_factor(int n)
{
    static const ClassFactor table[3][3] = {
        {{1.0f, 262144, 65536}, {0.94117641f, 246723, 61680}, {1.2648941f, 331584, 82896}},
        {{0.94117641f, 246723, 61680}, {0.88578659f, 232203, 58050}, {1.190462f, 312072, 78018}},
        {{1.2648941f, 331584, 82896}, {1.190462f, 312072, 78018}, {1.5999233f, 419410, 104852}},
    };
    return table[position_class(n >> 3)][position_class(n & 7)];
}

} // namespace

void ZaDoreDecoder::inverse_transform(const int16_t* coefficients, int16_t* samples)
{
    // Over u for each v first (intermediate[8 * x + v]), then over v for each x.
    int16_t intermediate[64];
    for (int v = 0; v < 8; ++v)
        inverse_1d(coefficients + v, 8, intermediate + v, 8);
    for (int x = 0; x < 8; ++x)
        inverse_1d(intermediate + 8 * x, 1, samples + x, 8);
}

void ZaDoreDecoder::dct_quality(int q)
{
    // Single-precision operations in this order: the encoder must arrive at the same steps.
    const QualityScales k = scales(q);
    const float fs = 262144.0f / k.s;
    const float fc = 262144.0f / k.c;
    for (int t = 0; t < 4; ++t) {
        const uint8_t* base = ZaDoreTables::baseQuantizer(t);
        const float f = t < 2 ? fs : fc;
        m_quantTables[t][0] = q == 101 ? 262144 : to_step(fc + 0.5f);
        for (int n = 1; n < 64; ++n) {
            const ClassFactor& w = class_factor(n);
            m_quantTables[t][n] =
                q == 101 ? w.imageStep : to_step(static_cast<float>(base[n]) * (w.factor * f) * 0.125f + 0.5f);
        }
    }
    m_quality = q;
}

void ZaDoreDecoder::dct_video_quality(int q)
{
    const QualityScales k = scales(q);
    const float fs = 65536.0f / k.s;
    for (int t = 0; t < 2; ++t) {
        const uint8_t* base = ZaDoreTables::baseQuantizer(t);
        m_videoTables[t][0] = q == 101 ? 65536 : to_step(65536.0f / k.c + 0.5f);
        for (int n = 1; n < 64; ++n) {
            const ClassFactor& w = class_factor(n);
            m_videoTables[t][n] =
                q == 101 ? w.planarStep : to_step(static_cast<float>(base[n]) * (w.factor * fs) * 0.125f + 0.5f);
        }
    }
    m_videoQuality = q;
}

bool ZaDoreDecoder::dct_decode(int16_t* samples, const int32_t* table, int16_t& predictor)
{
    uint32_t count = 0;
    if (!prefix(m_dct, 1, count, "coefficient count"))
        return false;
    if (count > kMaxCoefficientCount)
        return fail("coefficient count", count, kMaxCoefficientCount);
    uint32_t b = 0;
    for (uint32_t z = count; z-- > 1;) {
        uint32_t m = 0;
        if (!prefix(m_dct, b, m, "coefficient"))
            return false;
        if (z == count - 1)
            ++m;
        if (m == 0) {
            b >>= 1;
            continue;
        }
        const bool negative = m_dct.bit();
        b = (b + (32 - static_cast<uint32_t>(__builtin_clz(m)))) >> 1;
        // Computed in 32 bits as the format does, wrapping; the sign goes on before the shift.
        const uint32_t q = static_cast<uint32_t>(table[ZaDoreTables::disorder_[z]]);
        uint32_t value = m * q + (m <= 2 ? q >> 3 : q >> 2);
        if (negative)
            value = 0u - value;
        m_coefficients[ZaDoreTables::disorder_[z]] = wrap16(static_cast<int32_t>(value) >> 16);
    }
    uint32_t d = 0;
    if (count != 0) {
        if (!prefix(m_dct, b, d, "DC difference"))
            return false;
        if (count == 1)
            ++d;
    }
    int32_t sum = predictor;
    if (d != 0)
        sum = static_cast<int32_t>(static_cast<uint32_t>(sum) + (m_dct.bit() ? 0u - d : d));
    predictor = wrap16(sum);
    const uint32_t product = static_cast<uint32_t>(sum) * static_cast<uint32_t>(table[0]);
    m_coefficients[0] = wrap16(static_cast<int32_t>(product) >> 16);
    inverse_transform(m_coefficients, samples);
    std::fill_n(m_coefficients, 64, 0);
    return true;
}

bool ZaDoreDecoder::dct_block(uint32_t* out, int pitch, int w, int h)
{
    const int fine = static_cast<int>(m_main.bit());
    const int32_t* lumaTable = m_quantTables[fine ? 2 : 0];
    const int32_t* chromaTable = m_quantTables[fine ? 3 : 1];
    if (!dct_decode(m_samples[0], lumaTable, m_dcPredictors[0]) ||
        !dct_decode(m_samples[1], chromaTable, m_dcPredictors[1]) ||
        !dct_decode(m_samples[2], chromaTable, m_dcPredictors[2]))
        return false;
    const bool full = w == 8 && h == 8;
    for (int i = 0; i < 64; ++i) {
        const int16_t y = wrap16(m_samples[0][i] + 4096);
        const int16_t cb = m_samples[1][i];
        const int16_t cr = m_samples[2][i];
        const int32_t red = wrap16(cr + y + mulhi(cr, 26345)) >> 5;
        const int32_t green = wrap16(y - cr - mulhi(cb, 22553) + mulhi(cr, 18734)) >> 5;
        const int32_t blue = wrap16(2 * cb + y - mulhi(cb, 14942)) >> 5;
        const uint32_t pixel = clamp_byte(red) << 16 | clamp_byte(green) << 8 | clamp_byte(blue);
        if (full)
            out[static_cast<ptrdiff_t>(i >> 3) * pitch + (i & 7)] = pixel;
        else
            m_pixels[i] = pixel;
    }
    if (!full) {
        for (int r = 0; r < h; ++r)
            std::copy_n(m_pixels + 8 * r, w, out + static_cast<ptrdiff_t>(r) * pitch);
    }
    return true;
}

int ZaDoreDecoder::decode_planes(const plane_t* planes, int count, const uint8_t* data, size_t length)
{
    m_logged = false;
    dct_reset(data, length);
    const int q = static_cast<int>(m_dct.bits(8));
    if (q > 101)
        return reject("planar quality", static_cast<uint64_t>(q), 101);
    if (q != m_videoQuality)
        dct_video_quality(q);
    for (int p = 0; p < count; ++p) {
        const plane_t& plane = planes[p];
        const int32_t* table = m_videoTables[p == 0 ? 0 : 1];
        int16_t predictor = 0;
        for (int by = 0; by < plane.height; by += 8) {
            const int h = std::min(8, plane.height - by);
            for (int bx = 0; bx < plane.width; bx += 8) {
                const int w = std::min(8, plane.width - bx);
                if (!dct_decode(m_samples[0], table, predictor))
                    return -1;
                for (int y = 0; y < h; ++y) {
                    uint8_t* line = plane.data + static_cast<ptrdiff_t>(by + y) * plane.stride +
                                    static_cast<ptrdiff_t>(bx) * plane.step;
                    for (int x = 0; x < w; ++x)
                        line[static_cast<ptrdiff_t>(x) * plane.step] =
                            static_cast<uint8_t>(clamp_byte((m_samples[0][8 * y + x] >> 3) + 128));
                }
            }
        }
        if (m_dct.overrun())
            return truncated("planar");
    }
    return 1;
}
