#pragma once

#include "IDataTracker.h"
#include "StdTimer.h"

namespace Utilities {

// Execution times taken with a stopwatch (startTimer before the work, markTime after it), their
// moving average and maximum, and the number of samples per measurement window, averaged over an
// update-rate window (a timed moving average). The rate is worked out only when a sample arrives
// after a measurement window has ended. Without a timer it uses its own millisecond stopwatch.
//
// Throws Utilities::Exception from the constructor for an empty averager or a window that is not
// positive.
class ExecutionDataTracker : public IDataTracker {
public:
    ExecutionDataTracker(const std::string& name, Math::IMovingAveragePtr averager, ITimerPtr timer,
                         double measurementWindowMs, double updateRateWindowMs, ISteadyClockPtr clock = nullptr);

    void addSample(double value) override;
    void markTime() override;
    void startTimer() override;
    std::string getId() const override;
    double getAverage() override;
    double getMaximumAverage() override;
    double getUpdateRate() override;
    double getUpdateMaximumAverage();
    void clear() override;

private:
    std::recursive_mutex m_lock;
    Math::IMovingAveragePtr m_updateRateAverager;
    MillisecondTimer m_rateTimer;
    double m_count = 0;
    double m_measurementWindow;
};

} // namespace Utilities
