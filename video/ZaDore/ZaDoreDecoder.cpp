/*
 * Turns a three-part payload into pixels, one 8x8 block at a time, left to right and top to
 * bottom. The skip part gives alternating runs of skipped and coded blocks, and a bit of the main
 * part sends a coded block to the coefficient path or the palette path. Palette pixels are
 * predicted from their left, upper and upper-left neighbours, so blocks depend on each other
 * through m_columnColors (colours above), m_leftColors (colours to the left) and m_colorCache.
 * Blocks must therefore be decoded in order, and each kind must leave that context ready for the
 * next. The first failure is logged and ends the payload.
 */
#include "video/ZaDore/ZaDoreDecoder.h"

#include "utilities/Log/LogStream.h"
#include "video/ZaDore/ZaDorePaletteEvent.h"
#include "video/ZaDore/ZaDorePrediction.h"

#include <algorithm>

namespace {

constexpr int kMaxQuality = 101;
constexpr int kMaxPaletteColors = 8;
// The highest cache index in use, not the number of entries: positions 0 to 16 hold colours.
constexpr int kCachePositions = 16;

} // namespace

ZaDoreDecoder::ZaDoreDecoder() : m_columnColors(1288, 0)
{
    dct_quality(65);
    dct_video_quality(65);
}

// Logs just the first failure of a payload, which m_logged remembers until decode() clears it. The
// constant false lets a caller log and give up in one return statement.
bool ZaDoreDecoder::fail(const char* field, uint64_t value, uint64_t limit)
{
    if (!m_logged)
        LOG_ERROR("ZaDore payload: " << field << " " << value << " is beyond its limit " << limit);
    m_logged = true;
    return false;
}

int ZaDoreDecoder::reject(const char* field, uint64_t value, uint64_t limit)
{
    fail(field, value, limit);
    return -1;
}

int ZaDoreDecoder::truncated(const char* part)
{
    if (!m_logged)
        LOG_ERROR("ZaDore payload: the " << part << " part ends before the image");
    m_logged = true;
    return -1;
}

bool ZaDoreDecoder::ended_before(const char* field)
{
    if (!m_logged)
        LOG_ERROR("ZaDore payload: a part ends before its " << field);
    m_logged = true;
    return false;
}

void ZaDoreDecoder::reset()
{
    // Black and white alternate, so a two-colour block can use the front pair before any colour
    // has been sent.
    for (int i = 0; i < 20; ++i)
        m_colorCache[i] = (i & 1) ? 0xFFFFFF : 0x000000;
    std::fill_n(m_coefficients, 64, 0);
}

void ZaDoreDecoder::dct_reset(const uint8_t* p, size_t length)
{
    m_dct.start(p, length);
    std::fill_n(m_dcPredictors, 3, 0);
    // A payload rejected in the middle of a block leaves coefficients behind; they must not leak
    // into the next stream's first block.
    std::fill_n(m_coefficients, 64, 0);
}

