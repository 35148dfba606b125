#pragma once

#include "ITimer.h"
#include "utilities/Math/ISteadyClock.h"

#include <chrono>

namespace Utilities {

// A steady-clock stopwatch that reads in Duration units with a fraction (milliseconds are not
// cut to whole milliseconds); starts when made. The clock is the system's unless one is given.
template <typename Duration = std::chrono::milliseconds> class StdTimer : public ITimer {
public:
    explicit StdTimer(ISteadyClockPtr clock = nullptr) : m_clock(std::move(clock)) { start(); }

    void start() override { m_start = steadyNow(m_clock); }

    double elapsed() const override
    {
        return std::chrono::duration<double, typename Duration::period>(steadyNow(m_clock) - m_start).count();
    }

private:
    ISteadyClockPtr m_clock;
    std::chrono::steady_clock::time_point m_start;
};

using MillisecondTimer = StdTimer<std::chrono::milliseconds>;

} // namespace Utilities
