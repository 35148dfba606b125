#pragma once

#include <cstdint>

namespace Pipeline {

// The receiver's wishes for one encode pipeline. A plain value, copied freely; the sending side's
// experience controllers read and adapt it.
struct ExperienceConfiguration {
    struct LimitPair {
        std::uint32_t minimum = 0;
        std::uint32_t maximum = 0;
        bool operator==(const LimitPair& other) const { return minimum == other.minimum && maximum == other.maximum; }
    };

    // Automatic quality control may act.
    bool automation = false;
    // The image processors rotate a rotated source upright.
    bool orientation = false;
    // 0: derived from the measured traffic.
    std::uint32_t desiredBandwidth = 0;
    // Frames per second below which the quality is lowered.
    std::uint32_t desiredRate = 0;
    // The maximum is the quality used while no adaptation acts.
    LimitPair quality;
    LimitPair secondLimits;
    // The second value is the stream resolution; non-zero makes the processor stack resize.
    LimitPair thirdLimits;
    LimitPair fourthLimits;
    // The basic experience controller's evaluation interval, in frames.
    std::uint32_t evaluationInterval = 30;

    bool operator==(const ExperienceConfiguration& other) const
    {
        return automation == other.automation && orientation == other.orientation &&
               desiredBandwidth == other.desiredBandwidth && desiredRate == other.desiredRate &&
               quality == other.quality && secondLimits == other.secondLimits && thirdLimits == other.thirdLimits &&
               fourthLimits == other.fourthLimits && evaluationInterval == other.evaluationInterval;
    }
};

} // namespace Pipeline
