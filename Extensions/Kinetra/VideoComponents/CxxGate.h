#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace Cxx {

// A count-down gate for a fixed number of participants per cycle. Each participant counts down
// and waits; the one that reaches zero runs the opening function (under the gate's lock; what it
// throws is dropped) and wakes the others. A participant that gives up takes its count-down
// back. Once the last waiter has left an opened gate, it re-arms for the next cycle, unless
// release_all opened it for good. Any thread.
class gate {
public:
    explicit gate(std::uint32_t participants);

    // True when the gate opened within the time-out. A time-out of 0 or less never waits and
    // answers false, after taking the count-down back.
    bool count_down_wait_for(std::chrono::nanoseconds timeout, const std::function<void()>& onOpen);
    template <typename Rep, typename Period>
    bool count_down_wait_for(std::chrono::duration<Rep, Period> timeout, const std::function<void()>& onOpen)
    {
        return count_down_wait_for(std::chrono::duration_cast<std::chrono::nanoseconds>(timeout), onOpen);
    }
    // Opens the gate for good: every waiter and every later call passes at once.
    void release_all();
    // Count-downs still missing in this cycle.
    std::uint32_t count() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    std::uint32_t m_count;
    const std::uint32_t m_resetCount;
    std::int32_t m_waiting = 0;
    bool m_released = false;
};

} // namespace Cxx
