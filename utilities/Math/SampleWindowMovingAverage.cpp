#include "SampleWindowMovingAverage.h"

namespace Utilities {
namespace Math {

namespace {

// Windows up to this many samples get their room at once, so filling them allocates nothing;
// larger ones grow as they fill.
constexpr double kReservedSamples = 4096;

} // namespace

SampleWindowMovingAverage::SampleWindowMovingAverage(double windowSize) : m_windowSize(windowSize)
{
    reserveWindow();
}

void SampleWindowMovingAverage::setWindowSize(double size)
{
    clear();
    m_windowSize = size;
    reserveWindow();
}

void SampleWindowMovingAverage::reserveWindow()
{
    if (m_windowSize >= 1 && m_windowSize <= kReservedSamples)
        m_samples.reserve(static_cast<std::size_t>(m_windowSize));
}

void SampleWindowMovingAverage::addSample(double value, double)
{
    m_sum += value;
    if (static_cast<double>(m_samples.size() + 1) <= m_windowSize) {
        m_samples.pushBack(value);
        return;
    }
    // The window overflows: the oldest sample leaves before the new one is stored, so the ring
    // never holds more than the window.
    double oldest = value;
    if (!m_samples.empty()) {
        oldest = m_samples.front();
        m_samples.popFront();
        m_samples.pushBack(value);
    }
    m_sum -= oldest;
    if (m_sum > m_maximumSum) {
        m_maximumSum = m_sum;
    }
}

double SampleWindowMovingAverage::getAverage() const
{
    return m_samples.empty() ? 0.0 : m_sum / static_cast<double>(m_samples.size());
}

double SampleWindowMovingAverage::getSum() const
{
    return m_sum;
}

double SampleWindowMovingAverage::getMaximumAverage() const
{
    return m_maximumSum;
}

void SampleWindowMovingAverage::clear()
{
    m_samples.clear();
    m_sum = 0;
    m_maximumSum = 0;
}

double SampleWindowMovingAverage::getNumSamples() const
{
    return static_cast<double>(m_samples.size());
}

bool SampleWindowMovingAverage::isFull() const
{
    return static_cast<double>(m_samples.size()) == m_windowSize;
}

} // namespace Math
} // namespace Utilities
