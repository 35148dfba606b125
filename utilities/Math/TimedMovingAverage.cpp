#include "TimedMovingAverage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Utilities {
namespace Math {

namespace {

// Milliseconds between two times, truncated toward zero.
std::int64_t wholeMilliseconds(std::chrono::steady_clock::duration span)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(span).count() / 1000000;
}

// A millisecond figure as a 32-bit integer; values beyond the range saturate instead of wrapping.
std::int32_t toInt32(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<std::int32_t>(std::clamp(value, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                                static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

std::int32_t toInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

namespace {

// The samples held before the first estimate of what the window holds, and its bound.
constexpr std::size_t kFirstEstimate = 16;
constexpr double kMostProjected = 4096;

} // namespace

TimedMovingAverage::TimedMovingAverage(double windowMs, double initialValue, ISteadyClockPtr clock)
    : m_windowMs(windowMs), m_initialValue(initialValue), m_maximumSum(initialValue), m_clock(std::move(clock))
{
    m_samples.reserve(kFirstEstimate);
}

std::chrono::steady_clock::time_point TimedMovingAverage::getCurrentTime() const
{
    return steadyNow(m_clock);
}

void TimedMovingAverage::removeOldSamples(std::chrono::steady_clock::time_point& now)
{
    const std::int64_t window = toInt32(m_windowMs);
    double removed = 0;
    while (!m_samples.empty() && wholeMilliseconds(now - m_samples.front().time) > window) {
        removed += m_samples.front().value;
        m_samples.popFront();
    }
    m_sum -= std::min(m_sum, removed);
}

void TimedMovingAverage::reserveForWindow(std::chrono::steady_clock::time_point now)
{
    // A full ring grows at once to what the window will hold at the rate seen so far (up to a
    // bound), instead of doubling its way there through the first window.
    const std::size_t held = m_samples.size();
    if (held < kFirstEstimate || held < m_samples.capacity())
        return;
    const double spanMs = std::chrono::duration<double, std::milli>(now - m_samples.front().time).count();
    if (!(spanMs > 0))
        return;
    const double projected = std::min(kMostProjected, static_cast<double>(held) * 1.25 * m_windowMs / spanMs);
    if (projected > static_cast<double>(held) * 2)
        m_samples.reserve(static_cast<std::size_t>(projected));
}

void TimedMovingAverage::addSample(double value, double)
{
    std::chrono::steady_clock::time_point now = getCurrentTime();
    removeOldSamples(now);
    reserveForWindow(now);
    m_samples.pushBack(Sample{value, now});
    m_sum += value;
    if (m_samples.size() >= 5 && toInt32(wholeMilliseconds(now - m_samples.front().time)) > toInt32(m_windowMs * 0.5) &&
        m_sum > m_maximumSum) {
        m_maximumSum = m_sum;
    }
}

double TimedMovingAverage::getAverage() const
{
    if (m_samples.empty()) {
        return 0.0;
    }
    if (m_samples.size() == 1) {
        return m_samples.front().value;
    }
    const std::int32_t span = toInt32(wholeMilliseconds(m_samples.back().time - m_samples.front().time));
    return span > 0 ? m_sum / (span / 1000.0) : 0.0;
}

double TimedMovingAverage::getSum() const
{
    return m_sum;
}

double TimedMovingAverage::getMaximumAverage() const
{
    return m_maximumSum;
}

void TimedMovingAverage::clear()
{
    m_samples.clear();
    m_sum = 0;
    m_maximumSum = m_initialValue;
}

void TimedMovingAverage::setWindowSize(double size)
{
    m_windowMs = size;
    clear();
}

double TimedMovingAverage::getNumSamples() const
{
    return static_cast<double>(static_cast<std::int32_t>(m_samples.size()));
}

bool TimedMovingAverage::isFull() const
{
    return false;
}

} // namespace Math
} // namespace Utilities
