#pragma once

#include "IMovingAverage.h"
#include "ISteadyClock.h"
#include "SampleRing.h"

#include <chrono>

namespace Utilities {
namespace Math {

// The samples of the last windowMs milliseconds, reported as a rate per second (the sum over the
// span between the oldest and the newest sample). Old samples leave only when a sample is added.
// The maximum sum starts from, and returns to, initialValue; it is recorded once at least 5
// samples are held and the oldest is older than half the window. Never full.
//
// The clock is the system's steady clock unless one is given. Room for 16 samples is taken at the
// start; when they fill it, it grows once to what the window holds at their rate (at most 4096),
// so a steady rate stops allocating early.
class TimedMovingAverage : public IMovingAverage {
public:
    TimedMovingAverage(double windowMs, double initialValue, ISteadyClockPtr clock = nullptr);

    void setWindowSize(double size) override;
    void addSample(double value, double time) override;
    double getAverage() const override;
    double getSum() const override;
    double getMaximumAverage() const override;
    void clear() override;
    double getNumSamples() const override;
    bool isFull() const override;

    virtual std::chrono::steady_clock::time_point getCurrentTime() const;
    void removeOldSamples(std::chrono::steady_clock::time_point& now);

private:
    void reserveForWindow(std::chrono::steady_clock::time_point now);

    struct Sample {
        double value = 0;
        std::chrono::steady_clock::time_point time;
    };

    SampleRing<Sample> m_samples;
    double m_windowMs;
    double m_sum = 0;
    double m_initialValue;
    double m_maximumSum;
    ISteadyClockPtr m_clock;
};

} // namespace Math
} // namespace Utilities
