// The DCT cells of a RERUZ stream: coefficient coding, inverse transform and colour transform.
#include "video/RERUZ/RERUZ_Base_Decoder.h"

#include <algorithm>

namespace {

// Far above any coefficient a valid stream yields (about 2^25), low enough that the 64-bit
// transform cannot overflow whatever the stream says.
constexpr int64_t kMaxCoefficient = int64_t(1) << 34;
constexpr int64_t kMaxDcTotal = 1 << 20;
constexpr uint32_t kMaxGroupCount = 21;

inline int64_t multiply(int64_t v, int64_t k)
{
    return ((v + 2048) >> 12) * k;
}

inline uint32_t to_byte(int64_t v)
{
    if (v <= 0)
        return 0;
    if (v > 16678911)
        return 255;
    return static_cast<uint32_t>((v + 32768) >> 16);
}

void butterfly(int64_t* v, int stride)
{
    const int64_t x0 = v[0], x1 = v[stride], x2 = v[2 * stride], x3 = v[3 * stride];
    const int64_t x4 = v[4 * stride], x5 = v[5 * stride], x6 = v[6 * stride], x7 = v[7 * stride];
    const int64_t a0 = x0 + x4, a1 = x0 - x4, a3 = x2 + x6;
    const int64_t a2 = multiply(x2 - x6, 5793) - a3;
    const int64_t e0 = a0 + a3, e3 = a0 - a3, e1 = a1 + a2, e2 = a1 - a2;
    const int64_t z13 = x5 + x3, z10 = x5 - x3, z11 = x1 + x7, z12 = x1 - x7;
    const int64_t t7 = z11 + z13;
    const int64_t z5 = multiply(z10 - z12, 3135);
    const int64_t t6 = multiply(z12, 4433) - z5 - t7;
    const int64_t t5 = multiply(z11 - z13, 5793) - t6;
    const int64_t t4 = multiply(z10, -10703) + z5 + t5;
    v[0] = e0 + t7;
    v[7 * stride] = e0 - t7;
    v[stride] = e1 + t6;
    v[6 * stride] = e1 - t6;
    v[2 * stride] = e2 + t5;
    v[5 * stride] = e2 - t5;
    v[4 * stride] = e3 + t4;
    v[3 * stride] = e3 - t4;
}

} // namespace

void RERUZ_Base_Decoder::inverse_dct(int64_t* values)
{
    for (int r = 0; r < 8; ++r) {
        int64_t* row = values + 8 * r;
        if (!(row[1] | row[2] | row[3] | row[4] | row[5] | row[6] | row[7]))
            std::fill_n(row + 1, 7, row[0]);
        else
            butterfly(row, 1);
    }
    for (int c = 0; c < 8; ++c)
        butterfly(values + c, 8);
}

void RERUZ_Base_Decoder::decode_general_block(const RERUZ_Block& block)
{
    for (uint32_t y = block.y; y < block.y + block.height && !failed(); y += 8) {
        const uint32_t h = std::min(8u, block.y + block.height - y);
        for (uint32_t x = block.x; x < block.x + block.width && !failed(); x += 8) {
            const uint32_t w = std::min(8u, block.x + block.width - x);
            // cell_mode: 0 full, 100 full with fine tables, 11 DC only, 101 repeat DC.
            int mode;
            if (!get_bit())
                mode = 0;
            else if (get_bit())
                mode = 2;
            else
                mode = get_bit() ? 3 : 1;
            const int32_t* gTable = m_quantTables[mode == 1 ? 2 : 0];
            const int32_t* cTable = m_quantTables[mode == 1 ? 3 : 1];
            bool ac[3] = {false, false, false};
            for (int i = 0; i < 3; ++i) {
                RERUZ_DCT_Buffer& buffer = m_dctBuffers[i];
                const int32_t* table = i == 0 ? gTable : cTable;
                if (mode == 3) {
                    buffer.dc_bits = buffer.count_bits = 0;
                    m_values[i][0] = static_cast<int64_t>(buffer.dc_total) * table[0];
                    continue;
                }
                ac[i] = dct_decoder(mode == 2, table, buffer, m_values[i]);
                if (ac[i])
                    inverse_dct(m_values[i]);
                else
                    buffer.count_bits = 0;
            }
            if (failed())
                return;
            const bool full = ac[0] || ac[1] || ac[2];
            if (full) {
                for (int i = 0; i < 3; ++i)
                    if (!ac[i])
                        std::fill_n(m_values[i] + 1, 63, m_values[i][0]);
            }
            GRcBc_to_RGB(full, x, y, w, h);
        }
    }
    // Neighbouring run-coded blocks see the last solid colour, not the DCT pixels.
    set_color(block.width, above() + block.x, m_solidColor);
    set_color(block.height, left() + block.y, m_solidColor);
}

