// The DCT cells of a RERUZ stream: coefficient coding, inverse transform and colour transform.
#include "video/RERUZ/RERUZ_Base_Decoder.h"

#include "video/RERUZ/ReruzKernels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Far above any coefficient a valid stream yields (about 2^25), low enough that the 64-bit
// transform cannot overflow whatever the stream says.
constexpr int64_t kMaxCoefficient = int64_t(1) << 34;
constexpr int64_t kMaxDcTotal = 1 << 20;
constexpr uint32_t kMaxGroupCount = 21;

// By the two previous value classes (8 * older + newer): whether a zero costs a single 0 bit and
// leaves the next width at 0 too, so that every 0 bit ahead is one more zero. Read from the shared
// width table, which is constant-initialised before this runs.
struct ZeroRunTable {
    bool runs[64];
    ZeroRunTable() : runs()
    {
        for (uint32_t c2 = 0; c2 < 8; ++c2)
            for (uint32_t c1 = 0; c1 < 8; ++c1)
                runs[8 * c2 + c1] = RERUZ_Base::ACCodeBits[c2][c1] == 0 && RERUZ_Base::ACCodeBits[c1][0] == 0;
    }
};
const ZeroRunTable kZeroRuns;

} // namespace

void RERUZ_Base_Decoder::inverse_dct(int64_t* values)
{
    ReruzKernels::inverseDctScalar(values);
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
            int64_t magnitudes[3] = {0, 0, 0};
            for (int i = 0; i < 3; ++i) {
                RERUZ_DCT_Buffer& buffer = m_dctBuffers[i];
                const int32_t* table = i == 0 ? gTable : cTable;
                if (mode == 3) {
                    buffer.dc_bits = buffer.count_bits = 0;
                    m_values[i][0] = static_cast<int64_t>(buffer.dc_total) * table[0];
                    continue;
                }
                ac[i] = dct_decoder(mode == 2, table, buffer, m_values[i], magnitudes[i]);
                if (!ac[i])
                    buffer.count_bits = 0;
            }
            if (failed())
                return;
            if (!(ac[0] || ac[1] || ac[2])) {
                GRcBc_to_RGB(false, x, y, w, h);
                continue;
            }
            if (!vector_cell(ac, magnitudes, x, y, w, h)) {
                for (int i = 0; i < 3; ++i) {
                    if (ac[i])
                        inverse_dct(m_values[i]);
                    else
                        std::fill_n(m_values[i] + 1, 63, m_values[i][0]);
                }
                GRcBc_to_RGB(true, x, y, w, h);
            }
        }
    }
    // Neighbouring run-coded blocks see the last solid colour, not the DCT pixels.
    fill_pixels(above() + block.x, block.width, m_solidColor);
    fill_pixels(left() + block.y, block.height, m_solidColor);
}

bool RERUZ_Base_Decoder::vector_cell(const bool* ac, const int64_t* magnitudes, uint32_t x, uint32_t y, uint32_t w,
                                     uint32_t h)
{
    static const ReruzKernels::InverseDct inverse = ReruzKernels::inverseDct();
    static const ReruzKernels::Color color = ReruzKernels::color();
    if (!inverse || !color)
        return false;
    // Outside these bounds 32-bit lanes could overflow where the scalar form does not.
    for (int i = 0; i < 3; ++i)
        if (magnitudes[i] > ReruzKernels::kVectorCoefficientSum)
            return false;
    alignas(32) int32_t samples[3][64];
    for (int i = 0; i < 3; ++i) {
        if (ac[i]) {
            for (int s = 0; s < 64; ++s)
                samples[i][s] = static_cast<int32_t>(m_values[i][s]);
            inverse(samples[i]);
        } else {
            std::fill_n(samples[i], 64, static_cast<int32_t>(m_values[i][0]));
        }
    }
    alignas(32) uint32_t pixels[64];
    color(samples[0], samples[1], samples[2], pixels);
    // Whole rows are copied at a fixed size, which needs no call.
    if (w == 8) {
        for (uint32_t i = 0; i < h; ++i)
            std::memcpy(m_rows[y + i] + x, pixels + 8 * i, 8 * sizeof(uint32_t));
        return true;
    }
    // A clipped cell takes its samples consecutively, not at the 8-sample row stride.
    for (uint32_t i = 0; i < h; ++i)
        std::copy_n(pixels + i * w, w, m_rows[y + i] + x);
    return true;
}

