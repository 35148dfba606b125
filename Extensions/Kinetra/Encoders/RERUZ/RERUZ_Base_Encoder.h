#pragma once

#include "Extensions/Kinetra/Encoders/RERUZ/ReruzEncoderKernels.h"
#include "video/RERUZ/RERUZ_Base.h"

#include <cstddef>
#include <cstdint>

// The block coders of the RERUZ encoder over a bit writer bounded by the output capacity: a write
// that does not fit is not made and marks the image as overflowed. One thread at a time.
class RERUZ_Base_Encoder : public RERUZ_Base {
public:
    // The prefix codes of the stream, public for their users' tests.
    void encode_0(uint32_t v, uint32_t k);
    // Small values of narrow starts come whole from a table, in one write.
    void encode_1(uint32_t v, uint32_t k)
    {
        if (k < kCodeTableWidths && v < kCodeTableValues) {
            const uint32_t entry = s_codes.entries[k][v];
            if (entry != 0) {
                put_bits(entry & 31u, entry >> 5);
                return;
            }
        }
        encode_1_serial(v, k);
    }
    // The same code built bit by bit: the table's reference.
    void encode_1_serial(uint32_t v, uint32_t k);
    // Inline: every symbol of every block goes through it.
    [[gnu::always_inline]] void put_bits(uint32_t n, uint32_t v)
    {
        if (n > 24) {
            put_wide(n, v);
            return;
        }
        if (n == 0)
            return;
        m_free -= n;
        m_accumulator |= static_cast<uint64_t>(v & ((1u << n) - 1)) << m_free;
        if (m_free <= 32)
            flush_word();
    }
    void start_writer(uint8_t* out, size_t capacity);
    // Writes the partly filled byte; returns the bytes written since the start.
    size_t stop();
    bool overflowed() const { return m_overflow; }

    // The fixed-point forward transform and quantiser multiply, in place on 64 samples.
    static void forward_dct(const int32_t* table, int32_t* plane);

protected:
    uint32_t pixel(uint32_t x, uint32_t y) const { return m_source[y][x] & 0xFFFFFF; }

    void encode_color_vector(uint32_t color);
    uint32_t strip_activity(uint32_t* const* previous);
    void encode_activity();
    void encode_strip();
    // Asks for the lines of columns x .. x + w - 1 in the strip below this one.
    void prefetch_below(const RERUZ_Block& strip, uint32_t x, uint32_t w) const;
    uint32_t encode_tile(const RERUZ_Block& tile, const RERUZ_Block& strip, uint32_t tileWidth);
    bool graphics_block(const RERUZ_Block& block) const;
    void subdivide_block(const RERUZ_Block& block);
    void encode_1_color_block(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t color);
    void encode_2_color_block(uint32_t x, uint32_t y, uint32_t w, uint32_t h, const uint32_t* colors);
    void encode_3_color_block(uint32_t x, uint32_t y, uint32_t w, uint32_t h, const uint32_t* colors);
    void encode_graphics_block(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t n, const uint32_t* colors);
    // Up to `limit` distinct colours of the block in raster order; 0 when it has more.
    uint32_t block_colors(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t limit, uint32_t* colors) const;

    void encode_general_block(const RERUZ_Block& block);
    void RGB_to_GRcBc(uint32_t x, uint32_t y, uint32_t w, uint32_t h);
    bool fragile_block(int parameter, const int32_t* plane);
    void dct_analysis(const RERUZ_DCT_Buffer& buffer, uint32_t* counts, bool& allZero, uint32_t& mode) const;
    void dct_encoder(uint32_t e, const uint32_t* counts, bool allZero, RERUZ_DCT_Buffer& buffer);

    const uint32_t* const* m_source = nullptr;
    // The cell analysis of this processor, chosen once.
    const ReruzEncoderKernels::CellKernels& m_cells = ReruzEncoderKernels::cellKernels();
    bool m_qualityBoost = false;

private:
    // The bit writer's state copied into registers for a loop of short writes, where the members
    // would be stored and loaded again around every write. Written back (sync) before any member
    // write and reloaded after it.
    struct Registers {
        explicit Registers(RERUZ_Base_Encoder& encoder) : owner(encoder) { reload(); }
        void reload()
        {
            accumulator = owner.m_accumulator;
            free = owner.m_free;
            out = owner.m_out;
        }
        void sync()
        {
            owner.m_accumulator = accumulator;
            owner.m_free = free;
            owner.m_out = out;
        }
        // put_bits of 1 to 24 bits, v within them; the end of the output through flush_word.
        [[gnu::always_inline]] void put(uint32_t n, uint32_t v)
        {
            free -= n;
            accumulator |= static_cast<uint64_t>(v) << free;
            if (free > 32)
                return;
            if (owner.m_outEnd - out >= 4) {
                const uint32_t word = static_cast<uint32_t>(accumulator >> 32);
                out[0] = static_cast<uint8_t>(word >> 24);
                out[1] = static_cast<uint8_t>(word >> 16);
                out[2] = static_cast<uint8_t>(word >> 8);
                out[3] = static_cast<uint8_t>(word);
                out += 4;
                accumulator <<= 32;
                free += 32;
            } else {
                sync();
                owner.flush_word();
                reload();
            }
        }
        // encode_1.
        [[gnu::always_inline]] void code(uint32_t v, uint32_t k)
        {
            if (k < kCodeTableWidths && v < kCodeTableValues) {
                const uint32_t entry = s_codes.entries[k][v];
                if (entry != 0) {
                    put(entry & 31u, entry >> 5);
                    return;
                }
            }
            sync();
            owner.encode_1_serial(v, k);
            reload();
        }

        RERUZ_Base_Encoder& owner;
        uint64_t accumulator;
        uint32_t free;
        uint8_t* out;
    };

    template <typename Symbol>
    void run_block(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t n, const uint32_t* palette,
                   uint32_t runBits, Symbol symbol);
    // put_bits of more than 24 bits, in two parts.
    void put_wide(uint32_t n, uint32_t v);
    // Writes the upper 32 bits of the accumulator, byte by byte where the output ends.
    void flush_word();

    static constexpr uint32_t kCodeTableWidths = 8;
    static constexpr uint32_t kCodeTableValues = 256;
    // encode_1's codes by start width and value: the bits above 5 bits of length, or 0 where the
    // code is longer than one write.
    struct CodeTable {
        uint32_t entries[kCodeTableWidths][kCodeTableValues];
        constexpr CodeTable();
    };
    static const CodeTable s_codes;
    // A zone level's code from start width k with room for its sign: the code shifted up by one
    // where the level is not 0, in the same form, or 0 where the two pass 24 bits.
    struct LevelTable {
        uint32_t entries[kCodeTableWidths][kCodeTableValues];
        constexpr LevelTable();
    };
    static const LevelTable s_levels;
    void write_zone_levels(Registers& bits, const RERUZ_DCT_Buffer& buffer, uint32_t base, uint32_t count);

    uint8_t* m_out = nullptr;
    uint8_t* m_outStart = nullptr;
    uint8_t* m_outEnd = nullptr;
    // Bits not yet written, from bit 63 down; m_free bits below them are empty.
    uint64_t m_accumulator = 0;
    uint32_t m_free = 64;
    bool m_overflow = false;
};
