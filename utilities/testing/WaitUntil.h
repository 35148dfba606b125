#pragma once

#include <chrono>
#include <thread>

namespace Utilities {
namespace Testing {

// Polls a condition that no callback announces, every two milliseconds, for at most the time-out;
// whether it came to hold.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace Testing
} // namespace Utilities