bool RERUZ_Base_Decoder::dct_decoder(bool dcOnly, const int32_t* table, RERUZ_DCT_Buffer& buffer, int64_t* values,
                                     int64_t& magnitude)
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
    magnitude = std::abs(values[0]);
    if (dcOnly)
        return false;
    if (buffer.count_bits == 0 && get_bit())
        return false;
    std::fill_n(values + 1, 63, 0);
    const uint32_t diagonal = decode_1(buffer.count_bits);
    buffer.count_bits = ZZCodeBits[value_class(diagonal)];
    if (!read_group(44, diagonal, table, values, magnitude))
        return false;
    const uint32_t vertical = decode_1(buffer.count_bits);
    if (!read_group(22, vertical, table, values, magnitude))
        return false;
    const uint32_t horizontal = decode_1(buffer.count_bits);
    return read_group(0, horizontal, table, values, magnitude);
}

inline bool RERUZ_Base_Decoder::put_coefficient(uint32_t v, uint32_t index, const int32_t* table, int64_t* values,
                                                int64_t& magnitude)
{
    const int64_t q = table[index];
    int64_t coefficient = int64_t(v) * q + (v <= 2 ? q >> 3 : q >> 2);
    if (coefficient > kMaxCoefficient || coefficient < -kMaxCoefficient) {
        fail("coefficient", v, static_cast<uint64_t>(kMaxCoefficient / (q ? q : 1)));
        return false;
    }
    // A slot written twice counts twice: the sum stays an upper bound.
    magnitude += coefficient < 0 ? -coefficient : coefficient;
    if (get_bit())
        coefficient = -coefficient;
    values[index] = coefficient;
    return true;
}

bool RERUZ_Base_Decoder::read_group(uint32_t base, uint32_t count, const int32_t* table, int64_t* values,
                                    int64_t& magnitude)
{
    if (count > kMaxGroupCount) {
        fail("coefficient group count", count, kMaxGroupCount);
        return false;
    }
    if (count == 0)
        return !failed();
    // The first slot is never zero: its code holds the value less one.
    const uint32_t first = decode_1(0) + 1;
    uint32_t c1 = value_class(first), c2 = 0;
    if (!put_coefficient(first, BlockPath[base + count], table, values, magnitude))
        return false;
    for (uint32_t slot = count - 1; slot >= 1; --slot) {
        // Where a zero costs a single 0 bit and leaves the next widths at 0 too, each 0 bit ahead
        // is one more zero: the run is taken whole.
        if (kZeroRuns.runs[8 * c2 + c1]) {
            if (m_bits < 34)
                refill();
            const uint32_t zeros = m_window == 0 ? 64 : static_cast<uint32_t>(__builtin_clzll(m_window));
            if (zeros != 0) {
                const uint32_t run = std::min(zeros, slot);
                m_window <<= run;
                m_bits -= run;
                c2 = run == 1 ? c1 : 0;
                c1 = 0;
                slot -= run - 1;
                continue;
            }
        }
        const uint32_t v = decode_1(ACCodeBits[c2][c1]);
        c2 = c1;
        c1 = value_class(v);
        if (v == 0)
            continue;
        if (!put_coefficient(v, BlockPath[base + slot], table, values, magnitude))
            return false;
    }
    return !failed();
}

bool RERUZ_Base_Decoder::read_group_serial(uint32_t base, uint32_t count, const int32_t* table, int64_t* values,
                                           int64_t& magnitude)
{
    if (count > kMaxGroupCount) {
        fail("coefficient group count", count, kMaxGroupCount);
        return false;
    }
    uint32_t c1 = 0, c2 = 0;
    for (uint32_t slot = count; slot >= 1; --slot) {
        const uint32_t v = slot == count ? decode_1_serial(0) + 1 : decode_1_serial(ACCodeBits[c2][c1]);
        c2 = c1;
        c1 = value_class(v);
        if (v == 0)
            continue;
        if (!put_coefficient(v, BlockPath[base + slot], table, values, magnitude))
            return false;
    }
    return !failed();
}

void RERUZ_Base_Decoder::GRcBc_to_RGB(bool full, uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    if (!full) {
        const uint32_t color = ReruzKernels::colorScalar(m_values[0][0], m_values[1][0], m_values[2][0]);
        for (uint32_t i = 0; i < h; ++i)
            fill_pixels(m_rows[y + i] + x, w, color);
        return;
    }
    // A clipped cell takes its samples consecutively, not at the 8-sample row stride.
    uint32_t s = 0;
    for (uint32_t i = 0; i < h; ++i) {
        uint32_t* out = m_rows[y + i] + x;
        for (uint32_t j = 0; j < w; ++j, ++s)
            out[j] = ReruzKernels::colorScalar(m_values[0][s], m_values[1][s], m_values[2][s]);
    }
}
