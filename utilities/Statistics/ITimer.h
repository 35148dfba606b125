#pragma once

#include <memory>

namespace Utilities {

// A stopwatch: start() resets it, elapsed() reads the time since then in the implementation's
// unit. Used under its owner's lock.
class ITimer {
public:
    virtual ~ITimer() = default;
    virtual void start() = 0;
    virtual double elapsed() const = 0;
};

using ITimerPtr = std::shared_ptr<ITimer>;

} // namespace Utilities
