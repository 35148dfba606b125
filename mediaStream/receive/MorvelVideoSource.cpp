#include "mediaStream/receive/MorvelVideoSource.h"

#include "utilities/Log/LogStream.h"

#include <mutex>

namespace MediaStream {

MorvelVideoSource::MorvelVideoSource()
{
    LOG_DEBUG("MorvelVideoSource::ctor");
}

MorvelVideoSource::~MorvelVideoSource()
{
    LOG_DEBUG("MorvelVideoSource::dtor");
    unregisterAllObservers();
}

void MorvelVideoSource::handleMedia(const std::vector<unsigned char>& unit)
{
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    for (const auto& entry : m_observers) {
        entry.second->onHandleMedia(unit);
    }
}

void MorvelVideoSource::notifyCaptureRate(int rate)
{
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    for (const auto& entry : m_observers) {
        entry.second->notifyCaptureRate(rate);
    }
}

void MorvelVideoSource::registerObserver(const std::string& name, IMorvelVideoSourceObserver* observer)
{
    LOG_DEBUG("MorvelVideoSource::registerObserver - " << name);
    if (!observer) {
        LOG_ERROR("MorvelVideoSource::registerObserver - null observer (" << name << ") ");
        return;
    }
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    if (!m_observers.emplace(name, observer).second) {
        lock.unlock();
        LOG_ERROR("MorvelVideoSource::registerObserver - duplicated observer name (" << name << ") ");
    }
}

void MorvelVideoSource::unregisterObserver(const std::string& name)
{
    LOG_DEBUG("MorvelVideoSource::unregisterObserver - " << name);
    IMorvelVideoSourceObserver* observer = nullptr;
    {
        std::shared_lock<std::shared_mutex> lock(m_mutex);
        const auto it = m_observers.find(name);
        if (it != m_observers.end()) {
            observer = it->second;
        }
    }
    if (!observer) {
        LOG_ERROR("MorvelVideoSource::unregisterObserver - observer name not found (" << name << ") ");
        return;
    }
    observer->notifyOfRemoval();
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    m_observers.erase(name);
}

void MorvelVideoSource::unregisterAllObservers()
{
    LOG_DEBUG("MorvelVideoSource::unregisterAllObservers");
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    m_observers.clear();
}

void MorvelVideoSource::removeObserver(IMorvelVideoSourceObserver* observer)
{
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    for (auto it = m_observers.begin(); it != m_observers.end();) {
        it = it->second == observer ? m_observers.erase(it) : std::next(it);
    }
}

} // namespace MediaStream
