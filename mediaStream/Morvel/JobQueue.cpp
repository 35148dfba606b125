#include "mediaStream/Morvel/JobQueue.h"

#include <algorithm>

namespace {

// Room for the jobs of a few busy graphs before the vector first grows.
constexpr std::size_t kReservedJobs = 64;

} // namespace

JobQueue::JobQueue()
{
    m_heap.reserve(kReservedJobs);
}

std::vector<Job> JobQueue::ordered() const
{
    std::vector<Entry> entries(m_heap);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return after(b, a); });
    std::vector<Job> jobs;
    jobs.reserve(entries.size());
    for (const Entry& entry : entries)
        jobs.push_back(entry.job);
    return jobs;
}
