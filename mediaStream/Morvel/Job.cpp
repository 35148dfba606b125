#include "mediaStream/Morvel/Job.h"

#include "mediaStream/Crell/StringUtilities.h"
#include "mediaStream/Morvel/InGroup.h"
#include "mediaStream/Morvel/Task.h"
#include "mediaStream/Morvel/TaskState.h"

Job Job::command(std::uint32_t code)
{
    Job job;
    job.m_kind = Command;
    job.m_code = code;
    return job;
}

Job Job::process(InGroup* group, std::int64_t priority)
{
    Job job;
    job.m_kind = Process;
    job.m_group = group;
    job.m_priority = priority;
    return job;
}

Job Job::produce(Morvel::TaskState* task, std::int64_t priority)
{
    Job job;
    job.m_kind = Produce;
    job.m_task = task;
    job.m_priority = priority;
    return job;
}

bool Job::operator<(const Job& other) const
{
    if (m_kind != other.m_kind)
        return m_kind < other.m_kind;
    if (m_kind == Command)
        return m_code < other.m_code;
    return m_priority > other.m_priority;
}

std::string Job::toString() const
{
    switch (m_kind) {
    case Command: return "<Command>";
    case Process:
        return stringf("<Process, -> [%s] [%s], %lld>", m_group->m_name.c_str(),
                       m_group->m_owner->m_task->getName().c_str(), static_cast<long long>(m_priority));
    case Produce:
        return stringf("<Produce, [%s], %lld>", m_task->m_task->getName().c_str(), static_cast<long long>(m_priority));
    }
    return "<Unknown>";
}

std::string job2string(const Job& job)
{
    return job.toString();
}
