#pragma once

#include "IRateController.h"

#include <atomic>
#include <mutex>

namespace Utilities {

// A rate controller on the steady clock. The period is 1 s / rate in nanoseconds (integer
// division), 0 for a rate of 0 or above 1,000,000,000; only whole milliseconds are slept, so a
// remainder below 1 ms passes without a sleep. The window starts at the clock's epoch, so the
// first wait returns at once.
//
// Threads: setUpdateRate and advanceWindow hold the mutex; waitForNextUpdate and
// remainingWindowTime read the window end without it (an atomic value).
class HighPerformanceRateController : public IRateController {
public:
    explicit HighPerformanceRateController(std::uint32_t rate);

    std::uint32_t getMinimumUpdateRate() override;
    std::uint32_t getMaximumUpdateRate() override;
    void waitForNextUpdate() override;
    void advanceWindow() override;
    bool inUpdateWindow() override;
    std::int64_t remainingWindowTime() override;
    void setUpdateRate(std::uint32_t rate) override;

    std::uint64_t period() const;

private:
    static std::int64_t now();

    mutable std::mutex m_mutex;
    std::uint32_t m_rate = 0;
    std::uint64_t m_period = 0;
    // Nanoseconds of the steady clock.
    std::atomic<std::int64_t> m_windowEnd{0};
};

} // namespace Utilities
