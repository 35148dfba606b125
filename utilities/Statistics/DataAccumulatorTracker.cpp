#include "DataAccumulatorTracker.h"

namespace Utilities {

DataAccumulatorTracker::DataAccumulatorTracker(std::string name) : IDataTracker(std::move(name), nullptr, nullptr) {}

void DataAccumulatorTracker::addSample(double value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sum += value;
}

void DataAccumulatorTracker::startTimer() {}

std::string DataAccumulatorTracker::getId() const
{
    return m_id;
}

double DataAccumulatorTracker::getAverage()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sum;
}

double DataAccumulatorTracker::getMaximumAverage()
{
    return getAverage();
}

void DataAccumulatorTracker::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sum = 0;
}

double DataAccumulatorTracker::getSum()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const double sum = m_sum;
    m_sum = 0;
    return sum;
}

} // namespace Utilities
