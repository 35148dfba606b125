#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace Utilities {

// The mutex for new code: a std::mutex (not recursive) that knows its holder, so that a function
// documented "called with the mutex held" can open with TELVANE_ASSERT_HELD. Lockable, so
// std::lock_guard, std::unique_lock and std::condition_variable_any take it. Any thread may lock
// it; the holder must not lock it again.
class CheckedMutex {
public:
    CheckedMutex() = default;
    CheckedMutex(const CheckedMutex&) = delete;
    CheckedMutex& operator=(const CheckedMutex&) = delete;

    void lock()
    {
        m_mutex.lock();
        m_holder.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    bool try_lock()
    {
        if (!m_mutex.try_lock())
            return false;
        m_holder.store(std::this_thread::get_id(), std::memory_order_relaxed);
        return true;
    }
    void unlock()
    {
        m_holder.store(std::thread::id(), std::memory_order_relaxed);
        m_mutex.unlock();
    }

    // Only the holder writes its own id, so a thread that reads its own holds the mutex; any
    // other answer is "no", whatever another thread does meanwhile.
    bool isHeldByCurrentThread() const
    {
        return m_holder.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }

private:
    std::mutex m_mutex;
    std::atomic<std::thread::id> m_holder{std::thread::id()};
};

} // namespace Utilities
