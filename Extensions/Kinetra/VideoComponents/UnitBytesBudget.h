#pragma once

#include <atomic>
#include <cstdint>

// The bytes one connection's decode pipelines hold in units not yet decoded, shared by all of
// them: what each sink's queue holds and what each decoder keeps of a frame until its last unit.
// A unit's bytes are held where it lands and released where it leaves; a unit that does not fit
// beside what the connection's other units hold is not taken in, so every pipeline of the
// connection together stays within the limit.
//
// The default limit, 1,280 MiB (1,342,177,280 bytes), is what the largest layout a connection is
// made for needs in flight: for each of four 8K displays one BGRA frame of units waiting in its
// decoder for the last of them and one more queued behind it (2 x 4 x 132,710,400 = 1,061,683,200
// bytes), with the rest for the units' records and the margin compressed units may take beyond
// their pixels.
//
// Any thread; lock-free.
class UnitBytesBudget {
public:
    static constexpr std::uint64_t kDefaultLimit = std::uint64_t(1280) << 20;

    explicit UnitBytesBudget(std::uint64_t limit = kDefaultLimit) : m_limit(limit) {}
    UnitBytesBudget(const UnitBytesBudget&) = delete;
    UnitBytesBudget& operator=(const UnitBytesBudget&) = delete;

    // Holds bytes when they fit beside what is held; false (nothing held) when they do not.
    bool tryHold(std::uint64_t bytes);
    // Gives back bytes held before; never more than was held.
    void release(std::uint64_t bytes);

    std::uint64_t limit() const { return m_limit; }
    std::uint64_t held() const { return m_held.load(std::memory_order_relaxed); }
    // The most held at once since construction, for the log and the tests.
    std::uint64_t peak() const { return m_peak.load(std::memory_order_relaxed); }

private:
    const std::uint64_t m_limit;
    std::atomic<std::uint64_t> m_held{0};
    std::atomic<std::uint64_t> m_peak{0};
};
