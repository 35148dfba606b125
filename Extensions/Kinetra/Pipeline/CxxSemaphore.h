#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Cxx {

// A counting gate: posts add one and wake every waiter; a wait takes `count` posts at once.
// Posts that arrive while nobody waits are kept for the next wait. Any thread.
class semaphore {
public:
    void post();
    // True when `count` posts were taken within the time-out; a time-out of 0 or less answers at
    // once whether the posts are already there.
    bool waitFor(std::chrono::milliseconds timeout, unsigned int count);
    // The posts not taken yet.
    std::int32_t pending() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    std::int32_t m_counter = 0;
};

} // namespace Cxx
