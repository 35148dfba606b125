#pragma once

#include <atomic>
#include <mutex>

namespace Crestal {

// One process-wide instance of T, made on first use from any thread and never destroyed. The
// pointer is published atomically after the object is complete, so a caller that sees it set
// may use the object without taking the mutex.
template <typename T> class CrestalSingleton {
public:
    static T* instance()
    {
        T* existing = m_pThis.load(std::memory_order_acquire);
        if (existing != nullptr) {
            return existing;
        }
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        existing = m_pThis.load(std::memory_order_relaxed);
        if (existing == nullptr) {
            existing = new T();
            m_pThis.store(existing, std::memory_order_release);
        }
        return existing;
    }

protected:
    CrestalSingleton() = default;
    ~CrestalSingleton() = default;

    static std::atomic<T*> m_pThis;
    static std::recursive_mutex m_mutex;
};

template <typename T> std::atomic<T*> CrestalSingleton<T>::m_pThis{nullptr};
template <typename T> std::recursive_mutex CrestalSingleton<T>::m_mutex;

} // namespace Crestal
