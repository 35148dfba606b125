#include "ExecutionDataTracker.h"

#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Math/TimedMovingAverage.h"

namespace Utilities {

namespace {

// Runs while the base is built, before anything else exists, in the order the messages are
// documented; returns the averager it checked.
Math::IMovingAveragePtr checked(Math::IMovingAveragePtr averager, double measurementWindow, double updateRateWindow,
                                const char* function)
{
    const std::string prefix = Log::qualifiedName(function) + " - ";
    if (!averager) {
        throw Exception(prefix + "Averager can't be null");
    }
    if (measurementWindow == 0) {
        throw Exception(prefix + "Measurement Window can't be zero");
    }
    if (updateRateWindow == 0) {
        throw Exception(prefix + "Update Rate Window Size can't be zero");
    }
    // A negative (or not-a-number) window would turn every rate negative or infinite.
    if (!(measurementWindow > 0)) {
        throw Exception(prefix + "Measurement Window " + std::to_string(measurementWindow) + " must be above 0 ms");
    }
    if (!(updateRateWindow > 0)) {
        throw Exception(prefix + "Update Rate Window Size " + std::to_string(updateRateWindow) + " must be above 0 ms");
    }
    return averager;
}

} // namespace

ExecutionDataTracker::ExecutionDataTracker(const std::string& name, Math::IMovingAveragePtr averager, ITimerPtr timer,
                                           double measurementWindowMs, double updateRateWindowMs, ISteadyClockPtr clock)
    : IDataTracker(name, nullptr,
                   checked(std::move(averager), measurementWindowMs, updateRateWindowMs, __PRETTY_FUNCTION__), clock),
      m_updateRateAverager(std::make_shared<Math::TimedMovingAverage>(updateRateWindowMs, 0.0, clock)),
      m_rateTimer(clock), m_measurementWindow(measurementWindowMs)
{
    m_timer = timer ? std::move(timer) : std::make_shared<MillisecondTimer>(clock);
    m_timer->start();
}

void ExecutionDataTracker::addSample(double value)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_averager->addSample(value, 0);
    m_count += 1;
    const double elapsed = m_rateTimer.elapsed();
    if (elapsed > m_measurementWindow) {
        const double rate = m_count / (elapsed / m_measurementWindow);
        m_updateRateAverager->addSample(rate, 0);
        onUpdateRateAdded(rate);
        m_count = 0;
        m_rateTimer.start();
    }
    onSampleAdded(value);
}

void ExecutionDataTracker::markTime()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    addSample(m_timer->elapsed());
}

void ExecutionDataTracker::startTimer()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_timer->start();
}

std::string ExecutionDataTracker::getId() const
{
    return m_id;
}

double ExecutionDataTracker::getAverage()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_averager->getAverage();
}

double ExecutionDataTracker::getMaximumAverage()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_averager->getMaximumAverage();
}

double ExecutionDataTracker::getUpdateRate()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_updateRateAverager->getAverage();
}

double ExecutionDataTracker::getUpdateMaximumAverage()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_updateRateAverager->getMaximumAverage();
}

void ExecutionDataTracker::clear()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_updateRateAverager->clear();
    m_averager->clear();
}

} // namespace Utilities
