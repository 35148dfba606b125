#include "mediaStream/Morvel/StatsBatch.h"

void StatsBatch::flush()
{
    if (m_count == 0)
        return;
    m_stats.add(m_values, m_times, m_count);
    m_count = 0;
}
