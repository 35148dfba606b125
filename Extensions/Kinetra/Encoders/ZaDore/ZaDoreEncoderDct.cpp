// The transform half of the ZaDore encoder: colour transform, boost test, forward transform,
// quantisation, coefficient coding, quantiser tables and the planar path.
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreEncoder.h"

#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreCoefficientCodes.h"
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreColorPlanes.h"
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreEdgeBins.h"
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreForwardTransform.h"
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreQuantiser.h"
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreScanMask.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Turns samples into coefficient codes along one chain: forward transform, quantisation, then the
// levels in scan order. Colour blocks of a frame and 8-bit planes enter separately but meet in
// dct_code, which writes to the shared m_coefficients and codes each DC level as a difference from
// a predictor its caller keeps. The quality setters fill the tables this chain reads, so they must
// run before a block is coded; the constructor calls both.
constexpr uint32_t kNoColor = 0x1000000;
// Both marks lie outside real data, so replacing them cannot touch a pixel: colours are masked to
// 24 bits, and centred samples run from -128 to 127.
constexpr int16_t kNoSample = -999;

inline int16_t wrap16(int32_t v)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v)));
}

inline uint32_t bit_length(uint32_t v)
{
    // The zero case is split off because __builtin_clz is undefined for 0.
    return v == 0 ? 0 : 32 - static_cast<uint32_t>(__builtin_clz(v));
}

// Positions 0 and 4 are class a, odd positions class b, 2 and 6 class c.
int position_class(int p)
{
    return (p & 1) ? 1 : ((p & 3) == 0 ? 0 : 2);
}

// The normalisation of a frequency pair. The pairs of two non-trivial factors are fixed values
// shared with the decoder, not the float products of the single factors, which come out a step
// apart for some entries.
float normalisation(int i)
{
    static const float pairs[3][3] = {
        {1.0f, 0.9411764f, 1.2648941f}, {0.9411764f, 0.8857866f, 1.190462f}, {1.2648941f, 1.190462f, 1.5999233f}};
    return pairs[position_class(i / 8)][position_class(i % 8)];
}

struct Scales {
    float b;
    float c;
};

// Quality 65 gives s = 200 - 128 = 72, b = 1 / 12.52, about 0.080, and c = 1.35 * b, about 0.108.
// Below 100, c is the larger of the two.
Scales scales(int q)
{
    const float s = q < 50 ? 5000.0f / static_cast<float>(q + 1) : 200.0f - 2.0f * static_cast<float>(q - 1);
    const float b = 1.0f / (0.16f * s + 1.0f);
    return {b, (2.0f - 0.01f * static_cast<float>(q)) * b};
}

void build_table(int32_t* table, const uint8_t* base, float scale, float dcScale, float c)
{
    table[0] = static_cast<int32_t>(dcScale * c + 0.5f);
    for (int i = 1; i < 64; ++i)
        table[i] = static_cast<int32_t>(normalisation(i) * scale * 8.0f / static_cast<float>(base[i]) + 0.5f);
}

} // namespace

void ZaDoreEncoder::forward_transform(const int16_t* samples, int16_t* coefficients)
{
    ZaDoreEncoderKernels::forwardTransformScalar(samples, coefficients);
}

void ZaDoreEncoder::set_quality(int q)
{
    m_quality = q;
    if (q == 101) {
        // Quality 101 bypasses the base tables: the entries are about 16384 times the
        // normalisation, which repeats every four positions, hence the % 4 in both directions.
        static const int32_t fixed[4][4] = {{16384, 15420, 20724, 15420},
                                            {15420, 14512, 19504, 14512},
                                            {20724, 19504, 26213, 19504},
                                            {15420, 14512, 19504, 14512}};
        for (int t = 0; t < 4; ++t)
            for (int i = 0; i < 64; ++i)
                m_tables[t][i] = fixed[(i / 8) % 4][(i % 8) % 4];
    } else {
        const Scales k = scales(q);
        // Tables 0 and 1 serve ordinary blocks, 2 and 3 fragile ones. The second pair takes the c
        // scale for its AC entries too, so at quality 65 these are about 1.35 times those that b
        // would give.
        for (int t = 0; t < 4; ++t)
            build_table(m_tables[t], ZaDoreTables::baseQuantizer(t), 16384.0f * (t < 2 ? k.b : k.c), 16384.0f, k.c);
    }
    // The 16-bit copies must be rebuilt after every table change, or steps() would hand dct_code
    // the values of the previous quality.
    for (int t = 0; t < 4; ++t)
        m_narrowSteps[t] = ZaDoreEncoderKernels::narrowSteps(m_tables[t], m_steps[t]);
}

