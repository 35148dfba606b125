#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreEncoder.h"

#include "Extensions/Kinetra/Encoders/ZaDore/ZaDoreMispredictions.h"
#include "Extensions/Kinetra/Encoders/ZaDore/ZaDorePaletteIndex.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kCachePositions = 16;
constexpr int kMaxPaletteColors = 8;
// After this many DCT blocks in a row, block mode 2 stops trying palettes for the rest of the row.
constexpr int kDctRunLimit = 9;

// Nearly every block is whole: a copy of eight pixels is two vector moves, where a copy of w
// pixels is a call.
inline void copyRow(uint32_t* to, const uint32_t* from, int w)
{
    if (w == 8)
        std::memcpy(to, from, 8 * sizeof(uint32_t));
    else
        std::copy_n(from, w, to);
}

// R(v) for v below 2^16, as a code of `length` bits: the value's bits after as many zeros, or a
// single 1 for 0.
inline uint32_t runCode(uint32_t v, uint32_t& length)
{
    const uint32_t bits = 63 - static_cast<uint32_t>(__builtin_clzll(2 * static_cast<uint64_t>(v) + 1));
    const uint32_t zero = v == 0 ? 1 : 0;
    length = 2 * bits + zero;
    return v | zero;
}

} // namespace

ZaDoreEncoder::ZaDoreEncoder() : m_top(1288, 0)
{
    set_quality(65);
    set_video_quality(65);
}

void ZaDoreEncoder::setOption(NcOption option, uint32_t value)
{
    if (option == NcBlockMode)
        m_blockMode = static_cast<int>(value);
    else if (option == NcQualityBoost)
        m_qualityBoost = value != 0;
}

void ZaDoreEncoder::reset()
{
    for (int i = 0; i < 20; ++i)
        m_colorCache[i] = (i & 1) ? 0xFFFFFF : 0x000000;
}

size_t ZaDoreEncoder::max_stream_size(uint32_t width, uint32_t height)
{
    // Per block at most 8 new colours, 64 choices and runs in the mode stream, and 3 x 64 codes of
    // at most 64 bits in the coefficient stream.
    const size_t blocks = static_cast<size_t>((width + 7) / 8) * ((height + 7) / 8);
    return 64 + blocks * 1600;
}

