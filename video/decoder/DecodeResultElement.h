#pragma once

#include <cstdint>

namespace OrvCodec {

// One finished job: its rectangle (the low 16 bits of each input field) and whether its pixels
// were decoded. A job that failed still yields its result, so a count of finished jobs never
// waits for it, but its rectangle holds no valid picture.
struct DecodeResultElement {
    int16_t x = 0;
    int16_t y = 0;
    int16_t width = 0;
    int16_t height = 0;
    bool decoded = false;
};

} // namespace OrvCodec
