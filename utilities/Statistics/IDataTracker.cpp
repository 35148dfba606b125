#include "IDataTracker.h"

#include <utility>

namespace Utilities {

IDataTracker::IDataTracker(std::string id, ITimerPtr timer, Math::IMovingAveragePtr averager, ISteadyClockPtr clock)
    : m_id(std::move(id)), m_timer(std::move(timer)), m_averager(std::move(averager)), m_clock(std::move(clock))
{
}

IDataTracker::~IDataTracker() = default;

void IDataTracker::addSample(double) {}

void IDataTracker::markTime() {}

double IDataTracker::getUpdateRate()
{
    return 0.0;
}

void IDataTracker::trackData(const std::string& name, Observer sampleObserver, Observer updateRateObserver)
{
    std::lock_guard<std::mutex> lock(m_observerLock);
    m_sampleObservers[name] = std::move(sampleObserver);
    m_updateRateObservers[name] = std::move(updateRateObserver);
}

void IDataTracker::removeTracker(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_observerLock);
    m_sampleObservers.erase(name);
    m_updateRateObservers.erase(name);
}

void IDataTracker::onSampleAdded(double value)
{
    notify(m_sampleObservers, value);
}

void IDataTracker::onUpdateRateAdded(double rate)
{
    notify(m_updateRateObservers, rate);
}

void IDataTracker::notify(std::unordered_map<std::string, Observer>& observers, double value)
{
    std::lock_guard<std::mutex> lock(m_observerLock);
    for (auto& entry : observers) {
        const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(steadyNow(m_clock).time_since_epoch());
        // An empty observer throws std::bad_function_call; the lock is released on the way out.
        entry.second(static_cast<float>(value), static_cast<unsigned long long>(now.count()));
    }
}

} // namespace Utilities