int ZaDoreEncoder::encode(uint32_t* reference, int referencePitch, const uint32_t* source, int sourcePitch,
                          uint32_t width, uint32_t height, uint8_t* modeStream, int& modeLength,
                          uint8_t* coefficientStream, int& coefficientLength, uint8_t* skipStream, int& skipLength)
{
    m_mode.start(modeStream, static_cast<size_t>(std::max(modeLength, 0)));
    m_coefficients.start(coefficientStream, static_cast<size_t>(std::max(coefficientLength, 0)));
    m_skip.start(skipStream, static_cast<size_t>(std::max(skipLength, 0)));
    std::fill_n(m_dcPredictors, 3, 0);
    reset();
    m_mode.bit(0);
    m_mode.size_code(width);
    m_mode.size_code(height);
    m_mode.size_code(static_cast<uint32_t>(m_quality));
    if (m_top.size() < static_cast<size_t>(width) + 4)
        m_top.assign(static_cast<size_t>(width) + 4, 0);
    std::fill_n(m_top.begin(), width + 1, 0u);
    uint32_t* top = m_top.data();
    const bool same = reference == source;

    // Runs of skipped and coded blocks: the leading skipped count, then each run's length - 1.
    bool runSkipped = true;
    uint32_t runLength = 0;
    bool firstRun = true;
    auto account = [&](bool skipped) {
        if (skipped == runSkipped) {
            ++runLength;
            return;
        }
        m_skip.run_code(firstRun ? runLength : runLength - 1);
        firstRun = false;
        runSkipped = skipped;
        runLength = 1;
    };

    for (uint32_t y = 0; y < height; y += 8) {
        const int h = static_cast<int>(std::min(8u, height - y));
        top[0] = top[1];
        int dctRun = 0;
        bool leftPalette = false;
        uint32_t corner = top[0];
        for (uint32_t x = 0; x < width; x += 8) {
            const int w = static_cast<int>(std::min(8u, width - x));
            const uint32_t nextCorner = top[x + w];
            uint32_t* ref = reference + static_cast<ptrdiff_t>(y) * referencePitch + x;
            const uint32_t* src = source + static_cast<ptrdiff_t>(y) * sourcePitch + x;
            bool skipped = false;
            if (!same) {
                skipped = true;
                for (int r = 0; r < h && skipped; ++r)
                    skipped = std::memcmp(ref + r * referencePitch, src + r * sourcePitch, w * sizeof(uint32_t)) == 0;
                if (!skipped)
                    for (int r = 0; r < h; ++r)
                        std::memcpy(ref + r * referencePitch, src + r * sourcePitch, w * sizeof(uint32_t));
            }
            bool palette = false;
            if (!skipped) {
                if (m_blockMode != 0 && dctRun <= kDctRunLimit &&
                    doblock(ref, referencePitch, static_cast<int>(x), w, h, corner, leftPalette)) {
                    palette = true;
                    dctRun = 0;
                } else {
                    m_mode.bit(1);
                    dct_block(ref, referencePitch, w, h);
                    if (m_blockMode == 2)
                        ++dctRun;
                }
            }
            if (!palette)
                std::fill_n(top + x + 1, w, top[x]);
            leftPalette = palette;
            account(skipped);
            corner = nextCorner;
        }
    }
    m_skip.run_code(firstRun ? runLength : runLength - 1);
    modeLength = m_mode.finish();
    coefficientLength = m_coefficients.finish();
    skipLength = m_skip.finish();
    return modeLength < 0 || coefficientLength < 0 || skipLength < 0 ? -1 : 0;
}

