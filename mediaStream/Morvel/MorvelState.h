#pragma once

#include "mediaStream/Crell/Mutex.h"
#include "mediaStream/Morvel/Morvel.h"
#include "mediaStream/Morvel/MorvelFwd.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

// The framework's process-wide state while it is open (gMorvelState): the framework mutex, which
// guards every graph structure, run state and job set, the tasks by name, the graphs, the
// scheduler and the monitors.
class MorvelState {
public:
    MorvelState();
    // Stops and joins the scheduler's workers. Graphs still registered are left alone.
    ~MorvelState();
    MorvelState(const MorvelState&) = delete;
    MorvelState& operator=(const MorvelState&) = delete;

    // A new, empty graph with the next number, registered. Framework mutex held.
    MorvelGraph* newGraph();
    // Calls every monitor in the order of their function addresses. Framework mutex held.
    void notifyMonitors(MorvelMonitorEvent event);

    Crell::Mutex m_mutex{"MorvelState::mutex"};
    std::uint32_t m_tasksCreated = 0;
    std::map<std::string, Morvel::Task*> m_tasks;
    std::int32_t m_graphCounter = 0;
    std::set<MorvelGraph*> m_graphs;
    std::unique_ptr<Scheduler> m_scheduler;
    std::map<MorvelMonitorFunction, void*> m_monitors;
    std::int32_t m_openCount = 0;
};

extern MorvelState* gMorvelState;
extern Crell::Mutex gMorvelStateMutex;
extern bool gMorvelVerbose;
