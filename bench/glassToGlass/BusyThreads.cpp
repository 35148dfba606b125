/*
 * Burns CPU on count threads until the destructor raises the stop flag and joins them.
 */
#include "bench/glassToGlass/BusyThreads.h"

#include <cstdint>

BusyThreads::BusyThreads(int count)
{
    for (int i = 0; i < count; ++i) {
        m_threads.emplace_back([this] {
            // Volatile, so the compiler cannot drop arithmetic whose result is never read.
            volatile uint64_t x = 1;
            while (!m_stop.load(std::memory_order_relaxed)) {
                x = x * 6364136223846793005ULL + 1442695040888963407ULL;
            }
        });
    }
}

BusyThreads::~BusyThreads()
{
    m_stop = true;
    for (std::thread& t : m_threads) {
        t.join();
    }
}
