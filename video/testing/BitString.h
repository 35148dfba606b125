#pragma once

// Builds bit streams by hand for decoder tests: bits most significant first, the last byte padded
// with zeros, with the prefix codes of both block codecs.

#include <cstdint>
#include <string>
#include <vector>

namespace Testing {

class BitString {
public:
    BitString& bits(const std::string& text)
    {
        for (char c : text)
            if (c == '0' || c == '1')
                m_bits.push_back(c == '1');
        return *this;
    }

    BitString& value(uint32_t v, uint32_t n)
    {
        for (uint32_t i = n; i-- > 0;)
            m_bits.push_back((v >> i) & 1);
        return *this;
    }

    // The RERUZ codes: a run of 1 bits that add weights 2^w, a 0, then w tail bits.
    BitString& rerUz0(uint32_t v, uint32_t k)
    {
        while (v >= (1u << k)) {
            m_bits.push_back(true);
            v -= 1u << k;
            ++k;
        }
        m_bits.push_back(false);
        return value(v, k);
    }

    BitString& rerUz1(uint32_t v, uint32_t k)
    {
        uint32_t c = 0;
        while (v >= (1u << k)) {
            m_bits.push_back(true);
            v -= 1u << k;
            k += c & 1;
            c = c < 5 ? c + 1 : 5;
        }
        m_bits.push_back(false);
        return value(v, k);
    }

    // The ZaDore code E(B).
    BitString& zaDore(uint32_t v, uint32_t b)
    {
        uint32_t length = 0;
        while (length < 32 && (v >> length) != 0)
            ++length;
        if (length <= b)
            return bits("1").value(v, b);
        for (uint32_t i = 0; i < length - b; ++i)
            m_bits.push_back(false);
        return value(v, length);
    }

    size_t size() const { return m_bits.size(); }

    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> out((m_bits.size() + 7) / 8, 0);
        for (size_t i = 0; i < m_bits.size(); ++i)
            if (m_bits[i])
                out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
        return out;
    }

private:
    std::vector<bool> m_bits;
};

} // namespace Testing
