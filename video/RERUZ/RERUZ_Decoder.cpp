/*
 * Reads a stream front to back: start marker, mode, activity, then, unless the mode is 0, quality
 * and strip, and last the end marker. Stages after the activity run only while failed() is false.
 * A failure thus skips the rest and ends as CorruptStream in m_state.
 */
#include "video/RERUZ/RERUZ_Decoder.h"

#include "utilities/Log/LogStream.h"

uint32_t RERUZ_Decoder::decode_image(uint32_t width, uint32_t height, const uint8_t* data, size_t length,
                                     uint32_t* const* rows)
{
    if (m_state > NoBuffers)
        return m_state;
    if (assign_buffers(width, height) != Ready) {
        LOG_ERROR("RERUZ image: size " << width << " x " << height
                                       << " is outside 1..65528 (both at 16384 or more refused)");
        return m_state;
    }
    m_rows = rows;
    start(data, length);
    const uint32_t marker = get_bits(9);
    if (marker != 188 || overrun()) {
        LOG_WARN("RERUZ stream: start marker " << marker << " is not 188");
        // m_state is not set here, so the next call gets past the first test.
        return NoStartMarker;
    }
    const uint32_t mode = get_bits(2);
    m_mapEnabled = mode != 2;
    decode_activity(mode);
    if (mode != 0 && !failed()) {
        const uint32_t qualityMarker = get_bits(9);
        if (qualityMarker != 220)
            fail("quality marker", qualityMarker, 220);
        const uint32_t q = get_bits(7);
        if (!failed() && q != m_quality) {
            // Seven bits hold up to 127, so 101 to 127 must stop before set_quality.
            if (q > 100) {
                LOG_ERROR("RERUZ stream: image quality " << q << " exceeds 100");
                m_state = InvalidQuality;
                return m_state;
            }
            set_quality(0, q);
        }
        if (!failed())
            decode_strip();
    }
    if (!failed()) {
        const uint32_t endMarker = get_bits(9);
        if (endMarker != 172)
            fail("end marker", endMarker, 172);
    }
    // Tested last, so one check covers all reads after the start marker.
    if (!failed() && overrun())
        fail("stream length", length, length);
    if (failed()) {
        m_state = CorruptStream;
        return m_state;
    }
    return Ready;
}
