#pragma once

#include "mediaStream/Morvel/Job.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// The scheduler's pending jobs, first the one to run next (Job's order; among equal jobs the one
// queued first). A binary heap in one vector that keeps its storage: queuing and taking a job
// costs a few comparisons and, once the queue has been as long before, no allocation. Guarded by
// the framework mutex.
class JobQueue {
public:
    JobQueue();

    bool empty() const { return m_heap.empty(); }
    std::size_t size() const { return m_heap.size(); }
    // Inline: a job is queued and taken on nearly every item a graph passes on.
    void push(const Job& job)
    {
        m_heap.push_back(Entry{job, m_sequence++});
        std::push_heap(m_heap.begin(), m_heap.end(), after);
    }
    // The first job; the queue is not empty.
    const Job& front() const { return m_heap.front().job; }
    void pop()
    {
        std::pop_heap(m_heap.begin(), m_heap.end(), after);
        m_heap.pop_back();
    }
    // Every job in the order they would be taken (for the dumps).
    std::vector<Job> ordered() const;

private:
    struct Entry {
        Job job;
        std::uint64_t sequence;
    };
    // True when a runs after b.
    static bool after(const Entry& a, const Entry& b)
    {
        if (b.job < a.job)
            return true;
        if (a.job < b.job)
            return false;
        return a.sequence > b.sequence;
    }

    std::vector<Entry> m_heap;
    std::uint64_t m_sequence = 0;
};
