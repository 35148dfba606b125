/*
 * Turns one frame into a bit stream by driving the inherited block coders, either whole or limited
 * to the 8x8 cells marked in an activity map. Each call binds buffers and source rows first, then
 * writes through the bit writer, and updates the previous frame last. An error kept in m_state
 * ends later calls at once.
 */
#include "Extensions/Kinetra/Encoders/RERUZ/RERUZ_Encoder.h"

#include <algorithm>
#include <cstring>

namespace {

// The most a cell can cost: header bits and, per component, the DC difference, three counts and 63
// levels with their signs, each code at its longest.
constexpr size_t kMaxCellBytes = 1152;

} // namespace

uint32_t RERUZ_Encoder::set_compression_quality(uint32_t q)
{
    if (m_state > NoBuffers)
        return m_state;
    if (q > 100) {
        m_state = InvalidQuality;
        return m_state;
    }
    set_quality(1, q);
    return 0;
}

size_t RERUZ_Encoder::max_stream_size(uint32_t width, uint32_t height)
{
    // Partial cells count as whole ones: 17x9 pixels make 3 * 2 cells, so 64 + 6 * 1152 = 6976
    // bytes.
    return 64 + static_cast<size_t>((width + 7) / 8) * ((height + 7) / 8) * kMaxCellBytes;
}

uint32_t RERUZ_Encoder::encode_image(uint32_t width, uint32_t height, size_t& length, uint8_t* output, size_t capacity,
                                     const uint32_t* const* rows)
{
    return encode_changes(width, height, length, output, capacity, rows, nullptr);
}

uint32_t RERUZ_Encoder::encode_changes(uint32_t width, uint32_t height, size_t& length, uint8_t* output,
                                       size_t capacity, const uint32_t* const* rows, uint32_t* const* previous)
{
    // On this return and the next, length keeps the caller's old value.
    if (m_state > NoBuffers)
        return m_state;
    if (assign_buffers(width, height) != Ready)
        return m_state;
    m_source = rows;
    m_mapEnabled = previous != nullptr;
    // With no previous frame the value is 2, which codes the strip without writing a map. A value
    // of 0 leaves only 9 + 2 + 9 bits, a 3-byte stream.
    const uint32_t change = previous ? strip_activity(previous) : 2;
    start_writer(output, capacity);
    put_bits(9, 188);
    put_bits(2, change);
    if (change != 0) {
        if (change == 1)
            encode_activity();
        put_bits(9, 220);
        put_bits(7, m_quality);
        encode_strip();
    }
    put_bits(9, 172);
    const size_t written = stop();
    // The overflow code is returned but not stored in m_state, so the next call is still accepted.
    if (overflowed()) {
        length = 0;
        return OutputOverflow;
    }
    // The previous frame takes the changes only once they are coded, so that a frame that did
    // not fit can be coded again.
    if (previous && change != 0)
        copy_changes(previous);
    length = written;
    if (length == 0) {
        m_state = InvalidDimensions;
        return m_state;
    }
    return Ready;
}

void RERUZ_Encoder::copy_changes(uint32_t* const* previous)
{
    const uint32_t columns = (m_width + 7) / 8;
    for (uint32_t r = 0; r * 8 < m_height; ++r) {
        const uint8_t* map = activity_row(r);
        const uint32_t h = std::min(8u, m_height - 8 * r);
        for (uint32_t c = 0; c < columns;) {
            if (!map[c]) {
                ++c;
                continue;
            }
            uint32_t end = c;
            // Neighbouring marked cells join into one run, giving one memcpy per pixel row.
            while (end < columns && map[end])
                ++end;
            // The last cell may pass the right edge: at width 20, cells 1 and 2 give x = 8 and w =
            // min(24, 20) - 8 = 12.
            const uint32_t x = 8 * c, w = std::min(8 * end, m_width) - x;
            for (uint32_t i = 0; i < h; ++i)
                std::memcpy(previous[8 * r + i] + x, m_source[8 * r + i] + x, w * sizeof(uint32_t));
            c = end;
        }
    }
}
