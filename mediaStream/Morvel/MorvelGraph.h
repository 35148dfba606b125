#pragma once

#include "mediaStream/Crell/Semaphore.h"
#include "mediaStream/Morvel/Job.h"
#include "mediaStream/Morvel/MorvelFwd.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

// A set of connected tasks with its own run state. Graphs are merged and split as pins are
// connected and disconnected. Guarded by the framework mutex; destroyed only when stopped, with
// every task in it.
class MorvelGraph {
public:
    enum GraphState : std::int32_t { Stopped = 0, Commencing = 1, Running = 2, Concluding = 3, ConcludingBadly = 4 };
    typedef void (*ConcludeCallback)(bool failed, const std::string& report, int code);
    typedef void (*ConcludeCallback2)(bool failed, const std::string& report);
    typedef void (*ConcludeCallbackUser)(void* userData, bool failed, const std::string& report, int code);

    explicit MorvelGraph(std::uint32_t number);
    ~MorvelGraph();
    MorvelGraph(const MorvelGraph&) = delete;
    MorvelGraph& operator=(const MorvelGraph&) = delete;

    static const char* state2string(std::int32_t state);

    // True when every input pin is fed and every output pin used; text names the first finding.
    bool isFullyConnected(std::string& text);
    // Breadth-first from start over consumers (output pins by name) and then sources; marks the
    // graph's tasks and returns them in visiting order.
    std::vector<Morvel::TaskState*> traverse(Morvel::TaskState* start);
    // After an input pin was disconnected: the tasks no longer reachable from the consumer move
    // into one new graph.
    void maybeSplit(Morvel::TaskState* consumer, Morvel::TaskState* producer);
    // The first task (the set's order).
    Morvel::TaskState* firstTask() const;

    std::set<Morvel::TaskState*> m_tasks;
    std::int32_t m_waiters = 0;
    GraphState m_state = Stopped;
    std::uint32_t m_jobCount = 0;
    std::deque<Job> m_deferred;
    std::string m_report;
    ConcludeCallback m_callback = nullptr;
    ConcludeCallback2 m_callback2 = nullptr;
    ConcludeCallbackUser m_callbackUser = nullptr;
    void* m_userData = nullptr;
    Crell::Semaphore m_semWait;
    std::uint32_t m_droppedMedias = 0;
    std::int32_t m_conclusions = 0;
    std::uint32_t m_number;
    // Set while the tasks' conclude and the callbacks run (mutex released), so that a stop in the
    // meantime waits for that conclusion instead of running a second one.
    bool m_concludingNow = false;
};