int ZaDoreDecoder::decode(uint32_t* out, int pitch, int maxWidth, int maxHeight, const uint8_t* main_part,
                          size_t main_length, const uint8_t* dct_part, size_t dct_length, const uint8_t* skip_part,
                          size_t skip_length)
{
    m_logged = false;
    m_main.start(main_part, main_length);
    m_dct.start(dct_part, dct_length);
    m_skip.start(skip_part, skip_length);
    reset();
    std::fill_n(m_dcPredictors, 3, 0);
    // An empty part also reads as a 0 bit, so it takes the overrun test to reject it.
    if (m_main.bit() != 0 || m_main.overrun()) {
        LOG_ERROR("ZaDore payload: the first bit of the main part is not 0");
        return -1;
    }
    uint32_t w = 0, h = 0, q = 0;
    if (!prefix(m_main, 8, w, "width") || !prefix(m_main, 8, h, "height") || !prefix(m_main, 8, q, "quality"))
        return -1;
    // The clamp comes before the cast because a negative limit would turn into a huge unsigned one
    // and let any width through.
    if (w > static_cast<uint32_t>(std::max(maxWidth, 0)))
        return reject("width", w, static_cast<uint64_t>(std::max(maxWidth, 0)));
    if (h > static_cast<uint32_t>(std::max(maxHeight, 0)))
        return reject("height", h, static_cast<uint64_t>(std::max(maxHeight, 0)));
    if (q > kMaxQuality)
        return reject("quality", q, kMaxQuality);
    if (w > 0 && pitch < static_cast<int>(w))
        return reject("width", w, static_cast<uint64_t>(std::max(pitch, 0)));
    if (static_cast<int>(q) != m_quality)
        dct_quality(static_cast<int>(q));
    const int width = static_cast<int>(w), height = static_cast<int>(h);
    // Entry 0 stands for the colour left of the image and entry x + 1 for the colour above pixel
    // x, so indices up to width are used.
    if (m_columnColors.size() < static_cast<size_t>(width) + 4)
        m_columnColors.assign(static_cast<size_t>(width) + 4, 0);
    // Colours of the previous payload would otherwise serve as the row above this image.
    std::fill_n(m_columnColors.begin(), width + 1, 0u);
    uint32_t* columns = m_columnColors.data();

    uint32_t run = 0;
    if (!prefix(m_skip, 0, run, "skip run"))
        return -1;
    // The first run counts skipped blocks in full. Later runs are read by the block that starts
    // them, so they hold their length minus one. With runs 2, 0, 1, blocks 0 and 1 are skipped,
    // block 2 is coded, and blocks 3 and 4 are skipped.
    bool skipped = true;
    for (int y = 0; y < height; y += 8) {
        const int bh = std::min(8, height - y);
        // Gives a skipped or coefficient block at the left edge a colour to spread: the one above
        // the row's first pixel.
        columns[0] = columns[1];
        uint32_t corner = columns[1];
        // Makes the first palette block of the row refill m_leftColors, which still holds the
        // right edge of an earlier row.
        bool previousPalette = false;
        uint32_t* row = out + static_cast<ptrdiff_t>(y) * pitch;
        for (int x = 0; x < width; x += 8) {
            const int bw = std::min(8, width - x);
            if (run > 0) {
                --run;
            } else {
                if (!prefix(m_skip, 0, run, "skip run"))
                    return -1;
                skipped = !skipped;
            }
            // Saved now because the block overwrites this entry with its own bottom row, while its
            // right neighbour needs the old colour as its upper-left one.
            const uint32_t nextCorner = columns[x + bw];
            if (skipped) {
                // The pixels stay untouched and their colours are not looked at; the context below
                // becomes the last bottom colour of the block to the left.
                std::fill_n(columns + x + 1, bw, columns[x]);
                previousPalette = false;
            } else if (m_main.bit()) {
                if (!dct_block(row + x, pitch, bw, bh))
                    return -1;
                std::fill_n(columns + x + 1, bw, columns[x]);
                previousPalette = false;
            } else {
                if (!doblock(row + x, pitch, x, bw, bh, corner, previousPalette))
                    return -1;
                previousPalette = true;
            }
            corner = nextCorner;
        }
        // Reads past the end give 0 bits, so this test can wait for the end of a row of blocks. By
        // then pixels may have been written, so a rejected payload can leave a partly changed
        // image.
        if (m_main.overrun() || m_dct.overrun())
            return truncated(m_main.overrun() ? "main" : "coefficient");
    }
    if (m_main.overrun() || m_dct.overrun() || m_skip.overrun())
        return truncated(m_main.overrun() ? "main" : (m_dct.overrun() ? "coefficient" : "skip"));
    // Set last, so a failed payload keeps the size of the last good one.
    m_width = width;
    m_height = height;
    return 1;
}

bool ZaDoreDecoder::doblock(uint32_t* out, int pitch, int x0, int w, int h, uint32_t corner, bool previousPalette)
{
    // A copy the compiler keeps in registers through the block's events; the member would be
    // stored and loaded again at every read.
    ZaDoreBitReader reader = m_main;
    const bool ok = palette_block(reader, out, pitch, x0, w, h, corner, previousPalette);
    // Written back on failure too, so the position in m_main matches what was consumed.
    m_main = reader;
    return ok;
}

