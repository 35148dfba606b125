// The DCT blocks of a ZaDore payload, the planar path and the dequantiser tables.
#include "video/ZaDore/ZaDoreDecoder.h"

#include "video/ZaDore/ZaDoreKernels.h"

#include <algorithm>
#include <cstdint>

namespace {

// Turns the coefficient bits of 8x8 blocks into pixels or plane bytes. Both paths go through
// dct_decode: dct_coefficients reads and dequantises into m_coefficients, then the inverse kernel
// or a flat fill makes the samples and the array is zeroed for the next block. dct_block does this
// for three components and hands them to the colour kernel, while decode_planes clamps the samples
// into bytes itself. The step tables must match the quality before a block is read; decode_planes
// sees to that for its own pair.
constexpr uint32_t kMaxCoefficientCount = 64;

// Keeps the low 16 bits and never saturates: 40000 becomes -25536.
inline int16_t wrap16(int32_t v)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v)));
}

inline uint32_t clamp_byte(int32_t v)
{
    return static_cast<uint32_t>(std::clamp(v, 0, 255));
}

// The steps of the coarsest quality exceed 32 bits for the widest base steps; they saturate.
inline int32_t to_step(float v)
{
    // The float literal rounds to 2^31, and the largest float below it, 2147483520, still fits, so
    // the cast never sees a value out of range. The cast truncates; callers add 0.5 to round.
    return v >= 2147483647.0f ? INT32_MAX : static_cast<int32_t>(v);
}

struct QualityScales {
    float s;
    float c;
};

// Expects q in 0 to 101. Dividing by q + 1 keeps q = 0 finite (x = 5000, s = 1/801), and q = 101
// gives x = 0 and s = 1.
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

// Indexed by the classes of row and column: n = 10 is row 1, column 2, so classes b and c, factor
// 1.190462. Each planarStep is a quarter of its imageStep, rounded down.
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
    ZaDoreKernels::inverseTransformScalar(coefficients, samples);
}

// Tables 0 and 1 scale their AC steps by s, tables 2 and 3 by c, and every DC step uses c. At q =
// 101 the base steps are ignored and the fixed ones apply.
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
    // A quarter of the 262144 used for images, because decode_planes shifts its samples right by 3
    // where the colour kernels shift by 5.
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
    // A copy the compiler keeps in registers through the coefficients; the member would be stored
    // and loaded again at every read.
    ZaDoreBitReader reader = m_dct;
    uint32_t count = 0;
    const bool ok = dct_coefficients(reader, table, predictor, count);
    // Written back before the result is tested, so the member also stands where a failed read
    // stopped.
    m_dct = reader;
    if (!ok)
        return false;
    if (count <= 1) {
        // A lone DC coefficient transforms to a flat block of its value.
        std::fill_n(samples, 64, m_coefficients[0]);
        // dct_coefficients stores only nonzero AC values, so anything left here would leak into
        // the next block.
        m_coefficients[0] = 0;
        return true;
    }
    static const ZaDoreKernels::InverseTransform inverse = ZaDoreKernels::inverseTransform();
    inverse(m_coefficients, samples);
    std::fill_n(m_coefficients, 64, 0);
    return true;
}

[[gnu::always_inline]] inline bool ZaDoreDecoder::dct_coefficients(ZaDoreBitReader& reader, const int32_t* table,
                                                                   int16_t& predictor, uint32_t& count)
{
    if (!prefix(reader, 1, count, "coefficient count"))
        return false;
    // Keeps z at 63 or below, inside the 64-entry tables indexed further down.
    if (count > kMaxCoefficientCount)
        return fail("coefficient count", count, kMaxCoefficientCount);
    uint32_t b = 0;
    // Runs from the highest coded position down to 1 and leaves the DC for last; a count of 0 or 1
    // skips the loop.
    for (uint32_t z = count; z-- > 1;) {
        // With no bits of magnitude a zero coefficient is a single 1 bit and leaves none, so a run
        // of zeros is a run of 1 bits, taken at once. The first coded coefficient is never zero.
        if (b == 0 && z != count - 1) {
            const uint32_t zeros = reader.ones(z);
            if (zeros == z)
                break;
            // With z = 5 and two 1 bits, positions 5 and 4 are zero and 3 is read next.
            z -= zeros;
        }
        uint32_t m = 0;
        bool negative = false;
        if (!magnitude(reader, b, z == count - 1 ? 1 : 0, m, negative, "coefficient"))
            return false;
        if (m == 0) {
            b >>= 1;
            continue;
        }
        // b is a halving average of bit lengths and steers the next magnitude read. From b = 0, m
        // = 5 (3 bits) gives 1, then m = 12 (4 bits) gives 2; a zero halves it. The zero case must
        // leave earlier, as clz of 0 is undefined.
        b = (b + (32 - static_cast<uint32_t>(__builtin_clz(m)))) >> 1;
        // Computed in 32 bits as the format does, wrapping; the sign goes on before the shift.
        const uint32_t q = static_cast<uint32_t>(table[ZaDoreTables::disorder_[z]]);
        // Adds an eighth of a step for magnitudes 1 and 2, a quarter above. With q = 262144, m = 1
        // gives 294912, which shifts to 4, while -1 gives -5, since the shift rounds down.
        uint32_t value = m * q + (m <= 2 ? q >> 3 : q >> 2);
        if (negative)
            value = 0u - value;
        m_coefficients[ZaDoreTables::disorder_[z]] = wrap16(static_cast<int32_t>(value) >> 16);
    }
    uint32_t d = 0;
    bool negative = false;
    if (count != 0 && !magnitude(reader, b, count == 1 ? 1 : 0, d, negative, "DC difference"))
        return false;
    int32_t sum = predictor;
    if (d != 0)
        sum = static_cast<int32_t>(static_cast<uint32_t>(sum) + (negative ? 0u - d : d));
    predictor = wrap16(sum);
    // Uses the sum before it is wrapped, while the next block starts from the wrapped predictor. A
    // count of 0 reads no difference and repeats the predictor's value.
    const uint32_t product = static_cast<uint32_t>(sum) * static_cast<uint32_t>(table[0]);
    m_coefficients[0] = wrap16(static_cast<int32_t>(product) >> 16);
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
    static const ZaDoreKernels::Color color = ZaDoreKernels::color();
    if (w == 8 && h == 8) {
        color(m_samples[0], m_samples[1], m_samples[2], out, pitch);
        return true;
    }
    // The kernel writes all 64 pixels, so a block cut by the edge goes through m_pixels and only w
    // by h of it is copied.
    color(m_samples[0], m_samples[1], m_samples[2], m_pixels, 8);
    for (int r = 0; r < h; ++r)
        std::copy_n(m_pixels + 8 * r, w, out + static_cast<ptrdiff_t>(r) * pitch);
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
        // Each plane starts its DC prediction at 0, though the bit reader runs on from one plane
        // to the next.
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
        // Tested once a plane, after its pixels have been written, so a truncated plane has
        // already changed the destination.
        if (m_dct.overrun())
            return truncated("planar");
    }
    return 1;
}
