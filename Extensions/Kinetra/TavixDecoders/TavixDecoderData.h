#pragma once

#include <cstdint>
#include <vector>

// One unit of a frame as the per-codec decoders see it: the payload and the rectangle it covers
// (right and bottom exclusive). Moved along the decode path, never copied.
struct TavixDecoderData {
    std::uint8_t codec = 0;
    std::vector<std::uint8_t> data;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool lastUnit = false;
    // The control record's time stamp; 0 unless lastUnit is set.
    std::int64_t frameTime = 0;
};