void ZaDoreEncoder::set_video_quality(int q)
{
    m_videoQuality = q;
    const Scales k = scales(q);
    for (int t = 0; t < 2; ++t)
        build_table(m_videoTables[t], ZaDoreTables::baseQuantizer(t), 65536.0f * k.b, 65536.0f, k.c);
}

// Decides from the spread of the edge strengths whether a block takes the second pair of tables.
// m_histogram must be all zero on entry; the early return leaves it untouched, and the loop down
// from maxBin clears every bin that was filled.
bool ZaDoreEncoder::fragile_block(int parameter, const int16_t* plane)
{
    static const ZaDoreEncoderKernels::EdgeBins edges = ZaDoreEncoderKernels::edgeBins();
    uint8_t bins[ZaDoreEncoderKernels::kEdgeCount + 1];
    const int maxBin = edges(plane, bins);
    // A strength of 12 means a difference of at most 49, since (49 + 2) >> 2 is 12 and 50 already
    // gives 13.
    if (maxBin <= 12)
        return false;
    for (int i = 0; i < ZaDoreEncoderKernels::kEdgeCount; ++i)
        ++m_histogram[bins[i]];
    const int32_t* analysis = ZaDoreTables::analysisTable();
    int64_t entropy = 0;
    int total = 0;
    int edge = maxBin;
    for (int bin = maxBin; bin >= 0; --bin) {
        const int count = m_histogram[bin];
        if (count == 0)
            continue;
        entropy += analysis[std::min(count, 112)];
        total += count;
        // edge ends as the lowest strength reached while fewer than four pairs are counted. With
        // one pair at 40, two at 30 and five at 20, the totals are 1, 3 and 8, so it stays at 30.
        // If the top bin alone holds four or more, it stays at maxBin.
        if (total < 4)
            edge = bin;
        m_histogram[bin] = 0;
    }
    // Parameter 3 gives a shift of 11, so an edge of 30 sets the limit at 80 << 11 = 163840.
    const int shift = std::min(parameter, 5) + 8;
    return entropy <= static_cast<int64_t>(edge + 50) << shift;
}

void ZaDoreEncoder::dct_block(const uint32_t* block, int pitch, int w, int h)
{
    static const ZaDoreEncoderKernels::ColorPlanes color = ZaDoreEncoderKernels::colorPlanes();
    // A clipped block is completed with its mean colour.
    if (w == 8 && h == 8) {
        color(block, pitch, m_planes[0], m_planes[1], m_planes[2]);
    } else {
        std::fill_n(m_colors, 64, kNoColor);
        uint32_t sums[3] = {0, 0, 0};
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x) {
                const uint32_t c = block[static_cast<ptrdiff_t>(r) * pitch + x] & 0xFFFFFF;
                m_colors[8 * r + x] = c;
                sums[0] += c & 0xFF;
                sums[1] += (c >> 8) & 0xFF;
                sums[2] += c >> 16;
            }
        const uint32_t count = static_cast<uint32_t>(w * h);
        // Each channel is averaged apart, rounding down; count is at least 1 because encode passes
        // only non-empty blocks.
        const uint32_t mean = (sums[2] / count) << 16 | (sums[1] / count) << 8 | (sums[0] / count);
        std::replace(m_colors, m_colors + 64, kNoColor, mean);
        color(m_colors, 8, m_planes[0], m_planes[1], m_planes[2]);
    }
    const bool fragile = m_qualityBoost && fragile_block(3, m_planes[0]);
    // The flag is written even when the boost is off, directly after the bit with which encode
    // marks a transform block.
    m_mode.bit(fragile);
    const int luma = fragile ? 2 : 0, chroma = fragile ? 3 : 1;
    static const ZaDoreEncoderKernels::ForwardTransformPair pair = ZaDoreEncoderKernels::forwardTransformPair();
    static const ZaDoreEncoderKernels::ForwardTransform forward = ZaDoreEncoderKernels::forwardTransform();
    int16_t coefficients[3][64];
    pair(m_planes[0], m_planes[1], coefficients[0], coefficients[1]);
    forward(m_planes[2], coefficients[2]);
    dct_code(coefficients[0], m_tables[luma], steps(luma), m_dcPredictors[0]);
    dct_code(coefficients[1], m_tables[chroma], steps(chroma), m_dcPredictors[1]);
    dct_code(coefficients[2], m_tables[chroma], steps(chroma), m_dcPredictors[2]);
}

