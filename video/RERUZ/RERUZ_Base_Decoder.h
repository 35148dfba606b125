#pragma once

#include "video/RERUZ/RERUZ_Base.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The block decoders of a RERUZ stream over a bounded bit reader. Every value of the stream that
// selects a table entry or a count is checked; the first violation is logged with the field and its
// limit, the image is marked corrupt (state 5) and the rest of the walk stops. One thread at a time.
class RERUZ_Base_Decoder : public RERUZ_Base {
public:
    // Tails of prefix codes never exceed this many bits in a valid stream.
    static constexpr uint32_t kMaxTailBits = 25;
    // decode_1 looks codes of start widths below kLookaheadWidths up in this many next bits.
    static constexpr uint32_t kLookaheadBits = 10;
    static constexpr uint32_t kLookaheadWidths = 8;

    // Sets the quality the dequantiser tables are built for: 0 on success, 4 above 100, a sticky
    // state unchanged.
    uint32_t set_compression_quality(uint32_t q);

    // The fixed-point inverse transform, in place on 64 values (rows, then columns).
    static void inverse_dct(int64_t* values);

protected:
    void start(const uint8_t* p, size_t length);
    // Inline: the block decoders read most of their bits one or two at a time.
    uint32_t get_bits(uint32_t n)
    {
        if (n == 0)
            return 0;
        if (m_bits < n)
            refill();
        const uint32_t value = static_cast<uint32_t>(m_window >> (64 - n));
        m_window <<= n;
        m_bits -= n;
        return value;
    }
    uint32_t get_bit() { return get_bits(1); }
    uint32_t decode_0(uint32_t k);
    // Inline: one run length or index per event of every run-coded block. Narrow starts look the
    // code up whole in the next bits; longer codes, and those the table leaves out, are read bit by
    // bit, and end the same way.
    [[gnu::always_inline]] uint32_t decode_1(uint32_t k)
    {
        if (m_bits < 34)
            refill();
        if (k < kLookaheadWidths) {
            const uint16_t entry = s_lookahead.entries[k][m_window >> (64 - kLookaheadBits)];
            if (entry != 0) {
                const uint32_t length = entry & 15u;
                m_window <<= length;
                m_bits -= length;
                return entry >> 4;
            }
        }
        return decode_1_serial(k);
    }
    // The same code read as a run of 1 bits and a tail: the reference of the table.
    uint32_t decode_1_serial(uint32_t k)
    {
        if (m_bits < 34)
            refill();
        const uint32_t ones = ~m_window == 0 ? 64 : static_cast<uint32_t>(__builtin_clzll(~m_window));
        if (ones >= 32 || k > kMaxTailBits)
            return fail_tail(ones);
        m_window <<= ones + 1;
        m_bits -= ones + 1;
        const RunLengthTable::Entry& entry = s_runLengths.entries[k][ones];
        if (entry.width > kMaxTailBits)
            return fail_tail(entry.width);
        return entry.base + get_bits(entry.width);
    }
    // The start width of the run code behind an event of e bits: three-colour blocks read one bit,
    // graphics blocks two or three, each followed by the next run.
    static constexpr uint32_t event_run_width(uint32_t e) { return e == 1 ? 2 : 1; }
    // An event's e bits (1..3) and the run code behind them. Where both lie within the next
    // kLookaheadBits bits they are taken in one look; otherwise they are read in turn.
    [[gnu::always_inline]] uint32_t read_event(uint32_t e, uint32_t& run)
    {
        if (m_bits < 34)
            refill();
        const uint16_t entry = s_events.entries[e - 1][m_window >> (64 - kLookaheadBits)];
        if (entry != 0) {
            const uint32_t length = entry & 15u;
            m_window <<= length;
            m_bits -= length;
            run = entry >> 7;
            return (entry >> 4) & 7u;
        }
        const uint32_t code = get_bits(e);
        run = decode_1(event_run_width(e));
        return code;
    }
    // The same read bit by bit: the reference of the table.
    uint32_t read_event_serial(uint32_t e, uint32_t& run)
    {
        const uint32_t code = get_bits(e);
        run = decode_1_serial(event_run_width(e));
        return code;
    }
    // Pixel runs of the block decoders. Runs are short (a cell is 8 wide), so fixed-size moves that
    // may overlap each other cost less than a vector loop's set-up or a call. n may be 0.
    static void fill_pixels(uint32_t* p, uint32_t n, uint32_t c)
    {
        const uint32_t four[4] = {c, c, c, c};
        if (n >= 4) {
            for (uint32_t k = 0; k + 4 < n; k += 4)
                std::memcpy(p + k, four, sizeof four);
            std::memcpy(p + n - 4, four, sizeof four);
        } else {
            for (uint32_t k = 0; k < n; ++k)
                p[k] = c;
        }
    }
    static void copy_pixels(uint32_t* out, const uint32_t* in, uint32_t n)
    {
        if (n >= 4) {
            for (uint32_t k = 0; k + 4 < n; k += 4)
                std::memcpy(out + k, in + k, 4 * sizeof(uint32_t));
            std::memcpy(out + n - 4, in + n - 4, 4 * sizeof(uint32_t));
        } else if (n >= 2) {
            std::memcpy(out, in, 2 * sizeof(uint32_t));
            std::memcpy(out + n - 2, in + n - 2, 2 * sizeof(uint32_t));
        } else if (n == 1) {
            out[0] = in[0];
        }
    }
    // Where the reader stands, to read a stretch again.
    struct BitPosition {
        const uint8_t* cursor;
        uint64_t window;
        uint32_t bits;
        uint32_t pastEnd;
    };
    BitPosition bit_position() const { return {m_cursor, m_window, m_bits, m_pastEnd}; }
    void set_bit_position(const BitPosition& p)
    {
        m_cursor = p.cursor;
        m_window = p.window;
        m_bits = p.bits;
        m_pastEnd = p.pastEnd;
    }
    // True once a read consumed a bit beyond the data.
    bool overrun() const { return m_pastEnd * 8 > m_bits; }
    bool failed() const { return m_failed; }
    // Records a corrupt stream with the offending field, its value and limit.
    void fail(const char* field, uint64_t value, uint64_t limit);

