#include "bench/common/LinkShaper.h"

#include <algorithm>
#include <cmath>

LinkShaper::LinkShaper(uint64_t seed) : m_random(seed) {}

void LinkShaper::setConditions(const Conditions& conditions)
{
    m_conditions = conditions;
}

size_t LinkShaper::queuedBytes(int64_t nowNs) const
{
    if (m_wireFreeNs <= nowNs || m_conditions.megabitsPerSecond <= 0) {
        return 0;
    }
    const double seconds = static_cast<double>(m_wireFreeNs - nowNs) / 1e9;
    return static_cast<size_t>(seconds * m_conditions.megabitsPerSecond * 1e6 / 8.0);
}

LinkShaper::Decision LinkShaper::admit(size_t bytes, int64_t nowNs)
{
    Decision decision;
    // Loss is drawn first and for every packet, so one seed gives one loss pattern whatever the
    // queue does.
    const double lossDraw = m_uniform(m_random);
    const double reorderDraw = m_uniform(m_random);
    if (lossDraw < m_conditions.lossRate) {
        decision.verdict = Verdict::Lost;
        return decision;
    }
    int64_t sentNs = nowNs;
    if (m_conditions.megabitsPerSecond > 0) {
        if (queuedBytes(nowNs) + bytes > m_conditions.queueBytes) {
            decision.verdict = Verdict::QueueFull;
            return decision;
        }
        const int64_t serialisationNs =
            static_cast<int64_t>(std::llround(static_cast<double>(bytes) * 8.0 * 1e3 / m_conditions.megabitsPerSecond));
        m_wireFreeNs = std::max(m_wireFreeNs, nowNs) + serialisationNs;
        sentNs = m_wireFreeNs;
    }
    double delayMs = m_conditions.oneWayDelayMs;
    if (reorderDraw < m_conditions.reorderRate) {
        delayMs += m_conditions.reorderDelayMs;
    }
    decision.releaseNs = sentNs + static_cast<int64_t>(std::llround(delayMs * 1e6));
    return decision;
}
