#pragma once

#include "IDataTracker.h"
#include "StdTimer.h"

#include <vector>

namespace Utilities {

// Single values in a ring of windowSize samples: the latest value, the largest (from 0) and the
// mean number of samples per second since it was made or cleared. The ring is allocated once, so
// a sample allocates nothing. Observers of a ValueTracker must not call it (getId excepted).
//
// Throws Utilities::Exception from the constructor when the window is below 1.
class ValueTracker : public IDataTracker {
public:
    ValueTracker(const std::string& name, int windowSize, ISteadyClockPtr clock = nullptr);

    void addSample(double value) override;
    // Adds the milliseconds since startTimer as a sample; the stopwatch goes on.
    void markTime() override;
    void startTimer() override;
    std::string getId() const override;
    // The value written last (0 before any).
    double getAverage() override;
    double getMaximumAverage() override;
    // Samples per second; 0 (and no observer call) before any sample or over no elapsed time.
    double getUpdateRate() override;
    void clear() override;

private:
    void addSampleLocked(double value);

    std::mutex m_valueLock;
    std::vector<double> m_ring;
    std::size_t m_position = 0;
    double m_maximum = 0;
    MillisecondTimer m_rateTimer;
    double m_count = 0;
    MillisecondTimer m_executionTimer;
};

} // namespace Utilities
