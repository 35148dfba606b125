#pragma once

#include "mediaStream/Crell/OneD.h"

#include <cstddef>
#include <cstdint>

// The most step times a task's or input group's 2 s statistics keep (the newest).
constexpr std::uint32_t kMaxKeptStepTimes = 4096;

// Step times on their way to a task's or input group's statistics. Steps are timed with the tick
// clock (platform/TickClock.h), which costs a fraction of a wall-clock read; the wall-clock times
// the statistics' window needs are worked out from the ticks when the batch is handed on. The
// scheduler records one value per step under the framework mutex, which guards the batch; the
// batch reaches the statistics, under their own lock, once it is full or its oldest value is older
// than kMaxAgeMicroSecs, and whenever the framework hands the statistics out.
class StatsBatch {
public:
    enum Kind {
        // Values are the microseconds between two ticks.
        Durations,
        // Values are the microseconds from a wall-clock origin to the tick of the step's end.
        SinceOrigin,
    };

    StatsBatch(Statistics::OneD& stats, Kind kind);
    StatsBatch(const StatsBatch&) = delete;
    StatsBatch& operator=(const StatsBatch&) = delete;

    // Durations: a step from tick `begin` to tick `end`.
    void addDuration(std::uint64_t begin, std::uint64_t end)
    {
        // A step whose ends were read on two cores may show the counters' skew as a negative time.
        // Converted as a signed count (a step is far shorter than 2^63 ticks): an unsigned one
        // takes the processor a sequence of instructions instead of one.
        add(end > begin ? static_cast<double>(static_cast<std::int64_t>(end - begin)) * m_microSecsPerTick : 0.0, end);
    }
    // SinceOrigin: a step ending at tick `end` whose most urgent input began at the wall-clock
    // microsecond `origin`.
    void addSinceOrigin(std::int64_t origin, std::uint64_t end) { add(static_cast<double>(origin), end); }
    void flush();

    static constexpr std::size_t kSize = 64;
    static constexpr std::int64_t kMaxAgeMicroSecs = 50000;

private:
    void add(double value, std::uint64_t end)
    {
        m_values[m_count] = value;
        m_ends[m_count] = end;
        ++m_count;
        if (m_count == kSize || end - m_ends[0] > m_maxAgeTicks)
            flush();
    }

    Statistics::OneD& m_stats;
    const Kind m_kind;
    const double m_microSecsPerTick;
    const std::uint64_t m_maxAgeTicks;
    std::size_t m_count = 0;
    double m_values[kSize];
    std::uint64_t m_ends[kSize];
    std::int64_t m_times[kSize];
};
