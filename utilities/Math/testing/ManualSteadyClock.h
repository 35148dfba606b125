#pragma once

#include "utilities/Math/ISteadyClock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

namespace Utilities {
namespace Testing {

// A steady clock that only moves when told; starts at an arbitrary non-zero time.
class ManualSteadyClock : public ISteadyClock {
public:
    std::chrono::steady_clock::time_point now() const override
    {
        return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(m_nanoseconds.load()));
    }
    void advance(std::chrono::nanoseconds step) { m_nanoseconds += step.count(); }
    void advanceMs(double ms) { m_nanoseconds += static_cast<std::int64_t>(ms * 1e6); }

    static std::shared_ptr<ManualSteadyClock> make() { return std::make_shared<ManualSteadyClock>(); }

private:
    std::atomic<std::int64_t> m_nanoseconds{1000000000000LL};
};

} // namespace Testing
} // namespace Utilities
