#include "UnitBytesBudget.h"

#include <cassert>

bool UnitBytesBudget::tryHold(std::uint64_t bytes)
{
    std::uint64_t held = m_held.load(std::memory_order_relaxed);
    do {
        // Compared as a subtraction: held never exceeds the limit, so nothing wraps.
        if (bytes > m_limit - held)
            return false;
    } while (!m_held.compare_exchange_weak(held, held + bytes, std::memory_order_relaxed));
    const std::uint64_t now = held + bytes;
    std::uint64_t peak = m_peak.load(std::memory_order_relaxed);
    while (now > peak && !m_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
    return true;
}

void UnitBytesBudget::release(std::uint64_t bytes)
{
    const std::uint64_t before = m_held.fetch_sub(bytes, std::memory_order_relaxed);
    // Giving back more than was held is a caller's bug.
    assert(before >= bytes);
    (void)before;
}
