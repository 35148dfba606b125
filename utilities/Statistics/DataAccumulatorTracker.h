#pragma once

#include "IDataTracker.h"

#include <mutex>
#include <string>

namespace Utilities {

// Sums its samples (bytes received, for instance); getSum hands the sum over and starts again.
// Any thread: every access holds the tracker's lock. A sample allocates nothing.
class DataAccumulatorTracker : public IDataTracker {
public:
    explicit DataAccumulatorTracker(std::string name);

    void addSample(double value) override;
    void startTimer() override;
    std::string getId() const override;
    // Both answer the current sum.
    double getAverage() override;
    double getMaximumAverage() override;
    void clear() override;
    // The sum, which goes back to 0 in the same locked step.
    double getSum();

private:
    std::mutex m_mutex;
    double m_sum = 0;
};

} // namespace Utilities
