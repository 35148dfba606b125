#pragma once

#include "utilities/Math/IMovingAverage.h"

#include <memory>

namespace KinetraMediaStream {

// The rate one decode pipeline can sustain: a moving average of frame times gives a potential
// frame rate (1000 / average ms, 1000 below 1 ms); a band of +-tolerance around the last accepted
// rate is re-centred only when the potential leaves it (edges stay inside), and the selector picks
// the band value that is requested. Single precision throughout. No lock: one decode thread.
class RateCalculator {
public:
    struct RateCalcParams {
        // -1 marks either as unset.
        float initialRate = -1.0f;
        float tolerance = -1.0f;
        // 0 the upper threshold, 1 the centre, 2 the lower threshold.
        int selector = 2;
        std::shared_ptr<Utilities::Math::IMovingAverage> movingAverage;
    };

    struct Rates {
        float bandHigh = 0;
        float bandCurrent = 0;
        float bandLow = 0;
        float requestRate = 0;
        float potentialSpeed = 0;
    };

    // Throws Utilities::Exception "RateCalculator::RateCalculator - Invalid params passed to
    // RateCalculator" when paramsAreInvalid, or for a selector outside 0..2.
    explicit RateCalculator(const RateCalcParams& params);
    virtual ~RateCalculator() = default;

    static bool paramsAreInvalid(const RateCalcParams& params);

    void setThresholds(float centre);
    void addSample(double frameTimeMs) const;
    // Updates the band from the average, then returns the record with the selected rate.
    const Rates& getRates();
    // Updates the band from the average, then returns the selected rate.
    float getCalculatedRate();
    // Updates the band from the given rate instead of the average.
    void updateWithThresholds(float rate);

private:
    void updateBand();
    void applyPotential(float potential);
    float selected() const;

    float m_tolerance = 0;
    // In this order, so that the selector indexes them.
    float m_thresholds[3] = {0, 0, 0};
    int m_selector = 2;
    std::shared_ptr<Utilities::Math::IMovingAverage> m_movingAverage;
    Rates m_rates;
};

} // namespace KinetraMediaStream
