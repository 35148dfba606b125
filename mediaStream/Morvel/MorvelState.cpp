#include "mediaStream/Morvel/MorvelState.h"

#include "mediaStream/Morvel/MorvelGraph.h"
#include "mediaStream/Morvel/Scheduler.h"
#include "platform/TickClock/TickClock.h"

MorvelState* gMorvelState = nullptr;
Crell::Mutex gMorvelStateMutex("gMorvelStateMutex");
bool gMorvelVerbose = false;

MorvelState::MorvelState()
{
    // The tick clock's rate is measured here, once a process, rather than in the first task's
    // statistics under the framework mutex.
    Platform::ticksPerMicroSecond();
    m_scheduler = new Scheduler(m_mutex);
}

MorvelState::~MorvelState()
{
    delete m_scheduler;
}

MorvelGraph* MorvelState::newGraph()
{
    MorvelGraph* graph = new MorvelGraph(static_cast<std::uint32_t>(m_graphCounter++));
    m_graphs.insert(graph);
    return graph;
}

void MorvelState::notifyMonitors(MorvelMonitorEvent event)
{
    for (const auto& monitor : m_monitors)
        monitor.first(event, monitor.second);
}
