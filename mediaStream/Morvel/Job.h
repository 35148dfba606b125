#pragma once

#include "mediaStream/Morvel/MorvelFwd.h"

#include <cstdint>
#include <string>

// A unit of work for the scheduler: a command to a worker, one process step on a complete stage
// of an input group, or one production step of a source. Ordered commands first, then process
// jobs, then production jobs; within a kind the higher priority (or the smaller command code)
// first.
struct Job {
    enum Kind : std::int32_t { Command = 0, Process = 1, Produce = 2 };
    enum Code : std::uint32_t { EndWorker = 0 };

    // 32 bytes, the kind and the code side by side: jobs are copied on every hand-off.
    Kind m_kind = Command;
    std::uint32_t m_code = EndWorker;
    InGroup* m_group = nullptr;
    Morvel::TaskState* m_task = nullptr;
    std::int64_t m_priority = 0;

    static Job command(std::uint32_t code);
    static Job process(InGroup* group, std::int64_t priority);
    static Job produce(Morvel::TaskState* task, std::int64_t priority);

    bool operator<(const Job& other) const;
    std::string toString() const;
};

std::string job2string(const Job& job);