    uint32_t decode_color_vector();
    void decode_activity(uint32_t mode);
    void decode_strip();
    uint32_t decode_tile(const RERUZ_Block& tile, const RERUZ_Block& strip, uint32_t tileWidth);
    void subdivide_block(const RERUZ_Block& block);
    void decode_1_color_block(uint32_t x, uint32_t y, uint32_t w, uint32_t h);
    void decode_2_color_block(uint32_t x, uint32_t y, uint32_t w, uint32_t h);
    void decode_3_color_block(uint32_t x, uint32_t y, uint32_t w, uint32_t h);
    void decode_graphics_block(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t k);
    void decode_general_block(const RERUZ_Block& block);
    // Decodes one component's coefficients into values; magnitude becomes an upper bound of the sum
    // of their absolute values. True when the cell has AC coefficients. In 32-bit values a value
    // beyond the vector kernels' range stops the cell with m_wide set, and nothing logged: the cell
    // is read again in 64-bit values, where the format's own limits apply.
    template <typename T>
    bool dct_decoder(bool dcOnly, const int32_t* table, RERUZ_DCT_Buffer& buffer, T* values, int64_t& magnitude);
    // The three components of a cell of the given mode; false once the stream failed or m_wide is set.
    template <typename T> bool decode_cell(int mode, T (*values)[64], bool* ac, int64_t* magnitudes);
    // Transforms and writes a full cell with the vector kernels, in place on samples; false, with
    // nothing written, when this processor has none or the coefficients lie beyond their exact range.
    bool vector_cell(int32_t (*samples)[64], const bool* ac, const int64_t* magnitudes, uint32_t x, uint32_t y,
                     uint32_t w, uint32_t h);
    void GRcBc_to_RGB(bool full, uint32_t x, uint32_t y, uint32_t w, uint32_t h);

