#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace KinetraMediaStream {

// Arbitrates one value between several owners: the lowest request of an owner that still exists
// wins, bounded by [lowerLimit, upperLimit]. Each owner holds at most one request (a new one
// replaces the old); requests of owners that have gone are purged at the next request or
// withdrawal. Owners are held weakly and compared by the object they refer to. Thread-safe (one
// mutex); currentValue() is read without it by a caller that serialises its own requests.
template <typename T, typename Owner> class ValueLimiter {
public:
    ValueLimiter(T upperLimit, T lowerLimit)
        : m_upperLimit(upperLimit), m_lowerLimit(lowerLimit), m_currentValue(upperLimit)
    {
    }

    // Records the owner's request. True when the caller must apply currentValue(): the value
    // changed, or this is the first request into an empty limiter. An expired owner changes
    // nothing and gets false.
    bool requestValueChange(T value, std::weak_ptr<Owner> owner)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!owner.lock())
            return false;
        const auto old = clearOldRequests(owner);
        return updateValue(value, std::move(owner), old).first;
    }

    // Withdraws the owner's request; true when currentValue() changed. Here the upper limit wins
    // when the limits cross.
    bool clearRequest(const std::weak_ptr<Owner>& owner)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        clearOldRequests(owner);
        const T candidate = m_requests.empty() ? m_upperLimit : m_requests.begin()->first;
        T value = std::min(candidate, m_upperLimit);
        value = std::max(value, m_lowerLimit);
        value = std::min(value, m_upperLimit);
        if (value == m_currentValue)
            return false;
        m_currentValue = value;
        return true;
    }

    T currentValue() const { return m_currentValue; }
    T upperLimit() const { return m_upperLimit; }
    T lowerLimit() const { return m_lowerLimit; }

private:
    using OwnerList = std::vector<std::weak_ptr<Owner>>;

    std::pair<T, std::weak_ptr<Owner>> clearOldRequests(const std::weak_ptr<Owner>& owner)
    {
        std::pair<T, std::weak_ptr<Owner>> old{T(), std::weak_ptr<Owner>()};
        std::map<T, OwnerList> kept;
        for (const auto& entry : m_requests) {
            bool found = false;
            OwnerList owners = removeInvalidFromList(entry.second, owner, found);
            if (!owners.empty())
                kept.emplace(entry.first, std::move(owners));
            if (found)
                old = {entry.first, owner};
        }
        m_requests.swap(kept);
        return old;
    }

    std::pair<bool, T> updateValue(T value, std::weak_ptr<Owner> owner, const std::pair<T, std::weak_ptr<Owner>>& old)
    {
        const bool wasEmpty = m_requests.empty();
        const bool hadNoOldRequest = !old.second.lock();
        m_requests[value].push_back(std::move(owner));
        const T candidate = m_requests.begin()->first;
        const T newValue = std::max(m_lowerLimit, std::min(candidate, m_upperLimit));
        if (newValue != m_currentValue) {
            m_currentValue = newValue;
            return {true, newValue};
        }
        // The very first request is reported even when it keeps the value, so that the caller
        // sends it once.
        return {wasEmpty && hadNoOldRequest, newValue};
    }

    static OwnerList removeInvalidFromList(const OwnerList& list, const std::weak_ptr<Owner>& owner, bool& found)
    {
        found = false;
        const std::shared_ptr<Owner> wanted = owner.lock();
        OwnerList result;
        for (const auto& element : list) {
            const std::shared_ptr<Owner> held = element.lock();
            if (!held)
                continue;
            if (wanted && held.get() == wanted.get()) {
                found = true;
                continue;
            }
            result.push_back(element);
        }
        return result;
    }

    std::mutex m_mutex;
    T m_upperLimit;
    T m_lowerLimit;
    T m_currentValue;
    std::map<T, OwnerList> m_requests;
};

} // namespace KinetraMediaStream
