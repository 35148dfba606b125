#pragma once

#include "utilities/Math/IMovingAverage.h"

#include <cstdint>
#include <memory>

namespace MediaStream {

// Turns one stage's frame durations (milliseconds) into the frame rate it sustains, smoothed by a
// band of ± tolerance around a centre that moves only when the measured rate leaves it. No lock:
// the owner serialises the calls.
class RateCalculator {
public:
    struct RateCalcParams {
        float initialRate = -1;
        float tolerance = -1;
        // 0 the upper bound, 1 the centre, 2 the lower bound; others are taken as 2.
        std::int32_t reportedValue = 2;
        std::shared_ptr<Utilities::Math::IMovingAverage> movingAverage;
        std::int32_t stageId = -1;
    };

    // Utilities::Exception "Invalid params passed to RateCalculator" for unset parameters.
    explicit RateCalculator(const RateCalcParams& params);
    virtual ~RateCalculator();

    static bool paramsAreInvalid(const RateCalcParams& params);
    void addSample(double milliseconds);
    float getCalculatedRate();
    void setThresholds(float rate);
    void updateWithThresholds(float rate);
    std::int32_t stageId() const { return m_stageId; }

private:
    float m_tolerance;
    float m_band[3] = {0, 0, 0};
    std::int32_t m_reportedValue;
    std::shared_ptr<Utilities::Math::IMovingAverage> m_movingAverage;
    std::int32_t m_stageId;
};

} // namespace MediaStream
