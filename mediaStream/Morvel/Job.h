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

    // Inline: a few stores or compares, made on every hand-off.
    static Job command(std::uint32_t code)
    {
        Job job;
        job.m_code = code;
        return job;
    }
    static Job process(InGroup* group, std::int64_t priority)
    {
        Job job;
        job.m_kind = Process;
        job.m_group = group;
        job.m_priority = priority;
        return job;
    }
    static Job produce(Morvel::TaskState* task, std::int64_t priority)
    {
        Job job;
        job.m_kind = Produce;
        job.m_task = task;
        job.m_priority = priority;
        return job;
    }

    bool operator<(const Job& other) const
    {
        if (m_kind != other.m_kind)
            return m_kind < other.m_kind;
        if (m_kind == Command)
            return m_code < other.m_code;
        return m_priority > other.m_priority;
    }
    std::string toString() const;
};

std::string job2string(const Job& job);
