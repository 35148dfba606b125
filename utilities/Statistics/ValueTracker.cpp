/*
 * Stores samples in a fixed ring and derives the latest value, the maximum and the sample rate
 * from it and a few counters. Public methods that touch this state take m_valueLock;
 * addSampleLocked expects it to be held already, and the hooks it calls run under it.
 */
#include "ValueTracker.h"

#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <algorithm>

namespace Utilities {

namespace {
// Runs before the ring is sized, because a negative window cast to size_t would ask for a huge
// allocation.
std::size_t checkedWindow(int windowSize, const char* function)
{
    if (windowSize < 1) {
        throw Exception(Log::qualifiedName(function) + " - Window size " + std::to_string(windowSize) +
                        " is below the minimum of 1");
    }
    return static_cast<std::size_t>(windowSize);
}
} // namespace

ValueTracker::ValueTracker(const std::string& name, int windowSize, ISteadyClockPtr clock)
    : IDataTracker(name, nullptr, nullptr, clock), m_ring(checkedWindow(windowSize, __PRETTY_FUNCTION__), 0.0),
      m_rateTimer(clock), m_executionTimer(clock)
{
}

void ValueTracker::addSampleLocked(double value)
{
    if (value > m_maximum) {
        m_maximum = value;
    }
    m_ring[m_position] = value;
    m_position = (m_position + 1) % m_ring.size();
    m_count += 1;
    onSampleAdded(value);
}

void ValueTracker::addSample(double value)
{
    std::lock_guard<std::mutex> lock(m_valueLock);
    addSampleLocked(value);
}

void ValueTracker::markTime()
{
    std::lock_guard<std::mutex> lock(m_valueLock);
    addSampleLocked(m_executionTimer.elapsed());
}

void ValueTracker::startTimer()
{
    std::lock_guard<std::mutex> lock(m_valueLock);
    m_executionTimer.start();
}

std::string ValueTracker::getId() const
{
    return m_id;
}

double ValueTracker::getAverage()
{
    std::lock_guard<std::mutex> lock(m_valueLock);
    // m_position is the next slot to write, so the newest sample is one behind it, wrapping at 0.
    // With a window of 3 and samples 1, 2, 3, 4 the ring is 4, 2, 3, the position is 1 and slot 0
    // gives 4.
    return m_ring[m_position == 0 ? m_ring.size() - 1 : m_position - 1];
}

double ValueTracker::getMaximumAverage()
{
    std::lock_guard<std::mutex> lock(m_valueLock);
    return m_maximum;
}

double ValueTracker::getUpdateRate()
{
    std::lock_guard<std::mutex> lock(m_valueLock);
    // The timer reads milliseconds; 10 samples over 2000 ms give 10 / 2 = 5 per second.
    const double seconds = m_rateTimer.elapsed() / 1000.0;
    // Samples that arrive within the clock's resolution of the start carry no rate yet.
    if (m_count == 0 || !(seconds > 0)) {
        return 0.0;
    }
    const double rate = m_count / seconds;
    onUpdateRateAdded(rate);
    return rate;
}

void ValueTracker::clear()
{
    std::lock_guard<std::mutex> lock(m_valueLock);
    std::fill(m_ring.begin(), m_ring.end(), 0.0);
    m_position = 0;
    m_maximum = 0;
    m_count = 0;
    // The count and its time base restart together, or the rate would be too low. The stopwatch of
    // startTimer runs on.
    m_rateTimer.start();
}

} // namespace Utilities