bool ZaDoreEncoder::doblock(uint32_t* block, int pitch, int x0, int w, int h, uint32_t corner, bool leftPalette)
{
    if (!leftPalette)
        std::fill_n(m_left, 8, m_colorCache[0]);
    uint32_t* top = m_top.data() + x0 + 1;
    // The pass is made on copies of the contexts, so that a block that needs more than 8 colours
    // leaves them and the streams as they were.
    uint32_t up[8], left[8];
    copyRow(up, top, w);
    std::copy_n(m_left, 8, left);
    // Every entry readable: the palette is searched eight entries at once.
    uint32_t palette[kMaxPaletteColors] = {};
    int colors = 0;
    struct Event {
        uint32_t prediction;
        uint8_t index;
    } events[64];
    uint32_t runs[65];
    int eventCount = 0;
    uint32_t run = 0;
    uint32_t previousLeft = corner;
    // Once a row is all its left colour and follows its prediction, the next row's upper row
    // repeats its upper-left pixel, so every pixel there is predicted by the left colour: a row of
    // that colour needs no event and leaves the same state, and only its colour is checked.
    bool flat = false;
    uint32_t flatColour = 0;
    for (int r = 0; r < h; ++r) {
        const uint32_t* line = block + static_cast<ptrdiff_t>(r) * pitch;
        if (flat) {
            if (ZaDoreEncoderKernels::rowOfColour(line, left[r])) {
                flatColour = left[r];
                previousLeft = left[r];
                run += 8;
                continue;
            }
            std::fill_n(up, 8, flatColour);
            flat = false;
        }
        uint32_t predictions[8];
        uint32_t missed = ZaDoreEncoderKernels::mispredictions(up, line, w, previousLeft, left[r], predictions);
        previousLeft = left[r];
        // up now holds this row's colours; the pixels between two mispredicted ones lengthen the run.
        int next = 0;
        for (; missed != 0; missed &= missed - 1) {
            const int j = __builtin_ctz(missed);
            run += static_cast<uint32_t>(j - next);
            next = j + 1;
            const uint32_t pixel = up[j];
            int index = ZaDoreEncoderKernels::paletteIndex(palette, colors, pixel);
            if (index == colors) {
                if (colors == kMaxPaletteColors)
                    return false;
                palette[colors++] = pixel;
            }
            runs[eventCount] = run;
            events[eventCount++] = {predictions[j], static_cast<uint8_t>(index)};
            run = 0;
        }
        run += static_cast<uint32_t>(w - next);
        if (next == 0 && w == 8 && ZaDoreEncoderKernels::rowOfColour(up, left[r])) {
            flat = true;
            flatColour = left[r];
        }
        left[r] = up[w - 1];
    }
    if (flat)
        std::fill_n(up, 8, flatColour);
    runs[eventCount] = run;
    copyRow(top, up, w);
    std::copy_n(left, 8, m_left);

    if (eventCount == 0) {
        m_mode.bit(0);
        m_mode.run_code(0);
        return true;
    }
    // A copy the compiler keeps in registers through the block's codes; the member would be stored
    // and loaded again at every code.
    ZaDoreBitWriter mode = m_mode;
    mode.bit(0);
    mode.run_code(runs[0] + 1);
    mode.put(static_cast<uint32_t>(colors), (1u << colors) - 2);
    if (colors == 2 && palette[0] == m_colorCache[0] && palette[1] == m_colorCache[1]) {
        mode.put(2, 2);
    } else if (colors == 2 && palette[0] == m_colorCache[1] && palette[1] == m_colorCache[0]) {
        mode.put(2, 3);
        std::swap(m_colorCache[0], m_colorCache[1]);
    } else {
        if (colors == 2)
            mode.bit(0);
        for (int k = 0; k < colors; ++k)
            cache_lru(mode, palette[k], k);
    }
    // Each event's choice and the run after it are one store: a run is at most 64 pixels, so its
    // R code has at most 13 bits, and a choice at most 3.
    for (int i = 0; i < eventCount; ++i) {
        uint32_t choiceLength;
        const uint32_t choice = cache_lup(events[i].index, events[i].prediction, colors, palette, choiceLength);
        uint32_t runLength;
        const uint32_t run = runCode(runs[i + 1], runLength);
        mode.put_bits(choiceLength + runLength, choice << runLength | run);
    }
    m_mode = mode;
    return true;
}

[[gnu::always_inline]] inline void ZaDoreEncoder::cache_lru(ZaDoreBitWriter& mode, uint32_t color, int k)
{
    for (int p = k; p <= kCachePositions; ++p) {
        if (m_colorCache[p] == color) {
            mode.bit(1);
            mode.offset_code(static_cast<uint32_t>(p - k));
            std::copy_backward(m_colorCache + k, m_colorCache + p, m_colorCache + p + 1);
            m_colorCache[k] = color;
            return;
        }
    }
    mode.bit(0);
    mode.put(24, color);
    std::copy_backward(m_colorCache + k, m_colorCache + kCachePositions, m_colorCache + kCachePositions + 1);
    m_colorCache[k] = color;
}

// The choice of an event's colour among the block's n, as a code of `length` bits.
[[gnu::always_inline]] inline uint32_t ZaDoreEncoder::cache_lup(int index, uint32_t prediction, int n,
                                                                const uint32_t* palette, uint32_t& length)
{
    const uint32_t choice = static_cast<uint32_t>(index);
    switch (n) {
    case 1:
        length = 0;
        return 0;
    case 2:
        // Only blocks of two and three colours have a choice that depends on the prediction.
        length = ZaDoreEncoderKernels::paletteIndex(palette, n, prediction) == n ? 1 : 0;
        return choice & length;
    case 3: {
        const int predicted = ZaDoreEncoderKernels::paletteIndex(palette, n, prediction);
        if (predicted < n) {
            length = 1;
            return index == (predicted == 0 ? 1 : 0) ? 1 : 0;
        }
        length = 2;
        return choice;
    }
    case 4:
        length = 2;
        return choice;
    default:
        length = 3;
        return choice;
    }
}
