#pragma once

#include <cstdint>

// The encode side's experience settings of one pipeline: rate, bandwidth and the limits its
// automation works within. A plain value; the VideoStream protocol carries it from and to the
// wire forms VideoStream::ExperienceConfiguration and VideoStream::ExperienceState.
struct ExperienceConfiguration {
    struct Limits {
        std::uint32_t lower = 0;
        std::uint32_t upper = 0;
    };

    // Whether the sending side adjusts the experience on its own.
    bool automation = false;
    // Whether the sending side rotates the frames of a rotated source.
    bool rotate = true;
    std::uint32_t bandwidth = 0;
    std::uint32_t updateRate = 0;
    Limits quality;
    Limits second;
    // A non-zero upper bound makes the sending side add a resize step.
    Limits resize;
    Limits fourth{5, 5};
    std::uint32_t closingValue = 30;
};
