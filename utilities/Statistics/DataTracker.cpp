#include "DataTracker.h"

#include "Timer.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

namespace Utilities {

namespace {
Math::IMovingAveragePtr checkedAverager(Math::IMovingAveragePtr averager, const char* function)
{
    if (!averager) {
        throw Exception(Log::qualifiedName(function) + " - Averager can't be null");
    }
    return averager;
}
} // namespace

DataTracker::DataTracker(const std::string& name, Math::IMovingAveragePtr averager, ITimerPtr timer)
    : IDataTracker(name, timer ? std::move(timer) : std::make_shared<Timer>(),
                   checkedAverager(std::move(averager), __PRETTY_FUNCTION__))
{
}

DataTracker::~DataTracker()
{
    m_averager->clear();
}

void DataTracker::updateLocked(double value, double time)
{
    m_averager->addSample(value, time);
    m_lastUpdate = value;
    m_lastUpdateTime = time;
}

void DataTracker::updateWithTotalLocked(double total, double time)
{
    const double increment = total - m_lastTotal;
    m_lastUpdate = increment;
    m_averager->addSample(increment, time);
    m_lastTotal = total;
    m_lastUpdateTime = time;
}

void DataTracker::update(double value, double time)
{
    std::lock_guard<std::mutex> lock(m_valueLock);
    updateLocked(value, time);
}

void DataTracker::updateWithTotal(double total, double time)
{
    std::lock_guard<std::mutex> lock(m_valueLock);
    updateWithTotalLocked(total, time);
}

void DataTracker::markTimeAndUpdate(double value)
{
    std::lock_guard<std::mutex> lock(m_valueLock);
    updateLocked(value, m_timer->elapsed());
}

void DataTracker::markTimeAndUpdateWithTotal(double total)
{
    std::lock_guard<std::mutex> lock(m_valueLock);
    updateWithTotalLocked(total, m_timer->elapsed());
}

double DataTracker::getLastUpdate()
{
    std::lock_guard<std::mutex> lock(m_valueLock);
    return m_lastUpdate;
}

double DataTracker::getLastUpdateTime()
{
    std::lock_guard<std::mutex> lock(m_valueLock);
    return m_lastUpdateTime;
}

bool DataTracker::isFull()
{
    std::lock_guard<std::mutex> lock(m_valueLock);
    return m_averager->isFull();
}

void DataTracker::startTimer()
{
    std::lock_guard<std::mutex> lock(m_valueLock);
    m_timer->start();
}

std::string DataTracker::getId() const
{
    return m_id;
}

double DataTracker::getAverage()
{
    std::lock_guard<std::mutex> lock(m_valueLock);
    return m_averager->getAverage();
}

double DataTracker::getMaximumAverage()
{
    std::lock_guard<std::mutex> lock(m_valueLock);
    return m_averager->getMaximumAverage();
}

void DataTracker::clear()
{
    std::lock_guard<std::mutex> lock(m_valueLock);
    m_averager->clear();
}

} // namespace Utilities
