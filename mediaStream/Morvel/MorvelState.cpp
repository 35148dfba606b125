#include "mediaStream/Morvel/MorvelState.h"

#include "mediaStream/Morvel/MorvelGraph.h"
#include "mediaStream/Morvel/Scheduler.h"
#include "platform/TickClock/TickClock.h"
#include "utilities/ThreadChecker.h"

MorvelState* gMorvelState = nullptr;
Crell::Mutex gMorvelStateMutex("gMorvelStateMutex");
bool gMorvelVerbose = false;

MorvelState::MorvelState()
{
    // The tick clock's rate is measured here, once a process, rather than in the first task's
    // statistics under the framework mutex.
    Platform::ticksPerMicroSecond();
    m_scheduler = std::make_unique<Scheduler>(m_mutex);
}

MorvelState::~MorvelState()
{
    // The workers end before any other member goes: a step still running may use them.
    m_scheduler.reset();
}

MorvelGraph* MorvelState::newGraph()
{
    TELVANE_ASSERT_HELD(m_mutex);
    MorvelGraph* graph = new MorvelGraph(static_cast<std::uint32_t>(m_graphCounter++));
    m_graphs.insert(graph);
    return graph;
}

void MorvelState::notifyMonitors(MorvelMonitorEvent event)
{
    TELVANE_ASSERT_HELD(m_mutex);
    for (const auto& monitor : m_monitors)
        monitor.first(event, monitor.second);
}
