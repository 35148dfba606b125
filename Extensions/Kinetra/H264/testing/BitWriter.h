#pragma once

#include <cstdint>
#include <vector>

namespace H264Testing {

// Writes NAL units bit by bit for hand-made headers: fixed-width fields, Exp-Golomb codes, the
// stop bit, and the emulation prevention an encoder inserts.
class BitWriter {
public:
    BitWriter& bits(std::uint64_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            m_bits.push_back(static_cast<std::uint8_t>((value >> i) & 1));
        return *this;
    }
    BitWriter& bit(bool value) { return bits(value ? 1 : 0, 1); }
    // ue(v).
    BitWriter& ue(std::uint64_t value)
    {
        const std::uint64_t code = value + 1;
        int length = 0;
        while ((code >> length) > 1)
            ++length;
        bits(0, length);
        return bits(code, length + 1);
    }
    BitWriter& se(std::int64_t value)
    {
        return ue(value > 0 ? 2 * static_cast<std::uint64_t>(value) - 1 : 2 * static_cast<std::uint64_t>(-value));
    }
    BitWriter& zeros(int count) { return bits(0, count); }

    // The unit behind a start code (three bytes, or four when longStart), its NAL header byte
    // first, stop bit and alignment added, emulation prevention applied.
    std::vector<std::uint8_t> unit(int nalRefIdc, int type, bool longStart = false) const
    {
        return unitOf(nalRefIdc, type, longStart, true);
    }
    // The unit with its bits as they are written, no emulation prevention added: a 03 the bits
    // put after two zero bytes is one for a reader that removes them.
    std::vector<std::uint8_t> unescapedUnit(int nalRefIdc, int type, bool longStart = false) const
    {
        return unitOf(nalRefIdc, type, longStart, false);
    }

private:
    std::vector<std::uint8_t> unitOf(int nalRefIdc, int type, bool longStart, bool escape) const
    {
        std::vector<std::uint8_t> raw{static_cast<std::uint8_t>((nalRefIdc << 5) | type)};
        std::vector<std::uint8_t> all = m_bits;
        all.push_back(1);
        while (all.size() % 8)
            all.push_back(0);
        for (std::size_t i = 0; i < all.size(); i += 8) {
            std::uint8_t byte = 0;
            for (std::size_t j = 0; j < 8; ++j)
                byte = static_cast<std::uint8_t>((byte << 1) | all[i + j]);
            raw.push_back(byte);
        }
        std::vector<std::uint8_t> out;
        if (longStart)
            out.push_back(0);
        out.insert(out.end(), {0, 0, 1});
        int zerosInRow = 0;
        for (std::uint8_t byte : raw) {
            if (escape && zerosInRow >= 2 && byte <= 3) {
                out.push_back(3);
                zerosInRow = 0;
            }
            out.push_back(byte);
            zerosInRow = byte == 0 ? zerosInRow + 1 : 0;
        }
        return out;
    }

    std::vector<std::uint8_t> m_bits;
};

inline std::vector<std::uint8_t> join(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

} // namespace H264Testing