void ZaDoreEncoder::dct_encode(const int16_t* samples, const int32_t* table, const uint16_t* steps, int16_t& predictor)
{
    static const ZaDoreEncoderKernels::ForwardTransform forward = ZaDoreEncoderKernels::forwardTransform();
    int16_t coefficients[64];
    forward(samples, coefficients);
    dct_code(coefficients, table, steps, predictor);
}

void ZaDoreEncoder::dct_code(const int16_t* coefficients, const int32_t* table, const uint16_t* steps,
                             int16_t& predictor)
{
    static const ZaDoreEncoderKernels::Quantise quantise = ZaDoreEncoderKernels::quantise();
    uint32_t levels[64];
    bool negative[64];
    static const ZaDoreEncoderKernels::QuantiseNarrow quantiseNarrow = ZaDoreEncoderKernels::quantiseNarrow();
    // The scan positions that have a level, one bit each: the last of them ends the block's codes
    // and the one below a zero ends its run. The DC level, at scan position 0, is its difference.
    uint64_t coded = steps != nullptr
                         ? quantiseNarrow(coefficients, steps, levels, negative)
                         : ZaDoreEncoderKernels::scanOrder(quantise(coefficients, table, levels, negative));
    // The sign is kept apart from the magnitude, so the DC level is rebuilt before it is compared
    // with the predictor.
    const int32_t dc = negative[0] ? -static_cast<int32_t>(levels[0]) : static_cast<int32_t>(levels[0]);
    const int32_t diff = dc - predictor;
    // The predictor takes the DC level itself, not the difference, and does so before the early
    // return, so an empty block updates it too.
    predictor = wrap16(dc);
    levels[0] = static_cast<uint32_t>(std::abs(diff));
    negative[0] = diff < 0;
    // Bit 0 must follow the difference: a DC of 7 after a predictor of 10 codes level 3, negative,
    // while an equal DC clears the bit although its level was not zero.
    coded = (coded & ~uint64_t(1)) | (diff != 0 ? 1 : 0);
    // n is the last coded scan position plus one: bits 0 and 4 set give 5. Zero stands for an
    // empty block and is kept away from __builtin_clzll, which is undefined there.
    const uint32_t n = coded == 0 ? 0 : 64 - static_cast<uint32_t>(__builtin_clzll(coded));
    m_coefficients.offset_code(n);
    if (n == 0)
        return;
    const int last = ZaDoreTables::disorder_[n - 1];
    // The last level is never zero, so one less is sent.
    m_coefficients.run_code(levels[last] - 1);
    m_coefficients.bit(negative[last]);
    // The remaining levels start from a value taken from the last one: level 5 has three bits,
    // which gives 1.
    ZaDoreEncoderKernels::levelCodes(m_coefficients, levels, negative, coded, static_cast<int>(n) - 1,
                                     bit_length(levels[last]) >> 1);
}

int ZaDoreEncoder::encode_planes(const plane_t* planes, int count, uint8_t* out, int& length)
{
    m_coefficients.start(out, static_cast<size_t>(std::max(length, 0)));
    m_coefficients.put(8, static_cast<uint32_t>(m_videoQuality));
    int16_t samples[64];
    for (int p = 0; p < count; ++p) {
        const plane_t& plane = planes[p];
        // The first plane has its own table, the later ones share the second, and each plane
        // starts with a predictor of 0.
        const int32_t* table = m_videoTables[p == 0 ? 0 : 1];
        int16_t predictor = 0;
        for (int by = 0; by < plane.height; by += 8) {
            const int h = std::min(8, plane.height - by);
            for (int bx = 0; bx < plane.width; bx += 8) {
                const int w = std::min(8, plane.width - bx);
                std::fill_n(samples, 64, kNoSample);
                int32_t sum = 0;
                for (int r = 0; r < h; ++r) {
                    const uint8_t* line = plane.data + static_cast<ptrdiff_t>(by + r) * plane.stride +
                                          static_cast<ptrdiff_t>(bx) * plane.step;
                    for (int x = 0; x < w; ++x) {
                        // step is the distance between two samples of a line, so interleaved
                        // planes can be read in place.
                        samples[8 * r + x] = static_cast<int16_t>(line[static_cast<ptrdiff_t>(x) * plane.step] - 128);
                        sum += samples[8 * r + x];
                    }
                }
                // A block cut by the right or bottom border is filled with its mean, truncated
                // toward zero: a sum of -7 over 4 samples gives -1.
                if (w * h != 64)
                    std::replace(samples, samples + 64, kNoSample, static_cast<int16_t>(sum / (w * h)));
                // The video tables have no 16-bit copy, so null selects the quantiser that reads
                // the 32-bit table.
                dct_encode(samples, table, nullptr, predictor);
            }
        }
    }
    length = m_coefficients.finish();
    return length;
}
