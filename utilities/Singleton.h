#pragma once

#include <atomic>
#include <mutex>

namespace Utilities {

// One process-wide instance of T, made on first use. Instance() may be called from any thread: the
// pointer is published atomically once the object is complete, so a caller that finds it set uses
// it without the mutex, and concurrent first callers get the same object. destroy() deletes the
// instance under the mutex; the caller makes sure nobody uses it any more (a later Instance() makes
// a new one).
template <typename T> class Singleton {
public:
    static T* Instance()
    {
        T* existing = s_instance.load(std::memory_order_acquire);
        if (existing != nullptr) {
            return existing;
        }
        std::lock_guard<std::mutex> lock(s_mutex);
        existing = s_instance.load(std::memory_order_relaxed);
        if (existing == nullptr) {
            existing = new T();
            s_instance.store(existing, std::memory_order_release);
        }
        return existing;
    }

    static void destroy()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        delete s_instance.exchange(nullptr, std::memory_order_acq_rel);
    }

    // The instance if there is one now, else null; never creates one and takes no lock, so it may
    // be called where Instance() could deadlock (inside a lock that the constructor also takes).
    static T* peek() { return s_instance.load(std::memory_order_acquire); }

private:
    static std::atomic<T*> s_instance;
    static std::mutex s_mutex;
};

template <typename T> std::atomic<T*> Singleton<T>::s_instance{nullptr};
template <typename T> std::mutex Singleton<T>::s_mutex;

} // namespace Utilities
