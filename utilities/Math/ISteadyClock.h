#pragma once

#include <chrono>
#include <memory>

namespace Utilities {

// The steady clock behind time windows and stopwatches. Production code uses the system's
// steady clock (a null ISteadyClockPtr stands for it); tests hand in a clock they move by hand.
// now() may be called from any thread.
class ISteadyClock {
public:
    virtual ~ISteadyClock() = default;
    virtual std::chrono::steady_clock::time_point now() const = 0;
};

using ISteadyClockPtr = std::shared_ptr<ISteadyClock>;

// The given clock's time, or the system's steady clock when none is given.
inline std::chrono::steady_clock::time_point steadyNow(const ISteadyClockPtr& clock)
{
    return clock ? clock->now() : std::chrono::steady_clock::now();
}

} // namespace Utilities
