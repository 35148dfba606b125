#pragma once

#include <cstdint>

// Constants of the ZaDore transform coding shared by decoder and encoder.
namespace ZaDoreTables {

// The scan order of coefficient indices (8 * horizontal + vertical frequency).
extern const uint8_t disorder_[64];

// The base quantiser steps (the RERUZ DCT tables, shared by both block codecs).
const uint8_t* baseQuantizer(int table);

// The entropy terms of the boost test (shared with the RERUZ encoder).
const int32_t* analysisTable();

} // namespace ZaDoreTables

// One plane of 8-bit samples for the planar path; the caller owns the bytes.
struct plane_t {
    uint8_t* data;
    int32_t width;
    int32_t height;
    int32_t step;
    int32_t stride;
};
