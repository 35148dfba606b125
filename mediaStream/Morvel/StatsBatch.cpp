#include "mediaStream/Morvel/StatsBatch.h"

#include "platform/TickClock/TickClock.h"

StatsBatch::StatsBatch(Statistics::OneD& stats, Kind kind)
    : m_stats(stats), m_kind(kind), m_microSecsPerTick(1.0 / Platform::ticksPerMicroSecond()),
      m_maxAgeTicks(static_cast<std::uint64_t>(static_cast<double>(kMaxAgeMicroSecs) * Platform::ticksPerMicroSecond()))
{
}

void StatsBatch::flush()
{
    if (m_count == 0)
        return;
    // One wall-clock read for the batch: each value's end is that time less its age in ticks (an
    // end read on another core a moment "later" counts as now).
    const std::int64_t wallNow = Platform::wallMicroSecs();
    const std::uint64_t tickNow = Platform::tickNow();
    for (std::size_t i = 0; i < m_count; ++i) {
        const std::uint64_t age = tickNow > m_ends[i] ? tickNow - m_ends[i] : 0;
        // As a signed count: the conversion is one instruction (an age is far below 2^63 ticks).
        m_times[i] = wallNow - static_cast<std::int64_t>(
                                   static_cast<double>(static_cast<std::int64_t>(age)) * m_microSecsPerTick + 0.5);
        if (m_kind == SinceOrigin)
            m_values[i] = static_cast<double>(m_times[i]) - m_values[i];
    }
    m_stats.add(m_values, m_times, m_count);
    m_count = 0;
}
