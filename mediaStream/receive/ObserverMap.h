#pragma once

#include "utilities/Log/LogStream.h"

#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace MediaStream {

// The named observers of a plane servant or sink: registration under the lock held exclusively,
// fan-out with copies of the observers taken under the lock held shared, so an observer's call
// holds no lock of the plane (an observer may unregister itself) and a slow one delays no
// registration. owner names the class in the log lines; closing is the text after the name in
// the ERROR lines.
template <typename Observer> class ObserverMap {
public:
    ObserverMap(std::string owner, std::string closing) : m_owner(std::move(owner)), m_closing(std::move(closing)) {}

    void add(const std::string& name, std::shared_ptr<Observer> observer)
    {
        LOG_DEBUG(m_owner << "::registerObserver - " << name);
        std::unique_lock<std::shared_mutex> lock(m_mutex);
        if (!m_observers.emplace(name, std::move(observer)).second) {
            lock.unlock();
            LOG_ERROR(m_owner << "::registerObserver - duplicated observer name (" << name << m_closing);
        }
    }

    void remove(const std::string& name)
    {
        LOG_DEBUG(m_owner << "::unregisterObserver - " << name);
        std::shared_ptr<Observer> last;
        {
            std::unique_lock<std::shared_mutex> lock(m_mutex);
            const auto it = m_observers.find(name);
            if (it != m_observers.end()) {
                last = std::move(it->second);
                m_observers.erase(it);
                return;
            }
        }
        LOG_ERROR(m_owner << "::unregisterObserver - observer name not found (" << name << m_closing);
    }

    void clear()
    {
        LOG_DEBUG(m_owner << "::unregisterAllObservers");
        std::map<std::string, std::shared_ptr<Observer>> last;
        std::unique_lock<std::shared_mutex> lock(m_mutex);
        last.swap(m_observers);
    }

    // The observers in ascending name order.
    std::vector<std::shared_ptr<Observer>> snapshot() const
    {
        std::shared_lock<std::shared_mutex> lock(m_mutex);
        std::vector<std::shared_ptr<Observer>> result;
        result.reserve(m_observers.size());
        for (const auto& entry : m_observers) {
            result.push_back(entry.second);
        }
        return result;
    }

private:
    const std::string m_owner;
    const std::string m_closing;
    mutable std::shared_mutex m_mutex;
    std::map<std::string, std::shared_ptr<Observer>> m_observers;
};

} // namespace MediaStream
