#pragma once

#include "mediaStream/Crell/OneD.h"
#include "mediaStream/Morvel/MorvelFwd.h"
#include "mediaStream/Morvel/StatsBatch.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Morvel {

// The framework's record of one task: its pin groups, its graph, scheduling flags and statistics.
// Owned by the task; guarded by the framework mutex.
class TaskState {
public:
    TaskState(Task* task, bool isSource, bool concurrent);
    // Deletes the groups and pins, ends the usage of every media still in a slot and unhooks the
    // pins and synchronization links from the other tasks.
    ~TaskState();
    TaskState(const TaskState&) = delete;
    TaskState& operator=(const TaskState&) = delete;

    std::map<std::string, InGroup*> m_inGroups;
    std::map<std::string, OutGroup*> m_outGroups;
    std::int32_t m_mark = 0;
    Task* m_task;
    MorvelGraph* m_graph = nullptr;
    bool m_isSource;
    // Several stages may be processed at once, and the input queue limit does not apply.
    bool m_concurrent;
    bool m_readyToProduce = true;
    bool m_productionPending = false;
    std::int64_t m_productionPriority = INT64_MAX;
    std::int64_t m_priorityOffset = 0;
    // Microseconds of each step, over the last 2 s.
    Statistics::OneD m_stats;
    StatsBatch m_statsBatch{m_stats, StatsBatch::Durations};
    std::vector<TaskState*> m_synchReceivers;
    TaskState* m_synchSource = nullptr;
    std::uint32_t m_jobCount = 0;
};

} // namespace Morvel