    // One group of coefficients; runs of zeros that cost one bit each are skipped at once.
    template <typename T>
    bool read_group(uint32_t base, uint32_t count, const int32_t* table, T* values, int64_t& magnitude);
    // The slots of a 32-bit group from slot down to 1, each a step with no branch on the data: the
    // run of zeros and the decoded value are merged by masks and the slot moves by arithmetic. The
    // window is refilled every slot without a test, so the caller must leave kUncheckedGroupBytes of
    // data ahead. Stops early, with slot, c1 and c2 where it stands, at a code longer than the
    // look-ahead; false with m_wide set for a value beyond the vector range. The group's values
    // must be zero on entry, as dct_decoder leaves them.
    template <typename T>
    bool read_slots_unchecked(uint32_t base, uint32_t& slot, uint32_t& c1, uint32_t& c2, const int32_t* table,
                              T* values, int64_t& magnitude);
    // The same group read one coefficient and one bit-serial code at a time: the reference.
    bool read_group_serial(uint32_t base, uint32_t count, const int32_t* table, int64_t* values, int64_t& magnitude);
    // Scales a decoded value by its slot's step, checks it against the coefficient limit, reads its
    // sign and stores it; false, with the failure noted, when it is out of range.
    template <typename T>
    bool put_coefficient(uint32_t v, uint32_t index, const int32_t* table, T* values, int64_t& magnitude);
    // The same in 32-bit values for any v, a zero leaving its slot and the reader as they are,
    // without a branch on whether it is zero.
    template <typename T>
    bool put_coefficient_or_zero(uint32_t v, uint32_t index, const int32_t* table, T* values, int64_t& magnitude);

    // EventBits: the bits each event reads before its next run (0 for none).
    template <uint32_t EventBits, typename Event>
    void run_block(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t n, const uint32_t* palette,
                   uint32_t runBits, Event event);

    // The three-colour and graphics blocks, at most kMaxMappedPixels pixels, in two passes: the
    // events are read into a map of the block first, a loop whose only branch on the data is the bit
    // reader's, then each pixel selects its prediction or its event without a branch on either, as
    // a run-length branch is a coin toss on text. Reads, writes and fails as run_block does, which
    // stays the reference and takes any larger block.
    static constexpr uint32_t kMaxMappedPixels = 1024;
    template <uint32_t EventBits>
    void mapped_run_block(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t n, const uint32_t* palette,
                          uint32_t runBits);
    // The runs of a three-colour block of colours c[0..2] and of a graphics block of k (4..8)
    // colours in palette[0..7]; serial takes run_block, the reference.
    void three_color_runs(uint32_t x, uint32_t y, uint32_t w, uint32_t h, const uint32_t* c, bool serial = false);
    void graphics_runs(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t k, const uint32_t* palette,
                       bool serial = false);

    uint32_t* const* m_rows = nullptr;

private:
    // decode_1's weights and tail widths by start width and count of 1 bits: the sum of the
    // weights and the final width, or a width above the limit when the code is outside the format.
    struct RunLengthTable {
        struct Entry {
            uint32_t base;
            uint32_t width;
        };
        Entry entries[kMaxTailBits + 1][32];
        constexpr RunLengthTable();
    };
    static const RunLengthTable s_runLengths;

    // decode_1's codes of at most kLookaheadBits bits by start width and those bits: the value
    // above 4 bits of code length, or 0 where the code is longer.
    struct LookaheadTable {
        uint16_t entries[kLookaheadWidths][1u << kLookaheadBits];
        constexpr LookaheadTable();
    };
    static const LookaheadTable s_lookahead;

    // read_event's codes by event width - 1 and the next kLookaheadBits bits: the run above 7 bits,
    // the event's bits above 4 and the whole length, or 0 where the two do not fit.
    struct EventTable {
        uint16_t entries[3][1u << kLookaheadBits];
        constexpr EventTable();
    };
    static const EventTable s_events;

    // Records a prefix code whose tail is wider than the format allows; returns 0.
    uint32_t fail_tail(uint32_t width);

    void refill();

    // The bit position: the next bit is bit 63 of the window, which holds m_bits valid bits.
    const uint8_t* m_cursor = nullptr;
    const uint8_t* m_end = nullptr;
    uint64_t m_window = 0;
    uint32_t m_bits = 0;
    uint32_t m_pastEnd = 0;
    bool m_failed = false;
    // Coefficients and samples of the three components of the current cell, wide enough that no
    // stream can overflow them.
    int64_t m_values[3][64] = {};
    // The same in 32 bits, as the vector kernels take them, for the cells whose values fit.
    alignas(32) int32_t m_narrow[3][64] = {};
    bool m_wide = false;
};
