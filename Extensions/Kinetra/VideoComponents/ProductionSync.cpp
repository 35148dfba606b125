#include "ProductionSync.h"

ProductionSync::ProductionSync(std::uint32_t participants) : m_gate(participants) {}

bool ProductionSync::shouldProduce() const
{
    return m_produced || !m_enabled;
}

void ProductionSync::sync()
{
    if (!m_enabled)
        return;
    m_gate.count_down_wait_for(kSyncTimeout, [this] { m_produced = false; });
}
