#pragma once

#include "DataTrackerFwd.h"
#include "ITimer.h"
#include "utilities/Math/IMovingAverage.h"
#include "utilities/Math/ISteadyClock.h"

#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Utilities {

// A published measurement: samples go in on the owner's threads, the user interface reads the
// figures. Observers are called with the value as float and the steady-clock time in
// nanoseconds, on the thread that gave the sample or asked for the rate, with the tracker's locks
// held: an observer must not add or remove observers of the tracker that calls it.
//
// Lock order: the tracker's value lock first, then the observer lock.
class IDataTracker {
public:
    using Observer = std::function<void(float, unsigned long long)>;

    virtual ~IDataTracker();

    virtual void addSample(double value);
    virtual void markTime();
    virtual void startTimer() = 0;
    virtual std::string getId() const = 0;
    virtual double getAverage() = 0;
    virtual double getMaximumAverage() = 0;
    virtual double getUpdateRate();
    virtual void clear() = 0;
    // Stores both observers under the name, replacing observers stored under it.
    virtual void trackData(const std::string& name, Observer sampleObserver, Observer updateRateObserver);
    // A name never stored changes nothing.
    virtual void removeTracker(const std::string& name);
    virtual void onSampleAdded(double value);
    virtual void onUpdateRateAdded(double rate);

protected:
    IDataTracker(std::string id, ITimerPtr timer, Math::IMovingAveragePtr averager, ISteadyClockPtr clock = nullptr);

    std::mutex m_observerLock;
    const std::string m_id;
    ITimerPtr m_timer;
    Math::IMovingAveragePtr m_averager;
    std::unordered_map<std::string, Observer> m_sampleObservers;
    std::unordered_map<std::string, Observer> m_updateRateObservers;
    ISteadyClockPtr m_clock;

private:
    void notify(std::unordered_map<std::string, Observer>& observers, double value);
};

} // namespace Utilities
