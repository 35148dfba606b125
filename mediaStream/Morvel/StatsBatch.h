#pragma once

#include "mediaStream/Crell/OneD.h"

#include <cstddef>
#include <cstdint>

// Step times on their way to a task's or input group's statistics. The scheduler records one per
// step under the framework mutex, which guards the batch; the batch reaches the statistics, under
// their own lock, once it is full or its oldest value is older than kMaxAgeMicroSecs, and whenever
// the framework hands the statistics out.
// The most step times a task's or input group's 2 s statistics keep (the newest).
constexpr std::uint32_t kMaxKeptStepTimes = 4096;

class StatsBatch {
public:
    explicit StatsBatch(Statistics::OneD& stats) : m_stats(stats) {}
    StatsBatch(const StatsBatch&) = delete;
    StatsBatch& operator=(const StatsBatch&) = delete;

    void add(double value, std::int64_t nowMicroSecs)
    {
        m_values[m_count] = value;
        m_times[m_count] = nowMicroSecs;
        ++m_count;
        if (m_count == kSize || nowMicroSecs - m_times[0] > kMaxAgeMicroSecs)
            flush();
    }
    void flush();

    static constexpr std::size_t kSize = 64;
    static constexpr std::int64_t kMaxAgeMicroSecs = 50000;

private:
    Statistics::OneD& m_stats;
    std::size_t m_count = 0;
    double m_values[kSize];
    std::int64_t m_times[kSize];
};
