#pragma once

#include "IMovingAverage.h"
#include "SampleRing.h"

namespace Utilities {
namespace Math {

// The average of the last windowSize samples. A fractional window keeps its whole part in
// samples and is never full; a window of 0 keeps nothing and is always full. The maximum sum is
// recorded only once the window has overflowed, once per later sample. A window of up to 4096 samples is
// allocated whole at the start, so samples never allocate.
class SampleWindowMovingAverage : public IMovingAverage {
public:
    explicit SampleWindowMovingAverage(double windowSize);

    void setWindowSize(double size) override;
    void addSample(double value, double time) override;
    double getAverage() const override;
    double getSum() const override;
    double getMaximumAverage() const override;
    void clear() override;
    double getNumSamples() const override;
    bool isFull() const override;

private:
    void reserveWindow();

    double m_windowSize;
    double m_sum = 0;
    double m_maximumSum = 0;
    SampleRing<double> m_samples;
};

} // namespace Math
} // namespace Utilities
