#pragma once

#include <cstddef>
#include <cstdint>

// Reads one ZaDore part most significant bit first (the same order as its big-endian words),
// bounded by the part's length: past the end it supplies zero bits and reports the overrun.
class ZaDoreBitReader {
public:
    void start(const uint8_t* data, size_t length)
    {
        m_cursor = data;
        m_end = data + length;
        m_window = 0;
        m_bits = 0;
        m_pastEnd = 0;
    }

    // True once a read consumed a bit that lies beyond the part.
    bool overrun() const { return m_pastEnd * 8 > m_bits; }

    // Up to 32 bits.
    [[gnu::always_inline]] uint32_t bits(uint32_t n)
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

    [[gnu::always_inline]] uint32_t bit() { return bits(1); }

    // The prefix code E(B): a 1 and B bits for values below 2^B, else (L - B) zeros and the L bits
    // of the value. False when the code is longer than 32 value bits (outside the format).
    // Inline in every caller: the palette and coefficient loops read one prefix code per event.
    [[gnu::always_inline]] bool prefix(uint32_t b, uint32_t& value)
    {
        // 33 valid bits tell a prefix of 32 zeros from a shorter one.
        if (m_bits < 33)
            refill();
        const uint64_t top = m_window;
        const uint32_t zeros = top == 0 ? 64 : static_cast<uint32_t>(__builtin_clzll(top));
        if (zeros == 0) {
            skip(1);
            value = bits(b);
            return true;
        }
        if (b + zeros > 32)
            return false;
        skip(zeros);
        value = bits(b + zeros);
        return true;
    }

    enum class Code { Read, TooLong, Overrun };

    // A signed value: E(B) of its magnitude, which `bump` is added to, then a sign bit (1 for
    // negative) when the sum is not zero. Both are taken from the window in one step; a code too
    // long for the window is read as prefix() and bit() would. TooLong as prefix() is false;
    // Overrun when the magnitude's code, not its sign, reaches past the part.
    [[gnu::always_inline]] Code magnitude(uint32_t b, uint32_t bump, uint32_t& value, bool& negative)
    {
        // 33 valid bits tell a prefix of 32 zeros from a shorter one.
        if (m_bits < 33)
            refill();
        const uint64_t top = m_window;
        const uint32_t zeros = top == 0 ? 64 : static_cast<uint32_t>(__builtin_clzll(top));
        const uint32_t valueBits = b + zeros;
        if (valueBits > 32)
            return Code::TooLong;
        const uint32_t lead = zeros == 0 ? 1 : zeros;
        const uint32_t codeBits = lead + valueBits;
        // The one-step read takes the code and its sign with one shift, which must stay below 64:
        // a code of 63 bits (32 value bits behind 31 zeros) with a sign would take the whole
        // window, so it goes the two-step way like a code longer than the window.
        if (codeBits >= m_bits || codeBits >= 63) [[unlikely]] {
            if (!prefix(b, value))
                return Code::TooLong;
            if (overrun())
                return Code::Overrun;
            value += bump;
            negative = value != 0 && bit() != 0;
            return Code::Read;
        }
        // valueBits is at most 32 and codeBits + signBits at most 63, so no shift reaches 64.
        value = valueBits == 0 ? 0u : static_cast<uint32_t>((top << lead) >> (64 - valueBits));
        value += bump;
        if (m_pastEnd * 8 > m_bits - codeBits) {
            skip(codeBits);
            return Code::Overrun;
        }
        const uint32_t signBits = value != 0 ? 1 : 0;
        negative = ((top << codeBits) >> 63) & signBits;
        skip(codeBits + signBits);
        return Code::Read;
    }

    // Consumes the 1 bits that lead what is left, at most limit (below 64) of them, and returns how
    // many. Bits past the end read as 0, so this never overruns; a run longer than the window
    // stops early and the caller reads on one bit at a time.
    [[gnu::always_inline]] uint32_t ones(uint32_t limit)
    {
        if (m_bits < limit)
            refill();
        const uint64_t inverted = ~m_window;
        const uint32_t run = inverted == 0 ? 64 : static_cast<uint32_t>(__builtin_clzll(inverted));
        const uint32_t n = run < limit ? run : limit;
        skip(n);
        return n;
    }

    // For readers that take a whole code from one look at the window: after fill() at least 57
    // bits are valid (bits past the part read as 0 and are counted by pastEndBits()), and
    // consume(n) takes n of them, n <= available().
    [[gnu::always_inline]] void fill()
    {
        if (m_bits < 64)
            refill();
    }
    uint64_t window() const { return m_window; }
    uint32_t available() const { return m_bits; }
    uint32_t pastEndBits() const { return m_pastEnd * 8; }
    [[gnu::always_inline]] void consume(uint32_t n) { skip(n); }

private:
    // n below 64: a shift by the window's whole width is undefined.
    void skip(uint32_t n)
    {
        m_window <<= n;
        m_bits -= n;
    }

    [[gnu::always_inline]] void refill()
    {
        if (m_end - m_cursor >= 8) {
            // Eight bytes at once; only the whole bytes that fit behind the valid bits are taken.
            const uint64_t word = static_cast<uint64_t>(m_cursor[0]) << 56 | static_cast<uint64_t>(m_cursor[1]) << 48 |
                                  static_cast<uint64_t>(m_cursor[2]) << 40 | static_cast<uint64_t>(m_cursor[3]) << 32 |
                                  static_cast<uint64_t>(m_cursor[4]) << 24 | static_cast<uint64_t>(m_cursor[5]) << 16 |
                                  static_cast<uint64_t>(m_cursor[6]) << 8 | static_cast<uint64_t>(m_cursor[7]);
            const uint32_t take = (64 - m_bits) / 8;
            m_window |= m_bits == 0 ? word : word >> m_bits;
            m_cursor += take;
            m_bits += 8 * take;
            m_window &= m_bits == 64 ? ~uint64_t(0) : ~(~uint64_t(0) >> m_bits);
            return;
        }
        while (m_bits <= 56) {
            uint64_t byte = 0;
            if (m_cursor < m_end)
                byte = *m_cursor++;
            else
                ++m_pastEnd;
            m_window |= byte << (56 - m_bits);
            m_bits += 8;
        }
    }

    const uint8_t* m_cursor = nullptr;
    const uint8_t* m_end = nullptr;
    uint64_t m_window = 0;
    uint32_t m_bits = 0;
    uint32_t m_pastEnd = 0;
};
