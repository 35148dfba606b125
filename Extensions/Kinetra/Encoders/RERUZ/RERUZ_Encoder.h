#pragma once

#include "Extensions/Kinetra/Encoders/RERUZ/RERUZ_Base_Encoder.h"

#include <cstddef>
#include <cstdint>

// Encodes 32-bit images (colour in the low 24 bits, 0xRRGGBB) into RERUZ streams: few-colour areas
// without loss, photographic areas through an 8x8 DCT at a quality of 0..100, and, given the
// previous frame, only the 8x8 blocks that changed. The caller owns the pixels and the output
// buffer. One thread at a time; never throws.
class RERUZ_Encoder : public RERUZ_Base_Encoder {
public:
    // Returns the state: 0 on success; 4 (sticky) above 100; a sticky state unchanged.
    uint32_t set_compression_quality(uint32_t q);

    void setQualityBoost(bool on) { m_qualityBoost = on; }

    // A capacity that holds the stream of any image of this size at any quality.
    static size_t max_stream_size(uint32_t width, uint32_t height);

    // Codes the whole image into at most `capacity` bytes at `output`; rows[i] points at `width`
    // pixels of row i. Returns 0 with `length` set, 3 (sticky) for an invalid size, or 7 when the
    // stream does not fit (length 0; nothing else changes, so the frame can be coded again).
    uint32_t encode_image(uint32_t width, uint32_t height, size_t& length, uint8_t* output, size_t capacity,
                          const uint32_t* const* rows);

    // As encode_image, coding only the 8x8 blocks that differ from the previous frame (when one is
    // given); on success the changed blocks are copied into `previous`.
    uint32_t encode_changes(uint32_t width, uint32_t height, size_t& length, uint8_t* output, size_t capacity,
                            const uint32_t* const* rows, uint32_t* const* previous);

private:
    void copy_changes(uint32_t* const* previous);
};
