#pragma once

#include <cstdint>

namespace Utilities {

// Paces a loop to at most a number of passes per second: each pass waits for the end of the
// current window, then opens the next one. Owned by the loop that waits; the rate may be changed
// from another thread.
class IRateController {
public:
    virtual ~IRateController() = default;
    virtual std::uint32_t getMinimumUpdateRate() = 0;
    virtual std::uint32_t getMaximumUpdateRate() = 0;
    // Sleeps until the current window ends (whole milliseconds), then opens the next window.
    virtual void waitForNextUpdate() = 0;
    // Opens a window that ends one period from now.
    virtual void advanceWindow() = 0;
    // True once the current window has no whole millisecond left.
    virtual bool inUpdateWindow() = 0;
    // Whole milliseconds left in the current window, never negative.
    virtual std::int64_t remainingWindowTime() = 0;
    // Updates per second; 0 means no pacing. Takes effect from the next window.
    virtual void setUpdateRate(std::uint32_t rate) = 0;
};

} // namespace Utilities
