#pragma once

#include <cstddef>
#include <cstdint>

// Writes one ZaDore stream as big-endian 32-bit words filled from the most significant bit,
// within a fixed capacity: a store that would not fit is not made, and the stream is then marked
// overflowed and stores nothing more.
class ZaDoreBitWriter {
public:
    void start(uint8_t* buffer, size_t capacity)
    {
        m_start = m_cursor = buffer;
        m_end = buffer + capacity;
        m_accumulator = 0;
        m_pending = 0;
        m_overflow = false;
    }

    // Writes the low n bits of v (n <= 32). Inline: every symbol of every block goes through it.
    // The accumulator holds fewer than 32 pending bits between calls, so one put fills at most one
    // word; the bits above the pending ones are stale and never stored.
    [[gnu::always_inline]] void put(uint32_t n, uint32_t v)
    {
        if (n == 0)
            return;
        if (n < 32)
            v &= (1u << n) - 1;
        m_accumulator = m_accumulator << n | v;
        m_pending += n;
        if (m_pending >= 32) {
            m_pending -= 32;
            store_word(static_cast<uint32_t>(m_accumulator >> m_pending));
        }
    }

    [[gnu::always_inline]] void bit(uint32_t b) { put(1, b); }

    // put() without its checks, for a code of at most 32 bits (0 included) with nothing above them.
    [[gnu::always_inline]] void put_bits(uint32_t n, uint32_t v)
    {
        m_accumulator = m_accumulator << n | v;
        m_pending += n;
        if (m_pending >= 32) {
            m_pending -= 32;
            store_word(static_cast<uint32_t>(m_accumulator >> m_pending));
        }
    }

    // E(B): values below 2^B as a 1 and B bits, else (L - B) zeros and the L bits of the value.
    // Inline: one per coefficient and per run. A code of at most 32 bits is one store: the leading
    // 1 above the B bits, or the zeros as the high bits of the L bits' word. Whether a value fits
    // its B bits changes from symbol to symbol, so the two forms are selected, not branched to.
    [[gnu::always_inline]] void prefix(uint32_t b, uint32_t v)
    {
        // 2v + 1 is one bit longer than v, and never 0.
        const uint32_t length = 63 - static_cast<uint32_t>(__builtin_clzll(2 * static_cast<uint64_t>(v) + 1));
        if (b < 32 && 2 * length <= 32 + b) {
            const bool fits = length <= b;
            const uint32_t n = fits ? b + 1 : 2 * length - b;
            const uint32_t code = fits ? (1u << b | v) : v;
            put_bits(n, code);
        } else if (length <= b) {
            put(1, 1);
            put(b, v);
        } else {
            put(length - b, 0);
            put(length, v);
        }
    }

    // S(v), R(v) and O(v) of the format.
    [[gnu::always_inline]] void size_code(uint32_t v) { prefix(8, v); }
    [[gnu::always_inline]] void run_code(uint32_t v) { prefix(0, v); }
    [[gnu::always_inline]] void offset_code(uint32_t v) { prefix(1, v); }

    // Stores the used bytes of the last word; returns the stream's length, or -1 after an overflow.
    int finish()
    {
        if (m_pending > 0) {
            const size_t used = (m_pending + 7) / 8;
            const uint32_t word = static_cast<uint32_t>(m_accumulator << (32 - m_pending));
            if (!m_overflow && static_cast<size_t>(m_end - m_cursor) >= used) {
                for (size_t i = 0; i < used; ++i)
                    *m_cursor++ = static_cast<uint8_t>(word >> (24 - 8 * i));
            } else {
                m_overflow = true;
            }
            m_pending = 0;
            m_accumulator = 0;
        }
        return m_overflow ? -1 : static_cast<int>(m_cursor - m_start);
    }

    bool overflowed() const { return m_overflow; }

private:
    [[gnu::always_inline]] void store_word(uint32_t word)
    {
        if (!m_overflow && m_end - m_cursor >= 4) {
            m_cursor[0] = static_cast<uint8_t>(word >> 24);
            m_cursor[1] = static_cast<uint8_t>(word >> 16);
            m_cursor[2] = static_cast<uint8_t>(word >> 8);
            m_cursor[3] = static_cast<uint8_t>(word);
            m_cursor += 4;
        } else {
            m_overflow = true;
        }
    }

    uint8_t* m_start = nullptr;
    uint8_t* m_cursor = nullptr;
    uint8_t* m_end = nullptr;
    uint64_t m_accumulator = 0;
    uint32_t m_pending = 0;
    bool m_overflow = false;
};
