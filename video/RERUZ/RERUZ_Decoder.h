#pragma once

#include "video/RERUZ/RERUZ_Base_Decoder.h"

#include <cstddef>
#include <cstdint>

// Decodes RERUZ streams (the legacy codec Tavix2) into 32-bit pixels, red in bits 16-23, green
// 8-15, blue 0-7, bits 24-31 written as 0. A stream codes only the cells that changed, so the caller
// passes the rows of the image being updated. Used by one thread at a time; the caller owns the rows
// and the data. Never throws.
class RERUZ_Decoder : public RERUZ_Base_Decoder {
public:
    RERUZ_Decoder() { set_compression_quality(70); }

    // Decodes the stream of `length` bytes at `data` into width x height pixels; rows[i] points at
    // `width` pixels of image row i. Returns 0 on success; 3 (invalid size), 4 (quality above 100)
    // or 5 (corrupt or truncated stream), which stay set and end the decoder's use; or 6 when the
    // stream lacks its start marker, which leaves the decoder usable.
    uint32_t decode_image(uint32_t width, uint32_t height, const uint8_t* data, size_t length, uint32_t* const* rows);
};
