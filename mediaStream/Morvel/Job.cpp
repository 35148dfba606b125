/*
 * Renders a job as text in angle brackets; process and produce jobs add names and the priority to
 * their kind.
 */
#include "mediaStream/Morvel/Job.h"

#include "mediaStream/Crell/StringUtilities.h"
#include "mediaStream/Morvel/InGroup.h"
#include "mediaStream/Morvel/Task.h"
#include "mediaStream/Morvel/TaskState.h"

std::string Job::toString() const
{
    switch (m_kind) {
    case Command:
        return "<Command>";
    case Process:
        // Job::process leaves m_task null, so the task is reached through the group's owner.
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
