// The DCT cells of a RERUZ stream: coefficient coding, inverse transform and colour transform.
#include "video/RERUZ/RERUZ_Base_Decoder.h"

#include "video/RERUZ/ReruzKernels.h"
#include "video/RERUZ/ReruzSelect.h"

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

// The most bits one slot of read_slots_unchecked takes: a run of zeros, or a looked-up code and
// its sign. Over the slots of a group, plus a full window and one eight-byte load, that bounds the
// data its unchecked refills may touch.
constexpr uint32_t kMaxUncheckedSlotBits = std::max(kMaxGroupCount - 1, RERUZ_Base_Decoder::kLookaheadBits + 1);
constexpr ptrdiff_t kUncheckedGroupBytes = 8 + (64 + (kMaxGroupCount - 1) * kMaxUncheckedSlotBits + 7) / 8;

// By the two previous value classes (8 * older + newer): the start width of the next code, and
// all ones where a run of zeros may start.
struct SlotContext {
    uint32_t width;
    uint32_t runMask;
};
struct SlotContextTable {
    SlotContext entries[64];
    SlotContextTable() : entries()
    {
        for (uint32_t c = 0; c < 64; ++c)
            entries[c] = {RERUZ_Base::ACCodeBits[c >> 3][c & 7u], 0u - static_cast<uint32_t>(kZeroRuns.runs[c])};
    }
};
const SlotContextTable kSlotContexts;

static_assert(ReruzKernels::kVectorCoefficientSum < kMaxCoefficient, "the vector range lies within the format's");

// Whether a value may be stored as T: 64-bit values take all the format allows, 32-bit ones what
// the vector kernels take exactly.
template <typename T> constexpr bool fits(int64_t v)
{
    if constexpr (sizeof(T) < sizeof(int64_t))
        return v <= ReruzKernels::kVectorCoefficientSum && v >= -ReruzKernels::kVectorCoefficientSum;
    else
        return true;
}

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
            bool ac[3] = {false, false, false};
            int64_t magnitudes[3] = {0, 0, 0};
            // Cells are read in 32-bit values; the rare one beyond them is read again from here.
            const BitPosition position = bit_position();
            uint32_t predictors[3][3];
            for (int i = 0; i < 3; ++i) {
                const RERUZ_DCT_Buffer& b = m_dctBuffers[i];
                predictors[i][0] = static_cast<uint32_t>(b.dc_total);
                predictors[i][1] = b.dc_bits;
                predictors[i][2] = b.count_bits;
            }
            const bool narrow = decode_cell(mode, m_narrow, ac, magnitudes);
            if (failed())
                return;
            if (!narrow) {
                m_wide = false;
                set_bit_position(position);
                for (int i = 0; i < 3; ++i) {
                    RERUZ_DCT_Buffer& b = m_dctBuffers[i];
                    b.dc_total = static_cast<int32_t>(predictors[i][0]);
                    b.dc_bits = predictors[i][1];
                    b.count_bits = predictors[i][2];
                    ac[i] = false;
                    magnitudes[i] = 0;
                }
                if (!decode_cell(mode, m_values, ac, magnitudes))
                    return;
            } else if (!(ac[0] || ac[1] || ac[2])) {
                const uint32_t color = ReruzKernels::colorScalar(m_narrow[0][0], m_narrow[1][0], m_narrow[2][0]);
                for (uint32_t i = 0; i < h; ++i)
                    fill_pixels(m_rows[y + i] + x, w, color);
                continue;
            } else if (vector_cell(m_narrow, ac, magnitudes, x, y, w, h)) {
                continue;
            } else {
                for (int i = 0; i < 3; ++i)
                    std::copy_n(m_narrow[i], 64, m_values[i]);
            }
            if (!(ac[0] || ac[1] || ac[2])) {
                GRcBc_to_RGB(false, x, y, w, h);
                continue;
            }
            for (int i = 0; i < 3; ++i) {
                if (ac[i])
                    inverse_dct(m_values[i]);
                else
                    std::fill_n(m_values[i] + 1, 63, m_values[i][0]);
            }
            GRcBc_to_RGB(true, x, y, w, h);
        }
    }
    // Neighbouring run-coded blocks see the last solid colour, not the DCT pixels.
    fill_pixels(above() + block.x, block.width, m_solidColor);
    fill_pixels(left() + block.y, block.height, m_solidColor);
}

template <typename T> bool RERUZ_Base_Decoder::decode_cell(int mode, T (*values)[64], bool* ac, int64_t* magnitudes)
{
    const int32_t* gTable = m_quantTables[mode == 1 ? 2 : 0];
    const int32_t* cTable = m_quantTables[mode == 1 ? 3 : 1];
    for (int i = 0; i < 3; ++i) {
        RERUZ_DCT_Buffer& buffer = m_dctBuffers[i];
        const int32_t* table = i == 0 ? gTable : cTable;
        if (mode == 3) {
            buffer.dc_bits = buffer.count_bits = 0;
            const int64_t dc = static_cast<int64_t>(buffer.dc_total) * table[0];
            if (!fits<T>(dc)) {
                m_wide = true;
                return false;
            }
            values[i][0] = static_cast<T>(dc);
            continue;
        }
        ac[i] = dct_decoder(mode == 2, table, buffer, values[i], magnitudes[i]);
        if (m_wide)
            return false;
        if (!ac[i])
            buffer.count_bits = 0;
    }
    return !failed();
}

