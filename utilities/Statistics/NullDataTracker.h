#pragma once

#include "IDataTracker.h"

namespace Utilities {

// Tracks nothing and reports zeros: what a helper hands out for an index it does not hold.
class NullDataTracker : public IDataTracker {
public:
    NullDataTracker();

    void startTimer() override;
    std::string getId() const override;
    double getAverage() override;
    double getMaximumAverage() override;
    double getUpdateRate() override;
    void clear() override;
};

} // namespace Utilities
