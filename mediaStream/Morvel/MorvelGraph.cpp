/*
 * Keeps a set of connected tasks, walks it breadth-first over the pin links and splits it when a
 * link is gone. The walk leaves its result in each task's m_mark as well as in the returned order:
 * the connection check uses the order, the split reads the marks. Both the marks and the task set
 * are shared state, so callers need the framework mutex throughout.
 */
#include "mediaStream/Morvel/MorvelGraph.h"

#include "mediaStream/Crell/StringUtilities.h"
#include "mediaStream/Crell/Thread.h"
#include "mediaStream/Morvel/InGroup.h"
#include "mediaStream/Morvel/InPin.h"
#include "mediaStream/Morvel/MorvelState.h"
#include "mediaStream/Morvel/OutGroup.h"
#include "mediaStream/Morvel/OutPin.h"
#include "mediaStream/Morvel/Task.h"
#include "mediaStream/Morvel/TaskState.h"

#include <cstdio>
#include <cstdlib>
#include <deque>

using Morvel::TaskState;

MorvelGraph::MorvelGraph(std::uint32_t number) : m_semWait(stringf("MorvelGraph::semWait%u", number)), m_number(number)
{
}

MorvelGraph::~MorvelGraph()
{
    if (gMorvelVerbose)
        Crell::Thread::plogf("~MorvelGraph: Entered.\n");
    if (m_state != Stopped) {
        // Tasks of a running graph may be inside their steps: deleting them cannot be made safe.
        Crell::Thread::plogf("~MorvelGraph: but state is %s, not sStopped\n", state2string(m_state));
        std::abort();
    }
    // The loop runs over a copy, so a change to m_tasks while a task is being deleted cannot
    // invalidate its iterator.
    const std::set<TaskState*> tasks = m_tasks;
    for (TaskState* task : tasks) {
        // The task's destructor must not look for this graph again.
        task->m_graph = nullptr;
        delete task->m_task;
    }
    if (gMorvelVerbose)
        Crell::Thread::plogf("~MorvelGraph: Exited.\n");
}

const char* MorvelGraph::state2string(std::int32_t state)
{
    switch (state) {
    case Stopped:
        return "Stopped";
    case Commencing:
        return "Commencing";
    case Running:
        return "Running";
    case Concluding:
        return "Concluding";
    case ConcludingBadly:
        return "ConcludingBadly";
    }
    // Reached for a number outside the enum, which the integer parameter admits; the result is
    // never null and can go straight to a %s.
    return "UnknownState";
}

TaskState* MorvelGraph::firstTask() const
{
    // The set is ordered by pointer value, so which task comes first can differ from run to run.
    return m_tasks.empty() ? nullptr : *m_tasks.begin();
}

std::vector<TaskState*> MorvelGraph::traverse(TaskState* start)
{
    // Marks: 0 not seen, 1 queued, 2 visited. Those of the previous walk are still there and must
    // be cleared first.
    for (TaskState* task : m_tasks)
        task->m_mark = 0;
    std::vector<TaskState*> order;
    std::deque<TaskState*> queue;
    start->m_mark = 1;
    queue.push_back(start);
    const auto enqueue = [&queue](TaskState* task) {
        // Marking on queueing, not on visiting, keeps a task from being queued twice. With A
        // feeding B and C, and both feeding D, B queues D and C then finds its mark at 1.
        if (task->m_mark == 0) {
            task->m_mark = 1;
            queue.push_back(task);
        }
    };
    while (!queue.empty()) {
        TaskState* task = queue.front();
        queue.pop_front();
        task->m_mark = 2;
        order.push_back(task);
        for (const auto& group : task->m_outGroups) {
            for (const auto& pin : group.second->m_pins) {
                for (InPin* consumer : pin.second->m_consumers)
                    enqueue(consumer->m_group->m_owner);
            }
        }
        // Going upstream too lets a walk from a pure consumer reach its producers, so any start
        // covers the whole connected set.
        for (const auto& group : task->m_inGroups) {
            for (const auto& pin : group.second->m_pins) {
                if (pin.second->m_source)
                    enqueue(pin.second->m_source->m_group->m_owner);
            }
        }
    }
    return order;
}

bool MorvelGraph::isFullyConnected(std::string& text)
{
    text.clear();
    if (m_tasks.empty())
        throw std::string("Internal error. MorvelGraph::isFullyConnected: MorvelGraph has no tasks?");
    for (TaskState* task : traverse(firstTask())) {
        const std::string& name = task->m_task->getName();
        for (const auto& group : task->m_inGroups) {
            for (const auto& pin : group.second->m_pins) {
                if (pin.second->m_source == nullptr) {
                    text = stringf("-> [%s] [%s] [%s] is not connected\n", pin.first.c_str(), group.first.c_str(),
                                   name.c_str());
                    return false;
                }
            }
        }
        for (const auto& group : task->m_outGroups) {
            for (const auto& pin : group.second->m_pins) {
                if (pin.second->m_consumers.empty()) {
                    text = stringf("[%s] [%s] [%s] -> is not connected\n", name.c_str(), group.first.c_str(),
                                   pin.first.c_str());
                    return false;
                }
            }
        }
    }
    return true;
}

void MorvelGraph::maybeSplit(TaskState* consumer, TaskState* producer)
{
    if (consumer->m_graph != this || producer->m_graph != this)
        return;
    // The link must already be removed from both pins, or the walk would still cross it. If A fed
    // B and B feeds C, cutting A from B marks B and C and leaves A at 0. If another path still
    // joins A to B, nothing is left over and the graph stays whole.
    traverse(consumer);
    // Collected first because erasing from m_tasks inside the loop over it would invalidate the
    // iterator.
    std::vector<TaskState*> unvisited;
    for (TaskState* task : m_tasks) {
        if (task->m_mark == 0)
            unvisited.push_back(task);
    }
    if (unvisited.empty())
        return;
    MorvelGraph* graph = gMorvelState->newGraph();
    for (TaskState* task : unvisited) {
        if (m_tasks.erase(task) != 1)
            throw std::string("Internal error. (maybeSplit)");
        // Only membership moves: the new graph starts Stopped, with a job count of 0 and no
        // callbacks.
        graph->m_tasks.insert(task);
        task->m_graph = graph;
    }
}