bool RERUZ_Base_Decoder::vector_cell(int32_t (*samples)[64], const bool* ac, const int64_t* magnitudes, uint32_t x,
                                     uint32_t y, uint32_t w, uint32_t h)
{
    static const ReruzKernels::InverseDct inverse = ReruzKernels::inverseDct();
    static const ReruzKernels::Color color = ReruzKernels::color();
    if (!inverse || !color)
        return false;
    // Outside these bounds 32-bit lanes could overflow where the scalar form does not.
    for (int i = 0; i < 3; ++i)
        if (magnitudes[i] > ReruzKernels::kVectorCoefficientSum)
            return false;
    for (int i = 0; i < 3; ++i) {
        if (ac[i])
            inverse(samples[i]);
        else
            std::fill_n(samples[i] + 1, 63, samples[i][0]);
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

template <typename T>
bool RERUZ_Base_Decoder::dct_decoder(bool dcOnly, const int32_t* table, RERUZ_DCT_Buffer& buffer, T* values,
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
    const int64_t dc = static_cast<int64_t>(buffer.dc_total) * table[0];
    if (!fits<T>(dc)) {
        m_wide = true;
        return false;
    }
    values[0] = static_cast<T>(dc);
    magnitude = std::abs(dc);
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

template <typename T>
inline bool RERUZ_Base_Decoder::put_coefficient(uint32_t v, uint32_t index, const int32_t* table, T* values,
                                                int64_t& magnitude)
{
    const int64_t q = table[index];
    int64_t coefficient = int64_t(v) * q + (v <= 2 ? q >> 3 : q >> 2);
    // The vector range lies within the format's limit, so 32-bit values need only the first test.
    if constexpr (sizeof(T) < sizeof(int64_t)) {
        if (!fits<T>(coefficient)) {
            m_wide = true;
            return false;
        }
    } else if (coefficient > kMaxCoefficient || coefficient < -kMaxCoefficient) {
        fail("coefficient", v, static_cast<uint64_t>(kMaxCoefficient / (q ? q : 1)));
        return false;
    }
    // A slot written twice counts twice: the sum stays an upper bound.
    magnitude += coefficient < 0 ? -coefficient : coefficient;
    if (get_bit())
        coefficient = -coefficient;
    values[index] = static_cast<T>(coefficient);
    return true;
}

template <typename T>
[[gnu::always_inline]] inline bool RERUZ_Base_Decoder::read_group(uint32_t base, uint32_t count, const int32_t* table,
                                                                  T* values, int64_t& magnitude)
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
    uint32_t slot = count - 1;
    // Near the end of the data, and after a long code, the checked loop below takes the slots.
    if constexpr (sizeof(T) < sizeof(int64_t)) {
        if (m_end - m_cursor >= kUncheckedGroupBytes &&
            !read_slots_unchecked(base, slot, c1, c2, table, values, magnitude))
            return false;
    }
    for (; slot >= 1; --slot) {
        // Where a zero costs a single 0 bit and leaves the next widths at 0 too, each 0 bit ahead
        // is one more zero: the run is taken whole. The table's answer masks the count of 0 bits,
        // so that one branch, not two, depends on the data.
        if (m_bits < 34)
            refill();
        const uint32_t zeros = m_window == 0 ? 64 : static_cast<uint32_t>(__builtin_clzll(m_window));
        const uint32_t run = std::min(zeros, slot) & (0u - static_cast<uint32_t>(kZeroRuns.runs[8 * c2 + c1]));
        if (run != 0) {
            m_window <<= run;
            m_bits -= run;
            c2 = run == 1 ? c1 : 0;
            c1 = 0;
            slot -= run - 1;
            continue;
        }
        const uint32_t v = decode_1(ACCodeBits[c2][c1]);
        c2 = c1;
        c1 = value_class(v);
        if constexpr (sizeof(T) < sizeof(int64_t)) {
            if (!put_coefficient_or_zero(v, BlockPath[base + slot], table, values, magnitude))
                return false;
        } else {
            if (v == 0)
                continue;
            if (!put_coefficient(v, BlockPath[base + slot], table, values, magnitude))
                return false;
        }
    }
    return !failed();
}

template <typename T>
[[gnu::always_inline]] inline bool RERUZ_Base_Decoder::put_coefficient_or_zero(uint32_t v, uint32_t index,
                                                                               const int32_t* table, T* values,
                                                                               int64_t& magnitude)
{
    static_assert(sizeof(T) < sizeof(int64_t), "64-bit values take put_coefficient");
    // A zero reads no sign and leaves its slot as it is, by masks: whether a value is zero is a
    // coin toss for a branch.
    const uint32_t nonzero = v != 0;
    const int64_t q = table[index];
    const int64_t coefficient = (int64_t(v) * q + (q >> (2 + (v <= 2)))) & -int64_t(nonzero);
    if (!fits<T>(coefficient)) {
        m_wide = true;
        return false;
    }
    magnitude += coefficient < 0 ? -coefficient : coefficient;
    if (m_bits < nonzero)
        refill();
    const uint32_t sign = static_cast<uint32_t>(m_window >> 63) & nonzero;
    m_window <<= nonzero;
    m_bits -= nonzero;
    const uint32_t value = (static_cast<uint32_t>(coefficient) ^ (0u - sign)) + sign;
    values[index] = static_cast<T>(ReruzSelect::equal(nonzero, 0, static_cast<uint32_t>(values[index]), value));
    return true;
}

template <typename T>
[[gnu::noinline]] bool RERUZ_Base_Decoder::read_slots_unchecked(uint32_t base, uint32_t& slot, uint32_t& c1,
                                                                uint32_t& c2, const int32_t* table, T* values,
                                                                int64_t& magnitude)
{
    static_assert(sizeof(T) < sizeof(int64_t), "64-bit values take the checked loop");
    // The reader's state lives in locals here: a store to values may alias the members, which
    // would otherwise be written back every slot.
    const uint8_t* cursor = m_cursor;
    uint64_t window = m_window;
    uint32_t bits = m_bits;
    const uint8_t* const path = BlockPath + base;
    uint32_t context = 8 * c2 + c1;
    int64_t sum = 0;
    bool wide = false;
    // One refill of the checked form, for any fill 0..64, leaves at most 63 bits; from then on a
    // slot consumes at least one, so each following refill may take eight bytes whole. Bits below
    // the counted ones are the stream's own and are cleared when the loop ends, as refill does.
    {
        uint64_t word;
        std::memcpy(&word, cursor, sizeof word);
        word = __builtin_bswap64(word);
        const uint32_t take = (63 - std::min(bits, 63u)) >> 3;
        const uint64_t kept = ~((~uint64_t(0) >> (4 * take)) >> (4 * take));
        window |= (word & kept) >> (bits & 63);
        cursor += take;
        bits += 8 * take;
    }
    uint32_t s = slot;
    while (s >= 1) {
        // The window holds at least 56 bits, more than a run or a looked-up code and its sign.
        const uint32_t zeros = static_cast<uint32_t>(__builtin_clzll(window | 1));
        const SlotContext& sc = kSlotContexts.entries[context];
        const uint32_t run = std::min(zeros, s) & sc.runMask;
        const uint32_t entry = s_lookahead.entries[sc.width][window >> (64 - kLookaheadBits)];
        if ((run | entry) == 0)
            break;
        // Either a run of zeros or one value: the value and its bits are masked off for a run.
        const uint32_t notRun = 0u - static_cast<uint32_t>(run == 0);
        const uint32_t v = (entry >> 4) & notRun;
        const uint32_t nonzero = v != 0;
        const uint32_t length = entry & 15u;
        const uint32_t sign = static_cast<uint32_t>((window << length) >> 63) & nonzero;
        const uint32_t taken = run + ((length + nonzero) & notRun);
        window <<= taken;
        bits -= taken;
        const uint32_t index = path[s];
        const int64_t q = table[index];
        const int64_t coefficient = (int64_t(v) * q + (q >> (2 + (v <= 2)))) & -int64_t(nonzero);
        if (!fits<T>(coefficient)) {
            wide = true;
            break;
        }
        sum += coefficient < 0 ? -coefficient : coefficient;
        const uint32_t value = (static_cast<uint32_t>(coefficient) ^ (0u - sign)) + sign;
        // A group's slots are distinct and start at zero, so a zero or a run stores zero as it is.
        values[index] = static_cast<T>(value);
        // The value class is the value's bit width, at most 7; after a run only a single zero
        // leaves the older class.
        const uint32_t older = context & 7u & (0u - static_cast<uint32_t>(run <= 1));
        const uint32_t newer = std::min(64u - static_cast<uint32_t>(__builtin_clzll(uint64_t(v) << 1 | 1)) - 1u, 7u);
        context = 8 * older + newer;
        s -= run + (1u & notRun);
        uint64_t word;
        std::memcpy(&word, cursor, sizeof word);
        window |= __builtin_bswap64(word) >> bits;
        cursor += (63 - bits) >> 3;
        bits |= 56;
    }
    slot = s;
    // bits is 1..64 here: the mask is shifted in two steps so that no shift reaches 64.
    window &= ~((~uint64_t(0) >> (bits >> 1)) >> ((bits + 1) >> 1));
    m_cursor = cursor;
    m_window = window;
    m_bits = bits;
    c2 = context >> 3;
    c1 = context & 7u;
    magnitude += sum;
    if (wide)
        m_wide = true;
    return !wide;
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

template bool RERUZ_Base_Decoder::read_group<int32_t>(uint32_t, uint32_t, const int32_t*, int32_t*, int64_t&);
template bool RERUZ_Base_Decoder::read_group<int64_t>(uint32_t, uint32_t, const int32_t*, int64_t*, int64_t&);
