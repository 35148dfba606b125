#pragma once

#include "video/ZaDore/ZaDoreBitReader.h"
#include "video/ZaDore/ZaDorePaletteEvent.h"
#include "video/ZaDore/ZaDoreTables.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Decodes ZaDore payloads (the legacy codec Tavix3) into 32-bit pixels, red in bits 16-23, green
// 8-15, blue 0-7, bits 24-31 written as 0; skipped blocks keep what the caller's image holds. Each
// of the three parts is read within its length, and every value that sizes the image or indexes a
// table is checked: a violation is logged with the field and its limit and the payload fails (-1),
// leaving the decoder as usable as before. One thread at a time; never throws.
class ZaDoreDecoder {
public:
    ZaDoreDecoder();
    virtual ~ZaDoreDecoder() = default;

    // Decodes one payload into `out` (row y at out + y * pitch), whose image holds at most
    // maxWidth x maxHeight pixels. Returns 1 on success, -1 on a rejected payload.
    int decode(uint32_t* out, int pitch, int maxWidth, int maxHeight, const uint8_t* main_part, size_t main_length,
               const uint8_t* dct_part, size_t dct_length, const uint8_t* skip_part, size_t skip_length);

    // The size the last successful payload gave.
    int width() const { return m_width; }
    int height() const { return m_height; }

    // Decodes `count` planes of 8-bit samples from one coded stream of `length` bytes. Returns 1,
    // or -1 on a rejected stream.
    int decode_planes(const plane_t* planes, int count, const uint8_t* data, size_t length);

    void reset();
    void dct_reset(const uint8_t* p, size_t length);
    void dct_quality(int q);
    void dct_video_quality(int q);

    int quality() const { return m_quality; }
    int video_quality() const { return m_videoQuality; }
    const int32_t* quant_table(int t) const { return m_quantTables[t]; }
    const int32_t* video_table(int t) const { return m_videoTables[t]; }

    // The 8x8 integer inverse transform (coefficients 8 * u + v in, samples 8 * y + x out).
    static void inverse_transform(const int16_t* coefficients, int16_t* samples);

private:
    bool fail(const char* field, uint64_t value, uint64_t limit);
    int reject(const char* field, uint64_t value, uint64_t limit);
    int truncated(const char* part);
    // Inline: one prefix code per palette event and per coefficient; the failures are logged out
    // of line.
    [[gnu::always_inline]] bool prefix(ZaDoreBitReader& reader, uint32_t b, uint32_t& value, const char* field)
    {
        if (!reader.prefix(b, value))
            return fail(field, 32, 31);
        if (reader.overrun())
            return ended_before(field);
        return true;
    }
    [[gnu::always_inline]] bool magnitude(ZaDoreBitReader& reader, uint32_t b, uint32_t bump, uint32_t& value,
                                          bool& negative, const char* field)
    {
        const ZaDoreBitReader::Code code = reader.magnitude(b, bump, value, negative);
        if (code == ZaDoreBitReader::Code::Read)
            return true;
        return code == ZaDoreBitReader::Code::TooLong ? fail(field, 32, 31) : ended_before(field);
    }
    bool ended_before(const char* field);
    bool doblock(uint32_t* out, int pitch, int x0, int w, int h, uint32_t corner, bool previousPalette);
    bool palette_block(ZaDoreBitReader& reader, uint32_t* out, int pitch, int x0, int w, int h, uint32_t corner,
                       bool previousPalette);
    bool cache_lru(ZaDoreBitReader& reader, int i);
    template <int Kind>
    bool palette_rows8(ZaDoreBitReader& reader, uint32_t* out, int pitch, uint32_t* columns, int h, uint32_t corner,
                       int64_t events);
    bool palette_event_failed(ZaDoreKernels::EventRead read);
    bool dct_block(uint32_t* out, int pitch, int w, int h);
    bool dct_decode(int16_t* samples, const int32_t* table, int16_t& predictor);
    bool dct_coefficients(ZaDoreBitReader& reader, const int32_t* table, int16_t& predictor, uint32_t& count);

    ZaDoreBitReader m_main;
    ZaDoreBitReader m_skip;
    ZaDoreBitReader m_dct;
    int32_t m_quantTables[4][64] = {};
    int m_quality = -1;
    int32_t m_videoTables[2][64] = {};
    int m_videoQuality = -1;
    uint32_t m_leftColors[8] = {};
    uint32_t m_colorCache[20] = {};
    int16_t m_dcPredictors[3] = {};
    std::vector<uint32_t> m_columnColors;
    int16_t m_coefficients[64] = {};
    int16_t m_samples[3][64] = {};
    uint32_t m_pixels[64] = {};
    int m_width = 0;
    int m_height = 0;
    bool m_logged = false;
};