bool RERUZ_Base_Decoder::dct_decoder(bool dcOnly, const int32_t* table, RERUZ_DCT_Buffer& buffer, int64_t* values)
{
    const uint32_t d = decode_1(buffer.dc_bits);
    buffer.dc_bits = DCCodeBits[value_class(d)];
    if (d != 0) {
        const int64_t total = buffer.dc_total + (get_bit() ? -int64_t(d) : int64_t(d));
        if (total > kMaxDcTotal || total < -kMaxDcTotal) {
            fail("DC predictor", static_cast<uint64_t>(total < 0 ? -total : total), kMaxDcTotal);
            return false;
        }
        buffer.dc_total = static_cast<int32_t>(total);
    }
    values[0] = static_cast<int64_t>(buffer.dc_total) * table[0];
    if (dcOnly)
        return false;
    if (buffer.count_bits == 0 && get_bit())
        return false;
    std::fill_n(values + 1, 63, 0);
    const uint32_t diagonal = decode_1(buffer.count_bits);
    buffer.count_bits = ZZCodeBits[value_class(diagonal)];
    if (!read_group(44, diagonal, table, values))
        return false;
    const uint32_t vertical = decode_1(buffer.count_bits);
    if (!read_group(22, vertical, table, values))
        return false;
    const uint32_t horizontal = decode_1(buffer.count_bits);
    return read_group(0, horizontal, table, values);
}

bool RERUZ_Base_Decoder::read_group(uint32_t base, uint32_t count, const int32_t* table, int64_t* values)
{
    if (count > kMaxGroupCount) {
        fail("coefficient group count", count, kMaxGroupCount);
        return false;
    }
    uint32_t c1 = 0, c2 = 0;
    for (uint32_t slot = count; slot >= 1; --slot) {
        const uint32_t v = slot == count ? decode_1(0) + 1 : decode_1(ACCodeBits[c2][c1]);
        c2 = c1;
        c1 = value_class(v);
        if (v == 0)
            continue;
        const int64_t q = table[BlockPath[base + slot]];
        int64_t coefficient = int64_t(v) * q + (v <= 2 ? q >> 3 : q >> 2);
        if (coefficient > kMaxCoefficient || coefficient < -kMaxCoefficient) {
            fail("coefficient", v, static_cast<uint64_t>(kMaxCoefficient / (q ? q : 1)));
            return false;
        }
        if (get_bit())
            coefficient = -coefficient;
        values[BlockPath[base + slot]] = coefficient;
    }
    return !failed();
}

void RERUZ_Base_Decoder::GRcBc_to_RGB(bool full, uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    auto convert = [](int64_t g, int64_t rc, int64_t bc) {
        const int64_t r = (rc + 2048) >> 12;
        const int64_t b = (bc + 2048) >> 12;
        const int64_t base = g + 8355840;
        return to_byte(base + 6028 * r - 432 * b) << 16 | to_byte(base - 2799 * (r + b)) << 8 |
               to_byte(base + 6028 * b - 432 * r);
    };
    if (!full) {
        const uint32_t color = convert(m_values[0][0], m_values[1][0], m_values[2][0]);
        for (uint32_t i = 0; i < h; ++i)
            set_color(w, m_rows[y + i] + x, color);
        return;
    }
    // A clipped cell takes its samples consecutively, not at the 8-sample row stride.
    uint32_t s = 0;
    for (uint32_t i = 0; i < h; ++i) {
        uint32_t* out = m_rows[y + i] + x;
        for (uint32_t j = 0; j < w; ++j, ++s)
            out[j] = convert(m_values[0][s], m_values[1][s], m_values[2][s]);
    }
}
