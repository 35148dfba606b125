#pragma once

#include <cstdint>

// How many workers a decoder pool starts: `threads` when non-zero (at most `maxThreads`),
// otherwise the hardware's thread count (at most `maxAutoThreads`). Never fewer than one.
struct ThreadUsage {
    std::uint32_t threads = 0;
    std::uint32_t maxAutoThreads = 16;
    std::uint32_t maxThreads = 32;

    // The number of workers for a machine with `hardware` threads (0 when unknown).
    std::uint32_t workerCount(std::uint32_t hardware) const;
};