// Reads the run to the first event, then the palette into the front of m_colorCache, then the
// rows. A pixel is predicted as the colour above it, or as the left one when the colours above and
// upper-left are equal; an event is a pixel whose colour is read instead.
[[gnu::always_inline]] inline bool ZaDoreDecoder::palette_block(ZaDoreBitReader& reader, uint32_t* out, int pitch,
                                                                int x0, int w, int h, uint32_t corner,
                                                                bool previousPalette)
{
    // Must precede the palette, which may replace entry 0.
    if (!previousPalette)
        std::fill_n(m_leftColors, 8, m_colorCache[0]);
    uint32_t n = 0;
    if (!prefix(reader, 0, n, "palette run"))
        return false;
    int f = 0;
    int64_t events = 0;
    if (n == 0) {
        // No event: every pixel follows its prediction.
        events = INT64_MAX;
    } else {
        f = 1;
        // One colour plus one for each 1 bit: 110 gives three.
        while (reader.bit()) {
            if (++f > kMaxPaletteColors)
                return fail("palette size", static_cast<uint64_t>(f), kMaxPaletteColors);
        }
        // For two colours, 10 keeps the front pair as it is, 11 swaps it, and 0 means both are
        // read like any other palette.
        if (f == 2 && reader.bit()) {
            if (reader.bit())
                std::swap(m_colorCache[0], m_colorCache[1]);
        } else {
            for (int i = 0; i < f; ++i)
                if (!cache_lru(reader, i))
                    return false;
        }
        // The code is one more than the number of predicted pixels before the first event, as 0 is
        // taken for "no event".
        events = static_cast<int64_t>(n) - 1;
    }
    uint32_t* columns = m_columnColors.data() + x0 + 1;
    // Row 0 has the corner as its upper-left colour; later rows use the left colour of the row
    // above, saved before that row replaces it.
    uint32_t previousLeft = corner;
    const bool fullRow = w == 8;
    if (n == 0 && fullRow) {
        // Most blocks of a desktop: no event, every row a whole-row prediction.
        ZaDoreKernels::predictBlock8(columns, out, pitch, h, corner, m_leftColors);
        return true;
    }
    if (fullRow) {
        // The palette size is fixed for the block: one loop for each way of reading a colour.
        switch (ZaDoreKernels::paletteKind(f)) {
        case 1:
            return palette_rows8<1>(reader, out, pitch, columns, h, corner, events);
        case 2:
            return palette_rows8<2>(reader, out, pitch, columns, h, corner, events);
        case 3:
            return palette_rows8<3>(reader, out, pitch, columns, h, corner, events);
        case 4:
            return palette_rows8<4>(reader, out, pitch, columns, h, corner, events);
        default:
            return palette_rows8<5>(reader, out, pitch, columns, h, corner, events);
        }
    }
    // Blocks cut by the right edge of the image. With w = 5 and events = 2, two pixels are
    // predicted and the third is read; if that gives next = 7, two more end the row, the next row
    // is predicted whole, and the row after starts with an event.
    for (int r = 0; r < h; ++r) {
        uint32_t* line = out + static_cast<ptrdiff_t>(r) * pitch;
        ZaDoreKernels::PredictionState s{previousLeft, m_leftColors[r]};
        previousLeft = m_leftColors[r];
        if (events >= w) {
            // The usual row: no event in it.
            ZaDoreKernels::predict(columns, line, w, s);
            events -= w;
            m_leftColors[r] = s.l;
            continue;
        }
        int j = 0;
        while (j < w) {
            // The pixels before the next event follow the prediction; they need no bits.
            const int predicted = static_cast<int>(std::min<int64_t>(w - j, events));
            if (predicted > 0) {
                if (fullRow)
                    ZaDoreKernels::predictWithinRow8(columns, line, j, predicted, s);
                else
                    ZaDoreKernels::predict(columns + j, line + j, predicted, s);
                j += predicted;
            }
            events -= predicted;
            if (j == w)
                break;
            const uint32_t u = columns[j];
            uint32_t pixel = 0, next = 0;
            const ZaDoreKernels::EventRead read =
                ZaDoreKernels::paletteEventSerial(reader, u == s.d ? s.l : u, f, m_colorCache, pixel, next);
            if (read != ZaDoreKernels::EventRead::Read)
                return palette_event_failed(read);
            events = next;
            line[j] = pixel;
            columns[j] = pixel;
            s.d = u;
            s.l = pixel;
            ++j;
        }
        m_leftColors[r] = s.l;
    }
    return true;
}

