/*
 * Paces a loop by keeping the time at which the current window ends. A wait sleeps off what is
 * left of that window and then opens the next, whose length comes from the period last set. Rate
 * and period change together under the mutex, while the window end is atomic and is read without
 * it.
 */
#include "HighPerformanceRateController.h"

#include <chrono>
#include <thread>

namespace Utilities {

namespace {

constexpr std::int64_t kNanosecondsPerMillisecond = 1000000;

std::uint64_t periodOf(std::uint32_t rate)
{
    return rate == 0 ? 0 : std::uint64_t{1000000000u / rate};
}

} // namespace

HighPerformanceRateController::HighPerformanceRateController(std::uint32_t rate)
{
    setUpdateRate(rate);
}

std::int64_t HighPerformanceRateController::now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::uint32_t HighPerformanceRateController::getMinimumUpdateRate()
{
    return 0;
}

std::uint32_t HighPerformanceRateController::getMaximumUpdateRate()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rate;
}

void HighPerformanceRateController::waitForNextUpdate()
{
    const std::int64_t current = now();
    const std::int64_t end = m_windowEnd.load();
    if (current < end) {
        // Division drops the part below a millisecond: with 16,666,666 ns left, the sleep is 16
        // ms.
        const std::int64_t milliseconds = (end - current) / kNanosecondsPerMillisecond;
        if (milliseconds >= 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    advanceWindow();
}

void HighPerformanceRateController::advanceWindow()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counted from the present, not from the previous end, so a late pass delays the following
    // ones and causes no burst to catch up.
    m_windowEnd.store(now() + static_cast<std::int64_t>(m_period));
}

bool HighPerformanceRateController::inUpdateWindow()
{
    return remainingWindowTime() == 0;
}

std::int64_t HighPerformanceRateController::remainingWindowTime()
{
    // With 900,000 ns left this is already 0, and inUpdateWindow answers true.
    const std::int64_t remaining = (m_windowEnd.load() - now()) / kNanosecondsPerMillisecond;
    return remaining < 0 ? 0 : remaining;
}

void HighPerformanceRateController::setUpdateRate(std::uint32_t rate)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rate = rate;
    m_period = periodOf(rate);
}

std::uint64_t HighPerformanceRateController::period() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_period;
}

} // namespace Utilities
