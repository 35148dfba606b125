#pragma once

#include "IDataTracker.h"

namespace Utilities {

// Values with time stamps, or running totals turned into increments, fed into a moving average.
// Fed only through its own update operations (the base's addSample and markTime do nothing) and
// calls no observers. Without a timer it stamps samples with wall-clock seconds since it was made.
//
// Throws Utilities::Exception from the constructor when the averager is empty.
class DataTracker : public IDataTracker {
public:
    DataTracker(const std::string& name, Math::IMovingAveragePtr averager, ITimerPtr timer);
    ~DataTracker() override;

    void update(double value, double time);
    void updateWithTotal(double total, double time);
    void markTimeAndUpdate(double value);
    void markTimeAndUpdateWithTotal(double total);
    double getLastUpdate();
    double getLastUpdateTime();
    bool isFull();

    void startTimer() override;
    std::string getId() const override;
    double getAverage() override;
    double getMaximumAverage() override;
    // Empties the average; the last total, update and time stay.
    void clear() override;

private:
    void updateLocked(double value, double time);
    void updateWithTotalLocked(double total, double time);

    double m_lastTotal = 0;
    double m_lastUpdate = 0;
    double m_lastUpdateTime = 0;
    std::mutex m_valueLock;
};

} // namespace Utilities