// Call it only for a read that failed: whatever is not TooLong is reported as the part's end.
bool ZaDoreDecoder::palette_event_failed(ZaDoreKernels::EventRead read)
{
    return read == ZaDoreKernels::EventRead::TooLong ? fail("palette run", 32, 31) : ended_before("palette run");
}

// The rows of a block eight pixels wide with events, whose colours are read the way of palette kind
// Kind; events counts the predicted pixels before the next event.
template <int Kind>
[[gnu::always_inline]] inline bool ZaDoreDecoder::palette_rows8(ZaDoreBitReader& reader, uint32_t* out, int pitch,
                                                                uint32_t* columns, int h, uint32_t corner,
                                                                int64_t events)
{
    uint32_t previousLeft = corner;
    for (int r = 0; r < h; ++r) {
        uint32_t* line = out + static_cast<ptrdiff_t>(r) * pitch;
        ZaDoreKernels::PredictionState s{previousLeft, m_leftColors[r]};
        previousLeft = m_leftColors[r];
        if (events >= 8) {
            // The usual row: no event in it.
            ZaDoreKernels::predict(columns, line, 8, s);
            events -= 8;
            m_leftColors[r] = s.l;
            continue;
        }
        // Here the next event lies in this row.
        int j = 0;
        // On each turn j + events is below 8, so the event's column lies inside the row.
        for (;;) {
            // The pixels before it follow the prediction; they need no bits.
            if (events > 0) {
                ZaDoreKernels::predictWithinRow8(columns, line, j, static_cast<int>(events), s);
                j += static_cast<int>(events);
            }
            // Read before columns[j] is replaced, since the old colour is the upper-left one of
            // the next pixel.
            const uint32_t u = columns[j];
            uint32_t pixel = 0, next = 0;
            const ZaDoreKernels::EventRead read =
                ZaDoreKernels::paletteEvent<Kind>(reader, u == s.d ? s.l : u, m_colorCache, pixel, next);
            if (read != ZaDoreKernels::EventRead::Read) [[unlikely]]
                return palette_event_failed(read);
            line[j] = pixel;
            columns[j] = pixel;
            s.d = u;
            s.l = pixel;
            ++j;
            // The run reaches the row's end, and what is left of it carries over. After an event
            // in column 5, next = 4 predicts columns 6 and 7 and leaves events = 2, so the next
            // row's event is in column 2.
            if (next >= static_cast<uint32_t>(8 - j)) {
                const int rest = 8 - j;
                if (rest > 0)
                    ZaDoreKernels::predictWithinRow8(columns, line, j, rest, s);
                events = static_cast<int64_t>(next) - rest;
                break;
            }
            events = next;
        }
        m_leftColors[r] = s.l;
    }
    return true;
}

// Puts palette colour i at cache position i, either as a new 24-bit colour or moved up from
// further back. Positions below i stay put, so calls with i rising from 0 leave the palette in
// order at the front.
[[gnu::always_inline]] inline bool ZaDoreDecoder::cache_lru(ZaDoreBitReader& reader, int i)
{
    if (reader.bit() == 0) {
        const uint32_t color = reader.bits(24);
        // Shifts positions i to 15 back by one; the colour at 16 drops out.
        std::copy_backward(m_colorCache + i, m_colorCache + kCachePositions, m_colorCache + kCachePositions + 1);
        m_colorCache[i] = color;
        return true;
    }
    uint32_t offset = 0;
    if (!prefix(reader, 1, offset, "colour cache offset"))
        return false;
    // Keeps i + offset at 16 or below, inside the positions in use.
    if (offset > static_cast<uint32_t>(kCachePositions - i))
        return fail("colour cache position", offset + i, kCachePositions);
    const uint32_t color = m_colorCache[i + offset];
    // With i = 1 and offset = 3, the colour at 4 goes to 1 and those at 1 to 3 move to 2 to 4. An
    // offset of 0 changes nothing.
    std::copy_backward(m_colorCache + i, m_colorCache + i + offset, m_colorCache + i + offset + 1);
    m_colorCache[i] = color;
    return true;
}
